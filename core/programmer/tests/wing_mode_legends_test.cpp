// A wing whose faders control heads, channels or groups names on each legend what its fader
// controls, and the wing display shows the head's or channel's name.
#include <cstdio>
#include <string>

#include "core/engine/control_surface.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/programmer/wing_mode_legends.h"

namespace {

// The fixture patches two heads of one type, one named and one without a name, and a group with a
// single member, so the tests can compare named, unnamed and absent targets. The tests use
// playback indexes from 10 up, where the wing's faders begin.
class WingModeLegends : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {1, 4, 5});
        patch(1, 5, spot);
        patch(4, 6, spot);
        std::snprintf(channel_slot_table[1].text, sizeof channel_slot_table[1].text, "Spot L");
        channel_slot_table[4].text[0] = 0;   // head 6 without a name
        Group* g = new_group(2, 1);
        // The member is a channel number; channel 1 is "Spot L", which the group's legend is
        // expected to show as its next text.
        g->members[0] = 1;
        std::snprintf(g->name, sizeof g->name, "Front");
        group_table[2] = g;
    }
    // The control surface outlives a single test, so mode and offset go back to 0 and the faders
    // are configured again; otherwise the next test would start in the mode left here.
    void TearDown() override {
        engine::ControlSurface& s = engine::control_surface();
        s.wing_mode[0] = s.wing_offset[0] = 0;
        engine::configure_wing_faders(0);
        ProgrammerTest::TearDown();
    }
    // The mode is written first, because configure_wing_faders is given no mode and has to find it
    // in the control surface.
    static void wing_mode(uint16_t mode) {
        engine::control_surface().wing_mode[0] = mode;
        engine::configure_wing_faders(0);
    }
};

TEST_F(WingModeLegends, EachFaderNamesTheHeadChannelOrGroupItControls) {
    // p counts from 0, so 10 is the first wing fader and 12 falls back to "PB13" when it has
    // nothing to control. Heads are taken in sequence (p 10 is head 5, the first one patched),
    // while groups go by number, so p 11 is group 2.
    struct Case {
        uint16_t mode, p;
        const char *title, *name, *next;
        // An unnamed head still expects 2 here, but an unnamed channel expects 0, like a fader
        // with nothing to control.
        uint16_t legend_mode;
    } const cases[] = {
        {engine::wing_heads, 10, "H5", "Spot L", "", 2},
        {engine::wing_heads, 11, "H6", "", "", 2},        // an unnamed head
        {engine::wing_heads, 12, "PB13", "", "", 0},      // no third head
        {engine::wing_dmx_channels, 10, "CH 1-1", "Spot L", "", 2},
        {engine::wing_dmx_channels, 13, "CH 1-4", "", "", 0},   // the unnamed head's channel
        {engine::wing_groups, 11, "Group 2", "Front", "Spot L", 2},
        {engine::wing_groups, 12, "PB13", "", "", 0},     // no group 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.p));
        wing_mode(c.mode);
        playback_legend l;
        // A failed build ends the test at once, since the comparisons below would read a legend
        // that was not filled.
        ASSERT_EQ(build_playback_legend(c.p, l), 1);
        EXPECT_STREQ(l.title, c.title);
        EXPECT_STREQ(l.name, c.name);
        EXPECT_STREQ(l.next_text, c.next);
        EXPECT_EQ(l.legend_mode, c.legend_mode);
        EXPECT_EQ(l.go_lamp + l.pause_lamp, 0);
    }
    wing_mode(engine::wing_playbacks);
    playback_legend l;
    build_playback_legend(10, l);
    EXPECT_STREQ(l.title, "PB11") << "a playback wing shows its playbacks";
}

TEST_F(WingModeLegends, TheOffsetMovesTheFadersAlongTheHeads) {
    wing_mode(engine::wing_heads);
    // No configure call follows, so the legend has to read the offset when it is built: 1 moves
    // the first fader from head 5 to head 6.
    engine::control_surface().wing_offset[0] = 1;
    playback_legend l;
    build_playback_legend(10, l);
    EXPECT_STREQ(l.title, "H6");
}

TEST_F(WingModeLegends, TheWingDisplayShowsNamesOrNumbersAndThePickUpArrow) {
    wing_mode(engine::wing_heads);
    char text[24];
    wing_mode_display_legend(10, text, sizeof text);
    EXPECT_STREQ(text, "Spot L");
    wing_mode_display_legend(11, text, sizeof text);
    EXPECT_STREQ(text, "6") << "an unnamed head shows its number";
    wing_mode(engine::wing_dmx_channels);
    // p 14 is the fifth fader and so channel 5, which has no name and shows its number.
    wing_mode_display_legend(14, text, sizeof text);
    EXPECT_STREQ(text, "5");
    engine::FaderSlot& f = engine::control_surface().fader_table[10];
    f.current = 200, f.requested = 100, f.pickup = 0;   // above its level: it must come down
    wing_mode_display_legend(10, text, sizeof text);
    EXPECT_STREQ(text, "Spot L  v");
    playback_legend l;
    // The full legend must report the same pick-up state as the display text, by its flash lamp
    // and status text.
    build_playback_legend(10, l);
    EXPECT_EQ(l.flash_lamp, 1);
    EXPECT_STREQ(l.status_text, "v");
}

}  // namespace
