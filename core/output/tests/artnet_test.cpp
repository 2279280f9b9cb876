// Art-Net receive handling, one datagram at a time (no sockets).
#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/output/artnet.h"
#include "core/output/tests/output_hook_recorder.h"
#include "core/output/dmx_input_guard.h"
#include "core/output/universe_settings.h"
#include "core/platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using engine::es;
using namespace output_test;

constexpr uint32_t own_ip = 0x0100007F;    // 127.0.0.1
constexpr uint32_t peer_ip = 0x0200007F;   // 127.0.0.2

// The receivers call the engine directly: each test runs on a fresh engine.
struct ArtnetReceiveTest : engine_test::EngineTest {
    std::vector<uint8_t> input = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    void SetUp() override {
        EngineTest::SetUp();
        record_output_hooks();
        arm_engine_takeover(64);
        reset_artnet_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_input_monitor, 0, sizeof universe_input_monitor);
        output_engine.ip_address = own_ip;
        output_engine.subnet_mask = 0x000000FF;
        output_engine.engine_universe_count = 64;
        output_engine.engine_tick = 5000;
        artnet_state.own_address = own_ip;
    }
    std::vector<uint8_t> dmx(uint16_t port_address, uint8_t fill, uint16_t length_field = 512) {
        std::vector<uint8_t> slots(512);
        for (int i = 0; i < 512; ++i) slots[i] = uint8_t(fill + i);
        uint8_t p[artnet_dmx_size];
        build_artnet_dmx(p, slots.data(), port_address, 0, 1);
        p[16] = uint8_t(length_field >> 8);
        p[17] = uint8_t(length_field);
        return std::vector<uint8_t>(p, p + sizeof p);
    }
    void receive(const std::vector<uint8_t>& d, uint32_t source = peer_ip) {
        handle_artnet_datagram(d.data(), d.size(), source, input.data());
    }
    uint8_t* frame(int u) { return input.data() + size_t(u) * dmx_slots; }
};

// Only a host of the console's subnet drives the output; polls are answered at most twice a
// second per host.
TEST_F(ArtnetReceiveTest, InputComesFromTheOwnSubnet) {
    platform::ManualClock clock;
    clock.now_ms = 70000;
    platform::set_clock(&clock);
    output_engine.subnet_mask = 0x00FFFFFF;   // 255.255.255.0
    engine_universe_table.flags[3] = universe_output_enabled | universe_artnet_input | (0x9 << 4);
    receive(dmx(9, 40), 0x05001E7F);   // 127.30.0.5, outside 127.0.0.0/24
    EXPECT_EQ(frame(3)[0], 0);
    receive(dmx(9, 40));
    EXPECT_EQ(frame(3)[0], 40);

    uint8_t poll[artnet_poll_size];
    build_artnet_poll(poll);
    const uint32_t refused = artnet_poll_reply_limit.refused;
    for (int i = 0; i < 500; ++i) handle_artnet_datagram(poll, sizeof poll, peer_ip, input.data());
    EXPECT_EQ(artnet_poll_reply_limit.refused - refused, 498u);
    clock.advance_ms(1000);
    handle_artnet_datagram(poll, sizeof poll, peer_ip, input.data());
    EXPECT_EQ(artnet_poll_reply_limit.refused - refused, 498u);
    platform::set_clock(nullptr);
}

TEST_F(ArtnetReceiveTest, DmxForAnInputAddressLandsInThatUniverse) {
    engine_universe_table.flags[3] = universe_output_enabled | universe_artnet_input | (0x9 << 4);
    engine_universe_table.flags[7] = universe_output_enabled | universe_artnet_output | 0x9;
    receive(dmx(9, 40));
    EXPECT_EQ(frame(3)[0], 40);
    EXPECT_EQ(frame(3)[511], uint8_t(40 + 511));
    EXPECT_EQ(universe_input_monitor[3].monitored_value, 41u);   // the second slot is watched
    // The same address is universe 7's output: another source is on it.
    EXPECT_EQ(universe_input_monitor[7].other_source_tick, 5000u);
    // The engine hears of it once: it asks about the peer and gives up universe 7 alone.
    EXPECT_EQ(takeover_peers_asked(), std::vector<uint32_t>{peer_ip});
    EXPECT_EQ(universes_taken_over(), std::vector<uint32_t>{7});
    EXPECT_EQ(artnet_statistics.receive_total[9], 1u);
    EXPECT_EQ(artnet_statistics.last_source[9], peer_ip);
}

