// The whole console on loopback: a status file that gives the console 127.0.0.1/8 and Art-Net
// output on universe 1 makes the started program send ArtDmx for that universe, as tshark reads it.
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/loopback_status_file.h"
#include "core/files/settings_record.h"
#include "core/files/status_file.h"
#include "core/input/setup_options.h"
#include "core/output/artnet.h"
#include "core/output/artnet_codec.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

bool is_artdmx(const std::vector<uint8_t>& p) {
    return p.size() >= 18 && std::memcmp(p.data(), "Art-Net", 8) == 0 && p[8] == 0x00 && p[9] == 0x50;
}

struct ConsoleArtnetTest : ::testing::Test {
    std::string home;
    pid_t console = 0;

    void SetUp() override {
        if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        home = make_scratch_folder("cv-console-artnet");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        stop_console();
        if (!home.empty()) run_command("rm -rf '" + home + "'");
    }

    // Writes the status file the console finds in its default data folder below home.
    void write_status_file(uint32_t universe_flags) { ASSERT_TRUE(write_loopback_status_file(home, universe_flags)); }

    void start_console() {
        console = start_console_program(home, home + "/console-output.txt");
        ASSERT_GE(console, 0);
    }

    int stop_console() { return stop_console_program(console); }

    // The first ArtDmx to arrive within the wait (the console holds its output back for five
    // seconds after start).
    std::optional<std::vector<uint8_t>> first_artdmx(Listener& peer, int seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            auto p = peer.take(200);
            if (p && is_artdmx(*p)) return p;
        }
        return std::nullopt;
    }
};

TEST_F(ConsoleArtnetTest, StatusFileWithArtnetOnUniverseOneSendsArtDmx) {
    write_status_file(universe_output_enabled | universe_artnet_output);
    Listener peer("127.255.255.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    start_console();
    auto packet = first_artdmx(peer, 20);
    ASSERT_TRUE(packet) << run_command("cat '" + home + "'/Documents/Corvane/log/*.log");

    const std::string pcap = home + "/capture.pcap";
    ASSERT_TRUE(write_pcap(pcap, {CapturedDatagram{inet_addr("127.0.0.1"), inet_addr("127.255.255.255"), artnet_port,
                                                   artnet_port, *packet}}));
    EXPECT_EQ(run_command("tshark -r '" + pcap + "' -T fields -e artnet.output.universe -e artnet.output.length 2>/dev/null"),
              "0\t512\n");
    EXPECT_EQ(run_command("tshark -r '" + pcap + "' -Y _ws.malformed 2>/dev/null"), "");

    const int status = stop_console();
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

TEST_F(ConsoleArtnetTest, UniverseWithoutArtnetSendsNoArtDmx) {
    write_status_file(universe_output_enabled);
    Listener peer("127.255.255.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    start_console();
    EXPECT_FALSE(first_artdmx(peer, 8));
}

// A console started as a remote control or a net wing drives no outputs: the same status file
// that makes a console send ArtDmx makes one in those start modes send none, and its ArtPoll
// brings no ArtPollReply.
TEST_F(ConsoleArtnetTest, ARemoteOrNetWingStartSendsNoArtDmxAndNoPollReply) {
    for (const uint32_t start_mode : {3u, 8u}) {
        SCOPED_TRACE(start_mode);
        ASSERT_TRUE(write_status_file_folder(home, "127.0.0.1", "255.0.0.0", [start_mode] {
            settings_record_state.universes.flags[0] = universe_output_enabled | universe_artnet_output;
            set_setup_value(opt_start_mode, start_mode);
        }));
        Listener peer("127.255.255.255", artnet_port);
        ASSERT_GT(peer.socket, 0);
        start_console();
        EXPECT_FALSE(first_artdmx(peer, 10)) << run_command("cat '" + home + "'/Documents/Corvane/log/*.log");
        int poller = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_TRUE(bind_socket(poller, inet_addr("127.0.0.9"), 0));
        uint8_t poll[artnet_poll_size];
        build_artnet_poll(poll);
        for (int i = 0; i < 5; ++i) {
            send_datagram(poller, inet_addr("127.0.0.1"), artnet_port, poll, sizeof poll);
            std::this_thread::sleep_for(200ms);
        }
        bool replied = false;
        for (auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;)
            if (auto p = peer.take(100); p && p->size() >= 10 && (*p)[8] == 0x00 && (*p)[9] == 0x21) replied = true;
        EXPECT_FALSE(replied);
        close_socket(poller);
        stop_console();
    }
}

// Universe 1 merges its Art-Net input (Port-Address 9) into its output (Port-Address 0), on
// 127.0.0.1/24. A host of the console's subnet raises channel 1; a host outside it (127.20.0.5)
// changes nothing; the level holds after its sender has gone quiet, past the 10 s after which
// Art-Net nodes drop a merge source.
TEST_F(ConsoleArtnetTest, MergedInputComesOnlyFromTheSubnetAndHoldsWhenItsSenderStops) {
    constexpr uint16_t input_address = 9;
    ASSERT_TRUE(write_status_file_folder(home, "127.0.0.1", "255.255.255.0", [] {
        UniverseTable& t = settings_record_state.universes;
        t.flags[0] = universe_output_enabled | universe_artnet_output | universe_artnet_input;
        set_universe_input_address(t, 0, input_address);
        t.second[0] |= 16;   // universe mode: merge the input frame into the output (highest wins)
    }));
    Listener peer("127.0.0.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    start_console();
    ASSERT_TRUE(first_artdmx(peer, 20)) << run_command("cat '" + home + "'/Documents/Corvane/log/*.log");

    // The slots of the console's next ArtDmx on Port-Address 0 (empty when none came).
    auto next_output = [&peer]() -> std::vector<uint8_t> {
        for (auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;) {
            auto p = peer.take(200);
            ArtnetDmxView dmx;
            if (p && parse_artnet_dmx(p->data(), p->size(), dmx) && dmx.port_address == 0)
                return std::vector<uint8_t>(dmx.slots, dmx.slots + dmx.slot_count);
        }
        return {};
    };
    auto drain = [&peer] { while (peer.take(0)) {} };
    auto sender_at = [](const char* address) {
        const int s = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_TRUE(bind_socket(s, inet_addr(address), 0)) << address;
        return s;
    };
    int inside = sender_at("127.0.0.5"), outside = sender_at("127.20.0.5");
    uint8_t levels[512] = {}, packet[artnet_dmx_size];
    auto send_levels = [&](int socket, uint32_t channel, uint8_t level) {
        std::memset(levels, 0, sizeof levels);
        levels[channel - 1] = level;
        const size_t size = build_artnet_dmx(packet, levels, input_address, 0, 0);
        send_datagram(socket, inet_addr("127.0.0.1"), artnet_port, packet, size);
    };
    for (int i = 0; i < 20; ++i) {
        send_levels(outside, 2, 150);
        send_levels(inside, 1, 200);
        std::this_thread::sleep_for(50ms);
    }
    const auto last_sent = std::chrono::steady_clock::now();
    drain();
    std::vector<uint8_t> out = next_output();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 200) << "the subnet's host is merged";
    EXPECT_EQ(out[1], 0) << "a host outside the subnet is not";

    std::this_thread::sleep_until(last_sent + 5s);
    drain();
    out = next_output();
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out[0], 200) << "held while its sender has been quiet for 5 s";

    std::this_thread::sleep_until(last_sent + 13s);
    drain();
    out = next_output();
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out[0], 200) << "held while its sender has been quiet for 13 s";
    close_socket(inside);
    close_socket(outside);
    const int status = stop_console();
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

}  // namespace
