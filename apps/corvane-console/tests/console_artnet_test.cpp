// The whole console on loopback: a status file that gives the console 127.0.0.1/8 and Art-Net
// output on universe 1 makes the started program send ArtDmx for that universe, as tshark reads it.
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/loopback_status_file.h"
#include "core/files/settings_record.h"
#include "core/files/status_file.h"
#include "core/input/setup_options.h"
#include "core/output/artnet.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/services/data_paths.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

}  // namespace
