// The started console's visualiser DMX link: universes flagged for the Wyg link go out as
// 527-byte "ZOVR" packets of type 1 to the console's broadcast address on port 4912, read by a
// socket in a network namespace of its own. A universe that does not change goes out only on its
// refresh tick, about once a second or two, not on every tick. A show named "capture" links to a
// Capture visualiser on this computer (TCP 4811) and feeds it its first three universes.
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/net/zovr_packet.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/remote/wyg_link.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct ConsoleVisLinkTest : ::testing::Test {
    std::string home;
    pid_t console = 0;

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        home = make_scratch_folder("cv-console-vis-link");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        stop_console_program(console);
        if (!home.empty()) run_command("rm -rf '" + home + "'");
    }
    std::string console_text() const {
        return console_log_text(home) + run_command("cat '" + home + "/console-output.txt' 2>/dev/null");
    }
};

TEST_F(ConsoleVisLinkTest, WygUniversesGoOutAsZovrTypeOneAndAnUnchangedOneOnlyOnItsRefreshTick) {
    ShowFolderSpec spec;
    spec.home = home;
    spec.show_name = "wyg";
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    spec.activate_playbacks = 1;   // the cue-cycle show's cue on PB1, live from the start
    spec.universe_flags = {{0, universe_wyg_output}, {4, universe_wyg_output}};
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;

    Listener peer("127.255.255.255", visualiser_dmx_port);
    ASSERT_GT(peer.socket, 0);
    console = start_console_program(home, home + "/console-output.txt");
    ASSERT_GT(console, 0);

    std::map<uint16_t, std::vector<clock_type::time_point>> arrivals;
    std::vector<uint8_t> first_universe;
    std::string bad;
    const auto end = clock_type::now() + std::chrono::seconds(25);
    while (clock_type::now() < end && (arrivals[4].size() < 4 || first_universe.empty()))
        if (auto p = peer.take(200)) {
            ZovrDmx d;
            if (p->size() != zovr_wyg_dmx_size || !read_zovr_dmx(p->data(), p->size(), d) || d.type != zovr_type_wyg_dmx) {
                bad = "a datagram of " + std::to_string(p->size()) + " bytes that is no type-1 ZOVR packet";
                break;
            }
            arrivals[d.universe].push_back(clock_type::now());
            if (d.universe == 0 && d.levels[0] == 255) first_universe.assign(d.levels, d.levels + zovr_levels);
        }
    ASSERT_TRUE(bad.empty()) << bad << "\n" << console_text();
    for (const auto& [u, times] : arrivals) EXPECT_TRUE(u == 0 || u == 4) << "universe index " << u << " was never flagged";

    // Universe 1 carries the cue: the dimmer at 1 and the RGB head at 10-12.
    ASSERT_FALSE(first_universe.empty()) << "universe 1 never carried the cue\n" << console_text();
    EXPECT_EQ(first_universe[0], 255);
    EXPECT_EQ(first_universe[9], 255);
    EXPECT_EQ(first_universe[10], 128);
    EXPECT_EQ(first_universe[11], 0);

    // Universe 5 never changes: it is refreshed, every 33rd tick at the most.
    const std::vector<clock_type::time_point>& fifth = arrivals[4];
    ASSERT_GE(fifth.size(), 3u) << "universe 5 was not refreshed\n" << console_text();
    for (size_t i = 1; i < fifth.size(); ++i)
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(fifth[i] - fifth[i - 1]).count(), 800)
            << "universe 5 went out between its refresh ticks";
}

TEST_F(ConsoleVisLinkTest, ACaptureShowFeedsTheLocalCaptureItsFirstThreeUniverses) {
    ShowFolderSpec spec;
    spec.home = home;
    spec.show_name = "capture";
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    spec.activate_playbacks = 1;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;

    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    const int on = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(4811);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    console = start_console_program(home, home + "/console-output.txt");
    ASSERT_GT(console, 0);

    pollfd p{server, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 25000), 1) << "the console never connected\n" << console_text();
    const int link = ::accept(server, nullptr, nullptr);
    ::close(server);
    ASSERT_GE(link, 0);

    // Message by message: layer and code at 16 and 20, the size at 8.
    std::vector<uint8_t> stream;
    std::vector<std::string> kinds;
    std::map<int, uint8_t> first_level;
    const auto end = clock_type::now() + std::chrono::seconds(25);
    while (clock_type::now() < end && !(first_level.count(0) && first_level[0] == 255)) {
        pollfd r{link, POLLIN, 0};
        if (::poll(&r, 1, 200) != 1) continue;
        uint8_t chunk[4096];
        const ssize_t n = ::read(link, chunk, sizeof chunk);
        if (n <= 0) break;
        stream.insert(stream.end(), chunk, chunk + n);
        while (stream.size() >= 24) {
            ASSERT_EQ(std::memcmp(stream.data(), "CITP", 4), 0);
            const uint32_t size = stream[8] | stream[9] << 8 | stream[10] << 16 | uint32_t(stream[11]) << 24;
            ASSERT_GE(size, 24u);
            if (stream.size() < size) break;
            const std::string kind(reinterpret_cast<const char*>(stream.data()) + 16, 8);
            kinds.push_back(kind);
            if (kind == "SDMXChBk") {
                ASSERT_EQ(size, 542u);
                EXPECT_LT(stream[25], 3) << "universe index " << int(stream[25]) << " is not one of the first three";
                first_level[stream[25]] = stream[30];
            }
            stream.erase(stream.begin(), stream.begin() + size);
        }
    }
    ::close(link);
    EXPECT_TRUE(udp_port_bound(4809)) << "the Capture link listens for its visualiser's announcements";
    ASSERT_FALSE(kinds.empty()) << console_text();
    EXPECT_EQ(kinds[0], "PINFPNam");
    EXPECT_EQ(first_level[0], 255) << "universe 1 never carried the cue\n" << console_text();
    stop_console_program(console);   // the log is complete once the program stopped
    const std::string text = console_text();
    EXPECT_NE(text.find("Capture on this computer: trying 127.0.0.1:4811 without the trust list"), std::string::npos) << text;
    EXPECT_NE(text.find("Trying to connect CITP to 127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(text.find("CITP connected ok"), std::string::npos) << text;
}

}  // namespace