TEST_F(ArtnetReceiveTest, InputWithoutOutputOrTakeoverGoesToTheNextMatch) {
    engine_universe_table.flags[1] = universe_artnet_input | (0x2 << 4);
    engine_universe_table.flags[2] = universe_hot_takeover | universe_artnet_input | (0x2 << 4);
    receive(dmx(2, 1));
    EXPECT_EQ(frame(1)[0], 0);
    EXPECT_EQ(frame(2)[0], 1);
    EXPECT_EQ(universe_input_monitor[1].last_receive_tick, 5000u);
}

TEST_F(ArtnetReceiveTest, ShortAndOverlongDmxNeverReadsPastTheDatagram) {
    engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_input;
    std::vector<uint8_t> d = dmx(0, 10, 600);
    receive(d);
    EXPECT_EQ(frame(0)[511], uint8_t(10 + 511));
    std::memset(frame(0), 0, dmx_slots);
    d.resize(18 + 5);   // length field says 600, five slots came
    receive(d);
    EXPECT_EQ(frame(0)[4], 14);
    EXPECT_EQ(frame(0)[5], 0);
    d.resize(12);
    receive(d);
    EXPECT_EQ(artnet_state.dropped_datagrams, 1u);
}

TEST_F(ArtnetReceiveTest, UnclaimedDmxFromACameraSourceGoesToTheCameraBuffer) {
    // The engine's camera mask: camera 3 owns slot 1 of universes 2, 3 and 5, camera 1 slot 2 of 5.
    // Camera 3's source is the peer (the engine keeps addresses with the first octet on top).
    auto* mask = static_cast<uint8_t*>(std::calloc(64 * 512, 1));
    for (int u : {2, 3, 5}) mask[u * 512 + 1] = 3;
    mask[5 * 512 + 2] = 1;
    engine::EngineCommand c;
    c.type = engine::cmd_channel_flags;
    c.args[1] = 64 * 512;
    c.args[2 + 2] = 0x7F000002;   // 127.0.0.2
    engine::put_pointer(c, 6, mask);
    apply(c);
    ASSERT_EQ(es.engine_channel_buffers.camera_mask, mask);
    receive(dmx(5, 40), 0x0300007F);   // not a camera source
    EXPECT_EQ(es.engine_channel_buffers.camera_values[5 * 512 + 1], 0);
    receive(dmx(5, 10));
    receive(dmx(0xF003, 20));   // 0xF000 up: universe 3
    receive(dmx(130, 30));      // 128 up: universe 2
    const uint8_t* values = es.engine_channel_buffers.camera_values;
    EXPECT_EQ(values[5 * 512 + 1], 11);
    EXPECT_EQ(values[3 * 512 + 1], 21);
    EXPECT_EQ(values[2 * 512 + 1], 31);
    EXPECT_EQ(values[5 * 512 + 2], 0);   // camera 1's slot
    EXPECT_EQ(values[5 * 512 + 3], 0);   // outside the mask
}

TEST_F(ArtnetReceiveTest, RoleTwoIgnoresDmxButTakesTimecode) {
    engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_input;
    output_engine.console_role = 2;
    output_engine.timecode_decode = 3;
    engine::timecode_value.store(0);
    engine::timecode_state.store(0);
    receive(dmx(0, 9));
    EXPECT_EQ(frame(0)[0], 0);
    uint8_t tc[artnet_timecode_size];
    build_artnet_timecode(tc, 1 * 360000 + 2 * 6000 + 3 * 100 + 4, 0);
    receive(std::vector<uint8_t>(tc, tc + sizeof tc));
    // The engine's timecode input: the value, and bit 0 for a new frame.
    EXPECT_EQ(engine::timecode_value.load(), 4 + 300 + 12000 + 360000);
    EXPECT_EQ(engine::timecode_state.load() & 1, 1);
    engine::timecode_state.store(0);
}

