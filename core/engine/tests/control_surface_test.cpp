/*
 * Drives the control surface through fader moves, wing input and button presses and checks what
 * comes out at the engine hooks. The hooks are replaced by lambdas that write to vectors and
 * variables at namespace scope, and the tests compare those records with the expected calls.
 * ControlSurfaceTest sits on the playback fixture, so its levels travel on into engine slots and
 * outputs after a tick; WingTest runs on hooks alone. The surface and the hook table are reached
 * through global accessors and outlive a test, so both fixtures start from a fresh surface and
 * reset the hooks before and after.
 */
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/control_surface.h"
#include "core/input/console_services.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_hooks.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

// The recording lambdas capture nothing, so their records live at namespace scope and SetUp must
// empty them before each test.
std::vector<std::pair<uint32_t, uint32_t>> levels_set;   // (playback, level)
std::vector<uint32_t> buttons_run;                        // function codes pressed

// Fixture with a real playback engine behind the surface: fader n drives playback n, and a level
// set by a fader is both recorded and posted to the engine.
class ControlSurfaceTest : public PlaybackTest {
protected:
    // The order matters: the hooks are reset first and the two recorders installed afterwards,
    // because a later reset would remove them again.
    void SetUp() override {
        PlaybackTest::SetUp();
        control_surface() = ControlSurface{};   // wing modes and setup words too, not only the faders
        reset_control_surface();
        levels_set.clear();
        buttons_run.clear();
        reset_engine_hooks();
        // Records the level, then queues it for the engine as both level and level_b of the slot.
        // Posting does not apply it yet, so a test that looks at engine state has to tick first.
        engine_hooks().set_playback_fader_level = [](uint32_t pb, uint32_t l) {
            levels_set.push_back({pb, l});
            engine_post_playback_levels(uint16_t(pb), uint16_t(l), 0, uint16_t(l), 0xffffffffu);
        };
        engine_hooks().handle_playback_button = [](uint32_t, uint32_t fn, uint32_t pressed) {
            // Releases are dropped, so the size of buttons_run is the number of presses.
            if (pressed) buttons_run.push_back(fn);
        };
        // With the target equal to the fader's own index, the first number in levels_set is also
        // the fader that was moved.
        for (uint32_t i = 0; i < fader_count; ++i) {
            control_surface().fader_table[i].type = fader_playback;
            control_surface().fader_table[i].target = i;
        }
    }
    void TearDown() override {
        reset_engine_hooks();
        PlaybackTest::TearDown();
    }
    // A fader standing at `current` asked to go to `requested`.
    void waiting(uint32_t fader, uint32_t current, uint32_t requested) {
        // The position is written directly, without going through the touch path, so nothing is
        // sent and move_fader compares the request with a known position. Equal values pick up at
        // once; different ones leave the fader waiting.
        control_surface().fader_table[fader].current = current;
        move_fader(fader, requested);
    }
};

TEST_F(ControlSurfaceTest, AMoveToTheCurrentPositionPicksUpAtOnce) {
    waiting(3, 80, 80);
    EXPECT_EQ(control_surface().fader_table[3].pickup, pickup_taken);
    EXPECT_EQ(fader_pickup_mark(3), ' ');
}

// The fader stands at current, is asked for requested and is then moved by hand to move; picked
// says whether that move must take control.
struct PickupCase {
    uint32_t current, requested, move;
    bool picked;
};

class PickupTest : public ControlSurfaceTest, public ::testing::WithParamInterface<PickupCase> {};

TEST_P(PickupTest, AMoveThatHasNotReachedTheRequestedLevelIsIgnored) {
    const PickupCase& c = GetParam();
    waiting(5, c.current, c.requested);
    // The mark shows which way to move the fader: from 50 towards 100 it is '^', from 200 down
    // towards 100 it is 'v'. A blank means it is picked up.
    EXPECT_EQ(fader_pickup_mark(5), c.current < c.requested ? '^' : 'v');
    set_fader_touch_state(5, c.move, false);
    // The physical position is stored even when the move is ignored, so the surface keeps knowing
    // where the fader really is.
    EXPECT_EQ(get_fader_value(5), c.move);
    EXPECT_EQ(bool(control_surface().fader_table[5].pickup & pickup_taken), c.picked);
    if (c.picked) {
        // The ASSERT stops the test before levels_set[0] would be read from an empty vector.
        ASSERT_EQ(levels_set.size(), 1u);
        EXPECT_EQ(levels_set[0], std::make_pair(5u, c.move));
    } else {
        EXPECT_TRUE(levels_set.empty());
    }
}

