/*
 * Checks what the universe modes write into the output and how changes on the input are reported.
 * configure_universes sets the mode through its third argument, apply_universe_modes then works on
 * the output in es.engine_channel_buffers, and the tests compare the bytes; es.test_counter
 * carries the moving patterns from call to call. Further tests cover the input watch, which
 * disarms itself once it has reported, and camera values laid over masked channels. The last one
 * runs the watch against a second thread that takes the reports.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_universe_modes.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

using ModeTest = EngineTest;

// Universes count from 1 here, while the indices of universe_mapping and loopback_errors start at
// 0.
const uint8_t* universe(uint32_t t) { return es.engine_channel_buffers.output + (t - 1) * 512; }

TEST_F(ModeTest, RampModeRunsZeroTo255TwiceAcrossTheUniverse) {
    configure_universes(3, 0x80000000u, 48);
    apply_universe_modes();
    const uint8_t* o = universe(2);
    for (int k = 0; k < 512; ++k) ASSERT_EQ(o[k], k % 256) << k;
}

TEST_F(ModeTest, MovingBarWrapsPastTheEnd) {
    configure_universes(1, 0x80000000u, 88);
    es.test_counter = 480;
    apply_universe_modes();
    const uint8_t* o = universe(1);
    for (int k = 0; k < 512; ++k) {
        // The bar is 49 channels long and starts at 481, one past the counter: 31 channels reach
        // index 511 and the other 18 go on at 0 to 17.
        bool lit = (k >= 481 && k <= 511) || k < 18;
        ASSERT_EQ(o[k], lit ? 255 : 0) << k;
    }
    EXPECT_EQ(es.test_counter, 481);
}

TEST_F(ModeTest, TwoCountingUniversesShowOneValueAndTheCounterMovesOnce) {
    configure_universes(2, 0x80000000u, 72);
    es.test_counter = 254;
    // One call serves both universes, so the counter steps per call and not per universe.
    apply_universe_modes();
    EXPECT_EQ(universe(1)[10], 254);
    EXPECT_EQ(universe(2)[10], 254);
    EXPECT_EQ(es.test_counter, 255);
    apply_universe_modes();
    EXPECT_EQ(es.test_counter, 0);   // above 254 it starts again
}

TEST_F(ModeTest, FlashAndAlternateFollowTheTick) {
    configure_universes(3, 0x80000000u, 104);
    engine_tick.store(16);
    apply_universe_modes();
    // In this mode index 0 carries the universe's own number, so the flash is read at index 1.
    EXPECT_EQ(universe(3)[0], 3);
    EXPECT_EQ(universe(3)[1], 255);
    engine_tick.store(17);
    apply_universe_modes();
    EXPECT_EQ(universe(3)[1], 0);
    configure_universes(3, 0x80000000u, 64);
    apply_universe_modes();
    EXPECT_EQ(universe(2)[5], 127);
}

TEST_F(ModeTest, CopyModeTakesAnotherUniverseAndACopyOfItselfChangesNothing) {
    configure_universes(3, 0x80000000u, 0);
    // Bit 0x80 selects the copy and the bits from 8 up name the source, counted from 0.
    es.universe_mapping[1] = 0x80 | (0 << 8);   // universe 2 copies universe 1
    es.universe_mapping[2] = 0x80 | (2 << 8);   // universe 3 copies itself
    es.engine_channel_buffers.output[7] = 99;
    es.engine_channel_buffers.output[1024 + 7] = 42;
    apply_universe_modes();
    EXPECT_EQ(universe(2)[7], 99);
    EXPECT_EQ(universe(3)[7], 42);
}

TEST_F(ModeTest, MergeModeKeepsTheHigherByteAndIsClearedAfterTheDispatch) {
    configure_universes(1, 0x80000000u, 16);
    es.engine_channel_buffers.output[3] = 50;
    es.engine_channel_buffers.dmx_input[3] = 80;
    es.engine_channel_buffers.output[4] = 90;
    es.engine_channel_buffers.dmx_input[4] = 10;
    apply_universe_modes();
    EXPECT_EQ(out(4), 80);
    EXPECT_EQ(out(5), 90);
    // The merge writes the higher byte over the output itself. Left there, 90 could win the next
    // merge as well, even with no source behind it any more.
    clear_merged_universes();
    EXPECT_EQ(out(5), 0);
}

// Stands in for the random source with 1, 2, 3 and so on. The count is never reset, so a pattern
// can depend on the calls before it; the test reads the pattern back instead of expecting fixed
// numbers.
uint32_t counting_random() {
    static uint32_t n = 0;
    return ++n;
}

TEST_F(ModeTest, LoopbackTestCountsChannelsThatDoNotComeBack) {
    set_engine_random(counting_random);
    configure_universes(1, 0x80000000u, 32);
    apply_universe_modes();   // counter 0: a fresh pattern
    uint8_t pattern[512];
    std::copy(es.test_pattern, es.test_pattern + 512, pattern);
    EXPECT_EQ(universe(1)[0], pattern[0]);
    for (int k = 0; k < 512; ++k) es.engine_channel_buffers.dmx_input[k] = pattern[k];
    es.engine_channel_buffers.dmx_input[9] = uint8_t(pattern[9] + 1);
    // The first call moved the counter from 0 to 1, these six move it to 7; the mismatch is there
    // throughout and still counts once.
    for (int i = 0; i < 6; ++i) apply_universe_modes();
    EXPECT_EQ(es.test_counter, 7);   // the pattern had 6 steps to come back
    EXPECT_EQ(es.loopback_errors[0][9], 1);
    EXPECT_EQ(es.loopback_errors[0][8], 0);
    // The input read shows the counters in place of the input while the loopback debug bit is set.
    for (uint32_t debug : {0u, 0x80u}) {
        es.settings.debug_word = debug;
        EngineReadBlock* b = new_engine_read_block(16);
        EngineCommand read;
        read.type = cmd_read_input;
        read.args[0] = 0;
        read.args[1] = 16;
        put_pointer(read, 2, b);
        apply(read);
        EXPECT_EQ(b->data[9], debug ? 1 : uint8_t(pattern[9] + 1)) << debug;
        EXPECT_EQ(b->data[8], debug ? 0 : pattern[8]) << debug;
        (void)take_events();
    }
    es.settings.debug_word = 0;
    configure_universes(1, 0x80000000u, 0);
    apply_universe_modes();
    EXPECT_EQ(es.loopback_errors[0][9], 0);   // leaving the test clears its counts
}

TEST_F(ModeTest, AWatchedChannelDroppingToZeroReportsBelowTheThreshold) {
    EngineCommand c;
    c.type = cmd_input_watch;
    c.args[0] = 2;
    c.args[1] = 3;
    c.args[2] = 1000;
    c.args[3] = pack16(10, 0);
    apply(c);
    es.engine_channel_buffers.dmx_input[999] = 5;
    watch_input_ranges();
    EXPECT_TRUE(take_events().empty());   // a change of 5 is below the threshold of 10
    es.engine_channel_buffers.dmx_input[999] = 0;
    es.engine_channel_buffers.dmx_input[1000] = 40;
    watch_input_ranges();
    auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ev_input_watch);
    EXPECT_EQ(events[0].args[0], 2u);
    const uint8_t* pairs = get_pointer<uint8_t>(events[0], 3);
    EXPECT_EQ(pairs, es.watch_report[48]);
    EXPECT_EQ(pairs[2], 40);   // channel 1001: value 40, changed
    EXPECT_EQ(pairs[3], 1);
    EXPECT_EQ(es.watches[2].armed, 0);
    // From 40 to 200 is far above the threshold, so only the disarmed watch keeps this quiet.
    es.engine_channel_buffers.dmx_input[1000] = 200;
    watch_input_ranges();
    EXPECT_TRUE(take_events().empty());   // disarmed until the console re-arms it
}

TEST_F(ModeTest, MaskedChannelsOutputTheirCameraValues) {
    auto* mask = static_cast<uint8_t*>(std::calloc(64, 1));
    // The mask holds a camera number per channel, 0 for none: index 40 listens to camera 2, index
    // 41 to no camera and so keeps its 6.
    mask[40] = 2;
    EngineCommand c;
    c.type = cmd_channel_flags;
    c.args[1] = 64;
    put_pointer(c, 6, mask);
    apply(c);
    uint8_t data[512] = {};
    data[40] = 123;
    data[41] = 77;
    camera_copy_universe(data, 0, 1);   // another camera: ignored
    EXPECT_EQ(es.engine_channel_buffers.camera_values[40], 0);
    camera_copy_universe(data, 0, 2);
    es.engine_channel_buffers.output[40] = 5;
    es.engine_channel_buffers.output[41] = 6;
    apply_camera_mask();
    EXPECT_EQ(out(41), 123);
    EXPECT_EQ(out(42), 6);
    camera_copy_universe(data, max_universes, 2);   // beyond the frame: nothing
}


// The console takes a report while a re-armed watch already writes its next one: each report it
// takes is whole, the 24 inputs of one step (they all move together here), never two halves.
using InputWatchReport = EngineTest;
// At file scope because the handler below is a lambda without captures; atomic because the console
// thread counts while the test thread reads.
std::atomic<int> torn_reports{0}, reports_taken{0};

TEST_F(InputWatchReport, IsTakenWholeWhileTheEngineWritesTheNext) {
    EngineCommand c;
    c.type = cmd_input_watch;
    c.args[0] = 1;
    c.args[1] = 24;
    c.args[2] = 1;
    apply(c);
    torn_reports = reports_taken = 0;
    engine_event_handlers().apply_dmx_input_faders = [](uint16_t, const uint8_t* pairs, uint32_t count) {
        for (uint32_t j = 1; j < count; ++j)
            if (pairs[2 * j] != pairs[0]) ++torn_reports;
        ++reports_taken;
    };
    std::atomic<bool> done{false};
    std::thread console([&] {
        while (!done.load()) process_engine_events();
        // Takes what was posted between the loop's last pass and its end.
        process_engine_events();
    });
    // Bounds the waiting below to 30 s in all, so a report that never arrives cannot hang the
    // test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int step = 1; step <= 2000; ++step) {
        // Values run from 1 to 200 and neighbouring steps differ, so bytes from two such steps in
        // one report show up as unequal.
        for (int ch = 0; ch < 24; ++ch) es.engine_channel_buffers.dmx_input[ch] = uint8_t(step % 200 + 1);
        es.watches[1].armed = 1;   // re-armed before the console took the last report
        watch_input_ranges();
        // A few reports in flight at most, so the two sides overlap all along.
        while (reports_taken.load() < step - 4 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    }
    done = true;
    // The thread has to be gone before the handler is cleared, as until then it may still call it.
    console.join();
    engine_event_handlers().apply_dmx_input_faders = nullptr;
    EXPECT_EQ(torn_reports.load(), 0);
    // Without this, a run in which no report arrived would pass.
    EXPECT_GT(reports_taken.load(), 0);
}

}  // namespace
}  // namespace engine_test