TEST_F(ArtnetReceiveTest, TimecodeIsIgnoredUnlessArtnetDecodeIsChosen) {
    output_engine.timecode_decode = 1;
    engine::timecode_state.store(0);
    uint8_t tc[artnet_timecode_size];
    build_artnet_timecode(tc, 500, 0);
    receive(std::vector<uint8_t>(tc, tc + sizeof tc));
    EXPECT_EQ(engine::timecode_state.load(), 0);
}

TEST_F(ArtnetReceiveTest, OwnAndLocalhostDatagramsAreIgnored) {
    engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_input;
    receive(dmx(0, 9), own_ip);
    receive(dmx(0, 9), 0x0100007F);
    EXPECT_EQ(frame(0)[0], 0);
    uint8_t reply[artnet_poll_reply_size];
    build_artnet_poll_reply(reply, own_ip, ArtnetPortSwitches{});
    receive(std::vector<uint8_t>(reply, reply + sizeof reply), own_ip);
    EXPECT_EQ(count_artnet_nodes(false), 0);
    output_engine.send_to_applications = true;
    receive(std::vector<uint8_t>(reply, reply + sizeof reply), own_ip);
    EXPECT_EQ(count_artnet_nodes(false), 1);
    receive(dmx(0, 9), own_ip);   // DMX from itself stays ignored
    EXPECT_EQ(frame(0)[0], 0);
}

// The message packet needs a linked console; discovery requests reach the multi-console code from
// anyone (it decides whom to answer and whom to obey), with their source.
TEST_F(ArtnetReceiveTest, MessagePacketsNeedALinkedConsoleDiscoveryDoesNot) {
    uint8_t cmd[artnet_command_max_size];
    size_t n = build_artnet_command(cmd, 3, 4, "Hello");
    uint32_t words[5] = {1, 0, 0, 0, 0};
    uint8_t req[artnet_console_request_size];
    build_artnet_console_request(req, words);
    receive(std::vector<uint8_t>(cmd, cmd + n));
    receive(std::vector<uint8_t>(req, req + sizeof req));
    EXPECT_TRUE(output_hook_record.dialog_texts.empty());
    EXPECT_EQ(output_hook_record.console_requests.size(), 1u);

    output_hooks.is_linked_console = [](uint32_t a) { return a == peer_ip ? 1 : 0; };
    receive(std::vector<uint8_t>(cmd, cmd + n));
    receive(std::vector<uint8_t>(req, req + sizeof req));
    ASSERT_EQ(output_hook_record.dialog_texts.size(), 1u);
    EXPECT_EQ(output_hook_record.dialog_texts[0], "Hello");
    EXPECT_EQ(output_hook_record.console_requests.size(), 2u);
    output_engine.message_window = 4;
    receive(std::vector<uint8_t>(cmd, cmd + n));
    EXPECT_EQ(output_hook_record.dialog_texts.size(), 1u);
}

TEST_F(ArtnetReceiveTest, PeriodsRollAfterASecondAndFiveSeconds) {
    engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_input;
    receive(dmx(0, 1));
    receive(dmx(0, 1), 0x0300007F);   // a second source: a conflict
    EXPECT_EQ(artnet_statistics.conflicts_this_period[0], 1u);
    EXPECT_TRUE(artnet_conflict_recorded);
    output_engine.engine_tick = 5000;
    artnet_state.second_timer = 4966;
    artnet_state.period_timer = 4900;
    roll_artnet_periods();
    EXPECT_EQ(artnet_statistics.receive_last_second[0], 2u);
    EXPECT_EQ(artnet_statistics.receive_this_second[0], 0u);
    EXPECT_EQ(artnet_statistics.conflicts_last_period[0], 0u);   // 100 ticks: not yet
    output_engine.engine_tick = 5067;
    roll_artnet_periods();
    EXPECT_EQ(artnet_statistics.conflicts_last_period[0], 1u);
    EXPECT_EQ(artnet_statistics.last_source[0], 0x0300007Fu);   // heard 67 ticks ago: kept
    EXPECT_TRUE(artnet_conflict_recorded);   // the conflict is in the last period
    output_engine.engine_tick = 5067 + 167;
    roll_artnet_periods();
    EXPECT_EQ(artnet_statistics.last_source[0], 0u);
    EXPECT_FALSE(artnet_conflict_recorded);   // two quiet periods
}

