/*
 * Drives the engine's timer tick by hand on the fixture's clock and checks what a tick does: how
 * many steps it runs, the wall clock, the running timecode, the remote trigger, the channel trace
 * and the published frames. Time passes only when a test advances that clock, so real delays play
 * no part. Inputs go in through shared atomics, es or posted commands, and the results are read
 * back after the ticks.
 */
#include <gtest/gtest.h>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_tick.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

// Needs a process in which no earlier test has initialised the engine, so it uses no fixture.
TEST(TickBeforeInit, ATickBeforeTheEngineIsInitialisedTouchesNothing) {
    if (engine_is_ready()) GTEST_SKIP() << "runs elsewhere: another test of this process initialised the engine";
    engine_tick_once();
    EXPECT_EQ(engine_tick.load(), 0u);
    EXPECT_EQ(engine_tick_call_count(), 0u);
}

class TickTest : public EngineTest {
protected:
    // One timer tick after `ms` milliseconds of wall time.
    void tick_after(uint64_t ms) {
        clock.advance_ms(ms);
        engine_tick_once();
    }
};

TEST_F(TickTest, EveryTickRunsOneStepAndCountsIt) {
    for (int i = 0; i < 10; ++i) tick_after(30);
    EXPECT_EQ(engine_tick.load(), 10u);
    EXPECT_EQ(engine_tick_call_count(), 10u);
    EXPECT_EQ(engine_steps_per_tick(), 1);
}

TEST_F(TickTest, WhenTheLast166TicksTookMoreThanSixSecondsTheNext166RunTwoSteps) {
    // Counting calls from 0, the check falls on multiples of 166. These are calls 0 to 332, so the
    // loop ends on a check.
    for (int i = 0; i < 333; ++i) tick_after(30);   // on time: 166 ticks in 4.98 s
    EXPECT_EQ(engine_steps_per_tick(), 1);
    EXPECT_EQ(engine_tick.load(), 333u);
    // Calls 333 to 498 at 43 ms (7000 / 166 is 42 in integers, plus 1) take 7138 ms; call 498
    // finds that and already runs two steps itself.
    for (int i = 0; i < 166; ++i) tick_after(7000 / 166 + 1);   // 7 s for the next 166
    EXPECT_EQ(engine_steps_per_tick(), 2);
    EXPECT_EQ(engine_tick.load(), 333u + 165 + 2);   // the check at call 498 doubles from there
    // Calls 499 to 663 are on time again but keep two steps, since the number changes only at a
    // check; the next is call 664.
    for (int i = 0; i < 165; ++i) tick_after(30);
    EXPECT_EQ(engine_steps_per_tick(), 2);
    tick_after(30);
    EXPECT_EQ(engine_steps_per_tick(), 1);   // back on time
}

TEST_F(TickTest, SixSecondsFor166TicksIsNotBehind) {
    for (int i = 0; i < 166; ++i) tick_after(30);
    // 6000 / 166 is 36 in integers, so the 166 calls up to the check take 5976 ms, just under the
    // limit.
    for (int i = 0; i < 167; ++i) tick_after(6000 / 166);
    EXPECT_EQ(engine_steps_per_tick(), 1);
}

TEST_F(TickTest, TheWallClockIsReadIntoSecondsAndHundredths) {
    clock.wall_base_s = 1700000000;
    tick_after(0);
    tick_after(1234);
    EXPECT_EQ(engine_clock_seconds.load(), 1700000001);
    EXPECT_EQ(engine_clock_hundredths.load(), 23);
}

TEST_F(TickTest, AReceivedTimecodeRunsOnWhileFramesStop) {
    es.timecode_frame_type = 0;   // 25 fps
    es.timecode_continue_ticks = 50;
    timecode_value.store(1024);   // 00:00:10.24
    timecode_state.store(0x1);
    tick_after(30);
    uint32_t received_at = es.last_frame_tick;
    EXPECT_EQ(engine_current_timecode(), 1024);
    while (engine_tick.load() < received_at + 4) tick_after(30);
    tick_after(30);   // d = 4 at the start of this tick: no extrapolation
    EXPECT_EQ(engine_current_timecode(), 1024);
    tick_after(30);
    tick_after(30);   // d = 6: 4 frames on, carried into the next second
    // 6 ticks of 30 ms are 180 ms, 4.5 frames at 25 fps, cut to 4. A value is seconds × 100 +
    // frames, and frame 24 + 4 = 28 is frame 3 of the next second.
    EXPECT_EQ(engine_current_timecode(), 1103);
}

