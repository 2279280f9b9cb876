// SETUP's DMX I/O view against OLA as a real Art-Net node on a second host (two network
// namespaces): universe 1 set to Art-Net output here goes out through the engine's output stage,
// and OLA records the level of the channel.
// Before any Qt header: these records have members named like Qt keywords.
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/output/engine_senders.h"
#include "core/output/tests/console_artnet_setup.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/platform/tests/test_waits.h"
#include "core/output/sacn.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/output/artnet_codec.h"
#include "core/platform/socket.h"
#include "core/input/setup_options.h"
#include "core/show/channel_slots.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/setup/setup_window.h"
#include "console/windows/tests/window_harness.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/files/settings_record.h"
#include "core/input/command_keys.h"

namespace {

using namespace std::chrono_literals;

constexpr int setup = setup_window_id;

// SETUP's DMX I/O view on a fresh engine that sends through one protocol's sender.
class SetupDmxView : public WindowHarness {
protected:
    void open_dmx_view(engine::SenderSlot slot, engine::DmxSender& sender) {
        engine::clear_engine_rings();
        engine::engine_init();
        engine::install_dmx_sender(slot, &sender);
        reset_setup_window_state();
        settings_record_state.universes = UniverseTable{};
        for (UniverseUnicastTargets& t : universe_unicast_table) t = {};
        console_settings.universe_count = 4;
        register_window_type(setup, [](int id) { init_setup_window(id); });
        open_window(setup);
        post_window_message(setup, message_command, command_layout_value, setup_view_dmx);
        deliver();
        title(setup);
    }
    void set_cell(uint32_t row, uint32_t column, const char* text) {
        window_scroll_to(setup, row * console_window(setup)->columns + column);
        command_mode = mode_set;
        answer(setup, text);
    }
};

class SetupOlaTest : public SetupDmxView {
protected:
    void SetUp() override {
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        WindowHarness::SetUp();
        ASSERT_EQ(open_console_artnet_on_rig(), 1);
        open_dmx_view(engine::SenderSlot::artnet, artnet_engine_sender());
    }
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        engine::process_engine_events();
        engine::clear_engine_rings();
        reset_artnet_state();
        WindowHarness::TearDown();
    }

    OlaPeerNetwork net;
};

// A universe row past the universes in use takes no change.
TEST_F(SetupDmxView, AUniverseNotInUseTakesNoChange) {
    engine::DmxSender& sender = artnet_engine_sender();
    open_dmx_view(engine::SenderSlot::artnet, sender);
    set_cell(5, 3, "1");   // universe 6 of 4
    EXPECT_EQ(settings_record_state.universes.flags[5] & universe_artnet_output, 0u);
    set_cell(0, 3, "1");   // universe 1 takes it
    EXPECT_NE(settings_record_state.universes.flags[0] & universe_artnet_output, 0u);
    engine::drain_engine_commands();   // the engine takes the universe table the change posted
    engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
    engine::process_engine_events();
    engine::clear_engine_rings();
}

TEST_F(SetupOlaTest, UniverseOneSetToArtNetHereReachesOlaAtTheChannel) {
    ASSERT_TRUE(net.patch_input(0, 1));
    set_cell(0, 3, "1");   // Art-Net
    set_cell(0, 4, "1");   // Port-Address 1, which OLA's universe 1 listens to
    set_cell(0, 2, "Y");
    ASSERT_EQ(cell(setup, 0, 4), "Art 1");
    engine::drain_engine_commands();
    engine::es.settings.output_holdoff = 0;
    engine::es.engine_channel_buffers.output[6] = 255;   // channel 7 of universe 1

    OlaRecording recording(net, 1, "recorded");
    ASSERT_TRUE(recording.started());
    // Engine ticks until OLA has recorded a few frames.
    uint32_t tick = 0;
    EXPECT_TRUE(test_waits::wait_until([&] {
        engine::engine_tick.store(++tick * 1000);
        engine::dispatch_dmx_output(1);
        return recording.frames_so_far().size() >= 3;
    }, 30000)) << "OLA recorded " << recording.frames_so_far().size() << " frames";
    std::vector<std::string> frames;
    ASSERT_TRUE(recording.stop(frames)) << "ola_recorder did not finish";
    ASSERT_GT(frames.size(), 0u) << "OLA recorded no frame of universe 1";
    for (const std::string& frame : frames) EXPECT_EQ(frame.rfind("0,0,0,0,0,0,255,0", 0), 0u) << frame.substr(0, 40);
}