// Pickup starts 3 short of the requested level on either side: for 100, a rise to 96 is ignored
// and 97 takes, a fall to 104 is ignored and 103 takes. Jumping right across, as from 50 to 200 or
// from 200 to 10, must take as well, since a fast move may never report a value near 100.
INSTANTIATE_TEST_SUITE_P(Moves, PickupTest,
                         ::testing::Values(PickupCase{50, 100, 96, false}, PickupCase{50, 100, 97, true},
                                           PickupCase{50, 100, 200, true}, PickupCase{200, 100, 104, false},
                                           PickupCase{200, 100, 103, true}, PickupCase{200, 100, 10, true}));

// Fader 201 is the last one, so 202 is the first index out of range, and button 6 is out of range
// on a valid fader. The reads and presses answer 0 and no hook is called.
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
    wing_setup_word[0] = 0x04;
    s.wing_fader_count[0] = 24;
    // Wing 0 begins at fader 10, so its first input slot belongs to this fader; function 12 is
    // what must appear in buttons_run.
    s.fader_buttons[10][0].function = 12;
    s.fader_table[10].pickup = pickup_taken;
    // Three passes, two at 249 and one at 250, must add up to a single press; a repeat in any pass
    // would make buttons_run longer.
    for (uint8_t v : {249, 249, 250}) {
        s.wing_input[0][0][0] = v;
        s.wing_input[0][0][1] = 1;
        apply_dmx_input_faders(0);
    }
    EXPECT_EQ(buttons_run, std::vector<uint32_t>{12});
    // At 240 the button is up again and the level is already full. Input is scaled by 255/240, so
    // 240 gives 255 and 120 gives 127.5, cut to 127. The range above 240 is thus free for the
    // button.
    s.wing_input[0][0][0] = 240;
    apply_dmx_input_faders(0);
    EXPECT_EQ(s.fader_buttons[10][0].state, 0u);
    EXPECT_EQ(get_fader_value(10), 255u);
    s.wing_input[0][0][0] = 120;
    apply_dmx_input_faders(0);
    EXPECT_EQ(get_fader_value(10), 127u);
}

// The console's own command mode decides which button a DMX-input fader presses: a command
// waiting for its playback (RECORD, COPY ...) takes the select button, else the flash button.
TEST_F(ControlSurfaceTest, ADmxInputButtonPressIsTheSelectButtonWhileACommandWaitsForItsPlayback) {
    struct Case {
        uint16_t mode;
        uint32_t function;
    };
    // Buttons 0 and 3 carry different function codes, so the recorded code tells which was
    // pressed. Of the three modes, mode_waiting alone moves the press to button 3; mode_record by
    // itself still gives 12.
    for (const Case& c : {Case{0, 12}, Case{mode_waiting, 3}, Case{mode_record, 12}}) {
        SCOPED_TRACE(c.mode);
        ControlSurface& s = control_surface();
        wing_setup_word[0] = 0x04;
        s.wing_fader_count[0] = 24;
        s.fader_buttons[10][0].function = 12;
        s.fader_buttons[10][3].function = 3;
        buttons_run.clear();
        command_mode = c.mode;
        s.wing_input[0][0][0] = 250;
        s.wing_input[0][0][1] = 1;
        apply_dmx_input_faders(0);
        EXPECT_EQ(buttons_run, std::vector<uint32_t>{c.function});
        s.wing_input[0][0][0] = 100;
        apply_dmx_input_faders(0);
        // The two states are summed because the release has to reach whichever button the press
        // went to.
        EXPECT_EQ(s.fader_buttons[10][0].state + s.fader_buttons[10][3].state, 0u) << "released";
    }
    // command_mode is not part of the surface, so a fresh ControlSurface does not reset it; left
    // set, it would change button choice in later tests.
    command_mode = 0;
}

// Answer of the stored_playback_level hook. The second half of the test also lets the level hook
// write it, so the fader's own move changes what a resync reads.
uint32_t stored_level = 0;

