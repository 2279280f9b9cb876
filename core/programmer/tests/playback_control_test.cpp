/*
 * Drives the playback operations (activate, go, pause, release, jump, unload) and checks them from
 * two sides: the fields they leave in the shared playback_state table and the commands they put in
 * the engine queue. Many tests start from loaded(), which hands over an emptied queue, so command
 * counts and positions cover only what the test itself caused. Commands stay queued until drain()
 * or a tick, so a test drains between phases or looks at the last entry. The engine's side comes
 * in two ways: some tests run real ticks and look at the output or at reloaded stacks, others call
 * the report handlers, such as playback_step_started, by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/programmer/tests/programmer_hook_recorder.h"
#include "core/input/shell_state.h"
#include "core/input/key_codes.h"
#include "core/input/key_macros.h"

namespace playback_test {
namespace {

using namespace engine;
// Alias of the global table the operations work on, so a write here is seen by the next call.
// Direct writes post no command and update no derived field; the fixture resets the table between
// tests.
PlaybackStateTable& ps = playback_state;

// Playback control commands (14) as (step, code, time).
struct Control {
    // The playback number is left out, so a test that cares which playback was addressed reads
    // low16(args[0]) itself.
    uint16_t step, code, time;
    bool operator==(const Control&) const = default;
};
// Keeps queue order and drops other command types. The step is the high half of args[0], the code
// the low half of args[1] and the time its high half.
std::vector<Control> controls(const std::vector<EngineCommand>& cs) {
    std::vector<Control> out;
    for (const EngineCommand& c : cs)
        if (c.type == cmd_playback_control)
            out.push_back({high16(c.args[0]), low16(c.args[1]), high16(c.args[1])});
    return out;
}

// The line is the hook's name followed by its arguments, so "run_step_bang_text 0 4" means
// playback 0, step 4. loaded() clears the record, so a match comes from a call made after it.
bool called(const std::string& line) { return programmer_test::hook_called(line); }

using PlaybackControlTest = PlaybackFixture;

// The engine has to receive the activation before the jump to the step the playback stands on, so
// the order of the two commands is checked as well as their content.
TEST_F(PlaybackControlTest, ActivatePostsTheActivationThenTheTrackedStep) {
    CueStack* s = loaded(2, 3, 0, sb_priority_mid_high);   // "High"
    ps.current_step[2] = 1;
    ps.speed_rate[2] = 128;
    // The global rate multiplies the playback's own rate, with 256 as the neutral value.
    global_speed_rate = 512;
    ps.output_level[2] = 200;
    ps.fader_level[2] = 180;
    activate_playback(2, false, 0);
    const auto types = queued_types();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], cmd_activate_playback);
    EXPECT_EQ(types[1], cmd_tracked_jump);
    const EngineCommand a = queued(cmd_activate_playback)[0];
    EXPECT_EQ(low16(a.args[0]), 2);
    EXPECT_EQ(high16(a.args[0]), 200);          // output level
    EXPECT_EQ(high16(a.args[2]), 180);          // level
    EXPECT_EQ(low16(a.args[3]), 256);           // 128 x 512 / 256
    EXPECT_EQ(low16(a.args[4]), 199);           // engine order
    EXPECT_EQ(ps.active[2], 1);
    EXPECT_EQ(ps.step_running[2], 1);
    EXPECT_EQ(last_activated_playback, 2);
    // No tick runs between activation and this check, so the step's start stamp must equal the
    // current engine tick exactly.
    EXPECT_EQ(s->steps[1].start_tick, engine_tick.load());
    EXPECT_FALSE(called("sync_send_activate 2 200"));   // no sync asked for
}

// 0xffff x 0xffff / 256 is 16776704, far beyond the 16-bit field. Cutting it to its low half would
// give 0xfe00, a plausible but wrong rate, so the largest value is expected instead.
TEST_F(PlaybackControlTest, RatesOfAnActivationAreClampedNotWrapped) {
    loaded(0, 1);
    ps.speed_rate[0] = 0xffff;
    global_speed_rate = 0xffff;
    activate_playback(0, false, 0);
    EXPECT_EQ(low16(queued(cmd_activate_playback)[0].args[3]), 0xffff);
}

// A hold still sends the activation, marked with pc_hold, but records the playback as held and not
// as active.
TEST_F(PlaybackControlTest, AHeldActivationKeepsThePlaybackInactive) {
    loaded(0, 1);
    activate_playback(0, true, 0);
    EXPECT_EQ(low16(queued(cmd_activate_playback)[0].args[2]), pc_hold);
    EXPECT_EQ(ps.held[0], 1);
    EXPECT_EQ(ps.active[0], 0);
}

// The jump to the pending step must be the first control posted. The pending mark is then cleared,
// so a later activation does not jump again, and the current step follows to 3.
TEST_F(PlaybackControlTest, APendingStepIsJumpedToFirst) {
    loaded(0, 5);
    ps.pending_step[0] = 3;
    activate_playback(0, false, 0);
    const auto c = controls(queued());
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0], (Control{3, pc_jump, 0}));
    EXPECT_EQ(ps.pending_step[0], no_pending_step);
    EXPECT_EQ(ps.current_step[0], 3);
}

// Only a slash followed by a clean number counts as a fade time. "/2" gives 66 ticks, that is 33
// ticks per second; trailing letters, an empty line or a number without the slash leave the
// activation untimed.
TEST_F(PlaybackControlTest, ATypedTimeActivatesWithAFadeTime) {
    const std::pair<const char*, uint16_t> cases[] = {{"/2", pc_timed}, {"/2a", 0}, {"", 0}, {"2", 0}};
    for (const auto& [text, code] : cases) {
        loaded(0, 1);
        set_command_line_text(text);
        activate_playback(0, false, 0);
        const EngineCommand a = queued(cmd_activate_playback).at(0);
        EXPECT_EQ(low16(a.args[2]) & pc_timed, code) << text;
        EXPECT_EQ(high16(a.args[4]), code ? 66 : 0) << text;
        // The playback is released and the queue emptied so that the next case starts from an
        // inactive playback and at(0) finds its own activation.
        release_playback(0, false, false);
        drain();
    }
}

// The control names the step that was current when GO was pressed, 0, while the table already
// stands on step 1 afterwards. The reassert has to reach the engine ahead of the control.
TEST_F(PlaybackControlTest, GoRepostsBeforeTheControlAndMovesToTheNextStep) {
    loaded(0, 3);
    activate_playback(0, false, 0);
    drain();
    go_playback(0);
    const auto types = queued_types();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], cmd_playback_reassert);
    EXPECT_EQ(types[1], cmd_playback_control);
    EXPECT_EQ(controls(queued())[0], (Control{0, pc_go, 0}));
    EXPECT_EQ(ps.current_step[0], 1);
}

// The time follows the fader in proportion to 256: full gives 333, half gives 333 x 128 / 256 =
// 166.5, cut to 166, and zero gives 0 while the control still carries pc_timed.
TEST_F(PlaybackControlTest, TheFaderSetsTheGoTimeUnderFaderControlsTiming) {
    loaded(0, 3, 0, sb_fader_controls_timing);
    ps.active[0] = 1;
    const std::pair<int16_t, uint16_t> cases[] = {{256, 333}, {128, 166}, {0, 0}};
    for (const auto& [level, time] : cases) {
        ps.fader_level[0] = level;
        go_playback(0);
        // GO has already moved the current step on, so the step in the control is the one before
        // it. The three cases run through steps 0, 1 and 2; after the last the current step has
        // wrapped to 0, hence the 2.
        EXPECT_EQ(controls(queued()).back(), (Control{uint16_t(ps.current_step[0] == 0 ? 2 : ps.current_step[0] - 1),
                                                      pc_timed, time}))
            << level;
        drain();
    }
}

// With one step there is nowhere to advance to, so GO alternates between pausing and resuming. The
// queue is not drained between presses, so back() picks the newest control.
TEST_F(PlaybackControlTest, GoStopStartsPausesThenResumesOneStep) {
    CueStack* s = loaded(0, 1, sa_go_stop_starts);
    press_playback_go(0);   // activates
    ASSERT_EQ(ps.active[0], 1);
    // No tick runs here, so the report is delivered by hand. It sets step_started on the step
    // before the next press is expected to pause it.
    playback_step_started(0, 0, 1);   // the engine's report: the step runs
    EXPECT_TRUE(s->steps[0].runtime_flags & step_started);
    press_playback_go(0);
    EXPECT_EQ(controls(queued()).back(), (Control{0, pc_pause, 0}));
    EXPECT_EQ(ps.step_running[0], 0);
    press_playback_go(0);
    EXPECT_EQ(controls(queued()).back(), (Control{0, pc_go_on, 0}));
    EXPECT_EQ(ps.step_running[0], 1);
}

// Pausing a step that is not running walks back one step at a time, here 2 to 1 to 0. "Halt at
// last step" also stops the walk at the first step, so there is no wrap to step 3.
TEST_F(PlaybackControlTest, PauseOnAPausedStepGoesBackAndHaltsAtTheFirst) {
    loaded(0, 4, sa_halt_at_last_step);
    ps.active[0] = 1;
    ps.current_step[0] = 2;
    ps.step_running[0] = 0;
    pause_playback(0);
    EXPECT_EQ(controls(queued()), (std::vector<Control>{{1, pc_back | pc_jump, 0}}));
    EXPECT_EQ(ps.stepped_back[0], 1);
    drain();
    pause_playback(0);
    EXPECT_EQ(ps.current_step[0], 0);
    drain();
    pause_playback(0);   // at step 0 with "Halt at last step": nothing
    EXPECT_TRUE(controls(queued()).empty());
    EXPECT_EQ(ps.current_step[0], 0);
}

// Here a second pause steps through the ring instead: forward from step 2 of three wraps to 0, and
// with Shift held, back from 0 wraps to 2. Both jumps go without a fade.
TEST_F(PlaybackControlTest, PauseOnAPausedChaseStepWrapsForwardOrBackWithShift) {
    loaded(0, 3, 0, 0, 0x100);
    ps.active[0] = 1;
    ps.current_step[0] = 2;
    pause_playback(0);
    EXPECT_EQ(controls(queued()).back(), (Control{0, pc_jump | pc_without_fade, 0}));
    drain();
    set_key_down(key_shift, 1);
    pause_playback(0);
    EXPECT_EQ(controls(queued()).back(), (Control{2, pc_jump | pc_without_fade, 0}));
}

// args[1] of the release command tells the engine whether to hold: 1 with the output level at 100,
// 0 once the caller rules out holding with the third argument. The held field follows the same
// choice.
TEST_F(PlaybackControlTest, AnHtpAlwaysStackIsHeldOnReleaseAboveTheThreshold) {
    loaded(0, 1, 0, sb_htp_always);
    ps.active[0] = 1;
    ps.output_level[0] = 100;
    release_playback(0, false, false);
    auto r = queued(cmd_release_playback);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].args[1], 1u);
    EXPECT_EQ(ps.held[0], 1);
    drain();
    release_playback(0, false, true);   // no hold: fully released
    r = queued(cmd_release_playback);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].args[1], 0u);
    EXPECT_EQ(ps.held[0], 0);
}

// RELEASE on a master playback: what its fader scaled goes back to full.
TEST_F(PlaybackControlTest, ReleasingAMasterPlaybackGivesItsChannelsBackFullScale) {
    struct Case {
        const char* name;
        uint32_t option;
        // Reads the channel value the master acts on; 256 is full scale.
        uint16_t (*scaled)(const EngineChannel&);
    };
    const Case cases[] = {
        {"intensity master", 0x1000000, [](const EngineChannel& c) { return c.scaler(); }},
        {"size master", 0x2000000, [](const EngineChannel& c) { return c.master_size; }},
    };
    patch(1, ch_intensity);
    uint16_t p = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loaded(p, 1, c.option);
        activate_playback(p, false, 0);
        set_playback_fader_level(p, 128);
        ticks(3);
        // Proves that the fader at 128 really scaled the channel. Without this the final check for
        // 256 could pass with a master that never had an effect.
        ASSERT_LT(c.scaled(es.live_channels[1]), 256);
        release_playback(p, false, false);
        ticks(3);
        EXPECT_EQ(c.scaled(es.live_channels[1]), 256);
        // The next case gets a playback of its own, so its stack number and table slot do not meet
        // those of the released master.
        ++p;
    }
}

// The last of five steps has index 4. Its jump comes before the release command, and the step's
// text is run as well, so the step is truly executed and not just marked as current.
TEST_F(PlaybackControlTest, ReleaseExecutesLastStepJumpsThereWithoutFadeFirst) {
    loaded(0, 5, 0, sb_release_executes_last);
    activate_playback(0, false, 0);
    drain();
    release_playback(0, false, false);
    const auto types = queued_types();
    const auto c = controls(queued());
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0], (Control{4, pc_jump | pc_without_fade, 0}));
    EXPECT_EQ(types.back(), cmd_release_playback);
    EXPECT_TRUE(called("run_step_bang_text 0 4"));
}

// Releasing a stack whose own key macro is being recorded ends that recording with every step it
// holds; the recording of another macro goes on.
TEST_F(PlaybackControlTest, ReleaseEndsTheRecordingOfTheStacksOwnKeyMacro) {
    // The stack names key macro 7 in option_list[0], so recording 7 must end on release while
    // recording 8 continues.
    struct Case {
        uint16_t recorded;
        bool ends;
    };
    for (const Case& c : {Case{7, true}, Case{8, false}}) {
        SCOPED_TRACE(c.recorded);
        CueStack* s = loaded(0, 1);
        s->option_list[0] = 7;
        ASSERT_EQ(start_key_macro_recording(c.recorded, 0, -1, 0), 1);
        activate_playback(0, false, 0);
        release_playback(0, false, false);
        EXPECT_EQ(key_macro_recording, !c.ends);
        if (c.ends) {
            EXPECT_EQ(recent_command_line_messages().back().text, "Completed record of key macro");
        }
        // Recording state and the macro table are globals. The state is reset before the macro is
        // freed, and the entry is nulled so that the table keeps no pointer to freed memory.
        reset_key_macro_state();
        free_key_macro(key_macro_table[c.recorded]);
        key_macro_table[c.recorded] = nullptr;
    }
}

// The second argument asks for the release time on the command line. 1.5 x 33 ticks is 49.5, cut
// to 49, and the end tick is counted from the current engine tick.
TEST_F(PlaybackControlTest, ATypedReleaseTimeIsReadFromTheCommandLine) {
    loaded(0, 1);
    activate_playback(0, false, 0);
    drain();
    set_command_line_text("1.5");
    release_playback(0, true, false);
    EXPECT_EQ(high16(queued(cmd_release_playback)[0].args[0]), 49);
    EXPECT_EQ(ps.release_end_tick[0], engine_tick.load() + 49);
}

TEST_F(PlaybackControlTest, AReleaseAfterAPageChangeShowsTheNewPagesStack) {
    CueStack* first = loaded(0, 1);
    CueStack* third = make_stack(30, {{1}});
    page_table[3].stacks[0] = third;
    activate_playback(0, false, 0);
    // Only the page number changes. An active playback keeps its stack and still reports page 1;
    // the stack from page 3 is taken when the release ends its use of the old one.
    current_pages[0] = 3;   // the page changed under the active playback
    EXPECT_EQ(ps.stack[0], first);
    EXPECT_EQ(playback_page(0), 1);
    release_playback(0, false, false);
    EXPECT_EQ(ps.stack[0], third);
    EXPECT_EQ(ps.loaded_page[0], 3);
}

// With a release time the swap has to wait, because the fade still needs the old stack. The checks
// sit on both sides of the 10-tick fade: 4 ticks in it is still running, after 14 it is over.
TEST_F(PlaybackControlTest, AReleaseFadeKeepsTheStackUntilTheEngineReportsItsEnd) {
    patch(1, ch_intensity);
    CueStack* first = loaded(0, 1);
    first->option_word_6 = 10;   // release time in ticks
    CueStack* third = make_stack(30, {{1}});
    page_table[3].stacks[0] = third;
    activate_playback(0, false, 0);
    ticks(2);
    current_pages[0] = 3;
    release_playback(0, false, false);
    EXPECT_EQ(ps.stack[0], first);   // the fade runs on the old stack
    ticks(4);
    EXPECT_EQ(ps.stack[0], first);
    ticks(10);   // the engine's release-finished report reloads the page
    EXPECT_EQ(ps.release_end_tick[0], 0u);
    EXPECT_EQ(ps.stack[0], third);
}

// Matching goes by cue id, not by index. Playback 5 moves to index 2, whose id is 3; playback 6
// has id 3 at index 1 and playback 7 at index 0. Playback 7 lacks sb_sync_next, so the chain ends
// there.
TEST_F(PlaybackControlTest, SyncNextPlaybacksFollowTheStepId) {
    make_cue(1, {{1, 255}});
    CueStack* a = make_stack(1, {{1, 0, 1}, {1, 0, 2}, {1, 0, 3}}, 0, sb_sync_next);
    CueStack* b = make_stack(2, {{1, 0, 5}, {1, 0, 3}}, 0, sb_sync_next);
    CueStack* c = make_stack(3, {{1, 0, 3}, {1, 0, 9}});
    place(1, 5, a);
    place(1, 6, b);
    place(1, 7, c);
    drain();
    set_playback_step(5, 2, false);
    EXPECT_EQ(ps.current_step[6], 1);
    EXPECT_EQ(ps.current_step[7], 0);
    const auto c14 = queued(cmd_playback_control);
    // Playback 7 gets a control too, although its current step was 0 already.
    ASSERT_EQ(c14.size(), 3u);
    EXPECT_EQ(low16(c14[1].args[0]), 6);
    EXPECT_EQ(low16(c14[2].args[0]), 7);
}

// 202 is the first playback number past the end and 0xffff the largest the type holds. These calls
// must return without touching a table or queueing a command.
TEST_F(PlaybackControlTest, OutOfRangePlaybacksAndStepsDoNothing) {
    loaded(0, 2);
    for (uint16_t p : {uint16_t(202), uint16_t(0xffff)}) {
        activate_playback(p, false, 0);
        release_playback(p, false, false);
        go_playback(p);
        press_playback_go(p);
        pause_playback(p);
        set_playback_step(p, 0, false);
        back_playback_step(p);
        unload_playback_stack(p);
        playback_step_started(p, 0, 1);
        playback_step_finished(p, 0, 0);
        playback_step_state_changed(p, 1, 0, 0, 0);
        EXPECT_EQ(playback_release_finished(p), 0);
        EXPECT_EQ(set_playback_page_step_level(p, 1, 0, 256, false, true), 0);
    }
    // Here the playback is valid but the step is not: a stack of two steps has indexes 0 and 1.
    // The page and step arguments are checked separately below.
    set_playback_step(0, 2, false);
    playback_step_started(0, 9, 1);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(ps.current_step[0], 0);
    EXPECT_EQ(set_playback_page_step_level(0, 501, 0, 256, false, true), 0);
    EXPECT_EQ(set_playback_page_step_level(0, 1, 2, 256, false, true), 0);
}

// Runs the whole path from key press through the engine to channel output, with ticks that also
// bring the engine's reports back into the playback table.
TEST_F(PlaybackControlTest, GoThroughTheEngineLightsTheCueAndReleaseDarkensIt) {
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    make_cue(1, {{1, 255}});
    make_cue(2, {{2, 255}});
    CueStack* s = make_stack(1, {{1, step_wait_for_go}, {2, step_wait_for_go}}, sa_fader_controls_htp);
    place(1, 0, s);
    drain();
    ps.fader_level[0] = 256;
    // The fader level was written directly, so the output level has to be derived from it here;
    // otherwise the activation would carry a stale level.
    update_playback_output_level(0);
    press_playback_go(0);   // activates on the first step
    ticks(3);
    EXPECT_EQ(out(1), 255);
    EXPECT_EQ(out(2), 0);
    EXPECT_EQ(ps.current_step[0], 0);
    press_playback_go(0);   // goes on to the second step
    ticks(3);
    EXPECT_EQ(out(2), 255);
    EXPECT_EQ(ps.current_step[0], 1);
    release_playback(0, false, false);
    ticks(3);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(out(2), 0);
    EXPECT_EQ(ps.active[0], 0);
}

// The typed text is a cue id. Ids count from 1 by default, so "2" is index 1, and the jump also
// activates the playback. An id that is not in the stack returns 0 and leaves a message.
TEST_F(PlaybackControlTest, JumpToATypedCueId) {
    loaded(0, 3);
    set_command_line_text("2");
    EXPECT_EQ(jump_playback_to_cue_id(0, 10, true), 1);
    EXPECT_EQ(ps.current_step[0], 1);
    EXPECT_EQ(ps.active[0], 1);
    EXPECT_EQ(controls(queued())[0], (Control{1, pc_jump | pc_without_fade, 0}));
    set_command_line_text("7");
    EXPECT_EQ(jump_playback_to_cue_id(0, 10, true), 0);
    ASSERT_FALSE(recent_command_line_messages().empty());
    EXPECT_EQ(recent_command_line_messages().back().text, "Invalid cue id");
}

// The release has to precede the reset of the slot. The playback's step is written back to the
// stack, so the position survives the unload.
TEST_F(PlaybackControlTest, UnloadReleasesAnActivePlaybackAndResetsTheSlot) {
    CueStack* s = loaded(0, 3);
    activate_playback(0, false, 0);
    drain();
    ps.current_step[0] = 2;
    unload_playback_stack(0);
    const auto types = queued_types();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], cmd_release_playback);
    EXPECT_EQ(types[1], cmd_reset_playback);
    EXPECT_EQ(s->current_step, 2);
    EXPECT_EQ(ps.stack[0], nullptr);
    EXPECT_EQ(ps.active[0], 0);
}

TEST_F(PlaybackControlTest, ReleaseAllSkipsTheHeldSelectAndReports) {
    loaded(0, 1);
    loaded(1, 1);
    activate_playback(0, false, 0);
    activate_playback(1, false, 0);
    // The playback held by the select key is exempt, so playback 1 stays active while playback 0
    // is released.
    select_held_playback = 1;
    release_all_playbacks(false);
    EXPECT_EQ(ps.active[0], 0);
    EXPECT_EQ(ps.active[1], 1);
    EXPECT_EQ(recent_command_line_messages().back().text, "Released all playbacks");
}


// A started report moves both the playback and its stack to the step. In a finished report the
// last argument separates the end of a dark move (1) from the end of the step itself (0); only the
// latter triggers the release after the last step.
TEST_F(PlaybackControlTest, EngineReportsMoveTheStepAndReleaseWhereAsked) {
    CueStack* s = loaded(0, 3, sa_release_after_last_step | sa_move_when_dark);
    activate_playback(0, false, 0);
    playback_step_started(0, 2, 1);
    EXPECT_EQ(ps.current_step[0], 2);
    EXPECT_EQ(s->current_step, 2);
    EXPECT_EQ(ps.mwd_pending[0], 1);
    EXPECT_TRUE(called("run_step_bang_text 0 2"));
    ASSERT_EQ(test_cue_stack(10, 128, false), 1);
    EXPECT_EQ(get_stack_test_level(10), 128);
    playback_step_finished(0, 2, 1);   // only the dark move ended
    EXPECT_EQ(ps.mwd_pending[0], 0);
    EXPECT_EQ(ps.active[0], 1);
    playback_step_finished(0, 2, 0);   // the last step finished
    EXPECT_EQ(ps.active[0], 0);
    EXPECT_EQ(get_stack_test_level(10), 0) << "the stack's test ends with it";
    // Stack test levels are global state that the fixture's own setup and teardown do not reset by
    // name, so the test clears them itself.
    reset_test_state();
}

// The last argument is the number of channels the playback still keeps, and 7 is the step's start
// tick. With stomping on, 3 kept channels leave the playback active and 0 releases it; with the
// option off, 0 changes nothing but the step and its start.
TEST_F(PlaybackControlTest, AStompedPlaybackIsReleasedWhenItKeepsNoChannels) {
    loaded(0, 2);
    activate_playback(0, false, 0);
    playback_step_state_changed(0, 1, 1, 7, 0);   // stomping off: only the state is taken
    EXPECT_EQ(ps.active[0], 1);
    EXPECT_EQ(ps.current_step[0], 1);
    EXPECT_EQ(ps.stack[0]->steps[1].start_tick, 7u);
    playback_options.stomp_playbacks = 1;
    playback_step_state_changed(0, 1, 1, 7, 3);
    EXPECT_EQ(ps.active[0], 1);
    playback_step_state_changed(0, 1, 1, 7, 0);
    EXPECT_EQ(ps.active[0], 0);
}

// A master has no cue output to start, so its activation posts levels and no activation command,
// yet the playback still counts as active. A programmer master also posts the level for slot 203.
TEST_F(PlaybackControlTest, MasterStacksOnlyPostLevels) {
    loaded(0, 1, sa_intensity_master | sa_fader_controls_htp);
    loaded(1, 1, sa_fader_controls_htp, sb_prog_master);
    ps.output_level[0] = ps.output_level[1] = 128;
    ps.fader_level[0] = ps.fader_level[1] = 128;
    activate_playback(0, false, 0);
    activate_playback(1, false, 0);
    EXPECT_TRUE(queued(cmd_activate_playback).empty());
    const auto levels = queued(cmd_playback_levels);
    ASSERT_EQ(levels.size(), 3u);   // the master, the programmer master, then the programmer's slot
    EXPECT_EQ(low16(levels[0].args[0]), 0);
    EXPECT_EQ(low16(levels[2].args[0]), 203);
    EXPECT_EQ(high16(levels[2].args[0]), 128);
    EXPECT_EQ(ps.active[0], 1);
    drain();
    release_playback(1, false, false);
    const auto after = queued(cmd_playback_levels);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(high16(after[0].args[0]), 256);   // the programmer back at its own master
    EXPECT_EQ(low16(queued(cmd_release_playback)[0].args[0]), 1);
}

// The stack is put on the page by hand because the bad step must be in place before the load.
// Index 7 of three steps falls back to 0, both in the load command and in the table.
TEST_F(PlaybackControlTest, AStoredStepOutsideTheStackLoadsAtTheFirstStep) {
    make_cue(1, {{1, 255}});
    CueStack* s = make_stack(1, {{1}, {1}, {1}});
    s->current_step = 7;   // as a damaged file may leave it
    page_table[1].stacks[4] = s;
    load_page_stack_into_playback(4, 1);
    const auto loads = queued(cmd_load_playback);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].args[3], 0u);
    EXPECT_EQ(ps.current_step[4], 0);
}

// Page numbers are kept per group, and playback 22 follows current_pages[2]. Releasing it after a
// change to group 1 brings back the same stack; only the change in its own group loads the one
// from page 5.
TEST_F(PlaybackControlTest, AWingPlaybackReloadsFromItsOwnGroupsPage) {
    CueStack* first = loaded(22, 1);   // W1-13, page group 2
    CueStack* fifth = make_stack(50, {{1}});
    page_table[5].stacks[22] = fifth;
    activate_playback(22, false, 0);
    current_pages[1] = 7;   // another group's page changes nothing here
    release_playback(22, false, false);
    EXPECT_EQ(ps.stack[22], first);
    activate_playback(22, false, 0);
    current_pages[2] = 5;
    release_playback(22, false, false);
    EXPECT_EQ(ps.stack[22], fifth);
    EXPECT_EQ(ps.loaded_page[22], 5);
}

}  // namespace
}  // namespace playback_test
