// Command 45 (the input statistics and the input check, kept by the engine and copied out on
// request) and command 59 (the network receivers' counters), answered through the event queue.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_input_stats.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_queues.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

constexpr uint32_t tag = 77;
constexpr uint32_t span = 4;   // the statistics cover indexes 0-3 (channels 1-4)

struct Answer {
    uint32_t request;
    uint16_t mode;
    std::vector<uint8_t> bytes;
};
// The handlers are plain functions without a fixture pointer, so what they receive is kept at
// namespace scope and has to be cleared in SetUp.
std::vector<Answer> answers;
int grabs = 0;

// Here count works as an end index, not a length: the bytes from first up to count are copied, and
// none if count is not above first. With first = 0 and count = 4 that is all four channels.
void test_read(uint32_t request, uint16_t mode, uint32_t first, const uint8_t* bytes, uint32_t count) {
    answers.push_back({request, mode, std::vector<uint8_t>(bytes + first, bytes + first + (count > first ? count - first : 0))});
}
void grabbed() { ++grabs; }

class InputStatsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        answers.clear();
        grabs = 0;
        engine_event_handlers().dmx_test_read = test_read;
        engine_event_handlers().grab_input_to_programmer = grabbed;
    }
    // The test is stopped first and the events still queued are worked off next, so that a late
    // answer does not land in the following test's list.
    void TearDown() override {
        reset_dmx_test();
        process_engine_events();
        EngineTest::TearDown();
    }
    // One GUI request: the poster's (possibly stale) bytes and the mode.
    void post(uint16_t mode, std::vector<uint8_t> bytes = std::vector<uint8_t>(span)) {
        // One call makes the whole round trip: the request is queued, the engine side takes it,
        // and the event queue hands any answer to test_read. The bytes must hold at least span
        // entries, because span is passed as their length.
        ASSERT_EQ(engine_post_dmx_test_buffer(0, span, bytes.data(), span, mode, tag), 1);
        drain_engine_commands();
        process_engine_events();
    }
    // One engine step with these input bytes on channels 1-4.
    void step(std::vector<uint8_t> input) {
        // The input is written straight into the engine's buffer and stays there until the next
        // step overwrites it, so only dispatch_dmx_output() has to run for the statistic to see
        // it.
        std::memcpy(es.engine_channel_buffers.dmx_input, input.data(), input.size());
        dispatch_dmx_output(1);
    }
};