// A released playback's fader takes the playback's level again; a release the fader itself causes
// (pulled to 0) leaves it picked up, so it plays on when pushed up again.
TEST_F(ControlSurfaceTest, AResyncTakesThePlaybacksLevelButNotDuringTheFadersOwnMove) {
    engine_hooks().stored_playback_level = [](uint32_t) { return stored_level; };
    FaderSlot& f = control_surface().fader_table[4];
    f.current = 100;
    f.pickup = pickup_taken;
    stored_level = 200;   // reloaded from another page
    // The fader stands at 100 and the playback at 200, so the resync takes pickup away and asks
    // for an upward move.
    resync_fader(4);
    EXPECT_EQ(f.requested, 200u);
    EXPECT_EQ(fader_pickup_mark(4), '^');

    // The playback is released from inside the fader's own move to 0.
    engine_hooks().set_playback_fader_level = [](uint32_t pb, uint32_t l) {
        // This hook runs inside set_fader_touch_state and calls back into the surface for the same
        // fader, which is the re-entry the test is about.
        stored_level = l;
        resync_fader(pb);
    };
    // The resync above left the fader waiting, so it is put back by hand to a picked-up fader at
    // 10.
    f.current = 10;
    f.requested = 10;
    f.pickup = pickup_taken;
    set_fader_touch_state(4, 0, false);
    EXPECT_EQ(fader_pickup_mark(4), ' ');
    // Had the nested resync taken pickup away, this move could be swallowed and stored_level would
    // still be 0.
    set_fader_touch_state(4, 60, false);
    EXPECT_EQ(stored_level, 60u) << "the fader plays on after its own release";
}

struct GrandMasterCase {
    uint16_t override_level, programmer_master, grand;
    uint16_t posted;
};

class GrandMasterTest : public ControlSurfaceTest, public ::testing::WithParamInterface<GrandMasterCase> {};

TEST_P(GrandMasterTest, TheProgrammerLevelIsScaledByTheGrandMaster) {
    const GrandMasterCase& c = GetParam();
    ControlSurface& s = control_surface();
    // The whole surface is copied and put back at the end, so the master levels set here do not
    // stay behind.
    const ControlSurface saved = s;
    s.prog_level_override = c.override_level;
    s.programmer_master_level = c.programmer_master;
    s.grand_master_level = c.grand;
    s.preset_master_level = 128;
    apply_all_fader_levels();
    tick();
    EXPECT_EQ(es.engine_playback_slots[slot_programmer].level, c.posted);
    // The preset master goes to slot 202 without the grand master: it stays 128 even in the case
    // where the grand master is 0.
    EXPECT_EQ(es.engine_playback_slots[202].level, 128);
    s = saved;
}

// Levels multiply with 256 as full: 256 * 128 / 256 = 128. An override of 0xffff means none, so
// the programmer master counts; an override of 200 replaces it and gives 200 * 128 / 256 = 100. A
// master of 0xfffe counts as full, so two of them give 256.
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
    // Position and request are equal, so the fader is picked up and the moves below act at once.
    waiting(0, 255, 255);
    set_fader_touch_state(0, 128, false);
    tick();
    // 255 * 128 / 256 is 127.5, cut to 127.
    EXPECT_EQ(out(1), 127);
    set_fader_touch_state(0, 255, false);
    tick();
    // A fader at 255 must send 256, the engine's full level. Sending 255 would give 255 * 255 /
    // 256 = 254, and a full cue could never reach 255.
    EXPECT_EQ(levels_set.back(), std::make_pair(0u, 256u));
    EXPECT_EQ(out(1), 255);
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// What the surface did to the selection and the programmer, in order.
std::vector<std::string> actions;
// These are the answers of the hooks below. A test changes them to alter the surroundings of the
// surface, and SetUp restores them.
uint32_t channel_total = 30;
bool additive = false, recording = true, selection_empty = true;

// The number comes last, so a level entry reads "level 60 1": level 60 on channel 1.
void act(const char* what, uint32_t a) { actions.push_back(std::string(what) + " " + std::to_string(a)); }

