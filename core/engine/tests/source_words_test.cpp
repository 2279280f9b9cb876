// Commands 33 and 47: the engine answers with one word per channel saying which source controls
// it, its level and the palette reference its value came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/cue_layout.h"
#include "core/engine/engine_capture.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

// The marks the test sets on the slots' channel records, taken off again: engine_init keeps
// the records of channels that were never activated.
class SourceWordsTest : public EngineTest {
protected:
    // The engine state is global and outlives a test, so whatever a test puts on channels 1 to 5
    // of these slots, on playback 5 or on channel 1 has to go before the next one runs. The
    // handlers are taken off too, so that later events do not write into this file's globals.
    void TearDown() override {
        for (int slot : {int(slot_programmer), int(slot_parked_replace), int(slot_parked_floor), int(slot_preview_programmer)})
            for (uint32_t ch = 1; ch <= 5; ++ch) es.engine_playback_slots[slot].channels[ch].owner = 0;
        es.engine_playback_slots[5].channels[1].owner = 0;
        es.engine_playback_slots[5].step = 0;
        es.active_playbacks = nullptr;
        es.live_channels[1].flags() &= ~ch_ltp;
        es.live_channels[1].last_step = 0;
        engine_event_handlers().channel_sources_read = nullptr;
        engine_event_handlers().engine_values_read = nullptr;
        EngineTest::TearDown();
    }
};

// The handlers are plain functions without a context argument, so they leave what they receive in
// globals. The words are copied, which lets a test look at them after process_engine_events has
// returned.
std::vector<uint32_t> answer;
uint32_t answer_mode = 99, answer_first = 0;

void sources_read(uint32_t, uint32_t mode, uint32_t first, const uint32_t* words, uint32_t count) {
    answer.assign(words, words + count);
    answer_mode = mode;
    answer_first = first;
}

// The last answer of the engine value read, one word per channel: the step number with the fade
// state in the top bits.
std::vector<uint16_t> steps;
void values_read(uint32_t, uint32_t, const uint16_t* words, uint32_t count) { steps.assign(words, words + count); }

// Marks the channel in the slot's own record as set by its current step. This is separate from
// hold(), which gives the slot a source on the channel; a slot can have either one without the
// other.
void owns(int slot, uint32_t ch) { es.engine_playback_slots[slot].channels[ch].owner = 0x02; }

// One arrangement of sources on channel 1 and the slot number expected in the low byte of its
// word, where 255 means that no source controls it.
struct SourceCase {
    const char* name;
    uint32_t programmer_mode;   // "Programmer overrides HTP": 0 No, 1 All, 2 except highest priority
    bool ltp;
    std::vector<int> holders;   // source slots in order
    int programmer_record;      // a slot whose record marks the channel without holding a source slot, or -1
    int fx_owner;               // -1 none
    uint32_t expected;
};

// Playbacks 3 and 4 stand in the active list at positions 1 and 0, so 4 wins an intensity
// channel they share; the parked replace list plays at priority 202.
class SlotRolesTest : public SourceWordsTest {
protected:
    // Puts positions and priorities back to 0 and drops the effect owner before
    // refresh_link_state, which has to see the channel without it. The programmer mode returns to
    // 1, the value the capture tests run with, since they do not set it themselves.
    void TearDown() override {
        for (int slot : {3, 4, int(slot_parked_replace)}) es.engine_playback_slots[slot].list_position = es.engine_playback_slots[slot].priority = 0;
        es.live_channels[1].fx_owner = nullptr;
        refresh_link_state(es.live_channels[1]);
        es.settings.programmer_htp_mode = 1;
        SourceWordsTest::TearDown();
    }
};

class SourceSlotTest : public SlotRolesTest, public ::testing::WithParamInterface<SourceCase> {};

