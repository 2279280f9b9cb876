// The started console on an X display (Xvfb, Mesa's software GL): Media Player > View Media Output
// opens the player inside the console, and what the console's programmer puts on universe 1
// selects the clip its output window shows; another element selected, another picture.
// Before any Qt header: the core records have members named like Qt keywords.
#include "core/input/setup_options.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/step_commands.h"
#include "core/engine/engine_tick.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QAction>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/media_control_universe.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "console/media/media_servers.h"
#include "console/media/pixmap_options.h"
#include "console/setup/setup_views.h"
#include "core/files/small_status_files.h"
#include "core/input/status_line.h"
#include "media/library/msex_service.h"
#include "media/src/configuration.h"
#include "media/src/player.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"

using namespace std::chrono_literals;

namespace {

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The centre of the player's window as the X server shows it.
void print_player_centre() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowTitle().startsWith("Stelmar")) continue;
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage();
        const QColor c = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        std::printf("player %s centre %d %d %d\n", w->windowTitle().toUtf8().constData(), c.red(), c.green(), c.blue());
    }
    std::fflush(stdout);
}

// The shown player's window title.
void print_player_title() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith("Stelmar")) std::printf("title %s\n", w->windowTitle().toUtf8().constData());
    std::fflush(stdout);
}

// The operator types a new name into that entry's name cell of setup.
void rename_player_entry() {
    set_command_line_text("Stage left");
    media_set_item(media_server_last_added(), 1);
    set_command_line_text("");
}

// Whether the media library's entries of the Media Player menu are enabled.
void print_conversion_entries() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->windowTitle().startsWith("Stelmar"))   // the player's own menus are not the console's
            for (QAction* a : w->findChildren<QAction*>()) {
                if (a->text() == "&Rebuild index") std::printf("rebuild index enabled %d\n", int(a->isEnabled()));
                if (a->text() == "&Window...") std::printf("window entry enabled %d\n", int(a->isEnabled()));
            }
    std::fflush(stdout);
}

// The modal dialog in front, named, then closed.
void print_and_close_modal() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        std::printf("modal %s\n", modal->metaObject()->className());
        modal->close();
    }
    std::fflush(stdout);
}

// The player window's full-screen state (without a window manager its size stays).
void print_player_state() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith("Stelmar"))
            std::printf("full screen %d\n", int(w->isFullScreen()));
    std::fflush(stdout);
}

// The operator closes the player's window with the window's own close button.
void close_player_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith("Stelmar")) w->close();
}

// Whether the console's "View Media Output" entry is checked, and how many player windows show.
void print_view_entry() {
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle().startsWith("Stelmar")) ++shown;
        if (w->windowTitle().startsWith("Stelmar")) continue;
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == "&View Media Output") std::printf("view entry checked %d\n", int(a->isChecked()));
    }
    std::printf("player windows shown %d\n", shown);
    std::fflush(stdout);
}

bool make_clip(const QString& ffmpeg, const QString& path, const QString& filter) {
    return QProcess::execute(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=0x00ff00:size=300x220:rate=25:duration=1",
                                      "-vf", filter, "-c:v", "rawvideo", "-pix_fmt", "rgb24", path}) == 0;
}

// A still picture of one colour, drawn in RGB so it keeps its exact values.
bool make_still(const QString& ffmpeg, const QString& path, const char* colour) {
    return QProcess::execute(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                      QString("color=c=%1:size=640x480:rate=5:duration=1,format=rgb24").arg(colour),
                                      "-c:v", "rawvideo", "-pix_fmt", "rgb24", path}) == 0;
}

bool near(int value, int expected) { return value >= expected - 8 && value <= expected + 8; }

