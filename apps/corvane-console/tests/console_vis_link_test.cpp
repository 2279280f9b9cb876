// The started console's visualiser DMX link: universes flagged for the Wyg link go out as
// 527-byte "ZOVR" packets of type 1 to the console's broadcast address on port 4912, read by a
// socket in a network namespace of its own. A universe that does not change goes out only on its
// refresh tick, about once a second or two, not on every tick.
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/net/zovr_packet.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/remote/wyg_link.h"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
