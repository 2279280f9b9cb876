#include <gtest/gtest.h>

#include <vector>

#include "core/engine/engine_stack_copy.h"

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
    const EngineStackOptions o = engine_stack_options(s);
    EXPECT_EQ(o.option_a, uint32_t(so_halt_at_last_step | so_move_when_dark));
    EXPECT_EQ(o.option_b, uint32_t(so_all_ltp | so_manual_xfade));
    EXPECT_EQ(o.summary, 0xc0u);
    EXPECT_EQ(o.xfade_share, 256);   // kept at its default
    EXPECT_EQ(o.direction, 1);

    steps[0].step_flags = st_schedule;
    EXPECT_EQ(engine_stack_options(s).summary, 0xe0u);
    s.steps = nullptr;   // a stack without steps waits for nothing
    EXPECT_EQ(engine_stack_options(s).summary, 0u);
}

}  // namespace
