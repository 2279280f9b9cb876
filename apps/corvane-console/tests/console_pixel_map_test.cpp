// The started console plays a pixel map on the wire: the show's pixel-map head at intensity 255,
// tints 128 and shape 255, activated on start, puts the map's value on every grid cell's red,
// green and blue channels in the ArtDmx a socket on loopback reads.
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/output/artnet_codec.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

struct ConsolePixelMapTest : ::testing::Test {
    std::string home;
    pid_t console = 0;

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        home = make_scratch_folder("cv-console-pixel-map");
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

// The slots of an ArtDmx for this Port-Address; empty for anything else.
std::vector<uint8_t> slots_for(const std::vector<uint8_t>& packet, uint16_t port_address) {
    ArtnetDmxView v;
    if (!parse_artnet_dmx(packet.data(), packet.size(), v) || v.port_address != port_address) return {};
    return std::vector<uint8_t>(v.slots, v.slots + v.slot_count);
}

std::string differences(const std::vector<uint8_t>& seen, const std::vector<uint8_t>& want) {
    if (seen.empty()) return "no ArtDmx for universe 1";
    std::string s;
    for (size_t i = 0; i < want.size(); ++i)
        if (i >= seen.size() || seen[i] != want[i])
            s += std::to_string(i + 1) + "=" + (i < seen.size() ? std::to_string(seen[i]) : "-") + " ";
    return s.empty() ? "none" : s;
}

TEST_F(ConsolePixelMapTest, TheMapsValueGoesOutOnEveryGridCellsColourChannels) {
    ShowFolderSpec spec;
    spec.home = home;
    spec.show_name = "pixels";
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    spec.activate_playbacks = 1;   // PB1 carries the pixel-map head's levels
    spec.pixel_map_show = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;

    // The head's own channels send the cue's levels; tint 128 x intensity 255 >> 8 = 127 and
    // 2 x 255 x 127 = 64770, high byte 253, on every cell's red, green and blue.
    std::vector<uint8_t> want(512, 0);
    for (const ShowFolderLevel& l : pixel_map_cue_levels) want[l.channel - 1] = l.level;
    for (uint32_t ch = 1; ch <= 3u * pixel_grid_width * pixel_grid_height; ++ch) want[ch - 1] = 253;

    Listener peer("127.255.255.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    console = start_console_program(home, home + "/console-output.txt");
    ASSERT_GT(console, 0);

    // The console holds its output back for five seconds after start, then the cue fades in.
    std::vector<uint8_t> last;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < end && last != want)
        if (auto p = peer.take(200)) {
            std::vector<uint8_t> s = slots_for(*p, 1);
            if (!s.empty()) last = std::move(s);
        }
    ASSERT_EQ(last, want) << "channels that differ: " << differences(last, want) << "\n" << console_text();

    // And it stays there: the map renders every tick, not once.
    int frames = 0;
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < settle)
        if (auto p = peer.take(100)) {
            std::vector<uint8_t> s = slots_for(*p, 1);
            if (s.empty()) continue;
            ++frames;
            EXPECT_EQ(s, want) << "channels that differ: " << differences(s, want);
        }
    EXPECT_GT(frames, 0);
}

}  // namespace
