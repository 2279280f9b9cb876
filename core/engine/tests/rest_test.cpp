#include <gtest/gtest.h>

#include "core/engine/engine_levels.h"
#include "core/engine/engine_rest.h"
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
    es.live_channels[7].sources[0].value = dmx(200);   // behind the walk's back
    run_active_channels();
    EXPECT_EQ(out(7), 100);   // not computed: it rests
    wake_channel(es.live_channels[7]);
    run_active_channels();
    EXPECT_EQ(out(7), 200);
}

TEST_F(RestTest, WakingAllChannelsOrTheHoldingPlaybackRecomputesThem) {
    es.live_channels[7].sources[0].value = dmx(50);
    wake_all_channels();
    run_active_channels();
    EXPECT_EQ(out(7), 50);
    es.live_channels[7].sources[0].value = dmx(60);
    wake_channel_number(7);
    run_active_channels();
    EXPECT_EQ(out(7), 60);
}

TEST_F(RestTest, AnOutputByteOverwrittenAfterTheWalkComesBackNextStep) {
    es.buffers.output[6] = 0;   // as a universe mode or a camera mask would between steps
    run_active_channels();
    EXPECT_EQ(out(7), 100);
}

TEST_F(RestTest, AChannelWhoseFadeEndsRestsOnlyOnceItsTargetIsOut) {
    set_resting_check(true);
    ChannelSource& s = es.live_channels[7].sources[0];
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