// The started console in a network of its own, on an X display, with a home of its own.
struct ConsoleMediaPlayer : ::testing::Test {
    void SetUp() override {
        if (!tool_on_path("Xvfb") || !tool_on_path("ffmpeg")) GTEST_SKIP() << "Xvfb or ffmpeg missing (scripts/install-deps.sh test)";
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(display.start());
        ASSERT_TRUE(net.enter_console());
        root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root->isValid());
        home = root->path() + "/home";
        ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    }
    // Runs the console with the steps on the display until the child says `until` (or has run
    // every step); its exit status.
    int run_console(const QString& output, const std::vector<DeskStep>& steps, const char* until) {
        QFile::remove(output);
        set_desk_child_display(display.name);
        pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), steps, 500ms);
        EXPECT_GT(console, 0);
        if (console <= 0) return -1;
        const auto end = std::chrono::steady_clock::now() + 90s;
        auto said = [&output](const char* text) { return file_text(output).find(text) != std::string::npos; };
        while (!said("steps done") && !said(until) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        const int status = stop_console_program(console);
        set_desk_child_display("");
        return status;
    }
    OlaPeerNetwork net;
    std::string why;
    VirtualDisplay display;
    std::unique_ptr<QTemporaryDir> root;
    QString home;
};

TEST_F(ConsoleMediaPlayer, TheConsolesOutputSelectsTheClipItsEmbeddedPlayerShows) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.dimmer_universes = 1;   // every slot of universe 1 patched; its chase stays off
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString bank = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/media/001_Bank";
    ASSERT_TRUE(QDir().mkpath(bank));
    ASSERT_TRUE(make_clip("ffmpeg", bank + "/001_green.nut", "null"));
    ASSERT_TRUE(make_clip("ffmpeg", bank + "/002_grey.nut", "drawbox=x=0:y=0:w=300:h=220:color=0x808080:t=fill"));
    const QString output = home + "/console-output.txt";

    std::vector<DeskStep> steps = {[] {}, [] {}, &print_conversion_entries, [] { trigger_desk_menu("&View Media Output"); }};
    for (int i = 0; i < 4; ++i) steps.push_back([] {});
    // Without an entry of its own the player sees zeros, whatever the console's output holds.
    steps.push_back([] { program_universe(2); });
    for (int i = 0; i < 6; ++i) steps.push_back([] {});
    steps.push_back(&print_player_centre);
    steps.push_back(&add_player_entry);
    steps.push_back([] {});
    steps.push_back(&print_player_title);
    steps.push_back(&rename_player_entry);
    steps.push_back([] {});
    steps.push_back(&print_player_title);
    steps.push_back([] { program_player(2); });
    for (int i = 0; i < 6; ++i) steps.push_back([] {});
    steps.push_back(&print_player_centre);
    steps.push_back([] { program_player(1); });
    for (int i = 0; i < 6; ++i) steps.push_back([] {});
    steps.push_back(&print_player_centre);
    steps.push_back([] { trigger_desk_menu("&Full Screen"); });
    steps.push_back([] {});
    steps.push_back(&print_player_state);
    steps.push_back([] { trigger_desk_menu("&Full Screen"); });
    steps.push_back([] {});
    steps.push_back(&print_player_state);
    steps.push_back(&print_conversion_entries);
    steps.push_back([] { QTimer::singleShot(0, [] { trigger_desk_menu("&Window..."); }); });
    steps.push_back([] {});
    steps.push_back(&print_and_close_modal);
    steps.push_back([] {});
    steps.push_back([] { trigger_desk_menu("&View Media Output"); });
    steps.push_back([] {});
    steps.push_back(&print_player_centre);
    steps.push_back(&print_conversion_entries);
    const int status = run_console(output, steps, "steps done");
    // The player, hidden but alive, ends with the console's orderly stop.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string said = file_text(output);
    std::vector<std::array<int, 3>> centres;
    for (size_t at = said.find("player "); at != std::string::npos; at = said.find("player ", at + 1)) {
        const size_t c = said.find(" centre ", at);
        std::array<int, 3> rgb{};
        if (c != std::string::npos && std::sscanf(said.c_str() + c, " centre %d %d %d", &rgb[0], &rgb[1], &rgb[2]) == 3)
            centres.push_back(rgb);
    }
    // Shown three times (black without an entry of its own, then grey, then green), hidden by the
    // second View Media Output.
    ASSERT_EQ(centres.size(), 3u) << said;
    EXPECT_TRUE(centres[0][0] < 10 && centres[0][1] < 10 && centres[0][2] < 10) << said;
    EXPECT_TRUE(near(centres[1][0], 128) && near(centres[1][1], 128) && near(centres[1][2], 128)) << said;
    EXPECT_TRUE(centres[2][0] < 10 && centres[2][1] > 245 && centres[2][2] < 10) << said;
    // Head 9 of the load show (16 channels a head) starts the player's control block.
    EXPECT_NE(said.find("control block at 129\n"), std::string::npos) << said;
    // Its entry of the media-server table names it, and renaming the entry in setup renames it.
    const size_t named = said.find("title Stelmar (Server ");
    ASSERT_NE(named, std::string::npos) << said;
    const std::string number = said.substr(named + 22, said.find(' ', named + 22) - named - 22);
    EXPECT_NE(said.find("title Stelmar (Server " + number + " 'Deck')\n"), std::string::npos) << said;
    EXPECT_NE(said.find("title Stelmar (Server " + number + " 'Stage left')\n", named), std::string::npos) << said;
    // The library's entries: off before the player, on while it runs, off once it is hidden.
    const size_t off = said.find("rebuild index enabled 0\n"), run = said.find("rebuild index enabled 1\n", off);
    EXPECT_NE(off, std::string::npos) << said;
    EXPECT_NE(run, std::string::npos) << said;
    EXPECT_NE(said.find("rebuild index enabled 0\n", run), std::string::npos) << said;
    // So is Window..., which opens the player's window dialog.
    const size_t window_off = said.find("window entry enabled 0\n"), window_on = said.find("window entry enabled 1\n", window_off);
    EXPECT_NE(window_off, std::string::npos) << said;
    EXPECT_NE(window_on, std::string::npos) << said;
    EXPECT_NE(said.find("window entry enabled 0\n", window_on), std::string::npos) << said;
    EXPECT_NE(said.find("modal WindowSizeDialog\n", window_on), std::string::npos) << said;
    // Full Screen on, then off again.
    const size_t on = said.find("full screen 1\n");
    EXPECT_NE(on, std::string::npos) << said;
    EXPECT_NE(said.find("full screen 0\n", on), std::string::npos) << said;
    EXPECT_NE(said.find("Message: Stelmar started"), std::string::npos) << said;
    EXPECT_NE(said.find("Message: Stelmar stopped"), std::string::npos) << said;
    const std::string log = console_log_text(home.toStdString());
    EXPECT_NE(log.find("Starting Stelmar - ToggleMP() from menu"), std::string::npos) << log;
    EXPECT_NE(log.find("Stopping Stelmar - ToggleMP() from menu"), std::string::npos) << log;
}

