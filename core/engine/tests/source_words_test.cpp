// Commands 33 and 47: the engine answers with one word per channel saying what drives it (parking over
// the programmer over what plays), its level and the programmer value's reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/cue_layout.h"
#include "core/engine/engine_capture.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

// The marks the test sets on the slots' channel records, taken off again: engine_init keeps
// the records of channels that were never activated.
class SourceWordsTest : public EngineTest {
protected:
    void TearDown() override {
        for (int slot : {int(slot_programmer), int(slot_parked_replace), int(slot_parked_floor), int(slot_preview_programmer)})
            for (uint32_t ch = 1; ch <= 5; ++ch) es.slots[slot].channels[ch].owner = 0;
        es.slots[5].channels[1].owner = 0;
        es.slots[5].step = 0;
        es.active_playbacks = nullptr;
        es.live_channels[1].flags &= ~ch_ltp;
        es.live_channels[1].last_step = 0;
        engine_event_handlers().channel_sources_read = nullptr;
        engine_event_handlers().engine_values_read = nullptr;
        EngineTest::TearDown();
    }
};

std::vector<uint32_t> answer;
uint32_t answer_mode = 99, answer_first = 0;

void sources_read(uint32_t, uint32_t mode, uint32_t first, const uint32_t* words, uint32_t count) {
    answer.assign(words, words + count);
    answer_mode = mode;
    answer_first = first;
}

std::vector<uint16_t> steps;
void values_read(uint32_t, uint32_t, const uint16_t* words, uint32_t count) { steps.assign(words, words + count); }

void owns(int slot, uint32_t ch) { es.slots[slot].channels[ch].owner = 0x02; }

TEST_F(SourceWordsTest, EachChannelNamesItsDrivingSourceAndItsLevel) {
    engine_event_handlers().channel_sources_read = sources_read;
    owns(slot_programmer, 1);
    owns(slot_programmer, 2);
    owns(slot_parked_replace, 2);   // parked and in the programmer: parking wins
    owns(slot_parked_floor, 3);
    owns(slot_preview_programmer, 4);
    es.buffers.output[0] = 200;
    es.buffers.dmx_input[0] = 7;
    ASSERT_EQ(engine_post_read_channel_sources(1, 5, uint16_t(source_words_output), 0), 1);
    drain_engine_commands();
    process_engine_events();
    ASSERT_EQ(answer.size(), 5u);
    EXPECT_EQ(answer_first, 1u);
    EXPECT_EQ(answer_mode, source_words_output);
    const uint32_t sources[5] = {203, 204, 204, 208, 255};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(answer[i] & 0xff, sources[i]) << "channel " << i + 1;
    EXPECT_EQ((answer[0] >> 8) & 0xff, 200u);

    // The input form carries the received level instead.
    ASSERT_EQ(engine_post_read_channel_sources(1, 1, uint16_t(source_words_input), 0), 1);
    drain_engine_commands();
    process_engine_events();
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer_mode, source_words_input);
    EXPECT_EQ((answer[0] >> 8) & 0xff, 7u);
}

TEST_F(SourceWordsTest, APlayingStackNamesItsSlotAndTheStepThatSetsTheChannel) {
    engine_event_handlers().channel_sources_read = sources_read;
    engine_event_handlers().engine_values_read = values_read;
    es.live_channels[1].flags |= ch_ltp;
    es.slots[5].next = nullptr;
    es.active_playbacks = &es.slots[5];
    owns(5, 1);
    es.slots[5].step = 7;
    es.live_channels[1].last_step = 7;
    ASSERT_EQ(engine_post_read_channel_sources(1, 2, uint16_t(source_words_output), 0), 1);
    ASSERT_EQ(engine_post_read_engine_values(1, 2, 0, 0), 1);
    drain_engine_commands();
    process_engine_events();
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0] & 0xff, 5u);
    EXPECT_EQ(answer[1] & 0xff, 255u);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], 7);
    EXPECT_EQ(steps[1], 0);
}

