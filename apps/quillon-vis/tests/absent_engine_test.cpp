// quillon-vis links the shared core with the engine's queue replaced: every engine post answers
// 0 and nothing waits for an engine that never runs; a builder's own blocks are freed at once
// (the sanitizer's leak check would find one that is not).
#include "core/engine/engine_builders.h"
#include "core/engine/engine_queues.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(AbsentEngine, EveryPostAnswersZeroAndNothingIsQueued) {
    const uint16_t points[3] = {0, 128, 255};
    const std::function<int()> posts[] = {
        [] { return engine::engine_post_reset(0); },
        [] { return engine::engine_post_channel_range(1, 512); },
        [] { return engine::engine_post_channel(1); },
        [] { return engine::engine_post_clear_channel_range(1, 16); },
        [&] { return engine::engine_post_curve(3, points, 3); },
        [&] { return engine::engine_post_dimmer_curve(4, points, 3); },
        [] { return engine::engine_post_playback_control(1, 1, 0, 0); },
        [] { return engine::engine_post_reset_all_playbacks(); },
        [] { return engine::engine_post_channel_test_level(1, 255); },
        [] { return engine::engine_post_release_channels(1, 512, 0); },
        [] { return engine::engine_post_snapshot_request(0, 0, 64); },
        [] { return engine::engine_post_input_timestamp(0, 1); },
    };
    for (size_t i = 0; i < std::size(posts); ++i) EXPECT_EQ(posts[i](), 0) << "post " << i;
    EXPECT_EQ(engine::ring_count(engine::engine_command_queue), 0);
    engine::EngineCommand taken;
    taken.type = 99;
    engine::take_engine_command(taken);
    EXPECT_EQ(taken.type, 0);
}

}  // namespace
