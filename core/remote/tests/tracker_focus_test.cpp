// Heads following a tracker: an updated tracker aims the pan and tilt channels of the heads whose
// live palette names it, through the tracking input bytes, and a cue's fade into or out of a
// live palette starts from where the channel stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_live_palettes.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/remote/position_tracker.h"

namespace engine_test {
namespace {

constexpr uint16_t palette_follows_4 = 0x2001, palette_follows_2 = 0x2002, plain_palette = 0x2003;
constexpr uint16_t attribute_pan = 4, attribute_tilt = 5;

std::vector<std::string> asked;
std::vector<TrackerAim> aim_a_and_b(float x, float y, float z) {
    asked.push_back(std::to_string(int(x)) + "," + std::to_string(int(y)) + "," + std::to_string(int(z)));
    return {{1, 0.5f, 0.25f}, {11, 0.75f, 0.75f}};
}
bool aim_one_channel(uint32_t, float, float, float, uint16_t* pan, uint16_t* tilt) {
    *pan = 0x1234;
    *tilt = 0x5678;
    return true;
}

class TrackerFocus : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        reset_position_tracker();
        configure_universes(1);
        // Head A at 1: 16-bit pan (1, fine 2) and tilt (3); head B at 11: pan 11, tilt 12.
        place(1, attribute_pan, 0, ch_ltp | ch_16bit, 2);
        place(2, attribute_pan, 1, ch_ltp | ch_level_not_stored, 0);
        place(3, attribute_tilt, 2, ch_ltp, 0);
        place(11, attribute_pan, 0, ch_ltp, 0);
        place(12, attribute_tilt, 1, ch_ltp, 0);
        tracker_room_hooks().aim_heads = &aim_a_and_b;
        tracker_room_hooks().aim_channel = &aim_one_channel;
        asked.clear();
    }
    void TearDown() override {
        tracker_room_hooks() = TrackerRoomHooks{};
        reset_position_tracker();
        EngineTest::TearDown();
    }
    void place(uint32_t channel, uint16_t attribute, uint16_t offset, uint32_t flags, uint32_t fine) {
        ChannelPatchRecord r{};
        r.channel = channel;
        r.flags = flags;
        r.high_limit = 0xffff;
        r.fine_channel = fine;
        r.attribute = attribute;
        r.head_offset = offset;
        patch_record(r);
    }
    // Palette 1 follows tracker 4, palette 2 tracker 2, palette 3 nothing.
    void list_palettes() {
        const uint16_t pairs[] = {palette_follows_4, uint16_t(0x2 | 4 << 12), palette_follows_2, uint16_t(0x2 | 2 << 12),
                                  plain_palette, 0};
        ASSERT_EQ(engine_post_palette_list(pairs, 3), 1);
        drain_engine_commands();
    }
    static void take(const std::string& text) {
        take_cv_track_datagram(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
};

TEST_F(TrackerFocus, AnUpdatedTrackerAimsOnlyTheHeadsFollowingIt) {
    for (uint32_t ch : {1, 2, 3}) es.live_channels[ch].palette_ref = palette_follows_4;
    es.live_channels[11].palette_ref = palette_follows_2;
    es.live_channels[12].palette_ref = plain_palette;
    publish_tracker_settings(tracker_cv_track, 0);   // no own address: no socket, the table stays
    take("1,2,3,4,Bob\n");

    // With no palette following a tracker nothing is aimed and the tracker stays updated.
    EXPECT_FALSE(tracker_tick());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(tracker_position(4).flags & 1, 1u);

    list_palettes();
    // Working another console as its client, this one aims nothing.
    publish_tracker_settings(tracker_cv_track, 0, true);
    EXPECT_FALSE(tracker_tick());
    EXPECT_TRUE(asked.empty());
    publish_tracker_settings(tracker_cv_track, 0);
    ASSERT_TRUE(tracker_tick());
    EXPECT_EQ(asked, std::vector<std::string>{"1,2,3"});
    const uint8_t* in = es.engine_channel_buffers.dmx_input;
    EXPECT_EQ(in[0], 0x7f);   // pan 0.5: 0x7fff, the fine byte into channel 2
    EXPECT_EQ(in[1], 0xff);
    EXPECT_EQ(in[2], 0x3f);   // tilt 0.25: 0x3fff
    EXPECT_EQ(in[10], 0);     // head B follows tracker 2
    EXPECT_EQ(in[11], 0);
    EXPECT_EQ(tracker_position(4).flags & 1, 0u);
    EXPECT_FALSE(tracker_tick());   // nothing updated since

    // Tracker 2 moves: head B's pan follows; its tilt's palette follows no tracker.
    take("0,0,0,2,Ann\n");
    ASSERT_TRUE(tracker_tick());
    EXPECT_EQ(in[10], 0xbf);
    EXPECT_EQ(in[11], 0);
}

TEST_F(TrackerFocus, TheLiveValueIsTheAimWhileATrackerSourceIsChosenElseTheTrackingBytes) {
    es.engine_channel_buffers.dmx_input[0] = 0x50;
    es.engine_channel_buffers.dmx_input[1] = 0x60;
    es.engine_channel_buffers.dmx_input[2] = 0x70;
    engine::engine_tick.store(100);
    take("1,2,3,4,Bob\n");   // tracker 4 heard; 5 never
    const struct {
        uint32_t protocol;
        uint32_t channel;
        uint16_t flags;
        uint32_t expected;
    } cases[] = {
        {tracker_none, 1, 0x2 | 4 << 12, 0x506000},        // no source: the bytes, fine included
        {tracker_cv_track, 1, 0, 0x506000},                // no palette flags: the bytes
        {tracker_cv_track, 1, 0x2 | 4 << 12, 0x123400},    // the pan that aims at tracker 4
        {tracker_cv_track, 2, 0x2 | 4 << 12, 0x340000},    // its fine channel: the low byte
        {tracker_cv_track, 3, 0x2 | 4 << 12, 0x560000},    // tilt, no fine channel
        {tracker_cv_track, 3, 0x2 | 12 << 12, 0x700000},   // no such tracker: the bytes
        {tracker_cv_track, 1, 0x2 | 5 << 12, 0x506000},    // a tracker never heard: the bytes
        {tracker_dmx_input, 1, 0x2 | 4 << 12, 0x506000},   // trackers not read here: the bytes
    };
    for (const auto& c : cases) {
        publish_tracker_settings(c.protocol, 0);
        EXPECT_EQ(tracked_channel_value(c.channel, c.flags), c.expected) << c.protocol << " " << c.channel << " " << c.flags;
    }
}

// The tracking bytes stand at 80 (and 0x60); the channel stands at 64 when a cue takes it into a
// live palette: its start point becomes the offset that keeps it at 64, and leaving the palette
// gives the level back in plain terms.
TEST_F(TrackerFocus, AFadeIntoAndOutOfALivePaletteStartsWhereTheChannelStands) {
    list_palettes();
    es.engine_channel_buffers.dmx_input[0] = 80;
    es.engine_channel_buffers.dmx_input[1] = 0x60;
    EngineChannel& c = es.live_channels[1];
    c.palette_ref = palette_follows_4;
    const uint32_t offset = apply_live_palette(c, 1, 64 << 8);
    EXPECT_EQ(offset, uint32_t((64 - 80 + 128) << 8) - 0x60);
    EXPECT_TRUE(c.flags2() & f2_live_offset);
    hold(1, 1, offset << 8);
    run_active_channels();
    EXPECT_EQ(out(1), 64);
    c.palette_ref = plain_palette;
    EXPECT_EQ(apply_live_palette(c, 1, offset), uint32_t(64 << 8));
    EXPECT_FALSE(c.flags2() & f2_live_offset);
    // The fine channel's offset is about 0: a palette fine byte of 0 passes the tracked byte on.
    EngineChannel& fine = es.live_channels[2];
    fine.palette_ref = palette_follows_4;
    EXPECT_EQ(apply_live_palette(fine, 2, 0x70 << 8), uint32_t(0x70 - 0x60) << 8);
    EXPECT_EQ(live_offset_centre(fine), 0u);
    EXPECT_EQ(live_offset_centre(c), 0x800000u);
}

}  // namespace
}  // namespace engine_test