// The media feed: a step's "PX1/100" switches grid 1's feed on, the feed has the console make its
// player (hidden), and the red picture its layer 1 plays goes out on the grid's hundred RGB heads
// of universe 2, as tshark reads the ArtDmx on the node's side; "PX1/0" leaves them black.
// Closing the player's window ends the player as the menu entry does: the entry is no longer
// checked and the console says so.
TEST_F(ConsoleMediaPlayer, ClosingThePlayersWindowStopsItAsTheMenuEntryDoes) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.dimmer_universes = 1;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    // A library of its own: no offer of the basic media stands in front.
    const QString bank = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/media/001_Bank";
    ASSERT_TRUE(QDir().mkpath(bank));
    ASSERT_TRUE(make_clip("ffmpeg", bank + "/001_green.nut", "null"));
    const QString output = home + "/console-output.txt";
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { trigger_desk_menu("&View Media Output"); }};
    for (int i = 0; i < 4; ++i) steps.push_back([] {});
    steps.push_back(&print_view_entry);
    steps.push_back(&close_player_window);
    steps.push_back([] {});
    steps.push_back(&print_view_entry);
    const int status = run_console(output, steps, "steps done");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = file_text(output);
    const size_t closed = said.find("player windows shown 1");
    ASSERT_NE(closed, std::string::npos) << said;
    EXPECT_NE(said.find("view entry checked 1"), std::string::npos) << said;
    const std::string after = said.substr(closed + 1);
    EXPECT_NE(after.find("view entry checked 0"), std::string::npos) << said;
    EXPECT_NE(after.find("player windows shown 0"), std::string::npos) << said;
}

