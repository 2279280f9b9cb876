/*
 * Drives the frame clock with a hand-set time and checks which frame, render, swap and DMX
 * requests it makes. The fixture relays the engine's signals to a recorder, registers eight layers
 * and resets the clock; a test then sets layer periods and moves the time in single milliseconds
 * or in one late jump. Requests are made inside the engine calls, so their effects can be checked
 * as soon as a step returns. Two further tests cover the correction against a wall clock and the
 * engine running in its own thread.
 */
#include "media/src/engine.h"

#include "media/src/tests/engine_events.h"
#include "media/src/timing_engine.h"

#include "core/platform/thread_name.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <mutex>
#include <string>
#include "media/src/tests/media_log_capture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Time stands still until a test changes it, so calling the clock again without touching now is a
// step of zero length.
struct FakeTime : TimeSource {
    TimeMs now = 0;
    TimeMs timeMs() override { return now; }
};

struct Recorder : EngineEvents {
    std::vector<SequenceNumber> current, renders, swap;
    std::vector<std::pair<SequenceNumber, LayerIndex>> prepare, skip;
    int dmx = 0;
    void swapBuffer(SequenceNumber s) override { swap.push_back(s); }
    void render(SequenceNumber s) override { renders.push_back(s); }
    void prepareFrame(SequenceNumber s, LayerIndex l) override { prepare.push_back({s, l}); }
    void skipFrame(SequenceNumber s, LayerIndex l) override { skip.push_back({s, l}); }
    void currentFrame(SequenceNumber s) override { current.push_back(s); }
    void readDmx() override { ++dmx; }
};

// The clock is given the address of time and the relay that of events, so both are declared before
// the clock and outlive it. The layer contexts are members for the same reason: they are
// registered by pointer.
struct FrameClockTest : ::testing::Test {
    MediaLogCapture log{LogCategory::V, LogCategory::D};
    FakeTime time;
    Recorder events;
    Engine clock{50.0f, &time, 0};
    LayerContext layers[8];

    FrameClockTest() {
        relay_engine_events(clock, &events);
        for (int i = 0; i < 8; ++i) {
            layers[i] = media_layer_context(i);
            clock.registerLayer(&layers[i]);
        }
        clock.reset();
    }
    // Steps the clock once per millisecond for the given time.
    void run_ms(int ms) {
        for (int i = 0; i < ms; ++i) {
            ++time.now;
            clock.millisecond();
        }
    }
    // One call after the whole gap, which the clock sees as a step that came late.
    void jump_ms(int ms) {
        time.now += ms;
        clock.millisecond();
    }
};

// Slots 0 to 7 are the layers, and slot 8 is the clock's own, which leads when no layer has a
// period. 1000 ms at 50 ms a frame gives the 20 frames.
TEST_F(FrameClockTest, IdleClockIsItsOwnFiftyMillisecondMaster) {
    const Engine::Details& own = clock.details(Engine::default_slot);
    EXPECT_EQ(clock.masterIndex(), 8);
    EXPECT_TRUE(own.isMaster);
    EXPECT_FLOAT_EQ(own.periodMs, 50.0f);
    EXPECT_EQ(own.context->index, no_layer);
    EXPECT_EQ(own.context->letter, '-');
    EXPECT_EQ(clock.state(), Engine::STALLED);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(clock.details(i).active());

    run_ms(1000);
    EXPECT_EQ(events.current.size(), 20u);
    EXPECT_TRUE(events.renders.empty());
    run_ms(1);
    jump_ms(120);   // late, but the default clock's re-synchronising is not logged
    EXPECT_TRUE(log.matching("Missed").empty());
    EXPECT_TRUE(log.matching("frames (period").empty());
}

TEST_F(FrameClockTest, FastestLayerLeadsAndTiesKeepTheLowerIndex) {
    clock.speedChange(layers[4], 40.0f);
    clock.speedChange(layers[1], 40.0f);
    clock.speedChange(layers[6], 66.7f);
    // 60 ms is longer than the default period of 50 ms, so the default clock has a frame in that
    // time, at which the new periods take effect.
    run_ms(60);
    EXPECT_EQ(clock.masterIndex(), 1);
    EXPECT_TRUE(clock.details(1).isMaster);
    EXPECT_FALSE(clock.details(4).isMaster);
    EXPECT_FALSE(clock.details(6).isMaster);
    EXPECT_FALSE(log.matching("/V\\aster period 40.000").empty());
}

TEST_F(FrameClockTest, FortyMillisecondMasterGivesFiftyFramesInTwoSeconds) {
    clock.speedChange(layers[2], 40.0f);
    run_ms(1);
    const size_t before = events.current.size();
    run_ms(2000);
    const size_t frames = events.current.size() - before;
    // 2000 / 40 is 50; the margin of one allows for where the window starts between two frames.
    EXPECT_GE(frames, 49u);
    EXPECT_LE(frames, 51u);
    EXPECT_EQ(clock.masterIndex(), 2);
}

