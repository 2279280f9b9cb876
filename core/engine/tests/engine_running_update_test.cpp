/*
 * Drives a playback in slot 0 through two kinds of change under way: its running cue is replaced
 * by a newer copy, or it jumps over steps whose levels must then be replayed. Cues are posted,
 * loaded as a stack and activated, and every effect appears only as ticks pass, so the tick counts
 * are part of what is tested. A replay is followed through track_pending, and the levels through
 * the channel outputs. Most stacks recalculate on jumps; one test leaves that out for contrast.
 */
#include "core/engine/engine_running_update.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

EngineStackOptions tracking(uint32_t option_a = 0) {
    EngineStackOptions o;
    o.option_a = so_halt_at_last_step | so_recalculate_on_jumps | option_a;
    return o;
}

class RunningUpdateTest : public PlaybackTest {
protected:
    // n halting steps; step i runs cue i + 1, which sets channel i + 1 to level_of(i).
    static uint8_t level_of(uint32_t i) { return uint8_t(20 + i % 200); }
    // Levels run from 20 to 219, never 0, so an output of 0 means that the step's level was not
    // applied. The default zero_htp_step of 0xffff matches no step of the short stacks built here.
    void stack_of_steps(uint16_t n, uint32_t zero_htp_step = 0xffff, EngineStackOptions o = tracking(),
                        CueTimes times = {}) {
        std::vector<TestStep> steps;
        for (uint16_t i = 0; i < n; ++i) {
            patch(i + 1u, ch_intensity);
            post_cue(uint16_t(i + 1), {{i + 1u, level_of(i)}}, times);
            steps.push_back({uint16_t(i + 1), 0, st_halts | (i == zero_htp_step ? st_zero_old_htp : 0u)});
        }
        load(0, steps, o);
        activate(0);
        ticks(2);
    }
};

TEST_F(RunningUpdateTest, AnEditedRunningCueFadesFromThePresentValuesInItsOwnTimes) {
    for (uint32_t ch = 1; ch <= 3; ++ch) patch(ch, ch_intensity);
    post_cue(1, {{1, 100}, {2, 200}});
    load(0, {{1}}, tracking());
    activate(0);
    ticks(2);
    ASSERT_EQ(out(1), 100);
    ASSERT_EQ(out(2), 200);
    Cue* first = installed_engine_cue(1);
    (void)take(ev_free_cue);

    // Ten-tick fades: five ticks after the post all three channels must be between their old and
    // new levels, and after thirteen they must have arrived. Channel 3 rises from 0, as the first
    // copy did not hold it.
    post_cue(1, {{1, 50}, {3, 250}}, {0, 10, 0, 10});
    tick();
    EXPECT_NE(installed_engine_cue(1), first);
    EXPECT_EQ(es.engine_playback_slots[0].cue_data, installed_engine_cue(1));
    EXPECT_EQ(engine_cue_slot(1)->replacement, nullptr);
    EXPECT_EQ(take(ev_free_cue).size(), 1u);   // the old copy went back
    // Mid-fade: nothing jumped.
    ticks(4);
    EXPECT_GT(out(1), 50);
    EXPECT_LT(out(1), 100);
    EXPECT_GT(out(2), 0);
    EXPECT_LT(out(2), 200);
    EXPECT_GT(out(3), 0);
    EXPECT_LT(out(3), 250);
    ticks(8);
    EXPECT_EQ(out(1), 50);
    EXPECT_EQ(out(2), 0);   // not in the new copy: faded out on step 0
    EXPECT_EQ(out(3), 250);
}