// Fixture without an engine: what the surface asks comes from fixed hook answers, and what it does
// to selection, programmer and playbacks is written to actions in call order.
class WingTest : public ::testing::Test {
protected:
    void SetUp() override {
        control_surface() = ControlSurface{};
        reset_control_surface();
        actions.clear();
        channel_total = 30;
        additive = false;
        recording = true;
        selection_empty = true;
        // Messages outlive a test, so old ones are removed before a test looks at the last entry.
        clear_recent_command_line_messages();
        reset_engine_hooks();
        EngineHooks& h = engine_hooks();
        h.stored_playback_level = [](uint32_t) -> uint32_t { return 100; };
        // Twice the channel number, so an expected level also proves which channel was asked: 60
        // can only be channel 30.
        h.channel_level = [](uint32_t ch) -> uint32_t { return ch * 2; };
        h.channel_count = [] { return channel_total; };
        // Five heads on channels 1, 11, 21, 31 and 41; 0 means there is no such head. The
        // selection below holds two heads, on 100 and 101.
        h.head_intensity_channel = [](uint32_t i) -> uint32_t { return i < 5 ? i * 10 + 1 : 0; };
        h.selected_head_channel = [](uint32_t i) -> uint32_t { return i < 2 ? 100 + i : 0; };
        h.first_selected_channel = []() -> uint32_t { return 7; };
        h.head_selection_empty = [] { return selection_empty; };
        h.selecting_additive = [] { return additive; };
        h.recording_allowed = [] { return recording; };
        h.set_channel_programmer_value = [](uint32_t ch, uint32_t l) { act(("level " + std::to_string(l)).c_str(), ch); };
        h.remove_channel_from_programmer = [](uint32_t ch) { act("remove", ch); };
        h.select_head = [](uint32_t ch) { act("select", ch); };
        h.deselect_head = [](uint32_t ch) { act("deselect", ch); };
        h.deselect_all_heads = [] { act("deselect all", 0); };
        h.toggle_head_selection = [](uint32_t ch) { act("toggle", ch); };
        h.handle_playback_button = [](uint32_t pb, uint32_t fn, uint32_t pressed) {
            if (pressed) act(("button " + std::to_string(fn)).c_str(), pb);
        };
    }
    void TearDown() override { reset_engine_hooks(); }
    static FaderSlot& fader(uint32_t n) { return control_surface().fader_table[n]; }
    static FaderButton& button(uint32_t n, uint32_t b) { return control_surface().fader_buttons[n][b]; }
};

TEST_F(WingTest, ResetMakesEveryFaderItsOwnPlaybackWaitingForItsStoredLevel) {
    // The stored level is 100 for each playback, so fader 3 at 50 has to wait and fader 4, already
    // at 100, is picked up.
    fader(3).current = 50;
    fader(4).current = 100;
    reset_all_faders();
    EXPECT_EQ(fader(3).type, fader_playback);
    EXPECT_EQ(fader(3).target, 3u);
    EXPECT_EQ(fader(3).requested, 100u);
    EXPECT_EQ(fader_pickup_mark(3), '^');
    EXPECT_EQ(fader(4).pickup, pickup_taken);
    // Function codes of buttons 0 to 3 after a reset, checked on the last fader; each button's
    // parameter is the fader's own number.
    const uint32_t defaults[4] = {12, 9, 8, 3};
    for (uint32_t b = 0; b < 4; ++b) {
        EXPECT_EQ(button(201, b).function, defaults[b]);
        EXPECT_EQ(button(201, b).parameter, 201u);
    }
}

// position counts from 0 inside the wing. The expected values are the fader's type, its target,
// the level it waits for and the function of button 0; target 0 means the fader controls nothing.
struct WingCase {
    uint16_t mode, offset;
    uint32_t wing, position;
    uint32_t type, target, requested, button0;
};

class WingModeTest : public WingTest, public ::testing::WithParamInterface<WingCase> {};

TEST_P(WingModeTest, AWingModeDecidesWhatEachFaderControls) {
    const WingCase& w = GetParam();
    control_surface().wing_mode[w.wing] = w.mode;
    control_surface().wing_offset[w.wing] = w.offset;
    configure_wing_faders(w.wing);
    // Wings follow fader 9 in blocks of 24, so wing 7 ends at 10 + 24 * 7 + 23 = 201.
    const uint32_t n = 10 + 24 * w.wing + w.position;
    EXPECT_EQ(fader(n).type, w.type);
    EXPECT_EQ(fader(n).target, w.target);
    EXPECT_EQ(fader(n).requested, w.requested);
    EXPECT_EQ(button(n, 0).function, w.button0);
    EXPECT_EQ(button(n, 2).parameter, n);
}