TEST_F(ArtnetReceiveTest, NoConflictsCountedRightAfterAReset) {
    output_engine.engine_tick = 6000;
    reset_artnet_conflicts();
    receive(dmx(0, 1));
    receive(dmx(0, 1), 0x0300007F);
    EXPECT_EQ(artnet_statistics.conflicts_total[0], 0u);
    output_engine.engine_tick = 6034;
    receive(dmx(0, 1));
    EXPECT_EQ(artnet_statistics.conflicts_total[0], 0u);   // last source was never taken in the grace
    receive(dmx(0, 1), 0x0300007F);
    EXPECT_EQ(artnet_statistics.conflicts_total[0], 1u);
}

}  // namespace

namespace {

TEST_F(ArtnetReceiveTest, HotTakeoverRulesComeBeforeAnySend) {
    std::vector<uint8_t> out(size_t(max_universes) * dmx_slots);
    // "Inhibit Outputs": a hot-takeover universe is handed to the engine instead of being sent.
    output_engine.hot_takeover_mode = es.settings.takeover_mode = 4;
    engine_universe_table.flags[6] = universe_output_enabled | universe_hot_takeover | universe_artnet_output;
    EXPECT_EQ(artnet_output_universe(6, out.data(), input.data(), 0), 1);
    EXPECT_EQ(universes_taken_over(), std::vector<uint32_t>{6});
    EXPECT_TRUE(takeover_peers_asked().empty());   // no source to ask about
    // A taken-over universe (output off) with Art-Net input: a frame that came in since the last
    // tick is handed to the programmer, for a takeover to hold (a slave promoting itself takes the
    // output before the loss is reported).
    output_engine.hot_takeover_mode = es.settings.takeover_mode = 1;
    engine::engine_tick.store(5000);
    es.input_seen_stamp[8] = 4999;
    engine_universe_table.flags[8] = universe_hot_takeover | universe_artnet_input | universe_artnet_output;
    EXPECT_EQ(artnet_output_universe(8, out.data(), input.data(), 0), 1);
    EXPECT_EQ(input_handed_to_programmer(), std::vector<uint32_t>{8});
    // No frame for longer than the detect time: the engine reports the loss once a detect time,
    // and the frame the receiver still holds is not handed again.
    es.input_seen_stamp[8] = 100;
    EXPECT_EQ(engine::report_dmx_input_data(8, input.data()), 1);
    EXPECT_EQ(engine::report_dmx_input_data(8, input.data()), 0);
    engine::engine_tick.store(5000 + es.settings.takeover_detect_ticks + 1);
    EXPECT_EQ(engine::report_dmx_input_data(8, input.data()), 1);
    EXPECT_EQ(input_handed_to_programmer(), std::vector<uint32_t>{8});
    // Input again starts the detection afresh.
    engine::note_dmx_input_seen(8);
    EXPECT_EQ(engine::report_dmx_input_data(8, input.data()), 0);
    // No role but 0 sends.
    output_engine.console_role = 1;
    EXPECT_EQ(artnet_output_universe(6, out.data(), input.data(), 0), 0);
}

}  // namespace

namespace {

TEST(OutputHooks, TheListNamesTheUpCallsLeftAtTheirDefault) {
    reset_output_seams();
    std::vector<std::string> names;
    list_unconnected_output_hooks(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "is_linked_console"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "add_select_choice"), names.end());
    EXPECT_EQ(output_hooks.is_linked_console(peer_ip), 0);   // until the list exists, no console is linked
    const size_t all = names.size();
    output_hooks.is_linked_console = [](uint32_t) { return 1; };
    names.clear();
    list_unconnected_output_hooks(names);
    EXPECT_EQ(names.size(), all - 1);
    EXPECT_EQ(std::find(names.begin(), names.end(), "is_linked_console"), names.end());
    reset_output_seams();
}

}  // namespace
