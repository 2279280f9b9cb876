// The started console and a started stelmar-server on two hosts (network namespaces, 127.10.0.x):
// the server's CITP announcement reaches the console's discovery, and SETUP's GET THUMBS on the
// server's entry makes the media thread connect to the port the server announced and read its
// library list.
// Before any Qt header: the core records have members named like Qt keywords.
#include "core/files/head_library_jobs.h"
#include "core/files/settings_record.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/platform/socket.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "console/media/citp_discovery.h"
#include "console/media/media_servers.h"
#include "console/setup/setup_window.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/popup_geometry.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"

using namespace std::chrono_literals;

namespace {

// Returns an empty string when the file cannot be opened, so the wait loops can poll the console's
// output before the child has created it.
std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The window id under which SETUP is looked up, posted to and compared with the current window in
// the steps below.
constexpr int setup_window = 4;

void print_peers() {
    for (int i = 0; i < citp_peer_slots; ++i) {
        const CitpPeer p = citp_peer(i);
        if (!p.address) continue;
        char dotted[20];
        std::printf("peer %s %u %u\n", format_ipv4(p.address, dotted, sizeof dotted), unsigned(p.port), unsigned(p.kind));
    }
    // The parent polls the output file while the child still runs, so text left in the stdio
    // buffer would not be seen in time.
    std::fflush(stdout);
}

TEST(ConsoleMediaServer, AStelmarServerOnAnotherHostIsDiscoveredAndItsLibrariesRead) {
    // Missing tools or a network that cannot be set up skip the test rather than fail it, and this
    // is decided before any process is started.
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
    ASSERT_TRUE(QDir().mkpath(server_root.path() + "/user/firmware"));   // an installed server
    // Opening for writing creates each file, and the temporary QFile closes it at once, which
    // leaves it empty.
    for (const char* name : {"001_a.nut", "002_b.nut"}) QFile(server_root.path() + "/show/media/001_Bank/" + name).open(QIODevice::WriteOnly);
    const std::string server_log = server_root.path().toStdString() + "/server.log";
    // The server looks for its folders relative to its working directory, hence the cd. The exec
    // replaces the shell, so no shell is left between the server and the signal that stops it. The
    // announcement goes straight to the console's address on port 4809.
    pid_t server = spawn(net.in_peer_ns({"sh", "-c", "cd '" + server_root.path().toStdString() + "' && exec " + CORVANE_STELMAR_PROGRAM}),
                         server_log,
                         {"STELMAR_CITP_ANNOUNCE=" + std::string(OlaPeerNetwork::console_address) + ":4809",
                          "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name, "LIBGL_ALWAYS_SOFTWARE=1"});
    ASSERT_GT(server, 0);

    // Has to come before the console is started, because a forked child inherits the network
    // namespace of its parent. The server was already placed on the peer host by its own command
    // line.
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

    // The steps run in order inside the console child, so what they change is the child's memory
    // and not this process's. An empty step does nothing but let time pass before the next one.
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
    // Printed before SETUP is opened, so the peer found here comes from the announcement alone and
    // not from GET THUMBS.
    steps.push_back(&print_peers);
    steps.push_back([] { press_desk_shortcut('S'); });
    steps.push_back([] {});
    // The window pointer is used without a check, so SETUP must be open by now; the empty step
    // before this one gives the shortcut time to open it. Cursor 0 selects entry 0, the server
    // filled in above.
    steps.push_back([] {
        run_setup_action(0x40003, 0, 0);   // the media servers
        console_window(setup_window)->cursor = 0;
        run_setup_action(0x40022, 0, 0);   // GET THUMBS
    });
    // Connecting and reading the libraries happen on the media thread. The link text below is read
    // just once, so these steps are the time allowed for that work.
    for (int i = 0; i < 10; ++i) steps.push_back([] {});
    steps.push_back([] {
        std::printf("link %s\n", media_link_status_text(0).c_str());
        std::fflush(stdout);
    });
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), steps);
    ASSERT_GT(console, 0);
    // Reaching the deadline is no failure in itself: the loop ends, and the checks below then
    // report what the console had printed so far.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (file_text(output).find("steps done") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    stop_console_program(console);
    stop_process(server);
    const std::string said = file_text(output);
    // Matches only the start of the port, so 4811 would pass as well as 4809; the exact number is
    // left to the server.
    EXPECT_NE(said.find("peer 127.10.0.2 48"), std::string::npos) << said << file_text(QString::fromStdString(server_log));
    EXPECT_NE(said.find("link Connected"), std::string::npos) << said;
    const std::string log = console_log_text(home.toStdString());
    // The three log texts follow the order of the work: announcement heard, connection made,
    // libraries read. The first one missing shows how far the console got.
    EXPECT_NE(log.find("CITP PLOC : 127.10.0.2 MediaServer"), std::string::npos) << log;
    EXPECT_NE(log.find("Connected to MSEX"), std::string::npos) << log;
    EXPECT_NE(log.find("Got library elements"), std::string::npos) << log;
}

// A media server announces itself to a console that has no media server set up yet: discovery
// listens from the start, so its peer table holds the announcer.
TEST(ConsoleMediaServer, DiscoveryListensFromTheStartWithoutAnyMediaServerSetUp) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    OlaPeerNetwork net;
    std::string why;
    if (!net.start(why)) GTEST_SKIP() << why;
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
    std::vector<DeskStep> steps = {[] {}, [] {}};
    // The announcer sends every 100 ms, so these idle steps span many datagrams before the peer
    // table is printed. No step fills in a media server.
    for (int i = 0; i < 20; ++i) steps.push_back([] {});
    steps.push_back(&print_peers);
    // A PINF/PLoc of a media server on TCP 4820, sent now and then while the console runs.
    std::vector<uint8_t> ploc = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'P', 'I', 'N', 'F', 'P', 'L', 'o', 'c', 0xd4, 0x12};
    // The length plus one copies each text with its terminating zero, which separates the three
    // strings in the packet.
    for (const char* text : {"MediaServer", "Deck", "Running"}) ploc.insert(ploc.end(), text, text + std::strlen(text) + 1);
    // The CITP header holds the message size as a little-endian 32-bit number at offset 8. Here it
    // is 26 + 12 + 5 + 8 = 51 bytes, which fits the low byte, so the other three stay 0. The port
    // before the texts is also low byte first: 0xd4, 0x12 is 0x12d4, or 4820.
    ploc[8] = uint8_t(ploc.size());
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), steps);
    ASSERT_GT(console, 0);
    // Started after the console's fork: a thread running across a fork could leave the child a held lock.
    std::atomic<bool> sending{true};
    std::thread announcer([&] {
        int s = create_socket(AF_INET, SOCK_DGRAM, 0);
        while (sending) {
            send_datagram(s, make_ipv4(127, 10, 0, 1), 4809, ploc.data(), ploc.size());
            std::this_thread::sleep_for(100ms);
        }
        close_socket(s);
    });
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (file_text(output).find("steps done") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    stop_console_program(console);
    // Cleared before the join, which would otherwise wait for ever. The thread holds references to
    // the flag and the packet, so it must end before they go out of scope. No ASSERT may stand
    // between its start and the join: returning early would destroy a joinable thread and
    // terminate the program.
    sending = false;
    announcer.join();
    const std::string said = file_text(output);
    // The leading space and the line end pin the whole port and the kind 0; the address is checked
    // in the log instead.
    EXPECT_NE(said.find(" 4820 0\n"), std::string::npos) << said;
    const std::string log = console_log_text(home.toStdString());
    EXPECT_NE(log.find("CITP PLOC : 127.10.0.1 MediaServer"), std::string::npos) << log;
}

