/*
 * Checks both ends of the engine's command queue. Builders pack their arguments into the words of
 * an EngineCommand and queue it; some tests take the command off again and look at the raw words,
 * others drain the queue and look at the engine state in es. Answers come back as events, which
 * process_engine_events passes to the installed handlers. Larger arguments travel as heap blocks
 * whose pointers sit in the words, so many tests also follow who frees a block: the test after
 * taking a command, the builder after a refusal, or the receiver of the returning event.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

using DrainTest = EngineTest;

// Takes the command before a handler sees it. Blocks it points to then belong to the caller, which
// has to free them.
EngineCommand take_one() {
    EngineCommand c;
    take_engine_command(c);
    return c;
}

// words may be shorter than the argument area; words beyond its end are not checked.
struct LayoutCase {
    const char* name;
    std::function<int()> post;
    uint16_t type;
    std::vector<uint32_t> words;   // the first words of the argument area
};

class BuilderLayoutTest : public EngineTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BuilderLayoutTest, TheBuilderLaysOutItsArguments) {
    const LayoutCase& t = GetParam();
    // A builder returns 1 when its command was queued. Without that there is nothing to take, so
    // the test stops here.
    ASSERT_EQ(t.post(), 1);
    EngineCommand c = take_one();
    EXPECT_EQ(c.type, t.type);
    for (size_t i = 0; i < t.words.size(); ++i) EXPECT_EQ(c.args[i], t.words[i]) << "word " << i;
}

// Two 16-bit arguments share a word, the first in the low half: slot 5 and level 256 become (256
// << 16) | 5. Values that need 32 bits, such as addresses, cue numbers and masks, get a word of
// their own. A handler unpacks by position, so a changed layout has to change on both sides.
INSTANTIATE_TEST_SUITE_P(
    Commands, BuilderLayoutTest,
    ::testing::Values(
        LayoutCase{"reset", [] { return engine_post_reset(4); }, 1, {4}},
        LayoutCase{"input_watch", [] { return engine_post_input_watch(3, 10, 200, 5, 9); }, 5, {3, 10, 200, (9u << 16) | 5}},
        LayoutCase{"remove_curve", [] { return engine_post_remove_curve(12); }, 7, {12}},
        LayoutCase{"remove_dimmer_curve", [] { return engine_post_remove_dimmer_curve(2); }, 9, {2}},
        LayoutCase{"levels", [] { return engine_post_playback_levels(5, 256, 1, 128, 77); }, 11,
                   {(256u << 16) | 5, (128u << 16) | 1, 77}},
        LayoutCase{"control", [] { return engine_post_playback_control(7, 3, 2, 90); }, 14, {(3u << 16) | 7, (90u << 16) | 2}},
        LayoutCase{"reassert", [] { return engine_post_playback_reassert(7, 1); }, 15, {(1u << 16) | 7}},
        LayoutCase{"reset_playback", [] { return engine_post_reset_playback(209); }, 16, {209}},
        LayoutCase{"reset_all", [] { return engine_post_reset_all_playbacks(); }, 19, {0}},
        LayoutCase{"activate", [] { return engine_post_activate_playback(1, 256, 0, 0, 4, 200, 256, 128, 50, 33); }, 24,
                   {(256u << 16) | 1, 0, (200u << 16) | 4, (128u << 16) | 256, (33u << 16) | 50}},
        LayoutCase{"release", [] { return engine_post_release_playback(2, 100, 1); }, 25, {(100u << 16) | 2, 1}},
        LayoutCase{"reload_cues", [] { return engine_post_reload_step_cues(2, 4, 9); }, 27, {(4u << 16) | 2, 9}},
        LayoutCase{"release_channels", [] { return engine_post_release_channels(1, 0xffffffffu, 1); }, 29,
                   {1, 0xffffffffu, 1}},
        LayoutCase{"test_level", [] { return engine_post_channel_test_level(102400, 0x1ff); }, 30, {102400, 0x1ff}},
        LayoutCase{"crossfade", [] { return engine_post_manual_crossfade(3, 1000, 2000); }, 31, {(1000u << 16) | 3, 2000}},
        LayoutCase{"remove_cue", [] { return engine_post_remove_cue(5001); }, 32, {5001}},
        LayoutCase{"tracked_jump", [] { return engine_post_playback_step(3, 8, 0); }, 36, {(8u << 16) | 3, 0}},
        LayoutCase{"input_stamp", [] { return engine_post_input_timestamp(12, 1); }, 41, {(1u << 16) | 12}},
        LayoutCase{"rates", [] { return engine_post_playback_rates(0xffff, 512, 1, 128); }, 42,
                   {(512u << 16) | 0xffff, (128u << 16) | 1}},
        LayoutCase{"remote_solo", [] { return engine_post_remote_solo(1); }, 44, {1}},
        LayoutCase{"time_offset", [] { return engine_post_playback_time_offset(4, 60, 50); }, 48, {4, 60, 50}},
        LayoutCase{"move", [] { return engine_post_move_playback(3, 12, 0); }, 52, {3u << 16, 12}},
        LayoutCase{"range_lock", [] { return engine_post_step_range_lock(6, 1, 2, 9); }, 55, {(1u << 16) | 6, (9u << 16) | 2}},
        LayoutCase{"vis_source", [] { return engine_post_vis_source(1, 2); }, 57, {(2u << 16) | 1}},
        LayoutCase{"trace", [] { return engine_post_channel_trace(500, 1); }, 58, {500, 1}},
        LayoutCase{"sync", [] {
                       bool synced[200] = {};
                       // The flags are packed 32 to a word from word 2 on: universe 0 is bit 0 of
                       // word 2, 33 is bit 1 of word 3, and 199 = 6 * 32 + 7 is bit 7 of word 8,
                       // which is 0x80.
                       synced[0] = synced[33] = synced[199] = true;
                       return engine_post_sync_universes(0, 0x7f000001, synced, 200);
                   }, 54, {0, 0x7f000001, 1, 2, 0, 0, 0, 0, 0x80}}),
    [](const auto& info) { return std::string(info.param.name); });

// Patch source for the tests: even channels get a record, odd ones answer false and leave the
// record untouched.
bool patched_channel(uint32_t channel, ChannelPatchRecord* r) {
    if (channel % 2) return false;   // odd channels have no personality
    r->flags = ch_ltp | (channel == 10 ? uint32_t(ch_extra_link) : 0u);
    r->home = 0x100 | 5;
    r->high_limit = 0xffff;
    r->link_channel = channel == 10 ? 99 : 0;
    r->intensity_channel = 3;
    return true;
}
uint32_t sixteen_channels() { return 16; }

TEST_F(DrainTest, PatchBuildersSkipUnpatchedChannelsOfARangeButNotASingleChannel) {
    engine_show_source().channel_patch_record = patched_channel;
    engine_show_source().channel_count = sixteen_channels;
    // The range covers channels 9 to 12. 9 and 11 have no record, so two records remain and 10 and
    // 12 close up at the front of the block.
    ASSERT_EQ(engine_post_channel_range(9, 4), 1);
    EngineCommand c = take_one();
    EXPECT_EQ(c.type, cmd_channel_patch);
    // An ASSERT, because the records below are indexed on the strength of this count.
    ASSERT_EQ(c.args[0], 2u);
    auto* recs = get_pointer<ChannelPatchRecord>(c, 1);
    EXPECT_EQ(recs[0].channel, 10u);
    EXPECT_EQ(recs[1].channel, 12u);
    EXPECT_EQ(recs[0].home, 0x105);
    std::free(recs);

    // A single channel is sent even without a patch, with home 0, so that the engine can learn
    // that the channel is no longer patched.
    ASSERT_EQ(engine_post_channel(11), 1);
    c = take_one();
    recs = get_pointer<ChannelPatchRecord>(c, 1);
    EXPECT_EQ(c.args[0], 1u);
    EXPECT_EQ(recs[0].channel, 11u);
    EXPECT_EQ(recs[0].home, 0);
    std::free(recs);

    // Channels count from 1, so a range from 0 is refused, and so is one that starts at
    // max_channels and runs one past the end.
    EXPECT_EQ(engine_post_channel_range(0, 4), 0);
    EXPECT_EQ(engine_post_channel_range(max_channels, 2), 0);
}

TEST_F(DrainTest, BuildersThatCarryBlocksPutThemWhereTheirHandlersLook) {
    const uint16_t points[2] = {7, 8};
    ASSERT_EQ(engine_post_dimmer_curve(4, points, 2), 1);
    EngineCommand c = take_one();
    EXPECT_EQ(c.type, cmd_dimmer_curve);
    EXPECT_EQ(c.args[0], 4u);
    EXPECT_EQ(get_pointer<CurveCopy>(c, 1)->points[1], 8);
    // The taken command never reaches its handler, so the test has to free the block itself.
    std::free(get_pointer<void>(c, 1));

    // The block is a list of channel numbers: from max_channels - 1, two entries end exactly on
    // max_channels, the last valid one.
    ASSERT_EQ(engine_post_clear_channel_range(max_channels - 1, 2), 1);
    c = take_one();
    EXPECT_EQ(c.args[0], 2u);
    EXPECT_EQ(get_pointer<uint32_t>(c, 1)[1], max_channels);
    std::free(get_pointer<void>(c, 1));

    // The count is in pairs, so 2 means four numbers, and index 2 is the first number of the
    // second pair.
    const uint16_t palettes[4] = {1, 2, 5, 2};
    ASSERT_EQ(engine_post_palette_list(palettes, 2), 1);
    c = take_one();
    EXPECT_EQ(c.args[0], 2u);
    EXPECT_EQ(get_pointer<uint16_t>(c, 1)[2], 5);
    std::free(get_pointer<void>(c, 1));
    // An empty list is still a command, with count 0 and a null pointer, so the receiver can tell
    // an empty list from no message.
    ASSERT_EQ(engine_post_palette_list(nullptr, 0), 1);
    c = take_one();
    EXPECT_EQ(c.args[0], 0u);
    EXPECT_EQ(get_pointer<void>(c, 1), nullptr);

    const uint8_t test_levels[3] = {1, 2, 3};
    ASSERT_EQ(engine_post_dmx_test_buffer(1, 3, test_levels, 3, 2), 1);
    c = take_one();
    EXPECT_EQ(c.args[1], 3u);
    EXPECT_EQ(c.args[2], 2u);
    auto* copy = get_pointer<EngineReadBlock>(c, 3);
    EXPECT_EQ(copy->data[2], 3);   // the engine's own copy, not the poster's buffer
    // Read blocks go back through their own free function, not through std::free like the plain
    // blocks above.
    free_engine_read_block(copy);

    ASSERT_EQ(engine_post_read_engine_values(10, 4, 1, 0), 1);
    c = take_one();
    EXPECT_EQ(c.args[2], 1u);
    // Four values ask for a capacity of 8, so the block is sized by the width of the values and
    // not by their count.
    EXPECT_EQ(get_pointer<EngineReadBlock>(c, 3)->capacity, 8u);
    free_engine_read_block(get_pointer<EngineReadBlock>(c, 3));
}

bool camera_on() { return true; }
// Channels count from 1 and the mask from 0, so the flag for channel 3 is expected at index 2.
uint8_t camera_on_channel_3(uint32_t channel) { return channel == 3 ? 1 : 0; }
void camera_words(uint32_t w[4]) { w[0] = 0x7f000009; }
bool mask_sent = false;
void note_mask(bool sent) { mask_sent = sent; }

TEST_F(DrainTest, TheCameraMaskBuilderSendsAMaskOnlyWhenAChannelIsMasked) {
    engine_show_source().channel_count = sixteen_channels;
    engine_show_source().camera_input_enabled = camera_on;
    engine_show_source().camera_flag = camera_on_channel_3;
    engine_show_source().camera_words = camera_words;
    engine_show_source().set_camera_mask_status = note_mask;
    ASSERT_EQ(engine_post_channel_flags(0), 1);
    EngineCommand c = take_one();
    EXPECT_EQ(c.args[1], 16u);
    EXPECT_EQ(c.args[2], 0x7f000009u);
    EXPECT_EQ(get_pointer<uint8_t>(c, 6)[2], 1);
    EXPECT_TRUE(mask_sent);
    // Applying the command hands the mask to the engine, so it is not freed here as the blocks of
    // merely inspected commands are.
    apply(c);
    EXPECT_EQ(es.engine_channel_buffers.camera_mask_length, 16u);
    // A missing callback counts as camera input switched off. The command is still posted, with
    // length 0 and no mask, and the status callback is told that no mask was sent.
    engine_show_source().camera_input_enabled = nullptr;
    ASSERT_EQ(engine_post_channel_flags(0), 1);
    c = take_one();
    EXPECT_EQ(c.args[1], 0u);
    EXPECT_EQ(get_pointer<void>(c, 6), nullptr);
    EXPECT_FALSE(mask_sent);
}

// The builders below allocate a block before they know whether the queue has room. On a refusal no
// one else holds the pointer, so the builder has to free it before it returns 0.
TEST_F(DrainTest, ABuilderRefusedByAFullQueueFreesWhatItAllocated) {
    EngineCommand filler;
    filler.type = cmd_none4;
    // 2499 commands fill the queue, so each post after them is refused.
    for (int i = 0; i < 2499; ++i) post_engine_command(filler);
    const uint16_t points[3] = {1, 2, 3};
    EXPECT_EQ(engine_post_curve(1, points, 3), 0);
    EXPECT_EQ(engine_post_clear_channel_range(1, 100), 0);
    EXPECT_EQ(engine_post_read_channel_levels(1, 512, 0), 0);
    const UniverseWords table[2] = {};
    EXPECT_EQ(engine_post_universe_config(2, table), 0);
    // The sanitizer's leak check fails the test if any of those blocks stayed allocated.
}

TEST_F(DrainTest, ASettingsPostCarriesBothHalves) {
    EngineSettingsValues v{};
    v.own_ip = 0x7f000001;
    v.timecode_continue_frames = 40;
    v.output_mode = 276;
    v.takeover_mode = 5;
    ASSERT_EQ(engine_post_settings(v), 1);
    drain_engine_commands();
    EXPECT_EQ(es.settings.own_ip, 0x7f000001u);
    // The timecode value ends up directly in es and the others in es.settings, so one post has to
    // fill both places.
    EXPECT_EQ(es.timecode_continue_ticks, 40u);
    EXPECT_EQ(es.settings.output_mode, 276u);
    EXPECT_EQ(es.settings.takeover_mode, 5u);
    EXPECT_EQ(es.settings.takeover_detect_ticks, 66u);
}

TEST_F(DrainTest, UniverseConfigTravelsAsThreeArrays) {
    // Each row holds flags, mapping and zone, and the engine keeps one array for each of them. The
    // checks look at a different row in each array, so a mix-up of rows or columns shows. The
    // flags of row 1 combine to 0xa0000000.
    UniverseWords table[3] = {{0x80000000u, 48, 1}, {0x80000000u | 0x20000000u, 0, 2}, {0, 16, 3}};
    ASSERT_EQ(engine_post_universe_config(3, table), 1);
    drain_engine_commands();
    EXPECT_EQ(es.universe_count, 3u);
    EXPECT_EQ(es.universe_mapping[0], 48u);
    EXPECT_EQ(es.universe_flags[1], 0xa0000000u);
    EXPECT_EQ(es.universe_zone[2], 3u);
    EXPECT_EQ(take_events().size(), 1u);
}

// Filled by the handler below, which is a plain function and has no fixture to write to.
uint32_t got_request = 0, got_first = 0, got_count = 0;
uint8_t got_bytes[8];
void levels_read(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) {
    got_request = request;
    got_first = first;
    got_count = count;
    // At most 8 bytes are kept, so an answer for all channels does not overrun got_bytes, while
    // got_count still gives the full count.
    std::copy(bytes, bytes + std::min<uint32_t>(count, 8), got_bytes);
}

// Collects the (a, b) pair of each log entry with the given code.
std::vector<std::pair<uint32_t, uint32_t>> read_refusals(uint16_t code) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const EngineLogEntry& e : pending_engine_log_entries())
        if (e.code == code) out.emplace_back(e.a, e.b);
    // The log is emptied after reading, so each call reports what was logged since the one before.
    clear_engine_event_log();
    return out;
}
using Refusals = std::vector<std::pair<uint32_t, uint32_t>>;

// The output read counts from index 0 (channel 1) up to the channel count; one byte more is
// refused with engine event 9 (count, first) and not answered.
TEST_F(DrainTest, AnOutputReadCopiesFromIndexZeroUpToTheChannelCountAndNoFurther) {
    // 99 marks that no answer came. An answer overwrites it with the real values, here 0 and n.
    got_count = got_first = 99;
    engine_event_handlers().levels_read = levels_read;
    clear_engine_event_log();
    const uint32_t n = es.channel_count;
    es.engine_channel_buffers.output[0] = 11;
    es.engine_channel_buffers.output[1] = 12;
    ASSERT_EQ(engine_post_read_channel_levels(0, n, 42), 1);
    // Two steps are needed: the drain carries out the read and leaves the answer as an event, and
    // process_engine_events then calls the handler.
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(got_request, 42u);
    EXPECT_EQ(got_first, 0u);
    EXPECT_EQ(got_count, n);
    EXPECT_EQ(got_bytes[0], 11);
    EXPECT_EQ(got_bytes[1], 12);
    EXPECT_EQ(read_refusals(9), Refusals{});
    got_count = got_first = 99;
    // From index 1, n bytes would end one past the last channel. The post itself still succeeds;
    // the refusal comes when the command is drained.
    ASSERT_EQ(engine_post_read_channel_levels(1, n, 42), 1);
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(got_count, 99u) << "a refused read was answered";
    EXPECT_EQ(read_refusals(9), (Refusals{{n, 1}}));
    // The handler table outlives the test, so the entry is cleared again.
    engine_event_handlers().levels_read = nullptr;
}

TEST_F(DrainTest, AnInputReadReachesUniversesPastTheFirstSixteenBitsOfChannels) {
    got_count = 0;
    engine_event_handlers().dmx_input_read = levels_read;
    clear_engine_event_log();
    // Universe 150's first two channels: index 76288 is beyond a 16-bit number.
    const uint32_t first = 149u * 512;
    es.engine_channel_buffers.dmx_input[first] = 21;
    es.engine_channel_buffers.dmx_input[first + 1] = 22;
    ASSERT_EQ(engine_post_read_dmx_input(first, 2, 7), 1);
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(got_request, 7u);
    // Cut to 16 bits, 76288 would become 10752, so the returned index and the two bytes show that
    // the full number survives the trip.
    EXPECT_EQ(got_first, first);
    EXPECT_EQ(got_count, 2u);
    EXPECT_EQ(got_bytes[0], 21);
    EXPECT_EQ(got_bytes[1], 22);
    // Past the end the read is refused with engine event 8 (count, first).
    got_count = 0;
    // The first of the two channels is the last valid one and the second lies past the end; the
    // whole read is refused, not shortened.
    ASSERT_EQ(engine_post_read_dmx_input(es.channel_count - 1, 2, 7), 1);
    drain_engine_commands();
    process_engine_events();
    EXPECT_EQ(got_count, 0u);
    EXPECT_EQ(read_refusals(8), (Refusals{{2, es.channel_count - 1}}));
    // The whole frame at once, and no more.
    EXPECT_EQ(engine_post_read_dmx_input(0, max_channels + 1, 7), 0);
    // The post just above is refused by the builder itself, so there is nothing to drain after it.
    engine_event_handlers().dmx_input_read = nullptr;
}

// Both commands aim at slot 5 before a single drain. Level 200 and level_b 50 come from the second
// one, and nothing of the first may be left in the slot.
TEST_F(DrainTest, LevelsOfOneSlotInOneDrainKeepOnlyTheLast) {
    engine_post_playback_levels(5, 100, 0, 0, 0xffffffffu);
    engine_post_playback_levels(5, 200, 0, 50, 0xffffffffu);
    drain_engine_commands();
    EXPECT_EQ(es.engine_playback_slots[5].level, 200);
    EXPECT_EQ(es.engine_playback_slots[5].level_b, 50);
    EXPECT_EQ(es.engine_playback_slots[5].function_level, 256);
    EXPECT_EQ(es.engine_playback_slots[5].requested_level, 200);
}

TEST_F(DrainTest, APreviewCommandWithoutThePreviewProgrammerComesBackUnapplied) {
    EngineCommand vis;
    vis.type = cmd_vis_source;
    vis.args[0] = pack16(1, 0);   // preview array made, preview programmer off
    apply(vis);
    // The preview array exists at this point, so the refusal below is due to the missing preview
    // programmer and not to missing preview channels.
    ASSERT_NE(es.preview_channels, nullptr);
    // Posting gives the block away. As slots 208 and 209 do not take their stacks, each must come
    // back in an ev_free_stack event, or it would leak.
    ASSERT_EQ(engine_post_load_playback(208, std::malloc(16), 1, 0), 1);
    ASSERT_EQ(engine_post_load_playback(209, std::malloc(16), 1, 0), 1);
    drain_engine_commands();
    EXPECT_EQ(es.engine_playback_slots[208].stack, nullptr);
    int returned = 0;
    for (const EngineCommand& e : take_events()) returned += e.type == ev_free_stack;   // freed there
    EXPECT_EQ(returned, 2);
}

TEST_F(DrainTest, ResetMode4ChangesNothingAndOtherModesReinitialise) {
    // A non-zero flag serves as the marker: mode 4 must leave it alone, and mode 0 must clear it
    // to 0.
    es.live_channels[9].flags() = ch_ltp;
    engine_post_reset(4);
    drain_engine_commands();
    EXPECT_EQ(es.live_channels[9].flags(), ch_ltp);
    // Both values are set before the second reset so that it can be seen which survives:
    // go_reasserts returns to 0, while the timecode value stays 5.
    es.settings.timecode_jump_detect_ticks = 5;
    es.settings.go_reasserts = 1;
    engine_post_reset(0);
    drain_engine_commands();
    EXPECT_EQ(es.live_channels[9].flags(), 0u);
    EXPECT_EQ(es.settings.go_reasserts, 0u) << "the settings start again";
    EXPECT_EQ(es.settings.timecode_jump_detect_ticks, 5u) << "but the timecode copies keep theirs";
}

TEST_F(DrainTest, CommandsWithoutAHandlerYetHandTheirBlocksBack) {
    engine_post_snapshot_request(0, 0, 64);
    engine_post_programmer_capture(1, 16, 0);
    // This command carries no block, so nothing has to be handed back for it and it adds no event
    // to the count of 2.
    EngineCommand unknown;
    unknown.type = 12;
    post_engine_command(unknown);
    drain_engine_commands();
    EXPECT_EQ(process_engine_events(), 2);   // the snapshot's block; the capture's answer carries both of its blocks
}

}  // namespace
}  // namespace engine_test
