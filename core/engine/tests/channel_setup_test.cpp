/*
 * Checks the commands that set up channels: patch, clear, curves, links, pairs, preview, camera
 * mask, input watches and sync universes. Most tests build a command and run it at once with
 * apply(); those that depend on work done after a run of commands post it and call
 * drain_engine_commands(). Data blocks are allocated here and handed over with the command, and
 * the engine gives them back through events, which is why many tests count events. Channels count
 * from 1 while the output arrays count from 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_channel_setup.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_queues.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

using SetupTest = EngineTest;

// The intensity flag gives way to the LTP flag, and home becomes 0x1ff: bit 0x100 with the value
// 255 below it. The limit's high byte caps the output, so 0x80ff gives 0x80.
TEST_F(SetupTest, AnIntensityChannelPatchedAsLtpOutputsHomeValue255ClampedToItsLimit) {
    patch(10, ch_intensity_as_ltp | ch_intensity, 0, 0xffff);
    EXPECT_EQ(es.live_channels[10].flags(), ch_intensity_as_ltp | ch_ltp);
    EXPECT_EQ(es.live_channels[10].home, 0x1ff);
    EXPECT_EQ(out(10), 255);
    patch(11, ch_intensity_as_ltp | ch_intensity, 0, 0x80ff);
    EXPECT_EQ(out(11), 0x80);
}

TEST_F(SetupTest, AFirstPatchOfAnInvertedChannelWithoutHomeOutputs255) {
    patch(20, ch_ltp | ch_inverted);
    EXPECT_EQ(out(20), 255);
    patch(21, ch_intensity | ch_inverted);
    EXPECT_EQ(out(21), 255);
    // A home value is given as 0x100 plus the level. The source holds it 16 bits up, as 77 << 16.
    patch(22, ch_ltp, 0, 0xffff, 0x100 | 77);
    EXPECT_EQ(out(22), 77);
    EXPECT_EQ(es.live_channels[22].source(0).value, 77u << 16);
}

// The valid record stands between one past the end and channel 0, so skipping must not stop the
// loop. The three records share one block, hence a single free event.
TEST_F(SetupTest, PatchRecordsBeyondTheFrameAreSkippedAndTheLastChannelIsValid) {
    auto* recs = static_cast<ChannelPatchRecord*>(std::calloc(3, sizeof(ChannelPatchRecord)));
    recs[0] = {max_channels + 1, ch_ltp, 0, 0xffff, 0x1ff, 0, 0, 0, 0, 0, 0, 0};
    recs[1] = {max_channels, ch_ltp, 0, 0xffff, 0x100 | 42, 0, 0, 0, 0, 0, 0, 0};
    recs[2] = {0, ch_ltp, 0, 0xffff, 0x1ff, 0, 0, 0, 0, 0, 0, 0};
    EngineCommand c;
    c.type = cmd_channel_patch;
    c.args[0] = 3;
    put_pointer(c, 1, recs);
    apply(c);
    EXPECT_EQ(out(max_channels), 42);
    EXPECT_EQ(es.live_channels[0].flags(), 0u);
    auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ev_free_block);
}

TEST_F(SetupTest, ClearingAHeldChannelDropsItsSourcesAndZeroesItsOutput) {
    patch(30, ch_intensity);
    hold(30, 1, 200u << 16);
    // Index 29 is channel 30. The value is planted so that the zero at the end can only come from
    // the clear.
    es.engine_channel_buffers.output[29] = 200;
    auto* list = static_cast<uint32_t*>(std::calloc(2, sizeof(uint32_t)));
    list[0] = 30;
    list[1] = max_channels + 5;   // ignored
    EngineCommand c;
    c.type = cmd_channel_clear;
    c.args[0] = 2;
    put_pointer(c, 1, list);
    apply(c);
    const EngineChannel& ch = es.live_channels[30];
    EXPECT_EQ(ch.flags(), 0u);
    EXPECT_EQ(ch.source_count(), 0);
    EXPECT_TRUE(ch.flags2() & f2_unheld);
    EXPECT_EQ(out(30), 0);
}

// Neither patch is followed by an explicit rebuild here; the drain has to do it. Channels 600 and
// 601 fall in universe index 1, since (600 - 1) / 512 = 1.
TEST_F(SetupTest, TheDrainRebuildsTheChannelIndexAfterEachRunOfPatchCommands) {
    auto queue_patch = [](uint32_t channel, uint32_t link) {
        auto* rec = static_cast<ChannelPatchRecord*>(std::calloc(1, sizeof(ChannelPatchRecord)));
        rec->channel = channel;
        rec->flags = ch_intensity;
        rec->high_limit = 0xffff;
        rec->link_channel = link;
        EngineCommand c;
        c.type = cmd_channel_patch;
        c.args[0] = 1;
        put_pointer(c, 1, rec);
        post_engine_command(c);
    };
    queue_patch(600, 3);
    queue_patch(601, 4);
    drain_engine_commands();
    ASSERT_EQ(es.linked_count, 2u);
    EXPECT_EQ(es.linked_channels[0], 600u);
    EXPECT_EQ(es.universe_used[1], 1);
    EXPECT_EQ(es.universe_used[0], 0);
}

TEST_F(SetupTest, ChannelsWithoutLinksOrFlagsAreNeitherIndexedNorMarkTheirUniverse) {
    // Channel 2000 lies in universe index 3, as 1999 / 512 = 3. With no flags it leaves that
    // universe unmarked.
    patch(2000, 0);
    rebuild_channel_index();
    EXPECT_EQ(es.linked_count, 0u);
    EXPECT_EQ(es.universe_used[3], 0);
    patch(2000, ch_output_zero, 0, 0xffff);
    es.live_channels[2000].link_channel = 5;
    rebuild_channel_index();
    EXPECT_EQ(es.linked_count, 0u);   // replaceable channels take no links
    EXPECT_EQ(es.universe_used[3], 1);
}

// The points run 1000, 1001, 1002 and so on, so a value read from a table tells which point landed
// there.
EngineCommand curve_command(uint16_t type, uint16_t number, uint16_t points) {
    auto* copy = static_cast<CurveCopy*>(std::calloc(1, sizeof(CurveCopy)));
    copy->point_count = points;
    for (uint16_t i = 0; i < points; ++i) copy->points[i] = uint16_t(1000 + i);
    EngineCommand c;
    c.type = type;
    c.args[0] = number;
    put_pointer(c, 1, copy);
    return c;
}

// Point i of a curve goes to entry 255 - i: point 9 lands at 246, and the entries below stay
// 0xffff. A dimmer curve puts point i at entry i. Each command returns its copy, which makes two
// events.
TEST_F(SetupTest, CurveTablesFillReversedAndDimmerCurvesForwards) {
    apply(curve_command(cmd_curve, 3, 10));
    EXPECT_EQ(es.shapes[3][255], 1000);
    EXPECT_EQ(es.shapes[3][246], 1009);
    EXPECT_EQ(es.shapes[3][245], 0xffff);
    EXPECT_EQ(es.shapes[3][0], 0xffff);
    apply(curve_command(cmd_dimmer_curve, 3, 10));
    EXPECT_EQ(es.dimmer_curves[3][0], 1000);
    EXPECT_EQ(es.dimmer_curves[3][9], 1009);
    EXPECT_EQ(es.dimmer_curves[3][10], 0xffff);
    EXPECT_EQ(es.dimmer_curve_present[3], 1);
    EXPECT_EQ(take_events().size(), 2u);

    apply(curve_command(cmd_dimmer_curve, 17, 10));   // no such table: only the copy comes back
    EXPECT_EQ(take_events().size(), 1u);

    EngineCommand remove;
    remove.type = cmd_remove_dimmer_curve;
    remove.args[0] = 3;
    apply(remove);
    EXPECT_EQ(es.dimmer_curves[3][0], 0);
    EXPECT_EQ(es.dimmer_curve_present[3], 0);
}

// An empty list is sent as a null block with count 0, which removes all links.
EngineCommand links_command(std::vector<ChannelPair> pairs) {
    ChannelPair* block = nullptr;
    if (!pairs.empty()) {
        block = static_cast<ChannelPair*>(std::calloc(pairs.size(), sizeof(ChannelPair)));
        std::copy(pairs.begin(), pairs.end(), block);
    }
    EngineCommand c;
    c.type = cmd_channel_links;
    c.args[0] = uint32_t(pairs.size());
    put_pointer(c, 1, block);
    return c;
}

// The new list replaces the old one instead of adding to it: channels 3, 7 and the last lose both
// flag and link although the second command does not name them. A linked channel that was never
// patched gets the full high limit 0xffff.
TEST_F(SetupTest, LinksReplaceEveryOlderLinkOfTheFrame) {
    apply(links_command({{3, 100}, {7, 101}, {max_channels, 102}}));
    EXPECT_TRUE(es.live_channels[3].flags() & ch_extra_link);
    EXPECT_EQ(es.live_channels[3].high_limit(), 0xffff);
    EXPECT_EQ(es.live_channels[max_channels].link_channel, 102u);
    apply(links_command({{5, 100}, {9, 101}}));
    for (uint32_t ch : {3u, 7u, max_channels}) {
        EXPECT_FALSE(es.live_channels[ch].flags() & ch_extra_link) << ch;
        EXPECT_EQ(es.live_channels[ch].link_channel, 0u) << ch;
    }
    EXPECT_EQ(es.live_channels[5].link_channel, 100u);
    EXPECT_EQ(es.live_channels[9].link_channel, 101u);
    EXPECT_EQ(es.linked_count, 2u);
    apply(links_command({}));
    EXPECT_EQ(es.linked_count, 0u);
}

// The preview channels carry the patch the live ones had when the preview was first asked for,
// and every later patch, clear and link, so the preview programmer drives patched channels.
TEST_F(SetupTest, ThePreviewChannelsFollowTheLivePatchClearsAndLinks) {
    patch(4, ch_intensity, 0x1000, 0xf000);
    EngineCommand vis;
    vis.type = cmd_vis_source;
    vis.args[0] = pack16(2, 0x2);
    apply(vis);
    ASSERT_NE(es.preview_channels, nullptr);
    EXPECT_EQ(es.preview_channels[4].flags(), ch_intensity) << "patched before the preview existed";
    EXPECT_EQ(es.preview_channels[4].high_limit(), 0xf000);
    patch(6, ch_ltp);
    EXPECT_EQ(es.preview_channels[6].flags(), ch_ltp) << "patched after";
    apply(links_command({{8, 100}}));
    EXPECT_EQ(es.preview_channels[8].link_channel, 100u);
    EXPECT_EQ(es.live_channels[8].link_channel, 100u);
    // Posted commands wait in the queue, so the drain must run before the channels are read.
    engine_post_clear_channel_range(4, 1);
    drain_engine_commands();
    EXPECT_EQ(es.preview_channels[4].flags(), 0u);
    EXPECT_EQ(es.live_channels[4].flags(), 0u);
    EXPECT_EQ(es.preview_channels[6].flags(), ch_ltp) << "a clear touches only its channels";
    engine_post_reset(0);
    drain_engine_commands();
    EXPECT_EQ(es.preview_channels[6].flags(), 0u) << "an engine reset unpatches both arrays";
    EXPECT_EQ(es.preview_channels[8].link_channel, 0u);
}

TEST_F(SetupTest, ReleaseCoversFirstToFirstPlusCountOrToTheLastChannel) {
    for (uint32_t ch : {1u, 11u, 12u, max_channels}) {
        // The low limit 0x2000 makes a released channel read 0x20, which is easy to tell from the
        // planted 99.
        patch(ch, ch_ltp, 0x2000, 0xffff);
        es.engine_channel_buffers.output[ch - 1] = 99;
    }
    EngineCommand c;
    c.type = cmd_release_channels;
    c.args[0] = 1;
    // The end is inclusive: first 1 and count 10 cover channels 1 to 11 and leave 12 alone.
    c.args[1] = 10;
    apply(c);
    EXPECT_EQ(out(1), 0x20);
    EXPECT_EQ(out(11), 0x20);
    EXPECT_EQ(out(12), 99);
    // First plus this count wraps to 0 in 32 bits, yet the release must still reach the last
    // channel.
    c.args[1] = 0xffffffffu;
    apply(c);
    EXPECT_EQ(out(max_channels), 0x20);
}

TEST_F(SetupTest, AChannelLeavingTheCameraMaskGetsItsOwnOutputBack) {
    patch(7, ch_ltp, 0, 0xffff, 0x100 | 50);
    patch(8, ch_ltp, 0, 0xffff, 0x100 | 60);
    auto mask_command = [](std::vector<uint32_t> masked) {
        // One byte per channel, with channel n at index n - 1.
        auto* mask = static_cast<uint8_t*>(std::calloc(max_channels, 1));
        for (uint32_t ch : masked) mask[ch - 1] = 1;
        EngineCommand c;
        c.type = cmd_channel_flags;
        c.args[1] = max_channels;
        c.args[2] = 0x7f000002;
        put_pointer(c, 6, mask);
        return c;
    };
    apply(mask_command({7, 8}));
    EXPECT_EQ(es.engine_channel_buffers.camera_values[6], 50);   // entering the mask keeps the value it had
    EXPECT_EQ(es.camera_block_flags[0], 1);
    EXPECT_EQ(es.engine_channel_buffers.camera_addresses[0], 0x7f000002u);
    // Both outputs are overwritten between the two masks. Channel 7 leaves the mask and is put
    // back to 50, while channel 8 is still masked and keeps the 1.
    es.engine_channel_buffers.output[6] = 1;
    es.engine_channel_buffers.output[7] = 1;
    apply(mask_command({8}));
    EXPECT_EQ(out(7), 50);
    EXPECT_EQ(out(8), 1);
    EXPECT_EQ(take_events().size(), 1u);   // the old mask came back
}

// The 192 pairs are split by watch, 24 to each: watch 7 starts after 7 x 24 = 168 pairs, so a
// count of 25 would need pair 193. A refused watch keeps count 0.
TEST_F(SetupTest, InputWatchesStayInsideTheirPairsAndTheFrame) {
    auto watch = [](uint32_t w, uint32_t count, uint32_t start) {
        EngineCommand c;
        c.type = cmd_input_watch;
        c.args[0] = w;
        c.args[1] = count;
        c.args[2] = start;
        c.args[3] = pack16(4, 0);
        apply(c);
    };
    // A count of 30 passes the first 24 pairs and takes six of those where watch 1 would begin.
    watch(0, 30, 1);   // reaches into the pairs of watch 1
    EXPECT_EQ(es.watches[0].count, 30);
    EXPECT_EQ(es.watches[0].threshold, 4);
    watch(1, 5, 100);   // would share pairs with watch 0
    EXPECT_EQ(es.watches[1].count, 0);
    watch(7, 25, 1);   // past pair 192
    EXPECT_EQ(es.watches[7].count, 0);
    watch(8, 1, 1);
    // Ten channels from max_channels - 5 would end at max_channels + 4; from max_channels - 9 they
    // end exactly on the last one.
    watch(6, 10, max_channels - 5);   // past the last channel
    EXPECT_EQ(es.watches[6].count, 0);
    watch(6, 10, max_channels - 9);
    EXPECT_EQ(es.watches[6].count, 10);
}

// The mask starts in args[2] with 32 universes to a word, so bit 7 of args[8] is 6 x 32 + 7 = 199.
// The value 0x5 sets universes 0 and 2 and leaves 1 clear.
TEST_F(SetupTest, SyncUniversesTakeTheirBitsOfTheMask) {
    EngineCommand c;
    c.type = cmd_sync_universes;
    c.args[1] = 0x7f000001;
    c.args[2] = 0x5;
    c.args[8] = 0x80;   // universe 199
    apply(c);
    EXPECT_EQ(es.sync_peer, 0x7f000001u);
    EXPECT_EQ(es.sync_universe[0], 1);
    EXPECT_EQ(es.sync_universe[1], 0);
    EXPECT_EQ(es.sync_universe[2], 1);
    EXPECT_EQ(es.sync_universe[199], 1);
}

TEST_F(SetupTest, ChannelPairsSetPartnersAfterTheDrain) {
    auto* pairs = static_cast<ChannelPair*>(std::calloc(2, sizeof(ChannelPair)));
    pairs[0] = {10, 20};
    pairs[1] = {max_channels, 11};
    EngineCommand c;
    c.type = cmd_channel_pairs;
    c.args[0] = 2;
    put_pointer(c, 2, pairs);
    post_engine_command(c);
    // A stale partner that the list does not name; the drain must clear it as well as set the new
    // ones.
    es.live_channels[50].partner_channel = 9;
    drain_engine_commands();
    EXPECT_EQ(es.live_channels[10].partner_channel, 20u);
    EXPECT_EQ(es.live_channels[max_channels].partner_channel, 11u);
    EXPECT_EQ(es.live_channels[50].partner_channel, 0u);
    // The engine keeps the pair list after the drain, so its block comes back only here.
    engine_init();   // a reset hands the list back
    EXPECT_EQ(take_events().size(), 1u);
}

}  // namespace
}  // namespace engine_test