TEST_F(ConsoleMediaPlayer, ARedLayerOfThePlayerDrivesTheHeadsOfAGrid) {
    if (!tool_on_path("tshark"))
        GTEST_SKIP() << "tshark missing (scripts/install-deps.sh test)";
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.dimmer_universes = 1;   // the player's control universe
    spec.artnet_universes = 2;
    spec.media_feed_grid = true;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString bank = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/media/001_Bank";
    ASSERT_TRUE(QDir().mkpath(bank));
    ASSERT_TRUE(make_still("ffmpeg", bank + "/001_red.nut", "red"));
    const QString output = home + "/console-output.txt";

    const std::string capture_folder = make_scratch_folder("cv-media-feed");
    ASSERT_FALSE(capture_folder.empty());
    run_command("chmod 777 '" + capture_folder + "'");   // dumpcap writes as its own user
    const std::string pcap = capture_folder + "/wire.pcap";
    pid_t capture = spawn(net.in_peer_ns({"tshark", "-q", "-i", "any", "-f", "udp port 6454", "-w", pcap}),
                          net.folder + "/tshark.log");
    ASSERT_GT(capture, 0);
    ASSERT_TRUE(wait_for_capture_start(net.folder + "/tshark.log")) << file_text(QString::fromStdString(net.folder + "/tshark.log"));

    // The grid samples the middle fifth of the layer each way, well inside the picture. Once the
    // console's output holds the red heads the feed is switched off again; once they are black
    // and a few frames later, the child says so.
    std::vector<DeskStep> steps = {[] {}, [] {}, [] {
                                       SmPixmapOptions::forGrid(1)->setWidth(0.2f);
                                       SmPixmapOptions::forGrid(1)->setHeight(0.2f);
                                       std::printf("feed on %d\n", run_step_macro_text(0, "PX1/100"));
                                       std::fflush(stdout);
                                   }};
    steps.push_back([] {
        add_player_entry();
        program_player(1);
    });
    for (int i = 0; i < 80; ++i)
        steps.push_back([] {
            static int phase = 0, black_steps = 0;
            uint8_t heads[3 * media_feed_side * media_feed_side];
            if (engine::read_published_frame(engine::PublishedFrame::output, media_feed_first_channel, heads,
                                             sizeof heads) != sizeof heads)
                return;
            bool red = true, black = true;
            for (size_t k = 0; k < sizeof heads; ++k) {
                red = red && heads[k] == (k % 3 == 0 ? 255 : 0);
                black = black && heads[k] == 0;
            }
            if (phase == 0 && red) {
                std::printf("feed red\nfeed off %d\n", run_step_macro_text(0, "PX1/0"));
                phase = 1;
            } else if (phase == 1 && black && ++black_steps == 3) {
                std::printf("feed black\n");
                phase = 2;
            }
            std::fflush(stdout);
        });
    const int status = run_console(output, steps, "feed black");
    kill(capture, SIGINT);
    wait_for_exit(capture, 3000ms);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = file_text(output);
    EXPECT_NE(said.find("feed on 1"), std::string::npos) << said;
    EXPECT_NE(said.find("feed red"), std::string::npos) << said;
    EXPECT_NE(said.find("feed black"), std::string::npos) << said;
    const std::string log = console_log_text(home.toStdString());
    EXPECT_NE(log.find("Stelmar starting - createPlayer pixmap"), std::string::npos) << log;

    // Universe 2 as tshark decodes it: FF 00 00 on each of the grid's heads while the feed runs,
    // nothing after them; once it is off, the heads (colour channels, no intensity) are black.
    const std::string frames = run_command("tshark -r '" + pcap + "' -Y 'artnet.header.opcode == 0x5000' -T fields "
                                           "-e artnet.output.universe -e dmx_chan.data_filter 2>/dev/null");
    std::vector<std::string> universe_two;
    for (size_t at = 0; at < frames.size();) {
        const size_t line_end = frames.find('\n', at);
        std::string line = frames.substr(at, line_end - at);
        if (line.rfind("2\t", 0) == 0) {
            line.erase(0, 2);
            line.erase(std::remove(line.begin(), line.end(), ':'), line.end());
            universe_two.push_back(line);
        }
        if (line_end == std::string::npos) break;
        at = line_end + 1;
    }
    ASSERT_FALSE(universe_two.empty()) << frames.substr(0, 2000) << log;
    std::string red;
    for (int i = 0; i < media_feed_side * media_feed_side; ++i) red += "ff0000";
    const std::string rest(1024 - red.size(), '0');
    EXPECT_NE(std::find(universe_two.begin(), universe_two.end(), red + rest), universe_two.end())
        << universe_two.back() << "\n" << log;
    EXPECT_EQ(universe_two.back(), std::string(1024, '0'));
    EXPECT_NE(said.find("feed off 1"), std::string::npos) << said;
    EXPECT_EQ(run_command("tshark -r '" + pcap + "' -Y _ws.malformed 2>/dev/null"), "");
    run_command("rm -rf '" + capture_folder + "'");
}

