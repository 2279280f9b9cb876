#include <utility>
#include <vector>

#include "core/engine/control_surface.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

std::vector<std::pair<uint32_t, uint32_t>> levels_set;   // (playback, level)
std::vector<uint32_t> buttons_run;                        // function codes pressed

class ControlSurfaceTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        reset_control_surface();
        levels_set.clear();
        buttons_run.clear();
        control_surface_hooks() = {};
        control_surface_hooks().set_playback_fader_level = [](uint32_t pb, uint32_t l) {
            levels_set.push_back({pb, l});
            engine_post_playback_levels(uint16_t(pb), uint16_t(l), 0, uint16_t(l), 0xffffffffu);
        };
        control_surface_hooks().handle_playback_button = [](uint32_t, uint32_t fn, uint32_t pressed) {
            if (pressed) buttons_run.push_back(fn);
        };
        for (uint32_t i = 0; i < fader_count; ++i) {
            control_surface().fader_table[i].type = fader_playback;
            control_surface().fader_table[i].target = i;
        }
    }
    void TearDown() override {
        control_surface_hooks() = {};
        PlaybackTest::TearDown();
    }
    // A fader standing at `current` asked to go to `requested`.
    void waiting(uint32_t fader, uint32_t current, uint32_t requested) {
        control_surface().fader_table[fader].current = current;
        move_fader(fader, requested);
    }
};

TEST_F(ControlSurfaceTest, AMoveToTheCurrentPositionPicksUpAtOnce) {
    waiting(3, 80, 80);
    EXPECT_EQ(control_surface().fader_table[3].pickup, pickup_taken);
    EXPECT_EQ(fader_pickup_mark(3), ' ');
}

struct PickupCase {
    uint32_t current, requested, move;
    bool picked;
};

class PickupTest : public ControlSurfaceTest, public ::testing::WithParamInterface<PickupCase> {};

TEST_P(PickupTest, AMoveThatHasNotReachedTheRequestedLevelIsIgnored) {
    const PickupCase& c = GetParam();
    waiting(5, c.current, c.requested);
    EXPECT_EQ(fader_pickup_mark(5), c.current < c.requested ? '^' : 'v');
    set_fader_touch_state(5, c.move, false);
    EXPECT_EQ(get_fader_value(5), c.move);
    EXPECT_EQ(bool(control_surface().fader_table[5].pickup & pickup_taken), c.picked);
    if (c.picked) {
        ASSERT_EQ(levels_set.size(), 1u);
        EXPECT_EQ(levels_set[0], std::make_pair(5u, c.move));
    } else {
        EXPECT_TRUE(levels_set.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, PickupTest,
                         ::testing::Values(PickupCase{50, 100, 96, false}, PickupCase{50, 100, 97, true},
                                           PickupCase{50, 100, 200, true}, PickupCase{200, 100, 104, false},
                                           PickupCase{200, 100, 103, true}, PickupCase{200, 100, 10, true}));

TEST_F(ControlSurfaceTest, OutOfRangeFadersAndButtonsDoNothing) {
    move_fader(202, 10);
    set_fader_touch_state(500, 10, true);
    EXPECT_EQ(press_fader_button(202, 0, 1), 0u);
    EXPECT_EQ(press_fader_button(0, 6, 1), 0u);
    EXPECT_EQ(get_fader_value(202), 0u);
    EXPECT_TRUE(levels_set.empty());
    EXPECT_TRUE(buttons_run.empty());
}

TEST_F(ControlSurfaceTest, DmxInputPressesOnceAboveTheButtonThresholdAndScalesLevels) {
    ControlSurface& s = control_surface();
    s.wing_setup_word[0] = 0x04;
    s.wing_fader_count[0] = 24;
    s.fader_buttons[10][0].function = 12;
    s.fader_table[10].pickup = pickup_taken;
    for (uint8_t v : {249, 249, 250}) {
        s.wing_input[0][0][0] = v;
        s.wing_input[0][0][1] = 1;
        apply_dmx_input_faders(0);
    }
    EXPECT_EQ(buttons_run, std::vector<uint32_t>{12});
    s.wing_input[0][0][0] = 240;
    apply_dmx_input_faders(0);
    EXPECT_EQ(s.fader_buttons[10][0].state, 0u);
    EXPECT_EQ(get_fader_value(10), 255u);
    s.wing_input[0][0][0] = 120;
    apply_dmx_input_faders(0);
    EXPECT_EQ(get_fader_value(10), 127u);
}

struct GrandMasterCase {
    uint16_t override_level, programmer_master, grand;
    uint16_t posted;
};

class GrandMasterTest : public ControlSurfaceTest, public ::testing::WithParamInterface<GrandMasterCase> {};

TEST_P(GrandMasterTest, TheProgrammerLevelIsScaledByTheGrandMaster) {
    const GrandMasterCase& c = GetParam();
    ControlSurface& s = control_surface();
    const ControlSurface saved = s;
    s.programmer_level_override = c.override_level;
    s.programmer_master_level = c.programmer_master;
    s.grand_master_level = c.grand;
    s.second_master_level = 128;
    apply_all_fader_levels();
    tick();
    EXPECT_EQ(es.slots[slot_programmer].level, c.posted);
    EXPECT_EQ(es.slots[202].level, 128);
    s = saved;
}

INSTANTIATE_TEST_SUITE_P(Levels, GrandMasterTest,
                         ::testing::Values(GrandMasterCase{0xffff, 256, 128, 128}, GrandMasterCase{200, 256, 128, 100},
                                           GrandMasterCase{0xffff, 256, 0, 0}, GrandMasterCase{0xffff, 0xfffe, 0xfffe, 256}));

TEST_F(ControlSurfaceTest, AFaderAtHalfDimsAFullCueToHalfAndAtFullGivesFull) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 255}});
    EngineStackOptions o;
    o.option_a = so_halt_at_last_step;
    load(0, {{1}}, o);
    activate(0);
    ticks(2);
    waiting(0, 255, 255);
    set_fader_touch_state(0, 128, false);
    tick();
    EXPECT_EQ(out(1), 127);
    set_fader_touch_state(0, 255, false);
    tick();
    EXPECT_EQ(levels_set.back(), std::make_pair(0u, 256u));
    EXPECT_EQ(out(1), 255);
}

}  // namespace
}  // namespace engine_test
