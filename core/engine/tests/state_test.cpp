/*
 * Checks the engine's global state es: what engine_init sets up and what a repeated one keeps, how
 * universe tables are stored, when input from another console stops the outputs, and how pixel map
 * instances are claimed. The tests write stamps, settings and engine_tick directly, call an engine
 * function and read es back; the takeover tests also look at the events it posts. Arrays in es
 * outlive a single test, so what an earlier test allocated may still be there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_sound.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

using StateTest = EngineTest;

// Looks at the last channel, so a setup loop that ends one short would show. Channels are numbered
// from 1, which puts the last one at index max_channels. 256 is the scalers' factor of one.
TEST_F(StateTest, InitGivesEveryChannelUnityScalersAndItsOwnNumber) {
    const EngineChannel& c = es.live_channels[max_channels];
    EXPECT_EQ(c.channel, max_channels);
    EXPECT_EQ(c.scaler(), 256);
    EXPECT_EQ(c.master_size, 256);
    EXPECT_EQ(c.fx_rate_scaler, 256);
    EXPECT_EQ(c.fx_size, 256);
    EXPECT_EQ(c.fx_layer[0].fade_level, 0x10000);
    EXPECT_EQ(c.fx_layer[1].fade_level, 0);
    const EnginePlayback& p = es.engine_playback_slots[17];
    EXPECT_EQ(p.slot_index, 17);
    EXPECT_EQ(p.status_word, 0xffffffffu);
    EXPECT_EQ(p.flags, 0x80000000u);
    EXPECT_EQ(p.fx_free, &p.fx_slots[0]);
    EXPECT_EQ(p.fx_slots[254].next, &p.fx_slots[255]);
    EXPECT_EQ(p.fx_slots[255].next, nullptr);
    EXPECT_NE(es.engine_playback_slots[33].channels, nullptr);
    EXPECT_NE(es.engine_playback_slots[208].channels, nullptr);
    // The slots between get theirs only when a playback is loaded there (earlier tests of this
    // process may have loaded some), never from an init.
    bool had_nodes[202] = {};
    // Noted before the init, so that slots which already had nodes are left out of the check after
    // it. The array is indexed by slot number.
    for (int s = 34; s < 202; ++s) had_nodes[s] = es.engine_playback_slots[s].channels != nullptr;
    engine_init();
    for (int s = 34; s < 202; ++s)
        if (!had_nodes[s]) {
            EXPECT_EQ(es.engine_playback_slots[s].channels, nullptr) << s;
        }
}

TEST_F(StateTest, ASecondInitKeepsTheArraysAndResetsTheirContents) {
    // Both addresses are taken before the init: pointers into these arrays held elsewhere stay
    // valid only because it reuses them.
    EngineChannel* channels = es.live_channels;
    uint8_t* output = es.engine_channel_buffers.output;
    output[100] = 9;
    es.live_channels[5].flags() = 3;
    es.settings.output_mode = 0x10;
    engine_init();
    EXPECT_EQ(es.live_channels, channels);
    EXPECT_EQ(es.engine_channel_buffers.output, output);
    EXPECT_EQ(output[100], 0);
    EXPECT_EQ(es.live_channels[5].flags(), 0u);
    EXPECT_EQ(es.settings.output_mode, 0u);
    // The settings go back to their defaults, which are not all 0.
    EXPECT_EQ(es.settings.programmer_htp_mode, 1u);
}

TEST_F(StateTest, BuiltInShapesAndLogTable) {
    EXPECT_EQ(es.shapes[4][0], 0);
    EXPECT_EQ(es.shapes[4][1], 65535);
    EXPECT_EQ(es.shapes[5][128], 32767);
    EXPECT_EQ(es.shapes[1][0], 0);
    EXPECT_EQ(es.shapes[1][255], 65023);   // sin(255π/512) × 65025, truncated
    EXPECT_EQ(es.shapes[7][0], 0);
    EXPECT_EQ(es.shapes[8][128], 65280 - 32768);
    // The checked entries fit 255 × n²: 255 at 1 and 255 × 100 = 25500 at 10. Entry 0 holds 1
    // where that formula gives 0.
    EXPECT_EQ(es.log_table[0], 1);
    EXPECT_EQ(es.log_table[1], 255);
    EXPECT_EQ(es.log_table[10], 25500);
    EXPECT_EQ(es.shape_present[8], 1);
    EXPECT_EQ(es.shape_present[9], 0);
}

TEST_F(StateTest, UniverseTableOf64SwitchesOffTheOutputOfTheRest) {
    // Switches every universe on first, so that those from index 64 up have an output to lose; the
    // later tick of 55 tells their stamp from that of a universe left alone.
    configure_universes(max_universes, 0x80000000u);
    engine_tick.store(55);
    configure_universes(64, 0x80000000u);
    EXPECT_EQ(es.universe_count, 64u);
    EXPECT_EQ(es.channel_count, 64u * 512);
    EXPECT_TRUE(es.universe_flags[63] & 0x80000000u);
    EXPECT_FALSE(es.universe_flags[64] & 0x80000000u);
    EXPECT_FALSE(es.universe_flags[199] & 0x80000000u);
    EXPECT_EQ(es.output_change_tick[64], 55u);
    EXPECT_EQ(es.output_change_tick[10], 0u);
}

// What the last run heard and saw does not outlive an init: the sound bands go silent and every
// universe's takeover and output-change stamps start again; the input-seen stamps only in the
// first second, so that a settings command later keeps when the input was last heard (a hot
// takeover holds that input).
TEST_F(StateTest, AnInitSilencesTheSoundBandsAndForgetsTheInputStamps) {
    EngineCommand sound;
    sound.type = cmd_audio_levels;
    std::memset(&sound.args[1], 200, audio_band_count);
    engine_audio_levels(sound);
    ASSERT_EQ(audio_band_levels()[3], 200);
    // Tick 5000 is far past the first second of about 33 ticks, so the init keeps the input-seen
    // stamp; tick 20 further down is inside it, and the stamp is cleared.
    engine_tick.store(5000);
    es.takeover_stamp[7] = 4900;
    es.input_seen_stamp[7] = 4990;
    es.output_change_tick[7] = 4000;
    engine_init();
    for (int b = 0; b < audio_band_count; ++b) EXPECT_EQ(audio_band_levels()[b], 0) << b;
    EXPECT_EQ(es.takeover_stamp[7], 0u);
    EXPECT_EQ(es.input_seen_stamp[7], 4990u);
    EXPECT_EQ(es.output_change_tick[7], 0u);
    engine_tick.store(20);
    es.input_seen_stamp[7] = 10;
    engine_init();
    EXPECT_EQ(es.input_seen_stamp[7], 0u);
}

TEST_F(StateTest, ADetectTimeBelow66IsStoredAs66) {
    EngineCommand c;
    c.type = cmd_settings_b;
    c.args[4] = 10;
    apply(c);
    EXPECT_EQ(es.settings.takeover_detect_ticks, 66u);
    EXPECT_NE(es.engine_channel_buffers.last_sent, nullptr);
}

// The one address the hook below accepts. The hook is a plain function without state of its own,
// so a test passes the address through here and must set it before it reports input.
uint32_t known_peer = 0;
bool peer_is_known(uint32_t a) { return a == known_peer; }

// By the cases below, mode 0 gives way to a known peer, mode 1 to a known peer with a higher
// address, modes 2 and 5 keep the output, and mode 4 gives way even to an unknown sender 0.
struct TakeoverCase {
    uint32_t mode;
    uint32_t own_ip;
    uint32_t sender;
    bool known;
    bool output_stops;
};

class TakeoverTest : public EngineTest, public ::testing::WithParamInterface<TakeoverCase> {};

TEST_P(TakeoverTest, InputFromAnotherConsoleStopsOutputOnlyByTheMode) {
    const TakeoverCase& t = GetParam();
    configure_universes(4, 0x80000000u | 0x20000000u);
    es.settings.takeover_mode = t.mode;
    es.settings.own_ip = t.own_ip;
    // 0xffffffff matches none of the senders in the cases, so the peer counts as unknown.
    known_peer = t.known ? t.sender : 0xffffffffu;
    engine_hooks().takeover_peer_known = peer_is_known;
    engine_tick.store(1000);
    report_dmx_input_universe(2, t.sender);
    EXPECT_EQ(!(es.universe_flags[2] & 0x80000000u), t.output_stops);
    auto events = take_events();
    EXPECT_EQ(!events.empty(), t.output_stops);
    bool reported = false;
    for (const EngineCommand& e : events) reported |= e.type == ev_dmx_input_report && e.args[0] == 2u;
    EXPECT_EQ(reported, t.output_stops);
}

// The first octet sits in the top byte, so comparing two addresses as numbers compares them octet
// by octet from the left.
constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

INSTANTIATE_TEST_SUITE_P(
    Modes, TakeoverTest,
    ::testing::Values(TakeoverCase{0, ip(10, 0, 0, 5), ip(10, 0, 0, 9), true, true},
                      TakeoverCase{0, ip(10, 0, 0, 5), ip(10, 0, 0, 9), false, false},   // a stranger
                      TakeoverCase{2, ip(10, 0, 0, 5), ip(10, 0, 0, 9), true, false},
                      TakeoverCase{5, ip(10, 0, 0, 5), ip(10, 0, 0, 9), true, false},
                      TakeoverCase{1, ip(10, 0, 0, 5), ip(10, 0, 0, 9), true, true},     // the higher address wins
                      TakeoverCase{1, ip(192, 168, 0, 1), ip(10, 0, 0, 9), true, false},
                      TakeoverCase{4, ip(10, 0, 0, 5), 0, false, true}));

// "Equal": a console with the higher address keeps its output at the first report and stamps the
// universe 100 ticks back, so a second report within 67 to 233 ticks stops every output.
TEST_F(StateTest, EqualTakeoverStopsAtASecondReportAfterTheStamp) {
    // With the stamp at 900, these second reports come 166, 167, 333 and 334 ticks after it: the
    // window is more than 166 and less than 334 ticks.
    for (uint32_t later : {66u, 67u, 233u, 234u}) {
        configure_universes(4, 0x80000000u | 0x20000000u);
        es.takeover_stamp[2] = 0;
        es.settings.takeover_mode = 1;
        es.settings.own_ip = ip(192, 168, 0, 1);
        known_peer = ip(10, 0, 0, 9);
        engine_hooks().takeover_peer_known = peer_is_known;
        engine_tick.store(1000);
        report_dmx_input_universe(2, known_peer);
        EXPECT_EQ(es.takeover_stamp[2], 900u);
        engine_tick.store(1000 + later);
        report_dmx_input_universe(2, known_peer);
        const bool stops = later >= 67 && later <= 233;
        // The input came in on universe 2, but universe 0 is read, as the second report stops the
        // other outputs too.
        EXPECT_EQ(!(es.universe_flags[0] & 0x80000000u), stops) << later;
        (void)take_events();
    }
}

// A universe that never heard input reports its loss only within the first 333.333 ticks: at tick
// 333 it still does, from tick 334 on it never does.
TEST_F(StateTest, AUniverseNeverHeardReportsItsLossOnlyInTheFirstTenSeconds) {
    const uint8_t frame[512] = {};
    // A stamp of 0 means never heard. Each tick here is beyond the detect time of 166, so only the
    // limit of 333 decides.
    for (const auto& [tick, reported] : {std::pair{200u, 1}, std::pair{333u, 1}, std::pair{334u, 0}, std::pair{900u, 0}}) {
        configure_universes(4, 0x80000000u | 0x20000000u);
        es.settings.takeover_mode = 0;
        es.settings.takeover_detect_ticks = 166;
        es.input_seen_stamp[2] = 0;
        es.input_loss_reported[2] = 0;
        engine_tick.store(tick);
        EXPECT_EQ(report_dmx_input_data(2, frame), reported) << tick;
        (void)take_events();
    }
}

TEST_F(StateTest, PixelMapInstancesAreClaimedOncePerChannelAndRunOutAt20) {
    for (uint32_t ch = 1; ch <= 20; ++ch) EXPECT_EQ(claim_pixmap_instance(ch * 100), 1);
    EXPECT_EQ(claim_pixmap_instance(500), 0);
    EXPECT_EQ(claim_pixmap_instance(9999), 0);
    // The flag for the claim of channel 100 sits 33 records further on.
    EXPECT_TRUE(es.live_channels[133].flags2() & f2_pixmap_instance);
    EXPECT_EQ(es.pixmap_live[0].number, 2018);
    release_pixmap_instance(100);
    EXPECT_FALSE(es.live_channels[133].flags2() & f2_pixmap_instance);
    // The release freed one place, so the channel refused above now gets it and the pool is full
    // again.
    EXPECT_EQ(claim_pixmap_instance(9999), 1);
    // Near the end of the frame there is no record 33 channels on; nothing is written there.
    release_pixmap_instance(200);
    EXPECT_EQ(claim_pixmap_instance(max_channels - 3), 1);
}

TEST_F(StateTest, RenderListStaysInKeyOrder) {
    // Claiming 300, 100, 200 makes one insertion go to the front of the list and one into its
    // middle.
    claim_pixmap_instance(300);
    claim_pixmap_instance(100);
    claim_pixmap_instance(200);
    std::vector<uint32_t> keys;
    for (PixelMapInstance* r = es.render_list; r; r = r->render_next) keys.push_back(r->key);
    EXPECT_EQ(keys, (std::vector<uint32_t>{100, 200, 300}));
}

}  // namespace
}  // namespace engine_test