// Heads count from 0: offset 2 and position 0 ask for head 2, channel 21, while position 3 asks
// for head 5, which does not exist. Channels count from 1: 20 + 9 + 1 = 30 is the last one, and
// position 10 falls outside. Levels are twice the channel, and a group waits for 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, WingModeTest,
    ::testing::Values(WingCase{0, 0, 0, 0, fader_playback, 10, 100, 12},   // "Playbacks"
                      WingCase{2, 2, 0, 0, fader_head, 21, 42, 4},         // "Heads": head 2
                      WingCase{2, 2, 0, 3, fader_head, 0, 0, 0},           // beyond the heads
                      WingCase{4, 20, 0, 9, fader_channel, 30, 60, 4},     // "DMX chans": channel 30
                      WingCase{4, 20, 0, 10, fader_channel, 0, 0, 0},      // beyond the channels
                      WingCase{6, 24, 1, 1, fader_head, 101, 202, 0},      // "Sel ints": second selected head
                      WingCase{6, 24, 1, 2, fader_head, 0, 0, 0},
                      WingCase{8, 3, 0, 2, fader_channel, 12, 24, 0},      // "Sel head": 7 + 3 + 2
                      WingCase{16, 0, 1, 4, fader_group, 29, 0, 4},        // "Groups": 24 + 4 + 1
                      WingCase{10, 0, 0, 0, fader_playback, 10, 100, 12})); // any other value

TEST_F(WingTest, AllWingModesKeepTheFrontPanelBit) {
    // Bit 0 is set on wing 0 alone, so wing 7 shows that the bit is kept where it was and not
    // added elsewhere.
    control_surface().wing_mode[0] = 1;
    set_all_wing_modes(wing_groups);
    EXPECT_EQ(control_surface().wing_mode[0], wing_groups | 1);
    EXPECT_EQ(control_surface().wing_mode[7], wing_groups);
    EXPECT_EQ(fader(201).type, fader_group);
    EXPECT_EQ(fader(201).target, 24u * 7 + 23 + 1);
}

TEST_F(WingTest, ChannelFadersFollowTheProgrammerOnlyWhenStill) {
    // The surface stamps moves with the engine's tick count.
    const uint32_t saved_tick = engine_tick.load();
    engine_tick.store(100);
    follow_programmer_levels();   // every wing plays back: nothing changes
    control_surface().wing_mode[0] = wing_dmx_channels;
    configure_wing_faders(0);
    set_fader_touch_state(10, 5, false);   // moved at tick 100
    // Fader 10 moved at tick 100 and fader 11 at 80. At 105 the first is 5 ticks old and keeps its
    // position, the second is 25 old and follows channel 2 to level 4. At 111 fader 10 is 11 ticks
    // old and follows channel 1 to level 2.
    fader(11).last_move_tick = 80;
    engine_tick.store(105);
    follow_programmer_levels();
    EXPECT_EQ(fader(10).current, 5u);
    EXPECT_EQ(fader(11).current, 4u);   // channel 2's level
    EXPECT_EQ(fader(11).pickup, pickup_taken);
    engine_tick.store(111);
    follow_programmer_levels();
    EXPECT_EQ(fader(10).current, 2u);
    // engine_tick is shared with the other tests, so its earlier value goes back.
    engine_tick.store(saved_tick);
}

TEST_F(WingTest, AHeadFaderSelectsItsHeadUnlessAnotherSelectionStands) {
    control_surface().wing_mode[0] = wing_heads;
    configure_wing_faders(0);   // fader 10 drives head 0, channel 1
    // The fader already stands at 0, so this records nothing: the first expected entry comes from
    // the move to 60.
    set_fader_touch_state(10, 0, false);
    selection_empty = false;
    set_fader_touch_state(10, 60, false);
    EXPECT_EQ(actions, (std::vector<std::string>{"level 60 1"}));   // the selection stays
    actions.clear();
    // The flag is a fixed answer and does not follow the recorded select calls. Pulling to 0 sends
    // level 0, takes the channel out of the programmer and deselects the head; the rise after it
    // then finds no selection and starts a new one.
    selection_empty = true;
    set_fader_touch_state(10, 0, false);
    set_fader_touch_state(10, 80, false);
    EXPECT_EQ(actions, (std::vector<std::string>{"level 0 1", "remove 1", "deselect 1", "level 80 1", "deselect all 0",
                                                 "select 1"}));
    EXPECT_EQ(control_surface().fader_selection_started, 1);
}

