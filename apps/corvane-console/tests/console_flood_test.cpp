// The started console under a flood of discovery queries from another loopback address: a
// Pathport datagram of 300 device queries and a stream of 14-byte ArtPolls draw a few replies a
// second, not one per query, and the console's own ArtDmx keeps its rate. tshark counts both.
// Its Art-Net and Pathport sockets are tied to its interface.
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/loopback_status_file.h"
#include "core/output/artnet.h"
#include "core/output/artnet_codec.h"
#include "core/output/pathport_codec.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr uint16_t pathport_udp_port = 3792;

bool is_artdmx(const std::vector<uint8_t>& p) {
    return p.size() >= 18 && std::memcmp(p.data(), "Art-Net", 8) == 0 && p[8] == 0x00 && p[9] == 0x50;
}

// A Pathport datagram to everyone holding count device queries.
std::vector<uint8_t> pathport_queries(uint32_t source, int count) {
    std::vector<uint8_t> d(20, 0);
    d[0] = 0xED;
    d[1] = 0x01;
    d[2] = 2;
    std::memcpy(d.data() + 12, &source, 4);
    std::memset(d.data() + 16, 0xFF, 4);
    for (int b = 0; b < count; ++b) d.insert(d.end(), {0x03, 0x01, 0, 0});
    return d;
}

struct ConsoleFloodTest : ::testing::Test {
    std::string home;
    pid_t console = 0;
    int sender = 0;

    void SetUp() override {
        if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        home = make_scratch_folder("cv-console-flood");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        if (console > 0) stop_console_program(console);
        close_socket(sender);
        if (!home.empty()) run_command("rm -rf '" + home + "'");
    }

    // Captures loopback for the seconds given while send runs; the frames matching each filter.
    std::vector<int> capture(int seconds, const std::vector<std::string>& filters, const std::function<void()>& send) {
        const std::string pcap = home + "/capture-" + std::to_string(captures++) + ".pcap";
        run_command("tshark -i lo -f udp -a duration:" + std::to_string(seconds) + " -w '" + pcap +
                    "' >/dev/null 2>&1 & echo $! > '" + pcap + ".pid'");
        // tshark needs a moment before it captures.
        for (int i = 0; i < 50 && run_command("test -s '" + pcap + "' && echo y") != "y\n"; ++i)
            std::this_thread::sleep_for(100ms);
        send();
        run_command("while kill -0 $(cat '" + pcap + ".pid') 2>/dev/null; do sleep 0.1; done");
        std::vector<int> counts;
        for (const std::string& f : filters)
            counts.push_back(std::stoi("0" + run_command("tshark -r '" + pcap + "' -Y '" + f + "' 2>/dev/null | wc -l")));
        return counts;
    }
    int captures = 0;
};

TEST_F(ConsoleFloodTest, QueryFloodsDrawAFewRepliesAndTheOutputKeepsItsRate) {
    // 127.0.0.1/8; Art-Net out on universe 1, Pathport in on universe 2.
    ASSERT_TRUE(write_loopback_status_file(
        home, {universe_output_enabled | universe_artnet_output, universe_output_enabled | universe_pathport_input}));
    Listener peer("127.255.255.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    console = start_console_program(home, home + "/console-output.txt");
    ASSERT_GT(console, 0);
    bool sending = false;
    for (auto end = std::chrono::steady_clock::now() + 20s; !sending && std::chrono::steady_clock::now() < end;)
        if (auto p = peer.take(200)) sending = is_artdmx(*p);
    ASSERT_TRUE(sending) << run_command("cat '" + home + "'/Documents/Corvane/log/*.log");

    // Art-Net is tied to the console's interface; Pathport and Keldnet listen on every address.
    if (program_available("ss")) {
        const std::string sockets = run_command("ss -Huln");
        for (const auto& [port, tied] : {std::pair{":6454", true}, std::pair{":3792", false}, std::pair{":25957", false}}) {
            const size_t at = sockets.find(port);
            ASSERT_NE(at, std::string::npos) << port << " not open:\n" << sockets;
            const size_t line = sockets.rfind('\n', at) + 1;
            EXPECT_EQ(sockets.substr(line, at - line).find("%lo") != std::string::npos, tied) << port << ":\n" << sockets;
        }
    }

    sender = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_TRUE(bind_socket(sender, inet_addr("127.0.0.5"), 0));
    set_socket_nonblocking(sender);
    const std::vector<uint8_t> queries = pathport_queries(inet_addr("127.0.0.5"), 300);
    ASSERT_EQ(queries.size(), 1220u);
    uint8_t poll[artnet_poll_size];
    build_artnet_poll(poll);

    const std::string own = "ip.src == 127.0.0.1";
    const std::vector<std::string> filters = {
        own + " && artnet.header.opcode == 0x5000",                 // our ArtDmx
        own + " && artnet.header.opcode == 0x2100",                 // our ArtPollReplies
        own + " && udp.srcport == 3792 && udp.length == 44",        // our Pathport device replies
        "ip.src == 127.0.0.5"};                                     // what the flood sent
    const std::vector<int> quiet = capture(4, filters, [] {});
    // 10,000 Pathport datagrams and 500 ArtPolls a second, for three seconds.
    const std::vector<int> flood = capture(4, filters, [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int ms = 0; ms < 3000; ++ms) {
            for (int i = 0; i < 10; ++i)
                send_datagram(sender, inet_addr("127.0.0.1"), pathport_udp_port, queries.data(), queries.size());
            if (ms % 2 == 0) send_datagram(sender, inet_addr("127.0.0.1"), artnet_port, poll, sizeof poll);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ms + 1));
        }
    });
    const std::string counts = "ArtDmx quiet " + std::to_string(quiet[0]) + " flood " + std::to_string(flood[0]) +
                               ", ArtPollReply " + std::to_string(flood[1]) + ", Pathport replies " +
                               std::to_string(flood[2]) + ", flood datagrams " + std::to_string(flood[3]);
    ASSERT_GT(quiet[0], 20) << counts;
    EXPECT_GT(flood[3], 5000) << "the flood did not go out: " << counts;
    // Two replies a second to the one asking host (and Pathport's own announcement every two
    // seconds), where one per query would be thousands.
    EXPECT_LE(flood[1], 10) << counts;
    EXPECT_LE(flood[2], 12) << counts;
    EXPECT_GE(flood[1], 1) << "polls are still answered: " << counts;
    // The output keeps its rate (the bound leaves room for a loaded test machine; the figures are
    // printed).
    EXPECT_GE(flood[0] * 10, quiet[0] * 8) << counts;
    std::printf("%s\n", counts.c_str());

    const int status = stop_console_program(console);
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

}  // namespace
