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
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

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

    // The pixel-map show on loopback, PB1 active from the start.
    ShowFolderSpec pixel_show(const char* name) const {
        ShowFolderSpec spec;
        spec.home = home;
        spec.show_name = name;
        spec.ip_address = "127.0.0.1";
        spec.subnet_mask = "255.0.0.0";
        spec.activate_playbacks = 1;
        spec.pixel_map_show = true;
        return spec;
    }

    // The show whose PB1 plays the pixel-map FX of that hue, written, and the console started on it.
    void start_fx_show(const char* name, uint16_t hue) {
        ShowFolderSpec spec = pixel_show(name);
        spec.pixel_map_fx = true;
        spec.pixel_map_fx_hue = hue;
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        console = start_console_program(home, home + "/console-output.txt");
        ASSERT_GT(console, 0);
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
    const ShowFolderSpec spec = pixel_show("pixels");   // PB1 carries the pixel-map head's levels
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

TEST_F(ConsolePixelMapTest, APixelMapFxPlaysOnItsGroupsGridAndMovesOverTime) {
    Listener peer("127.255.255.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    start_fx_show("pixel-fx", 0);
    if (HasFatalFailure()) return;

    // The group's automatic grid is 7 x 7 with head i + 1 in cell i. The FX's bar lights one cell
    // of every row, the same column in each, at 253 on red, green and blue (tint 128 at full
    // level); every other channel stays 0. Over a few seconds the bar visits several columns.
    const uint32_t heads = uint32_t(pixel_grid_width) * pixel_grid_height;
    std::set<uint32_t> columns_seen;
    std::string bad;
    int frames = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < end && columns_seen.size() < 4)
        if (auto p = peer.take(200)) {
            std::vector<uint8_t> s = slots_for(*p, 1);
            if (s.size() < 3 * heads) continue;
            std::set<uint32_t> lit_columns;
            std::set<uint32_t> lit_rows;
            bool frame_ok = true;
            for (uint32_t h = 0; h < heads; ++h) {
                const uint8_t r = s[3 * h], g = s[3 * h + 1], b = s[3 * h + 2];
                if (r == 0 && g == 0 && b == 0) continue;
                if (r != 253 || g != 253 || b != 253) frame_ok = false;
                lit_columns.insert(h % pixel_fx_grid_columns);
                lit_rows.insert(h / pixel_fx_grid_columns);
            }
            for (size_t ch = 3 * heads; ch < s.size(); ++ch)
                if (s[ch] != 0) frame_ok = false;
            if (lit_columns.empty()) continue;   // before the FX's first step
            ++frames;
            const uint32_t column = *lit_columns.begin();
            const size_t rows_with_cell = column < heads % pixel_fx_grid_columns ? 7 : 6;
            if (!frame_ok || lit_columns.size() != 1 || lit_rows.size() != rows_with_cell) {
                bad = "frame " + std::to_string(frames) + ": " + std::to_string(lit_columns.size()) + " columns, " +
                      std::to_string(lit_rows.size()) + " rows lit";
                break;
            }
            columns_seen.insert(column);
        }
    ASSERT_TRUE(bad.empty()) << bad << "\n" << console_text();
    EXPECT_GE(columns_seen.size(), 4u) << frames << " frames with the bar\n" << console_text();
}

// A 24-bit BMP of one colour, written by hand: the test links no image library.
bool write_one_colour_bmp(const std::string& path, uint16_t width, uint16_t height, uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t row = (3u * width + 3) & ~3u;
    const uint32_t data = row * height;
    std::vector<uint8_t> f(54 + data, 0);
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) f[at + k] = uint8_t(v >> 8 * k);
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    f[26] = 1;    // planes
    f[28] = 24;   // bits per pixel
    put32(34, data);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* px = &f[54 + y * row + 3 * x];
            px[0] = b, px[1] = g, px[2] = r;
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    return bool(out);
}

// The pixel-map head on bank 1, picture 1 shows the show folder's bitmap001-001.bmp: a red picture
// the grid's size puts 253 on every cell's red channel and nothing on green and blue.
TEST_F(ConsolePixelMapTest, AShowFolderBitmapGoesOutOnTheGridsCells) {
    ShowFolderSpec spec = pixel_show("pixel-bitmap");
    spec.pixel_map_bitmap = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const std::string bitmaps = show_folder_data_path(home) + "/show/bitmaps";
    run_command("mkdir -p '" + bitmaps + "'");
    ASSERT_TRUE(write_one_colour_bmp(bitmaps + "/bitmap001-001.bmp", pixel_grid_width, pixel_grid_height, 255, 0, 0));

    const uint32_t cells = uint32_t(pixel_grid_width) * pixel_grid_height;
    std::vector<uint8_t> want(3 * cells, 0);
    for (uint32_t i = 0; i < cells; ++i) want[3 * i] = 253;

    Listener peer("127.255.255.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    console = start_console_program(home, home + "/console-output.txt");
    ASSERT_GT(console, 0);

    // Output starts five seconds after start; the picture is asked for once the cue plays.
    std::vector<uint8_t> last;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < end && last != want)
        if (auto p = peer.take(200)) {
            std::vector<uint8_t> s = slots_for(*p, 1);
            if (s.size() >= want.size()) last.assign(s.begin(), s.begin() + long(want.size()));
        }
    ASSERT_EQ(last, want) << "the grid's channels never showed the red bitmap; channels that differ: "
                          << differences(last, want) << "\n" << console_text();

    // The picture decoding started with the engine stops with it: the console ends on its own.
    const int status = stop_console_program(console);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << console_text();
}

// An FX given a hue (a third of a turn: green) lights its bar in that colour alone.
TEST_F(ConsolePixelMapTest, APixelMapFxGivenAHuePlaysInThatColour) {
    Listener peer("127.255.255.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    start_fx_show("pixel-fx-green", 333);
    if (HasFatalFailure()) return;
    const uint32_t heads = uint32_t(pixel_grid_width) * pixel_grid_height;
    int lit = 0;
    std::string bad;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (std::chrono::steady_clock::now() < end && lit < 20 && bad.empty())
        if (auto p = peer.take(200)) {
            const std::vector<uint8_t> s = slots_for(*p, 1);
            for (uint32_t h = 0; h < heads && h * 3 + 2 < s.size(); ++h) {
                if (s[3 * h] == 0 && s[3 * h + 1] == 0 && s[3 * h + 2] == 0) continue;
                ++lit;
                if (s[3 * h] != 0 || s[3 * h + 2] != 0 || s[3 * h + 1] == 0)
                    bad = "head " + std::to_string(h + 1) + " at " + std::to_string(s[3 * h]) + " " +
                          std::to_string(s[3 * h + 1]) + " " + std::to_string(s[3 * h + 2]);
            }
        }
    EXPECT_TRUE(bad.empty()) << bad << "\n" << console_text();
    EXPECT_GE(lit, 20) << console_text();
}

}  // namespace
