// The whole console on loopback, 127.0.0.1/24: universe 1 takes sACN input on universe number 10
// and merges it into its Art-Net output. Two hosts of the subnet send E1.31 to the console; only
// the higher priority source's levels reach the output, and the lower one is taken once the higher
// one has been silent for two seconds.
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/loopback_status_file.h"
#include "core/files/settings_record.h"
#include "core/input/setup_options.h"
#include "core/output/artnet.h"
#include "core/output/artnet_codec.h"
#include "core/output/sacn_codec.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr uint16_t input_address = 9;   // sACN universe number 10

// One sACN source: its own socket on a host of the console's subnet and its own CID.
struct SacnSource {
    int socket = 0;
    uint8_t cid[16] = {};
    uint8_t priority = 100;
    uint8_t sequence = 0;
    SacnSource(const char* address, uint8_t id, uint8_t priority_) : priority(priority_) {
        socket = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_TRUE(bind_socket(socket, inet_addr(address), 0)) << address;
        std::memset(cid, id, sizeof cid);
    }
    ~SacnSource() { close_socket(socket); }
    void send(uint8_t channel_1, uint8_t options = 0) {
        uint8_t levels[512] = {}, packet[sacn_packet_size];
        levels[0] = channel_1;
        build_sacn_packet(packet, cid, priority, sequence++, input_address + 1, levels);
        packet[112] = options;
        send_datagram(socket, inet_addr("127.0.0.1"), sacn_port, packet, sizeof packet);
    }
};

TEST(ConsoleSacn, TheHigherPrioritySourceDrivesTheInputUntilItStops) {
    REQUIRE_PRIVATE_NETWORK();
    const std::string home = make_scratch_folder("cv-console-sacn");
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(write_status_file_folder(home, "127.0.0.1", "255.255.255.0", [] {
        UniverseTable& t = settings_record_state.universes;
        t.flags[0] = universe_output_enabled | universe_artnet_output | universe_sacn_input;
        set_universe_input_address(t, 0, input_address);
        t.second[0] |= 16;   // universe mode: merge the input frame into the output (highest wins)
    }));
    Listener peer("127.0.0.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    pid_t console = start_console_program(home, home + "/console-output.txt");
    ASSERT_GE(console, 0);

    // Channel 1 of the console's next ArtDmx on Port-Address 0 (-1 when none came).
    auto next_channel_1 = [&peer]() -> int {
        for (auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;) {
            auto p = peer.take(200);
            ArtnetDmxView dmx;
            if (p && parse_artnet_dmx(p->data(), p->size(), dmx) && dmx.port_address == 0 && dmx.slot_count > 0)
                return dmx.slots[0];
        }
        return -1;
    };
    // The console holds its output back for five seconds after start.
    bool started = false;
    for (auto end = std::chrono::steady_clock::now() + 20s; !started && std::chrono::steady_clock::now() < end;)
        started = next_channel_1() >= 0;
    ASSERT_TRUE(started) << run_command("cat '" + home + "'/Documents/Corvane/log/*.log");

    SacnSource low("127.0.0.5", 0x11, 100), high("127.0.0.6", 0x22, 120);
    // Sent in turns: the low source's level would show whenever its packet were taken.
    auto send_both = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            high.send(50);
            low.send(200);
            std::this_thread::sleep_for(40ms);
        }
        while (peer.take(0)) {}
    };
    send_both(25);
    EXPECT_EQ(next_channel_1(), 50) << "only the priority 120 source reaches the output";
    send_both(5);
    EXPECT_EQ(next_channel_1(), 50);

    // The priority 120 source stops: two seconds after its last packet it is gone.
    for (int i = 0; i < 75; ++i) {
        low.send(200);
        std::this_thread::sleep_for(40ms);
    }
    while (peer.take(0)) {}
    EXPECT_EQ(next_channel_1(), 200) << "the priority 100 source is taken once the other has gone";

    const int status = stop_console_program(console);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    run_command("rm -rf '" + home + "'");
}

// The "sACN transmit priority" the operator set is the priority of the console's E1.31 packets
// (0 sends 100).
TEST(ConsoleSacn, OutputCarriesTheTransmitPriorityOfTheSettings) {
    REQUIRE_PRIVATE_NETWORK();
    for (const auto& [setting, sent] : {std::pair<uint32_t, int>{150, 150}, {0, 100}}) {
        SCOPED_TRACE(setting);
        const std::string home = make_scratch_folder("cv-console-sacn-priority");
        ASSERT_FALSE(home.empty());
        ASSERT_TRUE(write_status_file_folder(home, "127.0.0.1", "255.255.255.0", [setting] {
            settings_record_state.universes.flags[0] = universe_output_enabled | universe_sacn_output;
            universe_unicast_table[0].first = inet_addr("127.0.0.2");
            set_setup_value(opt_sacn_priority, setting);
        }));
        Listener peer("127.0.0.2", sacn_port);
        ASSERT_GT(peer.socket, 0);
        pid_t console = start_console_program(home, home + "/console-output.txt");
        ASSERT_GE(console, 0);
        int priority = -1;
        for (auto end = std::chrono::steady_clock::now() + 20s; priority < 0 && std::chrono::steady_clock::now() < end;) {
            auto p = peer.take(200);
            SacnPacketView view;
            if (p && parse_sacn_packet(p->data(), p->size(), view)) priority = view.priority;
        }
        EXPECT_EQ(priority, sent) << run_command("cat '" + home + "'/Documents/Corvane/log/*.log");
        stop_console_program(console);
        run_command("rm -rf '" + home + "'");
    }
}

}  // namespace
