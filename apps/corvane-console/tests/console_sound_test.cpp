// Sound to light through the started console: a PulseAudio server of the test's own with a null
// sink, the console's "Audio input" set to the sound card and the sink's monitor chosen in Tools >
// Sound Input, and a pixel-map head playing the sound display on band 4. The grid's cells stay
// dark while the sink is silent, light while a 1 kHz tone plays into it, and go dark again when
// the tone stops, in the ArtDmx a socket on loopback reads.
#include "apps/corvane-console/tests/console_child.h"
#include "core/input/setup_options.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/output/artnet_codec.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "media/src/tests/pulse_test_server.h"
#include "console/setup/setup_views.h"
#include "console/windows/window_hooks.h"
#include "media/src/sound_input_reader.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr uint32_t audio_from_sound_card = 5;
constexpr uint32_t cell_channels = 3u * pixel_grid_width * pixel_grid_height;

// In the console: Tools > Sound Input, and the sink's monitor chosen in its list.
void choose_tone_monitor_action() {
    if (auto open = window_hooks().open_sound_input_dialog) open();
    QComboBox* devices = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SelectAudioDeviceDialog" && w->isVisible()) devices = w->findChild<QComboBox*>("deviceCombo");
    const int row = devices ? devices->findText(pulse_test_monitor_name()) : -1;
    if (row >= 0) devices->setCurrentIndex(row);
    std::printf("sound: %d inputs listed, monitor at row %d\n", devices ? devices->count() : -1, row);
    std::fflush(stdout);
}

// In the console: SETUP's "Audio input" set to the sound card, as the operator types it.
void choose_sound_card_in_setup_action() {
    int row = -1;
    for (int r = 0; r < setup_option_count; ++r)
        if (setup_options[r].id == opt_audio_input) row = r;
    const int set = row >= 0 ? apply_setup_option(row, "5") : 0;
    std::printf("sound: audio input set %d to %u, listening %d\n", set, unsigned(setup_value(opt_audio_input)),
                sound_input_watchdog_interval() > 0 ? 1 : 0);
    std::fflush(stdout);
}

// In the console, with nothing chosen anywhere: is the sound input's watchdog running?
void report_listening_action() {
    std::printf("sound: audio input %u, listening %d\n", unsigned(setup_value(opt_audio_input)),
                sound_input_watchdog_interval() > 0 ? 1 : 0);
    std::fflush(stdout);
}

// Universe 1's slots of an ArtDmx; empty for anything else.
std::vector<uint8_t> universe_one(const std::vector<uint8_t>& packet) {
    ArtnetDmxView v;
    if (!parse_artnet_dmx(packet.data(), packet.size(), v) || v.port_address != 1) return {};
    return std::vector<uint8_t>(v.slots, v.slots + v.slot_count);
}

// The cells' level when every cell channel holds the same value, else -1.
int uniform_cell_level(const std::vector<uint8_t>& s) {
    if (s.size() < cell_channels) return -1;
    for (uint32_t ch = 1; ch < cell_channels; ++ch)
        if (s[ch] != s[0]) return -1;
    return s[0];
}

struct ConsoleSoundTest : ::testing::Test {
    PulseTestServer pulse;
    std::string home;
    pid_t console = 0;

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        if (!PulseTestServer::tools_installed()) GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
        std::string why;
        ASSERT_TRUE(pulse.start(why)) << why;
        home = make_scratch_folder("cv-console-sound");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        if (console > 0) {
            kill(console, SIGKILL);
            waitpid(console, nullptr, 0);
        }
        unsetenv("PULSE_SERVER");
        if (!home.empty()) run_command("rm -rf '" + home + "'");
    }
    std::string console_text() const {
        return console_log_text(home) + run_command("cat '" + home + "/console-output.txt' 2>/dev/null");
    }
    // A console whose show has "Audio input" on no input runs the action once started, and the
    // test waits until the console says something starting with `said` (at most 40 s).
    void start_without_audio_input(void (*action)(), const std::string& said) {
        ShowFolderSpec spec;
        spec.home = home;
        spec.show_name = "sound";
        spec.ip_address = "127.0.0.1";
        spec.subnet_mask = "255.0.0.0";
        spec.setup_values = {{opt_audio_input, 0}};
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        setenv("PULSE_SERVER", pulse.address().c_str(), 1);
        console = start_console_child(home, home + "/console-output.txt", nullptr, 7s, action);
        ASSERT_GT(console, 0);
        const auto end = std::chrono::steady_clock::now() + 40s;
        while (console_text().find(said) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(200ms);
    }
};