TEST_F(SourceWordsTest, ARequestBeyondTheChannelsIsCutToThem) {
    engine_event_handlers().channel_sources_read = sources_read;
    ASSERT_EQ(engine_post_read_channel_sources(es.channel_count - 1, 8, uint16_t(source_words_output), 0), 1);
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(answer.size(), 2u);
    ASSERT_EQ(engine_post_read_channel_sources(es.channel_count + 1, 8, uint16_t(source_words_output), 0), 1);
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(answer.size(), 0u);
}

struct ValueCase {
    const char* name;
    int32_t increment;   // of the holding source
    uint8_t owner;       // the holder's record of the channel
    uint16_t expected;
};

class EngineValueTest : public EngineTest, public ::testing::WithParamInterface<ValueCase> {
protected:
    void TearDown() override {
        es.slots[5].channels[20].owner = 0;
        EngineTest::TearDown();
    }
};

// Step 3 of playback 5 sets the channel; the status bits tell how the playback holds it now.
TEST_P(EngineValueTest, TheWordCarriesTheLastStepAndTheFadeState) {
    const ValueCase& k = GetParam();
    patch(20, ch_intensity);
    hold(20, 5, 100u << 16, k.increment);
    es.slots[5].channels[20].owner = k.owner;
    es.live_channels[20].last_step = 3;
    EXPECT_EQ(engine_value_word(es.live_channels[20], 20), k.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineValueTest,
                         ::testing::Values(ValueCase{"fading_up", 0x100, 0x02, 0x2003},
                                           ValueCase{"fading_down", -0x100, 0x02, 0x4003},
                                           ValueCase{"kept_as_tracked", 0, 0x01, 0x6003},
                                           ValueCase{"at_its_step", 0, 0x02, 0x8003}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AChannelNobodyHoldsGivesItsLastStepAlone) {
    patch(21, ch_intensity);
    es.live_channels[21].last_step = 4;
    EXPECT_EQ(engine_value_word(es.live_channels[21], 21), 4);
    es.live_channels[21].last_step = 0;
}

// The answer tells once that channels joined or left the active list since the last one.
TEST_F(EngineTest, ASourceReadCarriesTheActiveListChangeOnce) {
    patch(30, ch_intensity);
    hold(30, 1, 100u << 16);
    for (uint32_t expected : {1u, 0u}) {
        EngineReadBlock* b = new_engine_read_block(4);
        EngineCommand c;
        c.type = cmd_read_channel_sources;
        c.args[0] = 30;
        c.args[1] = 4;
        put_pointer(c, 3, b);
        apply(c);
        auto events = take_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, ev_channel_data);
        EXPECT_EQ(events[0].args[4], expected);
        std::free(b);
    }
}

// While a playback is soloed the others' intensities are dark, but their LTP channels still show:
// a snapshot takes what is on stage.
TEST_F(EngineTest, ASnapshotUnderSoloSkipsTheOthersIntensitiesButKeepsTheirLtpChannels) {
    es.live_channels[1].flags = ch_intensity;
    es.live_channels[2].flags = ch_ltp;
    es.live_channels[3].flags = ch_intensity;
    hold(1, 0, 200u << 16);
    hold(2, 1, 100u << 16);
    hold(3, 1, 50u << 16);
    es.slots[0].solo = 1;
    es.solo_count = 1;
    std::vector<uint8_t> block(4096);
    EngineCommand c;
    c.type = cmd_snapshot;
    c.args[0] = pack16(0xFFFF, 0);
    c.args[1] = uint32_t(block.size());
    put_pointer(c, 2, block.data());
    engine_snapshot(c);
    const auto* cue = reinterpret_cast<const ::Cue*>(block.data());
    std::vector<std::pair<uint32_t, uint8_t>> taken;
    for (uint32_t i = 0; i < cue->entry_count; ++i) taken.emplace_back(cue->entries[i].channel, cue->entries[i].level);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<std::pair<uint32_t, uint8_t>>{{1, 200}, {2, 100}}));
    es.slots[0].solo = 0;
    es.solo_count = 0;
}

}  // namespace
}  // namespace engine_test
