// The whole console on loopback: a status file that gives universe 1 ShowNet output on address 3
// makes the started program broadcast ShowNet DMX for it, as the console's own decoder reads it.
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/loopback_status_file.h"
#include "core/files/settings_record.h"
#include "core/files/status_file.h"
#include "core/input/setup_options.h"
#include "core/output/shownet_codec.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/services/data_paths.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDir>
#include <chrono>
#include <string>

namespace {

TEST(ConsoleShownet, StatusFileWithShownetOnUniverseOneBroadcastsIt) {
    if (!program_available("tshark")) GTEST_SKIP() << "the peer tools are not installed";
    REQUIRE_PRIVATE_NETWORK();
    const std::string home = make_scratch_folder("cv-console-shownet");
    ASSERT_FALSE(home.empty());
    ASSERT_TRUE(write_loopback_status_file(home, universe_output_enabled | universe_shownet_output | 0x3));

    Listener peer("127.255.255.255", shownet_port);
    ASSERT_GT(peer.socket, 0);
    pid_t console = start_console_program(home, home + "/console-output.txt");
    ASSERT_GE(console, 0);
    // The console holds its output back for five seconds after start.
    std::optional<std::vector<uint8_t>> packet;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!packet && std::chrono::steady_clock::now() < end) packet = peer.take(200);
    ASSERT_TRUE(packet) << run_command("cat '" + home + "'/Documents/Corvane/log/*.log");
    ASSERT_EQ(packet->size(), shownet_datagram_size);
    ShownetDmx dmx;
    ASSERT_TRUE(decode_shownet_datagram(packet->data(), packet->size(), dmx));
    EXPECT_EQ(dmx.universe, 3);
    EXPECT_EQ(dmx.source, inet_addr("127.0.0.1"));
    EXPECT_EQ(dmx.count, 512);
    const int status = stop_console_program(console);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    run_command("rm -rf '" + home + "'");
}

}  // namespace
