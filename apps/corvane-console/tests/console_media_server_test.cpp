// The started console and a started stelmar-server on two hosts (network namespaces, 127.10.0.x):
// the server's CITP announcement reaches the console's discovery, and SETUP's GET THUMBS on the
// server's entry makes the media thread connect to the port the server announced and read its
// library list.
// Before any Qt header: the core records have members named like Qt keywords.
#include "core/files/settings_record.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/platform/socket.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "console/media/citp_discovery.h"
#include "console/media/media_servers.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_records.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"

using namespace std::chrono_literals;

namespace {

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

constexpr int setup_window = 4;

void print_peers() {
    for (int i = 0; i < citp_peer_slots; ++i) {
        const CitpPeer p = citp_peer(i);
        if (!p.address) continue;
        char dotted[20];
        std::printf("peer %s %u %u\n", format_ipv4(p.address, dotted, sizeof dotted), unsigned(p.port), unsigned(p.kind));
    }
    std::fflush(stdout);
}

TEST(ConsoleMediaServer, AStelmarServerOnAnotherHostIsDiscoveredAndItsLibrariesRead) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    OlaPeerNetwork net;
    std::string why;
    if (!net.start(why)) GTEST_SKIP() << why;
    VirtualDisplay display;
    ASSERT_TRUE(display.start());

    // The media server's own folder: one bank of two (empty) files, announced to the console.
    QTemporaryDir server_root;
    ASSERT_TRUE(server_root.isValid());
    ASSERT_TRUE(QDir().mkpath(server_root.path() + "/show/media/001_Bank"));
    for (const char* name : {"001_a.nut", "002_b.nut"}) QFile(server_root.path() + "/show/media/001_Bank/" + name).open(QIODevice::WriteOnly);
    const std::string server_log = server_root.path().toStdString() + "/server.log";
    pid_t server = spawn(net.in_peer_ns({"sh", "-c", "cd '" + server_root.path().toStdString() + "' && exec " + CORVANE_STELMAR_PROGRAM}),
                         server_log,
                         {"STELMAR_CITP_ANNOUNCE=" + std::string(OlaPeerNetwork::console_address) + ":4809",
                          "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name, "LIBGL_ALWAYS_SOFTWARE=1"});
    ASSERT_GT(server, 0);

    ASSERT_TRUE(net.enter_console());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.setup_values = {{opt_standard_logging, 0}, {opt_extended_logging, 1}};   // both "Yes": the log tells
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString output = home + "/console-output.txt";

    std::vector<DeskStep> steps = {[] {}, [] {},
                                   [] {
                                       // What SETUP's media view leaves for a Stelmar server on 127.10.0.2.
                                       SettingsMediaServer& m = settings_record_state.media_servers[0];
                                       std::snprintf(m.name, sizeof m.name, "Deck");
                                       m.words[0] = media_stelmar;
                                       m.address = make_ipv4(127, 10, 0, 2);
                                       m.flags = media_flag_enabled;
                                   }};
    for (int i = 0; i < 8; ++i) steps.push_back([] {});   // a few announcements
    steps.push_back(&print_peers);
    steps.push_back([] { press_desk_shortcut('S'); });
    steps.push_back([] {});
    steps.push_back([] {
        run_setup_action(0x40003, 0, 0);   // the media servers
        console_window(setup_window)->cursor = 0;
        run_setup_action(0x40022, 0, 0);   // GET THUMBS
    });
    for (int i = 0; i < 10; ++i) steps.push_back([] {});
    steps.push_back([] {
        std::printf("link %s\n", media_link_status_text(0).c_str());
        std::fflush(stdout);
    });
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), steps);
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (file_text(output).find("steps done") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    stop_console_program(console);
    stop_process(server);
    const std::string said = file_text(output);
    EXPECT_NE(said.find("peer 127.10.0.2 48"), std::string::npos) << said << file_text(QString::fromStdString(server_log));
    EXPECT_NE(said.find("link Connected"), std::string::npos) << said;
    const std::string log = console_log_text(home.toStdString());
    EXPECT_NE(log.find("CITP PLOC : 127.10.0.2 MediaServer"), std::string::npos) << log;
    EXPECT_NE(log.find("Connected to MSEX"), std::string::npos) << log;
    EXPECT_NE(log.find("Got library elements"), std::string::npos) << log;
}

}  // namespace