// A cue re-recorded while it runs restarts its step from the new copy, without its times, and
// only the first copy sent after the re-record does so.
TEST_F(RunningUpdateTest, AReRecordedRunningCueIsTakenAtOnceAndOnlyOnce) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 100}});
    load(0, {{1}}, tracking());
    activate(0);
    ticks(2);
    ASSERT_EQ(out(1), 100);
    // The first pass sends the re-recorded copy (100 to 50), the second an ordinary edit (50 to
    // 150). Both carry ten-tick fades, so only the flag can account for the different behaviour
    // after two ticks.
    for (const uint8_t level : {uint8_t(50), uint8_t(150)}) {
        CueEntry e{1, level, 0, 0};
        Cue cue{};
        cue.number = 1;
        cue.entry_count = 1;
        cue.entries = &e;
        cue.int_in_fade = cue.int_out_fade = 10;
        cue.longest_fade = cue.longest_total = 10;
        cue.flags = level == 50 ? cue_flag_rerecorded : 0;
        ASSERT_EQ(engine_post_cue_with_fx(0, &cue, 0), 1);
        // Posting clears the flag in the caller's own cue, so sending that cue again counts as an
        // ordinary edit.
        EXPECT_EQ(cue.flags & cue_flag_rerecorded, 0);
        ticks(2);
        if (level == 50) EXPECT_EQ(out(1), 50) << "restarted without its times";
        else EXPECT_LT(out(1), 150) << "a later edit fades in the cue's times";
        ticks(12);
        EXPECT_EQ(out(1), level);
    }
}

TEST_F(RunningUpdateTest, AnUpdateWithoutAReplacementDoesNothing) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 100}});
    load(0, {{1}}, tracking());
    activate(0);
    ticks(2);
    // Called directly, with no second copy posted, so nothing waits to replace the cue: the result
    // is 0 and the level stays.
    EXPECT_EQ(update_running_cue(es.engine_playback_slots[0], false), 0);
    EXPECT_EQ(out(1), 100);
}

// Steps 1 to 4 never run, so channels 2 to 5 can get their levels only from the replay.
TEST_F(RunningUpdateTest, AJumpCarriesTheLevelsOfEveryEarlierStep) {
    stack_of_steps(6);
    control(0, 0x1, 5);
    ticks(4);
    EXPECT_EQ(es.engine_playback_slots[0].step, 5);
    EXPECT_EQ(es.engine_playback_slots[0].track_pending, 0);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(out(i + 1), level_of(i)) << "channel " << i + 1;
}

TEST_F(RunningUpdateTest, ZeroOldHtpStopsTheReplayOfIntensities) {
    stack_of_steps(6, 3);
    control(0, 0x1, 5);
    ticks(4);
    for (uint32_t i = 0; i < 6; ++i) {
        // Step 3 clears the earlier intensities, so channels 1 to 3 end at 0, even channel 1,
        // whose step really ran. Channels 4 to 6 show 23, 24 and 25.
        const uint8_t want = i >= 3 ? level_of(i) : 0;
        EXPECT_EQ(out(i + 1), want) << "channel " << i + 1;
    }
}

TEST_F(RunningUpdateTest, ReplayedLevelsFadeUnlessTheJumpHadNoTimes) {
    for (uint16_t control_bits : {uint16_t(0x1), uint16_t(0x1 | 0x10)}) {
        SCOPED_TRACE(control_bits);
        // Each pass needs a fresh playback; otherwise channel 1 would begin the second pass at the
        // level the first one left.
        engine_post_reset_playback(0);
        tick();
        stack_of_steps(3, 0xffff, tracking(), {0, 40, 0, 40});
        control(0, control_bits, 2);
        ticks(5);
        // Bit 0x10 makes the jump ignore times. Channel 1 is then at 20 after five ticks, while
        // with the 40-tick fade it is still below that.
        if (control_bits & 0x10) {
            EXPECT_EQ(out(1), level_of(0));
        } else {
            EXPECT_GT(out(1), 0);
            EXPECT_LT(out(1), level_of(0));
            ticks(40);
            EXPECT_EQ(out(1), level_of(0));
        }
    }
}