// The same universe switched to sACN unicast to a peer's address, as tshark's ACN dissector reads
// the packets (in a private network of the test's own).
class SetupSacnTest : public SetupDmxView {
protected:
    void SetUp() override {
        if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        WindowHarness::SetUp();
        reset_output_seams();
        reset_sacn_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        output_engine.ip_address = inet_addr("127.0.0.1");
        output_engine.subnet_mask = inet_addr("255.0.0.0");
        output_engine.engine_universe_count = 64;
        open_dmx_view(engine::SenderSlot::sacn, sacn_engine_sender());
        folder = make_scratch_folder("cv-setup-sacn");
    }
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::sacn, nullptr);
        engine::process_engine_events();
        engine::clear_engine_rings();
        reset_sacn_state();
        if (!folder.empty()) run_command("rm -rf '" + folder + "'");
        WindowHarness::TearDown();
    }
    std::string folder;
};

TEST_F(SetupSacnTest, UniverseOneSwitchedToSacnUnicastIsDecodedWithTheChannelsLevel) {
    Listener peer("127.0.0.3", sacn_port);
    ASSERT_GT(peer.socket, 0);
    set_cell(0, 3, "1");
    set_cell(0, 3, "3");             // sACN
    set_cell(0, 4, "1");             // typed 1-based: universe 1
    set_cell(0, 11, "127.0.0.3");    // unicast to the peer
    set_cell(0, 2, "Y");
    ASSERT_EQ(cell(setup, 0, 3), "sACN Unicast");
    ASSERT_EQ(cell(setup, 0, 4), "sACN 1");
    engine::drain_engine_commands();
    engine::es.settings.output_holdoff = 0;
    engine::es.settings.own_ip = 0x7F000001;        // 127.0.0.1, first octet on top as the engine keeps it
    engine::es.settings.subnet_mask = 0xFF000000;
    engine::es.engine_channel_buffers.output[6] = 255;
    // The protocols take the engine's settings and universes and open their sockets, as after a
    // settings change.
    engine::reopen_network_outputs();
    engine::engine_tick.store(1000);
    engine::dispatch_dmx_output(1);
    auto packet = peer.take();
    ASSERT_TRUE(packet) << "no sACN packet reached the peer";
    const std::string pcap = folder + "/capture.pcap";
    ASSERT_TRUE(write_pcap(pcap, {CapturedDatagram{inet_addr("127.0.0.1"), inet_addr("127.0.0.3"), sacn_port,
                                                   sacn_port, *packet}}));
    const std::string acn = "--enable-heuristic acn -o acn.dmx_enable:TRUE -o acn.dmx_display_zeros:TRUE "
                            "-o acn.dmx_display_leading_zeros:TRUE";
    EXPECT_EQ(run_command("tshark -r '" + pcap + "' " + acn + " -T fields -e acn.dmx.universe 2>/dev/null"), "1\n");
    const std::string data = run_command("tshark -r '" + pcap + "' " + acn + " -T fields -e acn.dmx.data 2>/dev/null");
    // Channel 7 at full, its neighbours at zero, as the dissector lists the first twenty slots.
    EXPECT_NE(data.find("001-020: 00 00 00 00 00 00 FF 00 00 00 |"), std::string::npos) << data.substr(0, 200);
}

}  // namespace

namespace {

// Showing the Status view asks the session's consoles to answer (request 0) besides polling the
// nodes; the other views ask no console.
TEST_F(SetupDmxView, TheStatusViewAsksTheConsolesOnTheNetworkAfresh) {
    REQUIRE_PRIVATE_NETWORK();
    Listener peer("127.0.0.2", 6454);
    ASSERT_GT(peer.socket, 0);
    const uint32_t ip = setup_value(opt_ip_address), mask = setup_value(opt_subnet_mask);
    artnet_state.socket = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_TRUE(bind_socket(artnet_state.socket, make_ipv4(127, 0, 0, 1), 0));
    set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 2));
    set_setup_value(opt_subnet_mask, 0xffffffffu);
    // The Art-Net senders broadcast to the address the opened protocol took from these settings.
    artnet_state.broadcast_address = make_ipv4(127, 0, 0, 2);
    reset_setup_window_state();
    register_window_type(setup, [](int id) { init_setup_window(id); });
    open_window(setup);
    post_window_message(setup, message_command, command_layout_value, setup_view_wings);
    deliver();
    // The poll of the nodes goes to the same port: only console requests count here.
    auto console_request = [&] {
        while (auto packet = peer.take(300)) {
            uint32_t words[5];
            if (parse_artnet_console_request(packet->data(), packet->size(), words)) return int(words[0]);
        }
        return -1;
    };
    EXPECT_EQ(console_request(), -1);
    post_window_message(setup, message_command, command_layout_value, setup_view_status);
    deliver();
    EXPECT_EQ(console_request(), 0);
    close_socket(artnet_state.socket);
    artnet_state.socket = 0;
    artnet_state.broadcast_address = 0;
    set_setup_value(opt_ip_address, ip);
    set_setup_value(opt_subnet_mask, mask);
}

}  // namespace