// Builds the channel, asks for its word through the real path and checks the source alone. The
// post queues the command, drain_engine_commands carries it out, and process_engine_events calls
// the handler that fills answer.
TEST_P(SourceSlotTest, TheWordNamesTheSourceTheChannelFollows) {
    const SourceCase& k = GetParam();
    engine_event_handlers().channel_sources_read = sources_read;
    es.settings.programmer_htp_mode = k.programmer_mode;
    // Positions and priorities have to stand before choose_winner runs below, because the winner
    // is picked from them.
    es.engine_playback_slots[3].list_position = 1;
    es.engine_playback_slots[4].list_position = 0;
    es.engine_playback_slots[slot_parked_replace].priority = 202;
    patch(1, k.ltp ? ch_ltp : ch_intensity);
    for (int slot : k.holders) hold(1, slot, 100u << 16);
    // Only an intensity channel has a winner to choose among its holders; an LTP channel follows
    // its owner.
    if (!k.ltp) choose_winner(es.live_channels[1]);
    // A record without a source slot must not count as control: the case with playback 3 as holder
    // and a programmer record still expects 3.
    if (k.programmer_record >= 0) owns(k.programmer_record, 1);
    if (k.fx_owner >= 0) set_channel_fx_owner(es.live_channels[1], &es.engine_playback_slots[k.fx_owner]);
    ASSERT_EQ(engine_post_read_channel_sources(1, 1, uint16_t(source_words_output), 0), 1);
    drain_engine_commands();
    process_engine_events();
    ASSERT_EQ(answer.size(), 1u);
    // Masked to the low byte, since the level and the palette reference above it are covered by
    // other tests.
    EXPECT_EQ(answer[0] & 0xff, k.expected);
}

// The cases with the programmer and the parked replace list differ by mode. In mode 1 the
// programmer is named over the list, while in mode 2 the list's priority of 202 puts it first. The
// parked floor is named for an LTP channel it holds alone, but loses an intensity to playback 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceSlotTest,
    ::testing::Values(
        SourceCase{"nobody", 1, false, {}, -1, -1, 255},
        SourceCase{"only_an_fx_owner", 1, false, {}, -1, 3, 3},
        SourceCase{"ltp_owner_over_a_programmer_record", 1, true, {3}, slot_programmer, -1, 3},
        SourceCase{"ltp_owned_by_the_programmer", 1, true, {slot_programmer}, -1, -1, slot_programmer},
        SourceCase{"ltp_parked", 1, true, {slot_parked_floor}, -1, -1, slot_parked_floor},
        SourceCase{"intensity_alone", 1, false, {3}, -1, -1, 3},
        SourceCase{"programmer_not_overriding_names_the_winner", 0, false, {slot_programmer, 3}, -1, -1, 3},
        SourceCase{"programmer_overriding", 1, false, {slot_programmer, 3}, -1, -1, slot_programmer},
        SourceCase{"winner_by_list_position_not_by_level", 0, false, {3, 4}, -1, -1, 4},
        SourceCase{"parked_replace_wins", 0, false, {3, slot_parked_replace}, -1, -1, slot_parked_replace},
        SourceCase{"parked_floor_never_wins", 0, false, {slot_parked_floor, 3}, -1, -1, 3},
        SourceCase{"priority_202_before_the_programmer", 2, false, {slot_programmer, slot_parked_replace, 3}, -1, -1,
                   slot_parked_replace},
        SourceCase{"programmer_over_parking_while_overriding_all", 1, false, {slot_programmer, slot_parked_replace}, -1,
                   -1, slot_programmer}),
    [](const auto& info) { return std::string(info.param.name); });

// One arrangement for the programmer capture. The expected word has the level in bits 8 to 15 and
// the slot in bits 0 to 7, so 90 from playback 3 reads 90 << 8 | 3 = 0x5a03.
struct BeneathCase {
    const char* name;
    bool ltp;
    std::vector<std::pair<int, uint8_t>> holders;   // source slots in order, with their levels
    int next_holder;                                // an LTP holder after the programmer, or -1
    uint32_t expected;                              // the readback word's low 16 bits
};