// A replayed 16-bit intensity keeps its whole entry value, the fine byte with it, as the start
// a kept level returns to.
TEST_F(RunningUpdateTest, AReplayedSixteenBitIntensityStartsFromItsFineByteToo) {
    patch(1, ch_intensity | ch_16bit, 0, 0xffff, 0, 0, 2);
    patch(2, ch_intensity);
    patch(3, ch_intensity);
    patch(4, ch_intensity);
    post_cue(1, {{3, 50}});
    // Channel 2 supplies the fine byte of channel 1. The jump skips this cue's step, so the value
    // reaches the record by replay alone.
    post_cue(2, {{1, 100}, {2, 77}});
    post_cue(3, {{4, 60}});
    load(0, {{1, 0, st_halts}, {2, 0, st_halts}, {3, 0, st_halts}}, tracking());
    activate(0);
    ticks(2);
    control(0, 0x1 | 0x10, 2);   // step 1's levels are replayed
    ticks(4);
    ASSERT_EQ(es.engine_playback_slots[0].step, 2);
    const PlaybackChannel& rec = es.engine_playback_slots[0].channels[1];
    EXPECT_EQ(rec.owner & 0x07, 0x01) << "a kept level";
    // 100 x 256 + 77 = 25677; with the fine byte lost it would be 25600. Start and target agree
    // because the kept level has nowhere to fade.
    EXPECT_EQ(rec.start_value, (100u << 8) | 77u);
    EXPECT_EQ(rec.target_value, (100u << 8) | 77u);
}

TEST_F(RunningUpdateTest, AJumpOverManyStepsCompletesWithinThreeEngineSteps) {
    stack_of_steps(121);
    control(0, 0x1, 120);
    tick();   // the jump: step 120 starts and asks for the replay
    tick();   // the replay is armed
    ASSERT_EQ(es.engine_playback_slots[0].track_pending, 1);
    // Three ticks for 120 earlier steps means that many steps are replayed in one engine step, not
    // one each.
    ticks(3);
    EXPECT_EQ(es.engine_playback_slots[0].track_pending, 0);
    tick();   // levels reach the output on the next computation
    for (uint32_t i = 0; i < 121; ++i) ASSERT_EQ(out(i + 1), level_of(i)) << "channel " << i + 1;
}

TEST_F(RunningUpdateTest, ReloadedStepCuesReplayTheWholeTrackedState) {
    stack_of_steps(4);
    control(0, 0x1, 3);
    ticks(4);
    ASSERT_EQ(out(1), level_of(0));
    engine_post_reload_step_cues(0, 0, 3);
    tick();
    EXPECT_EQ(es.engine_playback_slots[0].track_pending, 1);   // waits for the cues it asked for
    EXPECT_EQ(es.engine_playback_slots[0].track_target, 3);
    EXPECT_FALSE(take(ev_cue_needed).empty());
    // Each new level is one higher than before (channel 1 goes from 20 to 21), so a replay from
    // the old copies would be noticed.
    for (uint16_t i = 0; i < 4; ++i) post_cue(uint16_t(i + 1), {{i + 1u, uint8_t(level_of(i) + 1)}});
    ticks(3);
    EXPECT_EQ(es.engine_playback_slots[0].track_pending, 0);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(out(i + 1), level_of(i) + 1) << "channel " << i + 1;
}

TEST_F(RunningUpdateTest, TheTrackedJumpCommandChecksItsSlotAndStep) {
    stack_of_steps(4);
    // The stack has steps 0 to 3, so 4 is the first step past its end.
    for (auto [slot, step] : {std::pair{209, 1}, {0, 4}, {0, 60000}}) {
        engine_post_playback_step(uint16_t(slot), uint16_t(step), 0);
        tick();
        EXPECT_EQ(es.engine_playback_slots[0].track_pending, 0) << slot << "/" << step;
    }
    engine_post_playback_step(0, 3, 0);
    tick();
    EXPECT_EQ(es.engine_playback_slots[0].track_pending, 0);   // armed and replayed on this tick's step
    EXPECT_EQ(out(4), 0);                      // step 3 itself is not re-applied
}

TEST_F(RunningUpdateTest, AStackWithoutRecalculationDoesNotReplay) {
    // Built by hand because tracking() would switch recalculation on. Without it the skipped steps
    // leave channels 2 to 5 at 0.
    EngineStackOptions o;
    o.option_a = so_halt_at_last_step;
    stack_of_steps(6, 0xffff, o);
    control(0, 0x1, 5);
    ticks(4);
    EXPECT_EQ(out(1), level_of(0));   // tracked from the step that ran
    for (uint32_t ch = 2; ch <= 5; ++ch) EXPECT_EQ(out(ch), 0) << "channel " << ch;
    EXPECT_EQ(out(6), level_of(5));
}

}  // namespace
}  // namespace engine_test