TEST_F(WingTest, HoldingOneSelectButtonAndPressingAnotherSelectsTheRange) {
    control_surface().wing_mode[0] = wing_heads;
    configure_wing_faders(0);
    // Targets and select buttons (function 4) are set by hand, because the hook knows five heads
    // and fader 15 would have none.
    for (uint32_t n = 12; n <= 15; ++n) fader(n).target = n, button(n, 0) = {0, 4, n};
    // Without a select button fader 14 is left out of the range, so the expected list goes from 13
    // to 15.
    button(14, 0).function = 0;
    press_fader_button(12, 0, 1);
    // The first press records actions of its own. Button 12 is not released, and that held state
    // is what turns the next press into a range.
    actions.clear();
    press_fader_button(15, 0, 1);
    EXPECT_EQ(actions, (std::vector<std::string>{"deselect all 0", "select 12", "select 13", "select 15"}));
}

TEST_F(WingTest, ASelectButtonFlashesWhileRecordingIsNotAllowed) {
    control_surface().wing_mode[0] = wing_heads;
    configure_wing_faders(0);
    recording = false;
    // With recording not allowed, the press sets the head to 255 and the release sets 0 and
    // removes the channel, so nothing stays in the programmer.
    press_fader_button(11, 0, 1);
    press_fader_button(11, 0, 0);
    EXPECT_EQ(actions, (std::vector<std::string>{"level 255 11", "level 0 11", "remove 11"}));
    recording = true;
    additive = true;
    actions.clear();
    press_fader_button(11, 0, 1);
    EXPECT_EQ(actions, (std::vector<std::string>{"toggle 11"}));
}

TEST_F(WingTest, MediaNamesAreAbbreviated) {
    for (auto [in, want] : {std::pair{"Image 12", "I 12"}, {"Mov 3", "Mv3"}, {"Server 2 Layer 4", "L4"},
                            {"My Pic 7", "Pi7"}, {"Other", "Other"}}) {
        char text[32];
        // The name is shortened in place, so each literal is first copied into a writable buffer.
        // A name with no known word comes back unchanged.
        std::snprintf(text, sizeof text, "%s", in);
        abbreviate_media_name(text);
        EXPECT_STREQ(text, want) << in;
    }
}

TEST_F(WingTest, ATypedPlaybackButtonPressesButtonThreeOrReportsABadNumber) {
    // The reset gives button 3 its function 3, which the typed command then reports.
    reset_all_faders();
    char text[16] = "5/go";
    press_playback_button_command(text, 1);
    // The number and the slash are taken off the text and the rest is left for the next parser
    // step. Typed numbers count from 1, so 5 presses playback 4.
    EXPECT_STREQ(text, "go");
    EXPECT_EQ(actions, (std::vector<std::string>{"button 3 4"}));
    // There are 202 playbacks, so 203 is refused with an error message.
    char bad[16] = "203/";
    press_playback_button_command(bad, 1);
    const auto messages = recent_command_line_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Invalid Playback no");
    EXPECT_TRUE(messages.back().error);
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// 0xffff marks that no playback was selected; the test puts it back before a step that must not
// select.
uint32_t selected = 0xffff;

TEST_F(WingTest, ARisingPlaybackFaderSelectsItsPlaybackWhenTheSettingAsks) {
    reset_all_faders();
    selected = 0xffff;
    engine_hooks().follows_last_touched = [] { return true; };
    engine_hooks().ltp_activate_level = []() -> uint32_t { return 20; };
    engine_hooks().select_playback = [](uint32_t pb) { selected = pb; };
    fader(6).current = 0;
    // A fader that is not picked up would have its moves ignored, so the test starts with it in
    // control.
    fader(6).pickup = pickup_taken;
    set_fader_touch_state(6, 15, false);   // not above the activation level
    EXPECT_EQ(selected, 0xffffu);
    set_fader_touch_state(6, 40, false);
    EXPECT_EQ(selected, 6u);
    selected = 0xffff;
    // 30 is still above the activation level of 20, so the direction alone must prevent the
    // selection.
    set_fader_touch_state(6, 30, false);   // falling
    EXPECT_EQ(selected, 0xffffu);
}

}  // namespace
}  // namespace engine_test
