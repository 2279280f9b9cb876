#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_timecode.h"
#include "core/platform/clock.h"
#include "core/engine/tests/playback_fixture.h"

namespace engine_test {
namespace {

constexpr uint32_t external_timecode = 0x20000000;

class TimecodeTest : public PlaybackTest {
protected:
    // Playback 0 follows the console's timecode through steps triggered at `times`; step i runs
    // cue i + 1, which sets channel i + 1.
    // The first frame, at `first_time`, arrives with the activation.
    void timecode_stack(const std::vector<uint32_t>& times, uint32_t detect, uint32_t first_time = 0,
                        uint32_t clock = external_timecode) {
        es.settings.timecode_jump_detect_ticks = detect;
        std::vector<CueStep> steps(times.size());
        const uint16_t n = uint16_t(times.size());
        for (uint16_t i = 0; i < n; ++i) {
            patch(i + 1u, ch_intensity);
            post_cue(uint16_t(i + 1), {{i + 1u, 200}});
            steps[i] = CueStep{};
            steps[i].next_step = uint16_t((i + 1) % n);
            steps[i].second_step = uint16_t((i + n - 1) % n);
            steps[i].cue_number = uint16_t(i + 1);
            steps[i].step_flags = st_timecode;
            steps[i].trigger_time = times[i];
            steps[i].cue_id = float(i + 1);
        }
        CueStack stack{};
        stack.number = 1;
        stack.step_count = n;
        stack.steps = steps.data();
        stack.chase_step_ms = 1000;
        EngineStackOptions o;
        o.option_a = so_halt_at_last_step | so_recalculate_on_jumps | clock;
        o.summary = 0x80;
        ASSERT_EQ(engine_post_load_stack(0, &stack, o, 0, 0), 1);
        activate(0);
        frame(first_time);
    }
    // A timecode frame from the input side: value, then the "frame received" bit.
    void frame(uint32_t t) {
        receive_timecode_frame(int32_t(t));
        tick();
    }
};

TEST_F(TimecodeTest, AJumpBackIsFollowedAfterTheDetectFrames) {
    timecode_stack({100, 200, 300, 400}, 3);
    for (int i = 0; i < 4; ++i) frame(350);   // the first time counts as a jump too
    ASSERT_EQ(es.engine_playback_slots[0].step, 2);
    EXPECT_EQ(es.engine_playback_slots[0].tc_next, 400u);
    ticks(2);
    EXPECT_EQ(out(1), 200);   // steps 0 and 1 replayed
    EXPECT_EQ(out(2), 200);
    EXPECT_EQ(out(3), 200);

    frame(360);
    for (int i = 1; i <= 3; ++i) {
        frame(150);
        EXPECT_EQ(es.engine_playback_slots[0].step, 2) << "frame " << i << " after the jump";
    }
    frame(150);
    EXPECT_EQ(es.engine_playback_slots[0].step, 0);
    EXPECT_EQ(es.engine_playback_slots[0].tc_last, 150u);
    EXPECT_EQ(es.engine_playback_slots[0].tc_next, 200u);
    ticks(2);
    EXPECT_EQ(out(1), 200);
    EXPECT_EQ(out(3), 0);   // step 2 no longer carried
}

TEST_F(TimecodeTest, ReachingTheNextTriggerIsAPlainGo) {
    timecode_stack({100, 200, 300, 400}, 0);
    frame(350);
    ASSERT_EQ(es.engine_playback_slots[0].step, 2);
    ticks(2);
    frame(400);   // exactly 50 on, and the next trigger
    EXPECT_EQ(es.engine_playback_slots[0].step, 3);
    EXPECT_EQ(es.engine_playback_slots[0].track_pending, 0);
    EXPECT_EQ(es.engine_playback_slots[0].tc_next, 0xffffffffu);
}

TEST_F(TimecodeTest, AForwardMoveOfMoreThanOneSecondCountsAsAJump) {
    timecode_stack({100, 200, 300, 1000}, 2);
    for (int i = 0; i < 3; ++i) frame(150);
    ASSERT_EQ(es.engine_playback_slots[0].step, 0);
    frame(250);   // 100 on: followed at once
    EXPECT_EQ(es.engine_playback_slots[0].step, 1);
    frame(351);   // 101 on: a jump, counted first
    EXPECT_EQ(es.engine_playback_slots[0].step, 1);
    frame(351);
    EXPECT_EQ(es.engine_playback_slots[0].step, 1);
    frame(351);
    EXPECT_EQ(es.engine_playback_slots[0].step, 2);
}

// Advanced following that ignores small backward steps ("Backward jumps > 1 second", or that
// rule with the advanced bit): once the jump count has run out, a time up to 100 behind the last
// one is ignored, one 101 behind is followed.
class BackwardJumpsTest : public TimecodeTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BackwardJumpsTest, AdvancedFollowingIgnoresABackwardStepOfUpToOneSecond) {
    EngineSettingsValues v{};
    v.timecode_backward_jumps = GetParam();
    ASSERT_EQ(engine_post_settings(v), 1);
    tick();
    timecode_stack({100, 200, 300, 400}, 3, 250);
    for (int i = 0; i < 3; ++i) frame(250);   // the first time counts as a jump
    ASSERT_EQ(es.engine_playback_slots[0].step, 1);
    frame(350);   // 100 on, past the next trigger: followed at once
    ASSERT_EQ(es.engine_playback_slots[0].step, 2);
    for (int i = 0; i < 4; ++i) frame(250);   // 100 back
    EXPECT_EQ(es.engine_playback_slots[0].step, 2);
    EXPECT_EQ(es.engine_playback_slots[0].tc_last, 350u);
    for (int i = 0; i < 3; ++i) frame(249);   // 101 back: counted first
    EXPECT_EQ(es.engine_playback_slots[0].step, 2);
    frame(249);
    EXPECT_EQ(es.engine_playback_slots[0].step, 1);
    EXPECT_EQ(es.engine_playback_slots[0].tc_last, 249u);
}

INSTANTIATE_TEST_SUITE_P(Choices, BackwardJumpsTest, ::testing::Values(2u, 3u));

struct RangeCase {
    uint32_t t;
    uint32_t next;   // tc_next after the first frame
};

class TimecodeRangeTest : public TimecodeTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(TimecodeRangeTest, ATimeFarBeforeTheFirstTriggerIsNotFollowed) {
    timecode_stack({6000, 12000}, 0, GetParam().t);   // 00:01:00.00 and 00:02:00.00
    EXPECT_EQ(es.engine_playback_slots[0].tc_next, GetParam().next);
    EXPECT_EQ(es.engine_playback_slots[0].tc_last, GetParam().t);
}

INSTANTIATE_TEST_SUITE_P(Range, TimecodeRangeTest,
                         ::testing::Values(RangeCase{5400, 0}, RangeCase{5600, 6000}, RangeCase{13001, 0}));

TEST_F(TimecodeTest, AStackWithOnlyStepZeroOnTimecodeHasThatTimeAsItsRange) {
    timecode_stack({700}, 0);
    EXPECT_EQ(stack_timecode_range(es.engine_playback_slots[0]), 1);
    EXPECT_EQ(es.engine_playback_slots[0].tc_range_low, 700u);
    EXPECT_EQ(es.engine_playback_slots[0].tc_range_high, 700u);
}

// Without steps the range is 0..0: near that range there is no next trigger, further on the
// playback is left alone.
TEST_F(TimecodeTest, AStackWithoutStepsHasNoNextTriggerNearTimeZero) {
    EnginePlayback p{};
    p.tc_next = 1234;
    EXPECT_EQ(follow_timecode(p, 1000), 0xffffffffu);
    EXPECT_EQ(follow_timecode(p, 1001), 1234u);
}

// A playback on its own clock whose offset sets the clock back: the offset counts negative.
TEST_F(TimecodeTest, AnOwnClockSetBackByANegativeOffsetFollowsTheEarlierTime) {
    platform::ManualClock clock;
    clock.wall_base_s = 1000;
    platform::set_clock(&clock);
    reset_engine_wall_clock();
    tick();
    timecode_stack({100, 200, 300, 400}, 0, 0, 0);
    clock.advance_ms(3500);   // the own clock reads 350
    ticks(2);
    EXPECT_EQ(es.engine_playback_slots[0].step, 2);
    // Set back to 150: 200 hundredths before the clock's time since the start.
    const int32_t seconds = -2, hundredths = 0;
    ASSERT_EQ(engine_post_playback_time_offset(0, uint32_t(seconds), uint32_t(hundredths)), 1);
    for (int i = 0; i < 4 && es.engine_playback_slots[0].step != 0; ++i) tick();
    EXPECT_EQ(es.engine_playback_slots[0].step, 0);
    EXPECT_EQ(es.engine_playback_slots[0].tc_last, 150u);
    platform::set_clock(nullptr);
    reset_engine_wall_clock();
}

}  // namespace
}  // namespace engine_test