class CaptureTest : public SlotRolesTest, public ::testing::WithParamInterface<BeneathCase> {
protected:
    // Clears the record that the next holder case leaves in playback 3, the one slot used as next
    // holder. The programmer's own record is cleared further down the chain of TearDown calls. A
    // case with another next holder would need its slot cleared here as well.
    void TearDown() override {
        es.engine_playback_slots[3].channels[1].owner = es.engine_playback_slots[3].channels[1].target_value = 0;
        SlotRolesTest::TearDown();
    }
};

// Keeps the first word, as the tests capture a single channel. An empty capture gives 0, which
// differs from the 0x00ff of a channel that nobody else plays.
uint32_t capture_word = 0;
void capture_read(uint32_t, const uint32_t* words, const uint16_t*, uint32_t count) { capture_word = count ? words[0] : 0; }

// The programmer capture reads what plays beneath the programmer and leaves the programmer be.
TEST_P(CaptureTest, TheCaptureNamesWhatTheChannelFollowsWithoutTheProgrammer) {
    const BeneathCase& k = GetParam();
    engine_event_handlers().programmer_capture = capture_read;
    es.engine_playback_slots[3].list_position = 1;
    es.engine_playback_slots[4].list_position = 0;
    patch(1, k.ltp ? ch_ltp : ch_intensity);
    // The source value carries the level from bit 16 up, so 200 is passed as 200 << 16.
    for (const auto& [slot, level] : k.holders) hold(1, slot, uint32_t(level) << 16);
    if (!k.ltp) choose_winner(es.live_channels[1]);
    // When the programmer owns an LTP channel, the capture has to find who would have it
    // otherwise. The active list is built by hand as the programmer followed by the holder, and
    // both records are marked.
    if (k.next_holder >= 0) {
        es.engine_playback_slots[slot_programmer].next = &es.engine_playback_slots[k.next_holder];
        es.engine_playback_slots[k.next_holder].next = nullptr;
        es.active_playbacks = &es.engine_playback_slots[slot_programmer];
        owns(slot_programmer, 1);
        owns(k.next_holder, 1);
        // The next holder has no source slot on the channel, so its level comes from its record,
        // where it sits in the high byte: 70 << 8 is read back as 70.
        es.engine_playback_slots[k.next_holder].channels[1].target_value = 70 << 8;
    }
    ASSERT_EQ(engine_post_programmer_capture(1, 1, 1), 1);
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(capture_word & 0xffff, k.expected);
    // Capturing must not remove the programmer's source in order to look beneath it, so the number
    // of sources stays what the case set up.
    EXPECT_EQ(es.live_channels[1].source_count(), k.holders.size()) << "the programmer keeps its slot";
    // Unlinks the holder so that the programmer's slot does not carry this short list into another
    // test. The list head itself is reset in TearDown.
    es.engine_playback_slots[slot_programmer].next = nullptr;
    engine_event_handlers().programmer_capture = nullptr;
}

// For an intensity the slot and the level can come from different sources: playback 4 wins by
// position with 30, but the level is the 50 of playback 3, giving 50 << 8 | 4. When the parked
// replace list wins, its own 20 is given although playback 3 stands at 250. With the programmer
// alone, the word is level 0 and slot 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureTest,
    ::testing::Values(
        BeneathCase{"only_the_programmer", false, {{slot_programmer, 200}}, -1, 0x00ff},
        BeneathCase{"ltp_owned_by_a_playback", true, {{3, 90}}, -1, 90 << 8 | 3},
        BeneathCase{"ltp_passes_to_the_next_holder", true, {{slot_programmer, 200}}, 3, 70 << 8 | 3},
        BeneathCase{"intensity_winner_with_the_highest_level", false, {{slot_programmer, 200}, {3, 50}, {4, 30}}, -1,
                    50 << 8 | 4},
        BeneathCase{"intensity_parked_replace", false, {{slot_programmer, 200}, {3, 250}, {slot_parked_replace, 20}}, -1,
                    20 << 8 | slot_parked_replace}),
    [](const auto& info) { return std::string(info.param.name); });