TEST_F(InputStatsTest, EachStatisticFollowsTheInputFromItsFill) {
    // Both 127 and 128 count as the middle, so channel 2 has a count of 0. Channel 1 is outside it
    // on all three steps, giving a count of 3 and 50 as the last such value.
    struct Case {
        uint16_t mode;
        std::vector<uint8_t> expected;   // channel 1 saw 10, 200, 50; channel 2 127, 128, 127; 3 and 4 stayed 0 / 255
    } cases[] = {
        {dmx_test_max, {200, 128, 0, 255}},
        {dmx_test_min, {10, 127, 0, 255}},
        {dmx_test_non_mid_data, {50, 128, 0, 255}},   // 128 is the fill: channel 2 never left the middle
        {dmx_test_non_mid_count, {3, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        answers.clear();
        post(uint16_t(c.mode | dmx_test_restart));
        step({10, 127, 0, 255});
        step({200, 128, 0, 255});
        step({50, 127, 0, 255});
        post(c.mode);
        // Two requests but one answer: the one with the restart bit only begins the statistic, and
        // the later one without it fetches the bytes.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].request, tag);
        EXPECT_EQ(answers[0].mode, c.mode);
        EXPECT_EQ(answers[0].bytes, c.expected);
    }
}

TEST_F(InputStatsTest, ARequestThatContinuesTheStatisticKeepsTheEnginesCounts) {
    post(dmx_test_max | dmx_test_restart);
    step({200, 0, 0, 0});
    post(dmx_test_max);   // the GUI's copy still holds zeros
    step({10, 0, 0, 0});
    post(dmx_test_max, {0, 0, 0, 0});
    ASSERT_EQ(answers.size(), 2u);
    // Had the posted zeros replaced the engine's bytes, the maximum after the second step would be
    // 10.
    EXPECT_EQ(answers[1].bytes[0], 200);
    EXPECT_EQ(grabs, 0);   // a statistic is no input capture
}

TEST_F(InputStatsTest, TheCountStopsAt255AndStoppingTheStatisticAnswersNoMore) {
    post(dmx_test_non_mid_count | dmx_test_restart);
    // Channel 1 alternates between 200 and 10, both outside the middle, so each of the 300 steps
    // counts. A byte that wrapped would end at 44 instead of 255.
    for (int i = 0; i < 300; ++i) step({uint8_t(i & 1 ? 10 : 200), 127, 0, 0});
    post(dmx_test_non_mid_count);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes[0], 255);
    EXPECT_EQ(answers[0].bytes[1], 0);
    post(dmx_test_restart);   // 0x8000 alone
    step({1, 1, 1, 1});
    post(dmx_test_non_mid_count, {9, 9, 9, 9});   // starts again from the bytes posted: no answer yet
    EXPECT_EQ(answers.size(), 1u);
    step({1, 1, 1, 1});
    post(dmx_test_non_mid_count);
    ASSERT_EQ(answers.size(), 2u);
    // Each channel shows the posted 9 plus the single step since then. Neither the old 255 nor the
    // step made while stopped is carried over.
    EXPECT_EQ(answers[1].bytes, (std::vector<uint8_t>{10, 10, 10, 10}));
}

TEST_F(InputStatsTest, TheInputCheckMarksFullAndZeroOverItsStepsThenHandsItsBytesBack) {
    post(dmx_test_input_check | dmx_test_restart);
    // Events are processed between steps, so an answer that came too early would be caught by the
    // check at the top of the next round. The result of the last step is only delivered after the
    // loop.
    for (uint32_t i = 0; i < input_check_steps; ++i) {
        EXPECT_TRUE(answers.empty());
        process_engine_events();
        step({uint8_t(i & 1 ? 255 : 0), 0, uint8_t(i + 1 == input_check_steps ? 90 : 0), 255});
    }
    process_engine_events();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].mode, dmx_test_input_check);
    // 0x80 marks full and 0x01 marks zero. Channel 1 saw both and keeps both, which needs at least
    // two steps. Channel 3 was at zero until the last step, where a single 90 is enough to leave
    // it without a mark.
    EXPECT_EQ(answers[0].bytes, (std::vector<uint8_t>{0x81, 0x01, 0x00, 0x80}));
    // Unlike a statistic, the finished check also calls the grab handler, and its answer arrives
    // without a second request.
    EXPECT_EQ(grabs, 1);
    step({0, 0, 0, 0});   // the check is over
    process_engine_events();
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(InputStatsTest, ATestWithoutABufferIsLoggedAndChangesNothing) {
    post(dmx_test_max | dmx_test_restart);
    step({50, 0, 0, 0});
    // Queueing still succeeds without a buffer; the log entry is looked for once the command has
    // been drained.
    ASSERT_EQ(engine_post_dmx_test_buffer(0, span, nullptr, 0, dmx_test_min | dmx_test_restart, tag), 1);
    drain_engine_commands();
    bool logged = false;
    for (const EngineLogEntry& e : pending_engine_log_entries()) logged |= e.code == 8 && e.a == span;
    EXPECT_TRUE(logged);
    post(dmx_test_max);
    ASSERT_EQ(answers.size(), 1u);
    // The 50 shows that the maximum begun earlier is still running, neither restarted nor switched
    // to the minimum.
    EXPECT_EQ(answers[0].bytes[0], 50);
}

uint16_t asked_protocol = 0;
// A caller with room for fewer than two entries gets 0 and an untouched array, not a partial list.
uint32_t two_universes(uint16_t protocol, ReceiverCounter* out, uint32_t capacity) {
    asked_protocol = protocol;
    if (capacity < 2) return 0;
    out[0] = {40, 0};
    out[1] = {12, 2};
    return 2;
}
std::vector<ReceiverCounter> counted;
uint16_t answered_protocol = 0;
// Answers with another request tag are ignored. An answer with n = 0 still empties counted and
// records the protocol.
void counters_read(uint32_t request, uint16_t protocol, const ReceiverCounter* c, uint32_t n) {
    if (request != tag) return;
    answered_protocol = protocol;
    counted.assign(c, c + n);
}

TEST_F(InputStatsTest, TheReceiversCountersComeBackThroughTheEventQueue) {
    engine_event_handlers().receiver_counters_read = counters_read;
    counted.clear();
    ASSERT_EQ(engine_post_read_receiver_counters(receiver_sacn, tag), 1);
    process_engine_events();
    EXPECT_TRUE(counted.empty());   // nothing before the engine's tick
    drain_engine_commands();
    process_engine_events();
    EXPECT_TRUE(counted.empty());   // no receiver installed: an empty answer
    // The list is empty with or without an answer, so the protocol is checked as well to show that
    // the handler ran.
    EXPECT_EQ(answered_protocol, receiver_sacn);
    engine_hooks().receiver_counters = two_universes;
    ASSERT_EQ(engine_post_read_receiver_counters(receiver_artnet, tag), 1);
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(asked_protocol, receiver_artnet);
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0].packets, 40u);
    EXPECT_EQ(counted[1].conflicts, 2u);
    engine_event_handlers().receiver_counters_read = nullptr;
}

}  // namespace
}  // namespace engine_test