TEST_F(FrameClockTest, PuppetPeriodChangeKeepsItsPhase) {
    clock.speedChange(layers[0], 40.0f);   // master
    clock.speedChange(layers[3], 40.0f);   // puppet
    run_ms(1);
    // Single steps keep ticksLeft on whole numbers, so the exact comparison can succeed. The bound
    // of 200 ends the search if it never does, and the assertion after it then fails.
    for (int i = 0; i < 200 && clock.details(3).ticksLeft != 10.0f; ++i) run_ms(1);
    ASSERT_FLOAT_EQ(clock.details(3).ticksLeft, 10.0f);
    clock.speedChange(layers[3], 50.0f);
    clock.speedChange(layers[0], 45.0f);
    const float master_left = clock.details(0).ticksLeft;
    clock.millisecond();   // no time passes: only the puppet's pending period applies
    // 30 of the old 40 ms have gone by, so 20 of the new 50 remain: the difference between the
    // periods is added to the time left.
    EXPECT_FLOAT_EQ(clock.details(3).ticksLeft, 20.0f);
    EXPECT_FLOAT_EQ(clock.details(0).ticksLeft, master_left) << "the master's pending period waits";
    for (int i = 0; i < 200 && clock.details(3).ticksLeft != 5.0f; ++i) run_ms(1);
    ASSERT_FLOAT_EQ(clock.details(3).ticksLeft, 5.0f);
    clock.speedChange(layers[3], 40.0f);
    clock.millisecond();
    // 45 of 50 ms had gone by, already more than the new period of 40. The time left would be 5 -
    // 10 = -5 and is held at 0.
    EXPECT_FLOAT_EQ(clock.details(3).ticksLeft, 0.0f);
}

TEST_F(FrameClockTest, PeriodZeroStopsALayer) {
    clock.speedChange(layers[0], 40.0f);
    run_ms(60);   // the new period applies at the default clock's next frame
    ASSERT_EQ(clock.masterIndex(), 0);
    clock.speedChange(layers[0], 0.0f);
    run_ms(60);
    EXPECT_FALSE(clock.details(0).active());
    EXPECT_EQ(clock.masterIndex(), 8);
}

// DMX is requested every 30 ms. From a late step, whole periods are taken off until at most 30 ms
// remain, so one step can bring no more than one request: 35 counts as 5, 60 as 30 and 100 as 10.
TEST_F(FrameClockTest, LateStepsAreReportedAndCountAtMostOneDmxPeriod) {
    run_ms(30);
    ASSERT_EQ(events.dmx, 1);
    jump_ms(35);   // counts 5 ms: countdown 30 -> 25
    EXPECT_EQ(log.matching("Dmx check late 35").size(), 1u);
    EXPECT_EQ(MediaLogCapture::letter(log.matching("Dmx check late 35")[0]), 'W');
    EXPECT_EQ(events.dmx, 1);
    run_ms(24);
    EXPECT_EQ(events.dmx, 1);
    run_ms(1);
    EXPECT_EQ(events.dmx, 2);
    jump_ms(60);   // counts 30 ms and asks once
    EXPECT_EQ(events.dmx, 3);
    // The countdown restarted at 30 with the last request and falls to 20 here, so nothing is
    // asked.
    jump_ms(100);   // 100 -> 10 ms
    EXPECT_EQ(events.dmx, 3);
}

TEST_F(FrameClockTest, MasterLateByOverAHundredPeriodsResets) {
    clock.speedChange(layers[0], 40.0f);
    run_ms(100);
    const SequenceNumber before = clock.currentSequence();
    // The jump is 4060 ms, or 101.5 periods of 40 ms, which is past the limit of 100. The sequence
    // still moves on by the missed frames, so it does not fall back to earlier numbers.
    jump_ms(101 * 40 + 20);
    const auto lines = log.matching("frames - resetting");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("E "), std::string::npos);
    EXPECT_NE(lines[0].find("[1] Missed 10"), std::string::npos) << lines[0];
    EXPECT_GE(clock.currentSequence(), before + 100);
    EXPECT_FALSE(log.matching("Missed 0 frames (period 40.000 ms)").empty());
    run_ms(200);
    EXPECT_EQ(log.matching("frames - resetting").size(), 1u) << "the clock runs normally again";
}