// Reads universe 1 until `done` holds for a frame or the limit passes; the last cell level seen.
int watch_cells(Listener& peer, std::chrono::seconds limit, const std::function<bool(int)>& done) {
    int level = -2;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
        if (auto p = peer.take(200)) {
            const std::vector<uint8_t> s = universe_one(*p);
            if (s.empty()) continue;
            level = uniform_cell_level(s);
            if (done(level)) break;
        }
    return level;
}

TEST_F(ConsoleSoundTest, APixelMapOnBandFourLightsWhileAToneIntoTheSoundServerPlays) {
    ShowFolderSpec spec;
    spec.home = home;
    spec.show_name = "sound";
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    spec.activate_playbacks = 1;
    spec.pixel_map_show = true;
    spec.pixel_map_sound = true;
    spec.setup_values = {{opt_audio_input, audio_from_sound_card}};
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;

    Listener peer("127.255.255.255", artnet_port);
    ASSERT_GT(peer.socket, 0);
    setenv("PULSE_SERVER", pulse.address().c_str(), 1);   // the console's sound library finds the test's server
    console = start_console_child(home, home + "/console-output.txt", nullptr, 7s, &choose_tone_monitor_action);
    ASSERT_GT(console, 0);

    // Silence: once the output hold-off is over and the monitor is chosen, the cells are dark.
    const auto silent_until = std::chrono::steady_clock::now() + 10s;
    int level = watch_cells(peer, 25s, [&](int l) { return l == 0 && std::chrono::steady_clock::now() > silent_until; });
    ASSERT_EQ(level, 0) << "the grid is not dark before the tone\n" << console_text();
    EXPECT_NE(console_text().find("monitor at row"), std::string::npos) << console_text();
    EXPECT_EQ(console_text().find("monitor at row -1"), std::string::npos) << console_text();

    // The tone lights every cell alike; the sound display scales the shape's 253 by the level.
    // (A loaded machine can take seconds before the sound server's first blocks reach the input.)
    ASSERT_TRUE(pulse.play_tone(1000, 40, why)) << why;
    level = watch_cells(peer, 30s, [](int l) { return l >= 100; });
    EXPECT_GE(level, 100) << "the tone did not light the grid\n" << console_text();
    EXPECT_LE(level, 253);

    // And the grid follows the sound down again.
    pulse.stop_tone();
    level = watch_cells(peer, 15s, [](int l) { return l == 0; });
    EXPECT_EQ(level, 0) << "the grid stayed lit after the tone\n" << console_text();
}

TEST_F(ConsoleSoundTest, TheSoundCardChosenInSetupWhileTheConsoleRunsStartsListening) {
    start_without_audio_input(&choose_sound_card_in_setup_action, "sound: audio input set");
    EXPECT_NE(console_text().find("sound: audio input set 1 to 5, listening 1"), std::string::npos)
        << "the sound card waited for a restart\n" << console_text();
}

// The sound card is listened to from start-up, whatever "Audio input" says: choosing it later
// needs no restart and no separate start.
TEST_F(ConsoleSoundTest, TheConsoleListensToTheSoundCardFromStartWhateverAudioInputSays) {
    start_without_audio_input(&report_listening_action, "sound: audio input");
    EXPECT_NE(console_text().find("sound: audio input 0, listening 1"), std::string::npos)
        << "the sound input waited for the sound card to be chosen\n" << console_text();
}

}  // namespace