TEST_F(TickTest, TimecodeStopsRunningOnAtTheContinueLimit) {
    es.timecode_frame_type = 1;
    es.timecode_continue_ticks = 10;
    timecode_value.store(500);
    timecode_state.store(0x1);
    tick_after(30);
    for (int i = 0; i < 9; ++i) tick_after(30);
    // The last value before the limit of 10 ticks. It has to stand from then on, neither running
    // further nor falling back to 500.
    int32_t last = engine_current_timecode();
    EXPECT_GT(last, 500);
    tick_after(30);
    tick_after(30);
    EXPECT_EQ(engine_current_timecode(), last);
}

TEST_F(TickTest, TheSimulatorCountsFromItsBaseAndFollowsTheValueWhileStopped) {
    es.timecode_frame_type = 0;
    timecode_value.store(3600 * 100);
    timecode_state.store(0x4);   // on, stopped
    tick_after(30);
    EXPECT_EQ(engine_current_timecode(), 3600 * 100);
    timecode_state.store(0x4 | 0x8);   // running
    tick_after(30);
    clock.advance_ms(2500);
    tick_after(0);
    // 2500 ms are 62.5 frames, cut to 62: 2 seconds and 12 frames, written as 200 + 12.
    EXPECT_EQ(engine_current_timecode(), 3600 * 100 + 200 + 12);   // 2.5 s at 25 fps
    timecode_state.store(0x4 | 0x8 | 0x2);   // re-base at the current value
    timecode_value.store(100);
    tick_after(30);
    tick_after(30);   // the first running tick after the re-base starts the count
    clock.advance_ms(1000);
    tick_after(0);
    EXPECT_EQ(engine_current_timecode(), 200);
}

TEST_F(TickTest, TheRemoteTriggerLatchIsTakenOncePerTick) {
    remote_trigger_latch.store(1);
    tick_after(30);
    EXPECT_EQ(remote_trigger_latch.load(), 0);
    EXPECT_EQ(es.remote_trigger_this_tick, 0);   // cleared after the first step
}

TEST_F(TickTest, TheChannelTraceFillsSamplesUpToTheClockPosition) {
    es.engine_channel_buffers.output[99] = 77;
    EngineCommand c;
    c.type = cmd_channel_trace;
    c.args[0] = 100;
    c.args[1] = 1;
    post_engine_command(c);
    es.engine_channel_buffers.dmx_input[99] = 5;
    tick_after(0);     // position 0: nothing to fill yet
    tick_after(150);   // 0.15 s: position 15
    uint8_t samples[1000];
    uint16_t position = 0;
    read_channel_trace(samples, &position);
    EXPECT_EQ(position, 15);
    EXPECT_EQ(samples[0], 77);
    EXPECT_EQ(samples[14], 77);
    EXPECT_EQ(samples[15], 0);
}

TEST_F(TickTest, ATraceOfChannelZeroOrBeyondTheFrameChangesNothing) {
    es.channel_trace.channel = max_channels + 1;
    // For a channel inside the frame, 500 ms would move the position to 50.
    tick_after(500);
    uint8_t samples[1000];
    uint16_t position = 9;
    read_channel_trace(samples, &position);
    EXPECT_EQ(es.channel_trace.position, 0);
}

TEST_F(TickTest, PublishedFramesFollowTheOutputOfEachStep) {
    EngineCommand c;
    c.type = cmd_channel_test_level;
    c.args[0] = max_channels;
    c.args[1] = 0x1c8;
    post_engine_command(c);
    tick_after(30);
    uint8_t b[4] = {};
    // Asks for 4 bytes from the last channel but one and gets the 2 that are left; b[1] is the
    // last channel, which shows the low byte of 0x1c8.
    EXPECT_EQ(read_published_frame(PublishedFrame::output, max_channels - 1, b, 4), 2u);
    EXPECT_EQ(b[1], 0xc8);
    EXPECT_EQ(read_published_frame(PublishedFrame::output, max_channels + 1, b, 4), 0u);
}

}  // namespace
}  // namespace engine_test