TEST_F(FrameClockTest, RenderingPresentsEachFrameAfterTheSwapReport) {
    clock.speedChange(layers[0], 40.0f);
    run_ms(60);
    ASSERT_EQ(clock.masterIndex(), 0);
    clock.enableRendering(true);
    EXPECT_EQ(clock.state(), Engine::STALLED_RENDER);
    run_ms(40);
    EXPECT_EQ(clock.state(), Engine::RENDERING);
    ASSERT_EQ(events.renders.size(), 1u);
    // A frame is rendered in one period and swapped in the next, so the first swap carries the
    // sequence number of the first render.
    run_ms(40);
    ASSERT_EQ(events.swap.size(), 1u);
    EXPECT_EQ(events.swap[0], events.renders[0]);
    // No report yet: the next due frame is a synch error and nothing more is presented.
    run_ms(40);
    EXPECT_EQ(events.swap.size(), 1u);
    EXPECT_FALSE(log.matching("Video synch error").empty());
    const size_t renders = events.renders.size();
    // The report clears the pending swap and asks for the next render within this call, with no
    // time passing.
    clock.verticalSynch();
    EXPECT_GT(events.renders.size(), renders);
    // A report without a pending swap changes nothing.
    const size_t prepared = events.prepare.size();
    clock.verticalSynch();
    EXPECT_EQ(events.prepare.size(), prepared);
}

TEST_F(FrameClockTest, FrameMoreThanHalfAPeriodLateWhileRenderingIsSkipped) {
    clock.speedChange(layers[0], 40.0f);
    run_ms(60);
    clock.enableRendering(true);
    run_ms(80);
    // Without this report the next frame would meet a swap still pending, and the test would see a
    // synch error instead of a late frame.
    clock.verticalSynch();
    ASSERT_EQ(clock.state(), Engine::RENDERING);
    const float left = clock.details(0).ticksLeft;
    // Using up the time left and 24 ms more makes the frame 24 / 40 = 0.6 periods late, above the
    // half at which it is skipped.
    jump_ms(int(left + 24));   // 0.6 periods late
    EXPECT_EQ(log.matching("Frame too late: skipping").size(), 1u);
    EXPECT_EQ(clock.state(), Engine::RENDERING);
}

// The engine takes the time of day from a plain function, so what that function reads has to be
// global. wall_base must be set before the engine first asks.
FakeTime* wall_base = nullptr;
int wall_drift_ms = 0;
int fake_time_of_day_ms() { return int(1'000'000 + wall_base->now + wall_drift_ms); }

TEST(FrameClockSynch, WallClockDriftIsCorrectedUpToTenMilliseconds) {
    MediaLogCapture log;
    FakeTime time;
    wall_base = &time;
    wall_drift_ms = 0;
    Recorder events;
    Engine clock(50.0f, &time, 1000);
    relay_engine_events(clock, &events);
    clock.setTimeOfDaySource(&fake_time_of_day_ms);
    clock.reset();
    auto second = [&] {
        for (int i = 0; i < 1000; ++i) {
            ++time.now;
            clock.millisecond();
        }
    };
    second();   // the first comparison only records the time
    EXPECT_EQ(clock.clockCorrectionMs(), 0);
    wall_drift_ms = 10;   // the wall clock ran 10 ms more than the engine's
    second();
    EXPECT_EQ(clock.clockCorrectionMs(), 10);
    // The drift is measured since the last comparison: 21 - 10 = 11 ms, one over the limit, so the
    // correction stays at 10.
    wall_drift_ms = 21;   // 11 ms more: taken as a jump of the wall clock
    second();
    EXPECT_EQ(clock.clockCorrectionMs(), 10);
    EXPECT_EQ(log.matching("clock synch ignoring large delta 11").size(), 1u);
}

// The shell's clock: the engine itself runs in "timing_engine", stepped by its timer, and its
// requests leave as its own signals from there.
TEST(TimingEngine, TheEngineStepsInItsOwnThreadAndSignalsFromThere) {
    int argc = 1;
    char name[] = "engine_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // The slot writes these from the engine's thread while the test waits, hence the atomic and
    // the mutex. They are declared outside the inner block so that they outlive the engine that
    // holds the slot.
    std::atomic<int> reads{0};
    std::mutex m;
    std::string thread_name;
    {
        TimingEngine timing;
        Engine& engine = timing.engine();
        QObject::connect(&engine, &Engine::readDmx, &engine, [&] {
            {
                const std::lock_guard<std::mutex> lock(m);
                thread_name = platform::current_thread_name();
            }
            // The direct connection runs this slot on the emitting thread, so the name recorded is
            // that of the thread the signal came from.
            ++reads;
        }, Qt::DirectConnection);
        timing.start();
        for (int i = 0; i < 5000 && reads < 2; ++i) QThread::msleep(1);
        ASSERT_GE(reads.load(), 2) << "waited 5 s for two DMX requests of the running engine";
        timing.stop();
        EXPECT_GT(engine.timeMs(), 0);
    }
    const std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(thread_name, "timing_engine");
}

}  // namespace
