#include <gtest/gtest.h>

#include <vector>

#include "core/engine/engine_playback_builders.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/tests/playback_fixture.h"

namespace {

using namespace engine;

TEST(StackOptions, TheOptionWordsComeFromTheRecordAndTheSummaryFromTheStepTriggers) {
    std::vector<CueStep> steps(4);
    steps[1].step_flags = st_chase | st_remote;
    steps[3].step_flags = st_timecode;
    CueStack s{};
    s.option_word_1 = so_halt_at_last_step | so_move_when_dark;
    s.option_word_7 = so_all_ltp | so_manual_xfade;
    s.steps = steps.data();
    s.step_count = 4;
    s.chase_words[0] = 1;   // "Bounce"
    s.chase_words[2] = 2;   // backward
    const EngineStackOptions o = engine_stack_options(s);
    EXPECT_EQ(o.option_a, uint32_t(so_halt_at_last_step | so_move_when_dark));
    EXPECT_EQ(o.option_b, uint32_t(so_all_ltp | so_manual_xfade));
    EXPECT_EQ(o.summary, 0xc0u);
    EXPECT_EQ(o.xfade_share, 0);   // the stack's own chase crossfade
    EXPECT_EQ(o.repeat_type, 1);   // the stack's own chase repeat type and direction
    EXPECT_EQ(o.direction, 2);

    steps[0].step_flags = st_schedule;
    EXPECT_EQ(engine_stack_options(s).summary, 0xe0u);
    s.steps = nullptr;   // a stack without steps waits for nothing
    EXPECT_EQ(engine_stack_options(s).summary, 0u);
    s.chase_crossfade = 128;
    EXPECT_EQ(engine_stack_options(s).xfade_share, 128);
}

// A two-step chase of 990 ms (33 ticks a step) loaded from the show's stack record: its crossfade
// share sets when each chase step's fade ends.
struct ChaseShareCase {
    uint16_t crossfade;
    uint32_t fade_ticks;
};

class StackChaseTest : public engine_test::PlaybackTest, public ::testing::WithParamInterface<ChaseShareCase> {};

TEST_P(StackChaseTest, TheStacksCrossfadeShareTimesEachChaseStepsFade) {
    patch(1, ch_intensity);
    post_cue(1, {{1, 100}});
    post_cue(2, {{1, 200}});
    std::vector<CueStep> steps(2);
    for (uint16_t i = 0; i < 2; ++i) {
        steps[i].next_step = uint16_t(1 - i);
        steps[i].second_step = uint16_t(1 - i);
        steps[i].cue_number = uint16_t(i + 1);
        steps[i].step_flags = st_chase;
        steps[i].cue_id = float(i + 1);
    }
    CueStack stack{};
    stack.number = 1;
    stack.steps = steps.data();
    stack.step_count = 2;
    stack.chase_step_ms = 990;
    stack.chase_crossfade = GetParam().crossfade;
    ASSERT_EQ(engine_post_load_playback_stack(1, &stack, 0), 1);
    activate(1);
    // The fade of the second step, from its start to its end.
    uint32_t started = 0, ended = 0;
    for (int i = 0; i < 80 && !ended; ++i) {
        tick();
        for (const EngineCommand& e : take(ev_step_changed))
            if (high16(e.args[0]) == 1 && !started) started = tick_count;
        for (const EngineCommand& e : take(ev_step_done))
            if (high16(e.args[0]) == 1 && started) ended = tick_count;
    }
    ASSERT_TRUE(started && ended);
    EXPECT_NEAR(double(ended - started), double(GetParam().fade_ticks), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Shares, StackChaseTest,
                         ::testing::Values(ChaseShareCase{256, 33}, ChaseShareCase{128, 16}, ChaseShareCase{64, 8}));

}  // namespace
