// Remote text on the selected heads: H 7 and H 8 step an attribute, coarse or, with the fine
// field, by the fine unit the operator's SHIFT gives.
#include <gtest/gtest.h>

#include <string>

#include "core/input/key_codes.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/remote/remote_text.h"
#include "core/show/selection.h"

namespace {

class RemoteHeads : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        mover = make_type("Mover", {4, 4}, 0, {0, channel_fine});
        patch(1, 1, mover);
        select({1});
    }
    static int pan() { return at(1).value << 8 | at(2).value; }
    static void run(const std::string& text) { parse_remote_text(text.data(), text.size()); }
    Personality* mover = nullptr;
};

TEST_F(RemoteHeads, AFineFieldStepsByTheFineUnit) {
    struct Case {
        const char* text;
        int change;
    };
    const Case cases[] = {
        {"7,4,1H", 256},      // coarse: one coarse unit
        {"7,4,3,0H", 768},    // a fine field of 0 is coarse
        {"7,4,3,1H", 3},      // fine: three fine units
        {"8,4,2,1H", -2},
        {"8,4,1H", -256},
    };
    for (const Case& c : cases) {
        set_selected_heads_attribute(4, 0x8000, nullptr, 2);
        run(c.text);
        EXPECT_EQ(pan() - 0x8000, c.change) << c.text;
        EXPECT_FALSE(shift_held()) << c.text << ": SHIFT is the operator's again after the command";
    }
    // An operator's SHIFT held across the command stays held.
    set_key_down(key_shift, 1);
    run("7,4,1H");
    EXPECT_TRUE(shift_held());
    set_key_down(key_shift, 0);
}

// A time field (seconds) makes the level fade: the heads take it as their own fade time, in
// ticks rounded to the nearest; without one, or with 0, the level is set at once.
TEST_F(RemoteHeads, ATimeFieldFadesTheSelectedHeads) {
    Personality* dimmer = make_type("Dim", {0});
    patch(5, 2, dimmer);
    struct Case {
        const char* text;
        uint32_t channel;
        bool timed;
        uint16_t fade;
    };
    const Case cases[] = {
        {"5,50,3H", 5, true, 100},    // intensity 50 % over 3 s
        {"6,4,128,2H", 1, true, 67},  // pan 128 over 2 s
        {"5,50H", 5, false, 0},
        {"5,50,0H", 5, false, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t ch : {1u, 5u}) {
            at(ch).selection_flags &= ~(prog_timed | prog_own_times);
            at(ch).fade_time = 0;
        }
        deselect_all_heads();
        select({1, 5});
        run(c.text);
        EXPECT_EQ((at(c.channel).selection_flags & prog_timed) != 0, c.timed) << c.text;
        EXPECT_EQ(at(c.channel).fade_time, c.fade) << c.text;
    }
    EXPECT_EQ(at(5).value, 127);
}

}  // namespace