// The level is the channel's computed one (its copy when the engine does not store it), or the
// received byte for the input form; the palette reference shows while the value is the entry's.
TEST_F(SourceWordsTest, TheWordCarriesTheComputedLevelAndTheReferenceOfAValueStillFromItsPalette) {
    // Three channels held by playback 3 show the three fields of the word: the palette reference
    // in the high half, then the level, then the slot. The same channels are read in the output
    // form, with bit 0x1, and in the input form.
    engine_event_handlers().channel_sources_read = sources_read;
    patch(1, ch_intensity);
    patch(2, ch_intensity);
    patch(3, ch_ltp);
    hold(1, 3, 200u << 16);
    hold(2, 3, 150u << 16);
    hold(3, 3, 90u << 16);
    // Channel 1 is still at its entry's value: the level of 200 << 8 matches raw_value 200, so the
    // reference will show.
    es.live_channels[1].level() = 200 << 8;
    es.live_channels[1].palette_ref = 0x8005;
    es.live_channels[1].raw_value = 200;
    es.live_channels[2].level() = 150 << 8;   // moved off its palette's value
    es.live_channels[2].palette_ref = 0x8005;
    es.live_channels[2].raw_value = 120;
    // Different from the 90 of its source, so the answer tells which of the two was read: 40 in
    // the output form and 90 with bit 0x1.
    es.live_channels[3].level() = 40 << 8;
    es.engine_channel_buffers.output[0] = 7;   // the curved byte on the wire is not the level
    es.engine_channel_buffers.dmx_input[0] = 9;
    ASSERT_EQ(engine_post_read_channel_sources(1, 3, uint16_t(source_words_output), 0), 1);
    drain_engine_commands();
    process_engine_events();
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_EQ(answer[0], 0x8005u << 16 | 200u << 8 | 3u);
    // The level of 150 no longer matches raw_value 120, so the high half is 0 although palette_ref
    // is still set.
    EXPECT_EQ(answer[1], 150u << 8 | 3u);
    EXPECT_EQ(answer[2], 40u << 8 | 3u);

    // With bit 0x1 the LTP channel shows its source's value and every reference shows.
    ASSERT_EQ(engine_post_read_channel_sources(1, 3, uint16_t(source_words_slot_zero), 0), 1);
    drain_engine_commands();
    process_engine_events();
    ASSERT_EQ(answer.size(), 3u);
    // The same channel as before, now with its reference, because this form does not compare the
    // level with raw_value.
    EXPECT_EQ(answer[1], 0x8005u << 16 | 150u << 8 | 3u);
    EXPECT_EQ((answer[2] >> 8) & 0xff, 90u);

    ASSERT_EQ(engine_post_read_channel_sources(1, 1, uint16_t(source_words_input), 0), 1);
    drain_engine_commands();
    process_engine_events();
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer_mode, source_words_input);
    // The 9 put into dmx_input, not the level of 200 or the output byte of 7.
    EXPECT_EQ((answer[0] >> 8) & 0xff, 9u);
    // TearDown does not touch these two fields, so the test clears them for the channels it used.
    for (uint32_t ch = 1; ch <= 3; ++ch) es.live_channels[ch].palette_ref = 0, es.live_channels[ch].raw_value = 0;
}

// Reads channels 1 and 2 with both commands. Playback 5 holds the first, and nobody holds the
// second, which must come back as source 255 and step word 0.
TEST_F(SourceWordsTest, APlayingStackNamesItsSlotAndTheStepThatSetsTheChannel) {
    engine_event_handlers().channel_sources_read = sources_read;
    engine_event_handlers().engine_values_read = values_read;
    patch(1, ch_ltp);
    hold(1, 5, 100u << 16);
    // The value word needs the record as well as the source: this mark is what makes it report the
    // channel as held at its step.
    owns(5, 1);
    es.engine_playback_slots[5].step = 7;
    es.live_channels[1].last_step = 7;
    ASSERT_EQ(engine_post_read_channel_sources(1, 2, uint16_t(source_words_output), 0), 1);
    // Both requests are queued before one drain, and each answer reaches its own handler.
    ASSERT_EQ(engine_post_read_engine_values(1, 2, 0, 0), 1);
    drain_engine_commands();
    process_engine_events();
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer_first, 1u);
    EXPECT_EQ(answer_mode, source_words_output);
    EXPECT_EQ(answer[0] & 0xff, 5u);
    EXPECT_EQ(answer[1] & 0xff, 255u);
    ASSERT_EQ(steps.size(), 2u);
    // 0x8000 is the state for a channel resting at its step's value, and the low bits are step 7.
    EXPECT_EQ(steps[0], 0x8007);   // held at its step's value
    EXPECT_EQ(steps[1], 0);
}

