#include <gtest/gtest.h>

#include <vector>

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_tick.h"
#include "core/engine/engine_universe_modes.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

uint32_t dmx(uint32_t byte) { return byte << 16; }

// A channel whose source stands still rests: the walk no longer reads its record and writes
// its output byte from the rest mark, until something wakes it.
class RestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        was_checking = resting_check_enabled();
        // These tests change records behind the walk's back on purpose.
        set_resting_check(false);
        patch(7, ch_intensity);
        hold(7, 1, dmx(100));
        run_active_channels();   // computed; its source stands still, so it rests from now on
        ASSERT_EQ(out(7), 100);
    }
    void TearDown() override {
        set_resting_check(was_checking);
        EngineTest::TearDown();
    }
    bool was_checking = false;
};

TEST_F(RestTest, ARestingChannelKeepsItsByteUntilItIsWoken) {
    es.live_channels[7].source(0).value = dmx(200);   // behind the walk's back
    run_active_channels();
    EXPECT_EQ(out(7), 100);   // not computed: it rests
    wake_channel(es.live_channels[7]);
    run_active_channels();
    EXPECT_EQ(out(7), 200);
}

TEST_F(RestTest, WakingAllChannelsOrTheHoldingPlaybackRecomputesThem) {
    es.live_channels[7].source(0).value = dmx(50);
    wake_all_channels();
    run_active_channels();
    EXPECT_EQ(out(7), 50);
    es.live_channels[7].source(0).value = dmx(60);
    wake_channel_number(7);
    run_active_channels();
    EXPECT_EQ(out(7), 60);
}

// The walk passes by blocks of resting channels while their bytes stand in the frame. Every
// writer of the frame besides the walk makes the next walk write them again.
TEST_F(RestTest, AnOutputByteWrittenOverByAFrameWriterComesBackNextStep) {
    std::vector<uint8_t> camera_mask(es.channel_count, 0);
    struct Writer {
        const char* name;
        void (*write_over)(uint8_t* mask);
    };
    const Writer writers[] = {
        {"universe mode", [](uint8_t*) {
             es.universe_mapping[0] = 24;   // blackout of universe 1
             apply_universe_modes();
             es.universe_mapping[0] = 0;
         }},
        {"camera mask", [](uint8_t* mask) {
             mask[6] = 1;
             es.engine_channel_buffers.camera_mask = mask;
             es.engine_channel_buffers.camera_mask_length = es.channel_count;
             es.camera_block_flags[0] = 1;
             es.engine_channel_buffers.camera_values[6] = 0;
             apply_camera_mask();
             es.engine_channel_buffers.camera_mask = nullptr;
         }},
        {"merged universe clear", [](uint8_t*) {
             es.universe_mapping[0] = 16;
             clear_merged_universes();
             es.universe_mapping[0] = 0;
         }},
        {"media feed of a step", [](uint8_t*) {
             engine_hooks().feed_grids = [] {
                 es.engine_channel_buffers.output[6] = 0;
                 return true;
             };
             run_engine_step();
             engine_hooks().feed_grids = [] { return false; };
         }},
    };
    for (const Writer& w : writers) {
        run_active_channels();
        w.write_over(camera_mask.data());
        ASSERT_EQ(out(7), 0) << w.name;
        run_active_channels();
        EXPECT_EQ(out(7), 100) << w.name;
    }
}

// A channel taking a leaving channel's place in the list may land in a block at rest; it keeps
// being computed there.
TEST_F(RestTest, AFadingChannelMovedIntoABlockAtRestKeepsFading) {
    for (uint32_t n = 100; n < 100 + 2 * rest_block_size; ++n) {
        patch(n, ch_intensity);
        hold(n, 1, dmx(30));
    }
    patch(9, ch_intensity);
    hold(9, 1, dmx(10), int32_t(dmx(1)));   // one level up every step
    run_active_channels();
    run_active_channels();   // every block but the last at rest now
    ASSERT_GT(es.live_channels[9].active_position, rest_block_size);
    const uint8_t before = out(9);
    deactivate_channel(es.live_channels[7]);   // channel 9 moves to the first position
    ASSERT_EQ(es.live_channels[9].active_position, 0u);
    run_active_channels();
    run_active_channels();
    EXPECT_EQ(out(9), before + 2);
}

TEST_F(RestTest, AChannelWhoseFadeEndsRestsOnlyOnceItsTargetIsOut) {
    set_resting_check(true);
    ChannelSource& s = es.live_channels[7].source(0);
    s.increment = int32_t(dmx(10));
    s.counter = 2;
    wake_channel(es.live_channels[7]);
    for (int i = 0; i < 4; ++i) run_active_channels();
    EXPECT_EQ(out(7), 120);
    EXPECT_EQ(s.increment, 0);
}

TEST_F(RestTest, AReadbackLeavesChannelsAtRestAndAChangingCommandWakesThem) {
    const uint32_t mark = es.rest_marks[7];
    ASSERT_NE(mark, 0u);
    EngineCommand read{};
    read.type = cmd_read_output;
    apply(read);
    EXPECT_EQ(es.rest_epoch << 8, mark & ~0xffu);   // still at rest
    patch(8, ch_ltp);                               // any changing command wakes every channel
    EXPECT_NE(es.rest_epoch << 8, mark & ~0xffu);
}

TEST_F(RestTest, TheEpochWrappingForgetsEveryOldMark) {
    es.rest_epoch = 0xffffff;
    wake_all_channels();
    EXPECT_EQ(es.rest_epoch, 1u);
    EXPECT_EQ(es.rest_marks[7], 0u);
    run_active_channels();
    EXPECT_EQ(es.rest_marks[7], (1u << 8) | 100u);
}

}  // namespace
}  // namespace engine_test