// A version 2 Hippotizer on this host (a fake of its framed link on 127.0.0.1:2000): the preview
// node list typed into SETUP's option "Reserved" names the nodes its previews are asked from.
TEST(ConsoleMediaServer, ThePreviewNodeListSetInSetupNamesTheNodesAHippotizerIsAskedFor) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    OlaPeerNetwork net;
    std::string why;
    if (!net.start(why)) GTEST_SKIP() << why;
    ASSERT_TRUE(net.enter_console());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    const std::string ready = root.path().toStdString() + "/ready", requests = root.path().toStdString() + "/requests";
    pid_t fake = spawn({"python3", std::string(CORVANE_SOURCE_DIR) + "/console/media/tests/hippo2_fake.py", "good", ready, requests},
                       root.path().toStdString() + "/fake.log");
    ASSERT_GT(fake, 0);
    // Waits at most 200 x 20 ms = 4 s for the fake's ready file, so the console is not started
    // against a port nobody listens on yet.
    for (int i = 0; i < 200 && !QFile::exists(QString::fromStdString(ready)); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(ready))) << file_text(root.path() + "/fake.log");
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString output = home + "/console-output.txt";

    std::vector<DeskStep> steps = {[] {}, [] {},
                                   [] {
                                       SettingsMediaServer& m = settings_record_state.media_servers[0];
                                       std::snprintf(m.name, sizeof m.name, "Hippo");
                                       m.words[0] = media_hippo_stage;
                                       m.words[1] = 2;
                                       m.words[3] = 4;
                                       m.address = make_ipv4(127, 0, 0, 1);
                                       m.flags = media_flag_enabled | media_flag_live_on;
                                   },
                                   [] { press_desk_shortcut('S'); }};
    // SETUP's "All" tab once the heads library is read; SET on "Reserved" opens the keyboard.
    static bool ready_tab;
    // Being static, the flag is reachable from the steps without a capture and keeps its value
    // from one step to the next.
    ready_tab = false;
    for (int k = 0; k < 40; ++k)
        steps.push_back([] {
            // Each of the 40 tries returns until the library job is idle and SETUP is the current
            // window. The first that gets through posts the tab change and sets the flag, so the
            // tab is chosen just once.
            if (ready_tab || head_library_job_busy() || current_window_id() != setup_window) return;
            post_window_message(setup_window, message_command, command_column_header, 11);
            ready_tab = true;
        });
    steps.push_back([] {
        // The option's index counts through all options, so the index of the tab's first row is
        // taken off to get the row within tab 11.
        const int row = setup_option_index(opt_reserved) - setup_settings_tab_rows(11).first;
        // Cells are numbered row by row: with 3 columns, row 5 gives 5 * 3 + 1 = 16, the second
        // cell of that row.
        window_scroll_to(setup_window, uint32_t(row) * console_window(setup_window)->columns + 1);
        // The key message is queued and handled later, so the SET mode and the empty command line
        // have to be in place before it is posted.
        command_state.set_prompted = 0;
        command_mode = mode_set;
        set_command_line_text("");
        post_window_message(setup_window, message_command, command_key, int(key_press | key_enter));
    });
    steps.push_back([] {});
    steps.push_back([] {
        // The leading comma leaves the list's first entry empty. The checks below expect "Whole"
        // for the whole output and "First" for layer 1.
        set_command_line_text(",Whole,First");
        post_window_message(keyboard_dialog_id, message_command, command_key, dialog_key_pressed_bit | dialog_key_enter);
    });
    steps.push_back([] {});
    // MEDIA asks for the whole output, then for layer 1, on its paints.
    for (int i = 0; i < 10; ++i) steps.push_back([] { media_server_live_image(0, 0xffff, 0); });
    // Layers count from 0 here, so 0 is layer 1, while 0xffff in the calls before stands for the
    // whole output. The returned image is ignored; what counts is the request that reaches the
    // fake.
    for (int i = 0; i < 10; ++i) steps.push_back([] { media_server_live_image(0, 0, 0); });
    steps.push_back([] {
        // The brackets make an empty value or a lost leading comma visible in the output.
        std::printf("reserved [%s]\n", setup_text_value(opt_reserved));
        std::fflush(stdout);
    });
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), steps);
    ASSERT_GT(console, 0);
    // This list has 69 steps against 26 in the first test, so it needs the longer limit.
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (file_text(output).find("steps done") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    stop_console_program(console);
    stop_process(fake);
    const std::string said = file_text(output), asked = file_text(QString::fromStdString(requests));
    EXPECT_NE(said.find("reserved [,Whole,First]"), std::string::npos) << said;
    EXPECT_NE(asked.find("tcpip/connect?login=\"hippo\""), std::string::npos) << asked;
    EXPECT_NE(asked.find("tree(0)/getframe?node=\"Whole\" cx=\"88\" cy=\"64\""), std::string::npos) << asked << said;
    EXPECT_NE(asked.find("tree(0)/getframe?node=\"First\" cx=\"88\" cy=\"64\""), std::string::npos) << asked << said;
    // Passes only when no request named a node beginning with "5:", so asking for such a node in
    // addition to the listed ones fails the test too.
    EXPECT_EQ(asked.find("node=\"5:"), std::string::npos) << asked;
}

}  // namespace