// Such a request goes to the engine event log as code 19 (count, first); a whole one does not.
TEST_F(SourceWordsTest, ARequestBeyondTheChannelsIsCutToThem) {
    // Channel numbers run from 1 to channel_count. The test asks for eight channels at the very
    // end, across the end, past the end and from 0, and checks both the length of the answer and
    // the log.
    engine_event_handlers().channel_sources_read = sources_read;
    engine_event_handlers().engine_values_read = values_read;
    // Collects the code 19 entries as (count, first) and then clears the log, so each check sees
    // only the requests made since the previous one.
    const auto refusals = [] {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const EngineLogEntry& e : pending_engine_log_entries())
            if (e.code == 19) out.emplace_back(e.a, e.b);
        clear_engine_event_log();
        return out;
    };
    using Refusals = std::vector<std::pair<uint32_t, uint32_t>>;
    // From channel_count - 7, eight channels end exactly on channel_count, so this is the last
    // start that is still answered whole.
    ASSERT_EQ(engine_post_read_channel_sources(es.channel_count - 7, 8, uint16_t(source_words_output), 0), 1);
    ASSERT_EQ(engine_post_read_engine_values(es.channel_count - 7, 8, 0, 0), 1);
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(answer.size(), 8u);
    EXPECT_EQ(steps.size(), 8u);
    EXPECT_EQ(refusals(), Refusals{});
    ASSERT_EQ(engine_post_read_channel_sources(es.channel_count - 1, 8, uint16_t(source_words_output), 0), 1);
    drain_engine_commands();
    process_engine_events();
    // Only channel_count - 1 and channel_count itself remain of the eight.
    EXPECT_EQ(answer.size(), 2u);
    EXPECT_EQ(refusals(), (Refusals{{8, es.channel_count - 1}}));
    ASSERT_EQ(engine_post_read_channel_sources(es.channel_count + 1, 8, uint16_t(source_words_output), 0), 1);
    ASSERT_EQ(engine_post_read_engine_values(0, 8, 0, 0), 1);
    drain_engine_commands();
    process_engine_events();
    // The handlers are still called, with a count of 0: answer held 2 words and steps held 8 from
    // the earlier requests, and both are now empty.
    EXPECT_EQ(answer.size(), 0u);
    EXPECT_EQ(steps.size(), 0u);
    // The log keeps the count as requested, 8, not the count after the cut, and its entries follow
    // the order of the posts.
    EXPECT_EQ(refusals(), (Refusals{{8, es.channel_count + 1}, {8, 0}}));
}

// How playback 5 holds the channel, and the value word that follows from it: the fade state in the
// top bits over step 3.
struct ValueCase {
    const char* name;
    int32_t increment;   // of the holding source
    uint8_t owner;       // the holder's record of the channel
    uint16_t expected;
};

class EngineValueTest : public EngineTest, public ::testing::WithParamInterface<ValueCase> {
protected:
    // The record of playback 5 for channel 20 would otherwise stay marked after the test.
    void TearDown() override {
        es.engine_playback_slots[5].channels[20].owner = 0;
        EngineTest::TearDown();
    }
};

// Step 3 of playback 5 sets the channel; the status bits tell how the playback holds it now.
TEST_P(EngineValueTest, TheWordCarriesTheLastStepAndTheFadeState) {
    // Calls engine_value_word directly, without the command queue, since only the making of the
    // word is tested here.
    const ValueCase& k = GetParam();
    patch(20, ch_intensity);
    hold(20, 5, 100u << 16, k.increment);
    es.engine_playback_slots[5].channels[20].owner = k.owner;
    es.live_channels[20].last_step = 3;
    EXPECT_EQ(engine_value_word(es.live_channels[20], 20), k.expected);
}

