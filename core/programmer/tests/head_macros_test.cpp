/*
 * Plays head macros, timed lists of channel levels stored with a head type, and checks what they
 * do to the programmer. A run call sets the first step at once and marks the channels of the heads
 * concerned. After that set_tick moves the clock by hand and step_running_head_macros sets what
 * has fallen due, returning 1 while a macro still runs and 0 when none does. The macros are built
 * by hand and hung on the types, so the tests also have to free them.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/object_store.h"

namespace {

// One step: its time in tenths of a second and a level for each offset of the macro. add_macro
// copies as many levels as there are offsets, so values must not be shorter.
struct MacroStep {
    uint8_t tenths;
    std::vector<uint8_t> values;
};

class HeadMacros : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        reset_head_macros();
        spot = make_type("Spot", {0, 2, 4});     // 1-3 and 4-6
        wash = make_type("Wash", {0, 16});       // 10-11, no such macro
        patch(1, 1, spot);
        patch(4, 2, spot);
        patch(10, 3, wash);
        // Offsets 2 (pan) and 1 (shutter); offset 9 lies beyond the head and is skipped.
        add_macro(spot, "Lamp On", {2, 1, 9}, {{10, {200, 40, 7}}, {20, {0, 90, 7}}});
        add_macro(wash, "Reset", {1}, {{5, {10}}, {5, {20}}, {0, {30}}});
        set_tick(100);
    }
    // The running state is reset before the macros it may refer to are freed. spot and wash are
    // null when a test has already freed the types, hence the check.
    void TearDown() override {
        reset_head_macros();
        for (Personality* p : {spot, wash}) {
            if (!p) continue;
            for (PersonalityMacro* m = p->macros; m;) {
                PersonalityMacro* next = m->next;
                free_personality_macro(m);
                m = next;
            }
            p->macros = nullptr;
        }
        ProgrammerTest::TearDown();
    }
    // Packs the offsets first, then for each step one time byte and a level per offset. "Lamp On"
    // has 3 offsets and 2 steps, so it takes 3 + 2 * (3 + 1) = 11 bytes, and its second step
    // starts at byte 7. The new macro goes to the front of the type's list.
    static void add_macro(Personality* p, const char* name, std::vector<uint8_t> offsets, std::vector<MacroStep> steps) {
        const size_t n = offsets.size();
        PersonalityMacro* m = new_personality_macro(uint16_t(n + steps.size() * (n + 1)));
        std::snprintf(m->name, sizeof m->name, "%s", name);
        m->channel_count = uint16_t(n);
        m->step_count = uint16_t(steps.size());
        std::memcpy(m->data, offsets.data(), n);
        for (size_t s = 0; s < steps.size(); ++s) {
            uint8_t* at = m->data + n + s * (n + 1);
            at[0] = steps[s].tenths;
            std::memcpy(at + 1, steps[s].values.data(), n);
        }
        m->next = p->macros;
        p->macros = m;
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    static bool running_mark(uint32_t ch) { return (at(ch).selection_flags & prog_head_macro) != 0; }
    Personality* spot = nullptr;
    Personality* wash = nullptr;
};

// The first step lasts 10 tenths, 33 ticks from tick 100, so nothing changes at 132 and the second
// step comes at 133; that step's own 20 tenths aren't waited for. Offset 9 counted from channel 1
// would be channel 10, in the wash, and the full list of programmer channels shows that it wasn't
// touched.
TEST_F(HeadMacros, SelectedHeadsOfOneTypePlayTheStepsAtTheirTimes) {
    select({1, 4, 10});
    EXPECT_EQ(run_head_macro("lamp on"), 1);
    // The first step is set at once on both spots; the wash has no such macro.
    for (uint32_t h : {1u, 4u}) {
        EXPECT_EQ(at(h + 2).value, 200);
        EXPECT_EQ(at(h + 1).value, 40);
        EXPECT_TRUE(running_mark(h));
    }
    EXPECT_FALSE(running_mark(10));
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{2, 3, 5, 6}));
    set_tick(132);   // one second is 33 ticks
    EXPECT_EQ(step_running_head_macros(), 1);
    EXPECT_EQ(at(3).value, 200);
    set_tick(133);
    // The last step is set and the macro ends on the same pass.
    EXPECT_EQ(step_running_head_macros(), 0);
    EXPECT_EQ(at(3).value, 0);
    EXPECT_EQ(at(5).value, 90);
    EXPECT_FALSE(running_mark(1));
    EXPECT_FALSE(running_mark(6));
    EXPECT_EQ(last_message(), "Macro completed for Spot");
    // Started on selected heads: the values stay in the programmer.
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{2, 3, 5, 6}));
}

TEST_F(HeadMacros, ASecondMacroWaitsUntilTheFirstHasEnded) {
    EXPECT_EQ(run_head_macro_on_all_heads("Reset"), 1);
    EXPECT_TRUE(running_mark(11));
    select({1});
    EXPECT_EQ(run_head_macro("Lamp on"), 0);
    EXPECT_EQ(last_message(), "A macro is already running");
    EXPECT_EQ(at(3).value, 0);
    EXPECT_FALSE(running_mark(1));
}

TEST_F(HeadMacros, AMacroOnAllHeadsClearsTheProgrammerWhenTheLastHeadEnds) {
    // A level set by hand beforehand shows that the clearing at the end takes the whole
    // programmer, not just what the macro added.
    set_channel_programmer_value(2, 77, nullptr);
    lamp_on_off(1);   // "Lamp on" on every head that has it
    EXPECT_TRUE(running_mark(1) && running_mark(4));
    for (uint32_t t : {116u, 133u}) {
        set_tick(t);
        step_running_head_macros();
    }
    EXPECT_TRUE(programmer_channels().empty());
    EXPECT_FALSE(running_mark(4));
}

TEST_F(HeadMacros, GenericDimmersTakeNoAllHeadsMacro) {
    Personality* dimmer = generic_dimmer();
    ASSERT_EQ(dimmer->id, 1);
    patch(20, 4, dimmer);
    add_macro(dimmer, "Reset", {0}, {{0, {255}}});
    EXPECT_EQ(run_head_macro_on_all_heads("Reset"), 1);
    EXPECT_EQ(at(20).value, 0);
    EXPECT_FALSE(running_mark(20));
    EXPECT_EQ(at(11).value, 10);
    // TearDown frees the macros of spot and wash but not those of the dimmer, so this test does
    // it.
    for (PersonalityMacro* m = dimmer->macros; m;) {
        PersonalityMacro* next = m->next;
        free_personality_macro(m);
        m = next;
    }
    dimmer->macros = nullptr;
}

TEST_F(HeadMacros, NothingStartsWithoutASelection) {
    EXPECT_EQ(run_head_macro("Lamp on"), 0);
    EXPECT_EQ(run_head_macro_on_all_heads("No such macro"), 1);   // started, though none runs
    EXPECT_EQ(step_running_head_macros(), 0);
    EXPECT_TRUE(programmer_channels().empty());
}

TEST_F(HeadMacros, AHeadTypeFreedWhileItsMacroRunsEndsIt) {
    select({10});
    EXPECT_EQ(run_head_macro("Reset"), 1);
    EXPECT_EQ(step_running_head_macros(), 1);
    // A show reset frees the types; their macros go with them and nothing dangles.
    for (Personality* p : {spot, wash}) {
        // The macros are freed while the types still exist, because their lists can be reached
        // only through the types.
        for (PersonalityMacro* m = p->macros; m;) {
            PersonalityMacro* next = m->next;
            free_personality_macro(m);
            m = next;
        }
        p->macros = nullptr;
    }
    clear_programmer(clear_release_all, true);
    reset_channel_slots();
    clear_personality_list();
    // Otherwise TearDown would walk the macro lists of freed types. Tick 500 is far past the
    // half-second waits of "Reset", so a macro still running would have a step due.
    spot = wash = nullptr;
    set_tick(500);
    EXPECT_EQ(step_running_head_macros(), 0);
}

}  // namespace
