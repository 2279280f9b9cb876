// The tag colours "Col tags" gives heads in the windows.
#include <gtest/gtest.h>

#include "core/input/setup_options.h"
#include "core/programmer/head_tag_colour.h"
#include "core/programmer/park.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/head_icons.h"

namespace {

constexpr uint32_t col_tags = 158;

class HeadTagColour : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {0, 4, 5});
        patch(1, 1, spot);
        patch(4, 2, spot);
    }
    void TearDown() override {
        set_setup_value(col_tags, 0);
        set_setup_value(opt_show_data_sync_type, 0);
        ProgrammerTest::TearDown();
    }
    static uint32_t tag(uint32_t ch) {
        uint32_t colour = 0xdead;
        const int has = get_head_display_colour(ch, &colour);
        EXPECT_EQ(has != 0, colour != 0) << ch;
        return colour;
    }
};

}  // namespace

TEST_F(HeadTagColour, TheOptionChoosesTheColour) {
    at(4).selection_flags |= prog_parked;
    const struct {
        uint32_t setting, channel, colour;
    } cases[] = {
        {0, 1, 0},                                   // "None"
        {5, 1, 0}, {5, 4, 0xFF0000},                 // "Parked"
        {9, 1, 0x804000},                            // "Universes": the first universe's colour
        {10, 1, 0xFF0000},                           // "Users": a channel the current user controls
        {3, 1, 0},                                   // "Groups" gives no colour here
        {9, 100, 0},                                 // unpatched
    };
    for (const auto& c : cases) {
        set_setup_value(col_tags, c.setting);
        EXPECT_EQ(tag(c.channel), c.colour) << c.setting << " " << c.channel;
    }
    // "Fixture type": a head type without a listed icon is grey.
    set_setup_value(col_tags, 1);
    const uint32_t icon = head_icon_id(1) & 0xffffff;
    const bool listed = icon == 1 || icon == 8 || icon == 9 || icon == 30 || icon == 36 || icon == 38;
    EXPECT_NE(tag(1), 0u);
    if (!listed) {
        EXPECT_EQ(tag(1), 0xC0C0C0u);
    }
}

// "Multi console control": while show data is synchronised, the console that controls the channel.
TEST_F(HeadTagColour, MultiConsoleControlColoursByTheControllingConsole) {
    set_setup_value(col_tags, 4);
    const struct {
        uint32_t sync;
        uint16_t owner;
        uint32_t colour;
    } cases[] = {
        {0, 1, 0},          // no show data sync: no colour
        {1, 0, 0xFF0000}, {1, 1, 0x0000FF}, {1, 2, 0x00FFFF}, {1, 3, 0xFFFF00}, {1, 4, 0xFF80FF},
        {1, 5, 0},          // above 4: none
    };
    for (const auto& c : cases) {
        set_setup_value(opt_show_data_sync_type, c.sync);
        at(1).channel_owner = c.owner;
        EXPECT_EQ(tag(1), c.colour) << c.sync << " " << c.owner;
    }
    at(1).channel_owner = 0;
}