// A running fade decides first: with the same owner 0x02, an increment of 0x100 gives 0x2000,
// -0x100 gives 0x4000 and 0 gives 0x8000. Only when the source stands still does the owner tell
// tracked, 0x6000, from set by the step.
INSTANTIATE_TEST_SUITE_P(Cases, EngineValueTest,
                         ::testing::Values(ValueCase{"fading_up", 0x100, 0x02, 0x2003},
                                           ValueCase{"fading_down", -0x100, 0x02, 0x4003},
                                           ValueCase{"kept_as_tracked", 0, 0x01, 0x6003},
                                           ValueCase{"at_its_step", 0, 0x02, 0x8003}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a holder there is no fade state to report, so the word is the bare step number 4.
TEST_F(EngineTest, AChannelNobodyHoldsGivesItsLastStepAlone) {
    patch(21, ch_intensity);
    es.live_channels[21].last_step = 4;
    EXPECT_EQ(engine_value_word(es.live_channels[21], 21), 4);
    es.live_channels[21].last_step = 0;
}

// The answer tells once that channels joined or left the active list since the last one.
TEST_F(EngineTest, ASourceReadCarriesTheActiveListChangeOnce) {
    // The hold makes channel 30 join the active list. The first read therefore reports the change,
    // and the second, with nothing changed in between, must not.
    patch(30, ch_intensity);
    hold(30, 1, 100u << 16);
    for (uint32_t expected : {1u, 0u}) {
        // The command is built by hand and applied directly. It carries a block with room for the
        // four words it asks for.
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
        // The event is taken straight from the queue and no handler runs, so the test frees the
        // block itself, after its last look at the event.
        std::free(b);
    }
}

// While a playback is soloed the others' intensities are dark, but their LTP channels still show:
// a snapshot takes what is on stage.
TEST_F(EngineTest, ASnapshotUnderSoloSkipsTheOthersIntensitiesButKeepsTheirLtpChannels) {
    // Playback 0 holds channel 1 and is the soloed one. Playback 1 holds an LTP channel and an
    // intensity, so the two kinds can be compared under the same solo.
    es.live_channels[1].flags() = ch_intensity;
    es.live_channels[2].flags() = ch_ltp;
    es.live_channels[3].flags() = ch_intensity;
    hold(1, 0, 200u << 16);
    hold(2, 1, 100u << 16);
    hold(3, 1, 50u << 16);
    es.engine_playback_slots[0].solo = 1;
    // The flag on the slot and the count of soloed playbacks are set together here, and taken back
    // together at the end.
    es.solo_count = 1;
    std::vector<uint8_t> block(4096);
    EngineCommand c;
    c.type = cmd_snapshot;
    c.args[0] = pack16(0xFFFF, 0);
    // The size of the buffer goes along with its address, because the snapshot writes the cue
    // straight into the test's memory.
    c.args[1] = uint32_t(block.size());
    put_pointer(c, 2, block.data());
    engine_snapshot(c);
    const auto* cue = reinterpret_cast<const ::Cue*>(block.data());
    std::vector<std::pair<uint32_t, uint8_t>> taken;
    for (uint32_t i = 0; i < cue->entry_count; ++i) taken.emplace_back(cue->entries[i].channel, cue->entries[i].level);
    // Sorted by channel so that the check does not depend on the order in which the snapshot
    // collects its entries.
    std::sort(taken.begin(), taken.end());
    // Channel 3 at 50 is missing, as an intensity of a playback that is not soloed, while channel
    // 2 of the same playback is taken at 100.
    EXPECT_EQ(taken, (std::vector<std::pair<uint32_t, uint8_t>>{{1, 200}, {2, 100}}));
    es.engine_playback_slots[0].solo = 0;
    es.solo_count = 0;
}

}  // namespace
}  // namespace engine_test