// A live source of the console's pixel map: the show's pixel-map head switched to live images of
// the media-server entry that is the embedded player samples the player's output, whose layer 1
// plays red on its control universe 2; each grid cell then has the map's red (tint 128: 253) and
// no green or blue, where the show's own shape lit all three.
TEST_F(ConsoleMediaPlayer, APixelMapsLiveSourceSamplesTheEmbeddedPlayersOutput) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.pixel_map_show = true;
    spec.activate_playbacks = 1;
    spec.artnet_universes = 2;
    spec.media_control_universe_two = true;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString bank = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/media/001_Bank";
    ASSERT_TRUE(QDir().mkpath(bank));
    ASSERT_TRUE(make_still("ffmpeg", bank + "/001_red.nut", "red"));
    const QString output = home + "/console-output.txt";

    constexpr uint32_t cells = uint32_t(pixel_grid_width) * pixel_grid_height;
    // What the grid's channels hold: "white" (all three lit), "red" (red alone) or "other".
    static const auto grid_colour = [] {
        uint8_t levels[3 * cells];
        if (engine::read_published_frame(engine::PublishedFrame::output, 1, levels, sizeof levels) != sizeof levels)
            return "none";
        bool white = true, red = true;
        for (uint32_t k = 0; k < sizeof levels; ++k) {
            white = white && levels[k] == 253;
            red = red && levels[k] == (k % 3 == 0 ? 253 : 0);
        }
        return white ? "white" : red ? "red" : "other";
    };
    std::vector<DeskStep> steps = {[] {}, [] {}, [] {
                                       std::printf("grid before %s\n", grid_colour());
                                       std::fflush(stdout);
                                       trigger_desk_menu("&View Media Output");
                                   }};
    steps.push_back([] {
        // The player's own entry, its ten heads on universe 2 (heads 201 on).
        const int added = media_server_add(media_stelmar, "Stelmar", 0, 10, 201, media_flag_enabled, 0);
        const int entry = int(media_server_last_added());
        MSEXServer::checkPlayerServerId();
        std::printf("entry added %d at %d\n", added, entry);
        std::fflush(stdout);
        program_player(1);
        set_channel_programmer_value(pixel_map_head_channel + 17, 127, nullptr);   // live images
        set_channel_programmer_value(pixel_map_head_channel + 18, uint8_t(6 + entry), nullptr);
    });
    for (int i = 0; i < 60; ++i)
        steps.push_back([] {
            static bool said = false;
            if (!said && std::string(grid_colour()) == "red") {
                std::printf("grid live red\n");
                std::fflush(stdout);
                said = true;
            }
        });
    const int status = run_console(output, steps, "grid live red");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = file_text(output);
    EXPECT_NE(said.find("grid before white"), std::string::npos) << said;
    EXPECT_NE(said.find("entry added 1"), std::string::npos) << said;
    EXPECT_NE(said.find("grid live red"), std::string::npos) << said << console_log_text(home.toStdString());
}

