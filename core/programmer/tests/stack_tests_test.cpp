// Testing cues and stacks on free playbacks outside the pages, through the engine on the
// injected clock.
#include <string>

#include "core/show/programmer_seam.h"
#include "core/engine/engine_clock.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/level_format.h"
#include "core/programmer/masters.h"
#include "core/input/setup_options.h"
#include "core/programmer/tests/playback_fixture.h"

namespace playback_test {
namespace {

using namespace engine;

// Gives each test a clean test state, an empty command line and cue 1 holding channel 1 at 255.
// Test levels run from 0, which ends a test, to 256, which is full. The tests start, change and
// stop a cue or stack through the test calls, then read the getters and the playback table, with
// ticks() moving the engine on where output or a release matters.
class StackTests : public PlaybackFixture {
protected:
    // The base fixture goes first because the patch and the cue are built on what it sets up. The
    // command line is emptied because the toggle calls read their level from it.
    void SetUp() override {
        PlaybackFixture::SetUp();
        reset_test_state();
        install_command_line_message_hooks();
        set_command_line_text("");
        patch(1, ch_intensity);
        make_cue(1, {{1, 255}});
    }
    // Undoes the setup in reverse, so the test state is reset before the base fixture tears down.
    void TearDown() override {
        set_command_line_text("");
        reset_test_state();
        PlaybackFixture::TearDown();
    }
    // Gives an empty string when nothing has been reported, so back() is never called on an empty
    // list.
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    // A reference and not a copy: writes through it land in the engine's own playback table.
    PlaybackStateTable& ps = playback_state;
};

TEST_F(StackTests, StackOneTestedAt255RunsOnAFreePlaybackAndLeavesWithTheTest) {
    CueStack* s = make_stack(1, {{1, step_wait_for_go}});
    ps.loaded_page[46] = 0;   // never loaded since start-up
    ASSERT_EQ(test_cue_stack(1, 255, false), 1);
    int q = -1;
    ASSERT_TRUE(get_stack_test_playback(1, &q));
    EXPECT_EQ(q, 46) << "the second wing's first free playback";
    EXPECT_EQ(get_stack_test_level(1), 255);
    EXPECT_EQ(ps.stack[q], s);
    EXPECT_EQ(ps.active[q], 1);
    EXPECT_EQ(ps.test_level[q], 255);
    EXPECT_EQ(playback_test_flags(uint16_t(q)), playback_tests_stack);
    for (const Page& page : page_table) EXPECT_EQ(page.stacks[q], nullptr) << "no page holds the tested stack";
    ticks(3);
    // Level 255 is one short of full: 255 * 255 / 256 is about 254, so 253 leaves room for
    // rounding.
    EXPECT_GE(out(1), 253) << "its first step runs";
    ASSERT_EQ(test_cue_stack(1, 0, false), 1);
    ticks(3);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(ps.stack[q], nullptr);
    EXPECT_EQ(playback_test_flags(uint16_t(q)), 0u);
    // The getter also overwrites q with -1, so the old playback number cannot be mistaken for a
    // live one.
    EXPECT_FALSE(get_stack_test_playback(1, &q));
    EXPECT_EQ(q, -1);
}

TEST_F(StackTests, FreePlaybacksAreTakenFromTheSecondWingThenFromTheTop) {
    EXPECT_EQ(find_free_test_playback(), 46);
    CueStack* s = make_stack(2, {{1, step_wait_for_go}});
    // Occupies all twelve playbacks from 46 to 57, which pushes the search on to the top of the
    // table.
    for (uint16_t q = 46; q <= 57; ++q) ps.stack[q] = s;
    EXPECT_EQ(find_free_test_playback(), 201);
    ps.release_end_tick[201] = engine_tick + 10;
    EXPECT_EQ(find_free_test_playback(), 200) << "a release still fading";
    // Playbacks 46 to 57 are empty again but are passed over while this word is set. 201 is still
    // releasing, so the answer stays 200.
    wing_setup_word[1] = 1;
    for (uint16_t q = 46; q <= 57; ++q) ps.stack[q] = nullptr;
    EXPECT_EQ(find_free_test_playback(), 200) << "the second wing in use is not preferred";
    wing_setup_word[1] = 0;
    ps.release_end_tick[201] = 0;
    // With every playback holding a stack the search gives -1, and a test start returns 0, reports
    // a message and leaves the level at 0.
    for (uint16_t q = 0; q < playback_count; ++q) ps.stack[q] = s;
    EXPECT_EQ(find_free_test_playback(), -1);
    make_stack(3, {{1, step_wait_for_go}});
    EXPECT_EQ(test_cue_stack(3, 256, false), 0);
    EXPECT_EQ(last_message(), "No free playbacks for testing Cue Stack");
    EXPECT_EQ(get_stack_test_level(3), 0);
    for (uint16_t q = 0; q < playback_count; ++q) ps.stack[q] = nullptr;
}

// With the crossfade master as the test rate master a stack test starts at the master's rate and
// gives the playback its normal rate back when it ends; under another master function it keeps it.
TEST_F(StackTests, AStackTestRunsAtTheTestRateMasterWhileItLasts) {
    make_stack(1, {{1, step_wait_for_go}});
    master_faders.crossfade_master_position = 64;
    const uint16_t rate = uint16_t(dmx_to_rate_scale(64));
    // If the master's rate equalled the normal 256, the two functions below could not be told
    // apart.
    ASSERT_NE(rate, 256);
    for (const uint32_t function : {7u, 0u}) {
        set_setup_value(opt_crossfade_master_function, function);
        ASSERT_EQ(test_cue_stack(1, 256, false), 1);
        int q = -1;
        ASSERT_TRUE(get_stack_test_playback(1, &q));
        EXPECT_EQ(ps.speed_rate[q], function == 7 ? rate : 256) << function;
        EXPECT_EQ(ps.size_rate[q], function == 7 ? rate : 256) << function;
        ASSERT_EQ(test_cue_stack(1, 0, false), 1);
        // Checked before any tick: the normal rate is back as soon as the test is stopped, not
        // when its release has finished.
        EXPECT_EQ(ps.speed_rate[q], 256) << function;
        ticks(3);
    }
    set_setup_value(opt_crossfade_master_function, 0);
    master_faders = MasterFaders{};
}

TEST_F(StackTests, ACueTestPlaysThroughATemporaryStackThatGoesAfterwards) {
    // The temporary stack's step waits for GO and takes the cue's own times, as the theatre
    // modes record steps (a new show's steps would take the chase times).
    const StackDefaults kept = stack_defaults;
    stack_defaults.single.step_flags = stack_defaults.multi.step_flags = 0x7200;
    ASSERT_EQ(test_cue(1, 256, false), 1);
    int q = -1;
    ASSERT_TRUE(get_cue_test_playback(1, &q));
    ASSERT_NE(cue_stack_table[2000], nullptr) << "the highest free stack number";
    EXPECT_EQ(ps.stack[q], cue_stack_table[2000]);
    EXPECT_EQ(playback_test_flags(uint16_t(q)), playback_tests_cue);
    ticks(3);
    EXPECT_EQ(out(1), 255);
    // Another level keeps the playback.
    ASSERT_EQ(test_cue(1, 128, false), 1);
    // Starts at -1 so that a getter that wrote nothing would fail the comparison with q.
    int again = -1;
    get_cue_test_playback(1, &again);
    EXPECT_EQ(again, q);
    EXPECT_EQ(ps.test_level[q], 128);
    ASSERT_EQ(test_cue(1, 0, false), 1);
    // The temporary stack is gone as soon as level 0 is set, with no tick in between.
    EXPECT_EQ(cue_stack_table[2000], nullptr);
    EXPECT_NE(cue_table[1], nullptr) << "the cue stays";
    EXPECT_EQ(get_cue_test_level(1), 0);
    // A retest at level 0 restarts at full.
    ASSERT_EQ(test_cue(1, 0, true), 1);
    EXPECT_EQ(get_cue_test_level(1), 256);
    ASSERT_TRUE(get_cue_test_playback(1, &q));
    EXPECT_EQ(playback_test_flags(uint16_t(q)), playback_tests_cue);
    test_cue(1, 0, false);
    stack_defaults = kept;
}

TEST_F(StackTests, TheTypedPerCentSetsTheTestLevel) {
    struct Case {
        const char* typed;
        uint16_t level;
    };
    // The level is the per cent times 256 / 100, rounded down and capped at 256: 99 gives 253.44,
    // so 253; 1 gives 2.56, so 2; 120 is held at 256.
    const Case cases[] = {{"50", 128}, {"100", 256}, {"99", 253}, {"120", 256}, {"1", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        set_command_line_text(c.typed);
        // Only the first pass starts a test. With a number typed, the later toggles move the
        // running test to the new level instead of stopping it.
        ASSERT_EQ(toggle_test_cue(1, false), 1);
        EXPECT_EQ(get_cue_test_level(1), c.level);
    }
    set_command_line_text("0");
    toggle_test_cue(1, false);
    EXPECT_EQ(get_cue_test_level(1), 0);
    set_command_line_text("");
    toggle_test_cue(1, false);
    EXPECT_EQ(get_cue_test_level(1), 256) << "an empty command line starts at full";
    toggle_test_cue(1, false);
    EXPECT_EQ(get_cue_test_level(1), 0) << "and stops a running test";
}

// For a stack with sa_intensity_master a typed 0 becomes level 1, where the cue test above ended
// at 0. The toggle with an empty command line still stops it.
TEST_F(StackTests, AGroupLinkedStackRunsOnAtTheLowestLevel) {
    make_stack(4, {{1, step_wait_for_go}}, sa_intensity_master);
    set_command_line_text("0");
    ASSERT_EQ(toggle_test_cue_stack(4, false), 1);
    EXPECT_EQ(get_stack_test_level(4), 1);
    set_command_line_text("");
    toggle_test_cue_stack(4, false);
    EXPECT_EQ(get_stack_test_level(4), 0);
}

TEST_F(StackTests, ReleasingTheStackEndsItsTestsWhateverIsTyped) {
    make_stack(5, {{1, step_wait_for_go}});
    ASSERT_EQ(test_cue_stack(5, 200, false), 1);
    set_command_line_text("50");
    // A toggle would take the typed 50 as level 128; this call ignores the command line and ends
    // the test.
    EXPECT_EQ(stop_stack_test(5), 1);
    EXPECT_EQ(get_stack_test_level(5), 0);
    set_command_line_text("");
    ASSERT_EQ(test_cue(1, 256, false), 1);
    set_command_line_text("50");
    // Takes the number of the temporary stack, not of the cue: 2000 is the highest free stack
    // number, where the test of cue 1 put it.
    EXPECT_EQ(stop_stack_cue_test(2000), 1);
    EXPECT_EQ(get_cue_test_level(1), 0);
}

TEST_F(StackTests, GettersAnswerNothingOutsideTheTables) {
    // 7 is a marker: finding -1 afterwards proves that the getter wrote to q even though it
    // returned false.
    int q = 7;
    EXPECT_EQ(get_cue_test_level(5001), 0);
    EXPECT_FALSE(get_cue_test_playback(5001, &q));
    EXPECT_EQ(q, -1);
    q = 7;
    EXPECT_EQ(get_stack_test_level(2001), 0);
    EXPECT_FALSE(get_stack_test_playback(2001, &q));
    EXPECT_EQ(q, -1);
    EXPECT_EQ(test_cue(5001, 256, false), 0);
    EXPECT_EQ(test_cue_stack(2001, 256, false), 0);
}

}  // namespace
}  // namespace playback_test