// A GO that waits on the player: PB1's first step says "G0/1/200/1", and the console, its player
// shown and its layer 1 looping a 4 s clip, goes to the second step (the dimmer at 1 at 64) only
// once layer 1 has run past 2 s and started again.
TEST_F(ConsoleMediaPlayer, AStepWaitingOnLayerOnesTimeGoesWhenTheClipStartsAgain) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.artnet_universes = 2;
    spec.media_control_universe_two = true;
    spec.activate_playbacks = 1;   // PB1's GO at the start
    spec.pb1_first_step_text = "G0/1/200/1";
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString bank = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/media/001_Bank";
    ASSERT_TRUE(QDir().mkpath(bank));
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "color=c=0x00ff00:size=64x48:rate=25:duration=4", "-c:v", "rawvideo",
                                           "-pix_fmt", "rgb24", bank + "/001_green.nut"}),
              0);
    const QString output = home + "/console-output.txt";

    std::vector<DeskStep> steps = {[] {}, [] {}, [] { trigger_desk_menu("&View Media Output"); }};
    steps.push_back([] {
        // The player's own entry, its ten heads on universe 2 (heads 201 on).
        media_server_add(media_stelmar, "Stelmar", 0, 10, 201, 0, 0);
        MSEXServer::checkPlayerServerId();
        program_player(1);
        // The whole clip, not its first frame alone: the end frame (three bytes from the
        // layer's 127th channel) past any clip's last.
        const uint32_t start = player_control_start();
        if (start)
            for (uint32_t c : {126u, 127u, 128u}) set_channel_programmer_value(start + c, 255, nullptr);
    });
    for (int i = 0; i < 70; ++i)
        steps.push_back([] {
            static bool said = false;
            uint8_t dimmer = 0;
            engine::read_published_frame(engine::PublishedFrame::output, 1, &dimmer, 1);
            std::printf("layer 1 at %u, PB1 %d on step %d, dimmer %d\n", unsigned(player_layer_time(0)),
                        int(playback_state.active[0]), int(playback_state.current_step[0]), int(dimmer));
            if (!said && playback_state.current_step[0] == 1 && dimmer == pb1_second_step_dimmer) {
                std::printf("went on\n");
                said = true;
            }
            std::fflush(stdout);
        });
    const int status = run_console(output, steps, "went on");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = file_text(output);
    // Active on step 1 and held there while layer 1 runs up past 2 s; then on step 2.
    unsigned time = 0;
    int active = 0, step = 0, dimmer = 0;
    bool held_past = false;
    for (size_t at = said.find("layer 1 at "); at != std::string::npos; at = said.find("layer 1 at ", at + 1)) {
        if (std::sscanf(said.c_str() + at, "layer 1 at %u, PB1 %d on step %d, dimmer %d", &time, &active, &step, &dimmer) != 4)
            continue;
        if (step == 1) break;
        held_past = held_past || (active == 1 && time > 200 && dimmer == 255);
    }
    EXPECT_TRUE(held_past) << said;
    EXPECT_NE(said.find("went on"), std::string::npos) << said << console_log_text(home.toStdString());
}

}  // namespace

// A show saved while the player ran starts it again about a second into the next run, by itself:
// on the desk and on the playback-only desk, which has no menus.
TEST_F(ConsoleMediaPlayer, AShowSavedWhileThePlayerRanStartsItAgainInEveryRole) {
    for (const bool playback : {false, true}) {
        SCOPED_TRACE(playback ? "playback role" : "desk role");
        QDir(home + "/Documents/Corvane").removeRecursively();
        ShowFolderSpec spec;
        spec.home = home.toStdString();
        small_status_state.media_server_words[0] |= Configuration::EMBEDDED_RUNNING;
        const bool written = write_show_folder(spec, why);
        small_status_state.media_server_words[0] &= ~uint32_t(Configuration::EMBEDDED_RUNNING);
        ASSERT_TRUE(written) << why;
        const QString output = home + "/console-output.txt";
        QFile::remove(output);
        // Offscreen: the start is decided before the player draws anything.
        std::vector<DeskStep> steps(10, [] {});
        pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), steps, 500ms,
                                                 playback ? std::vector<std::string>{"playback"} : std::vector<std::string>{});
        ASSERT_GT(console, 0);
        const char* const started = "Starting Stelmar - prog_mp_options auto startup";
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (file_text(output).find("steps done") == std::string::npos &&
               console_log_text(home.toStdString()).find(started) == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        stop_console_program(console);
        const std::string log = console_log_text(home.toStdString());
        EXPECT_NE(log.find(started), std::string::npos) << log << file_text(output);
    }
}
