// The stand-alone visualiser follows a started console over the console link: the console on one
// host (a network namespace on a bridge), quillon-vis on another, on an X display of the test's
// own. The visualiser finds the console, asks it for a link as a visualiser, fetches and loads
// its show, and its window title goes from searching to "Synced to <name> : 127.10.0.1"; the
// console's DMX then lights the heads in its 3D view. tshark reads the link request, the console
// link and the visualiser DMX link on the visualiser's side of the bridge. A console that does not
// know the visualiser leaves it at the firewall hint.
#include "apps/corvane-console/tests/bridged_hosts.h"
#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "core/files/icon_files.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/zovr_packet.h"
#include "core/platform/tests/test_waits.h"
#include "core/platform/socket.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "core/show/patching.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string file_text(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The run logs quillon-vis wrote below its home (its console log and its visualiser log).
std::string vis_logs(const std::string& home) {
    std::string text;
    const QString folder = QString::fromStdString(home) + "/Documents/Corvane/log";
    for (const QString& name : QDir(folder).entryList({"*.log"}, QDir::Files)) text += file_text((folder + "/" + name).toStdString());
    return text;
}

// The X window id of the window whose title starts so, from the window tree.
std::string window_id(const std::string& tree, const std::string& title_start) {
    const size_t at = tree.find(title_start);
    if (at == std::string::npos) return {};
    const size_t line = tree.rfind('\n', at);
    std::istringstream cells(tree.substr(line == std::string::npos ? 0 : line + 1));
    std::string id;
    cells >> id;
    return id;
}

bool any_pixel(const QImage& image, const QRect& area, bool (*wanted)(QRgb)) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && wanted(image.pixel(x, y))) return true;
    return false;
}

bool is_orange(QRgb c) { return qRed(c) > 170 && qGreen(c) > 70 && qGreen(c) < 170 && qBlue(c) < 90; }
bool is_white(QRgb c) { return qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) > 150; }
bool is_blue(QRgb c) { return qBlue(c) > 170 && qRed(c) < 90 && qGreen(c) < 90; }

// A console step that waits (on a timer of its own, the console running on) until the test
// leaves the marker file, then acts once.
DeskStep when_marked(const std::string& marker, std::function<void()> act) {
    return [marker, act] {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, marker, act] {
            if (!QFile::exists(QString::fromStdString(marker))) return;
            poll->stop();
            poll->deleteLater();
            act();
            std::fflush(stdout);
        });
        poll->start(100);
    };
}

void mark(const std::string& marker) {
    QFile f(QString::fromStdString(marker));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A started console on the first host and a started quillon-vis on the second.
struct QuillonPairTest : ::testing::Test {
    BridgedHosts net;
    std::string scratch;
    pid_t console = 0, vis = 0;
    std::string capture_pid;
    int host_count = 2;
    size_t vis_host = 1;   // the console is on host 0
    bool library_heads = false;   // the console's show also holds one head of each library type
    std::string net_prefix = "cvq";   // of the namespaces and links

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
        if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo")) GTEST_SKIP() << "Xvfb and xwininfo are needed";
        std::string error;
        ASSERT_TRUE(net.make(net_prefix, std::to_string(getpid()), "127.10.0.", host_count, error)) << error;
        scratch = make_scratch_folder("cv-quillon-link");
        ASSERT_FALSE(scratch.empty());
    }
    void TearDown() override {
        if (vis > 0) {
            kill(vis, SIGTERM);
            if (!wait_for_exit(vis, 10s)) kill(vis, SIGKILL);
        }
        if (console > 0) stop_console_program(console);
        if (!capture_pid.empty()) run_command("kill " + capture_pid + " 2>/dev/null");
        net.remove();
        if (!scratch.empty()) run_command("rm -rf '" + scratch + "'");
    }

    // Runs start in the host's namespace (the child stays there); the test goes back to its own.
    template <typename Start>
    pid_t in_host(int i, Start start) {
        const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (own < 0 || !enter_network_namespace(net.hosts[size_t(i)].ns)) return -1;
        const pid_t pid = start();
        const bool back = setns(own, CLONE_NEWNET) == 0;
        close(own);
        return back ? pid : -1;
    }

    // The console: the cue-cycle show with its heads in the 3D layout and the cue live, remote
    // control and access on; the visualiser's host allowed when `allow_visualiser`.
    ShowFolderSpec spec;
    std::string console_output;
    void start_console(int artnet_universes, bool allow_visualiser, std::vector<DeskStep> more = {}) {
        spec.home = scratch + "/console";
        if (library_heads) spec.library_heads_folder = std::string(CORVANE_SOURCE_DIR) + "/resources/heads";
        spec.ip_address = "127.10.0.1";
        spec.layout_heads = true;
        spec.activate_playbacks = 1;
        spec.artnet_universes = artnet_universes;
        // Remote Control and Remote Access on, so the visualiser's console list offers it.
        spec.setup_values = {{opt_standard_logging, 0}, {opt_extended_logging, 1}, {125, 1}, {126, 1}};
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        std::vector<DeskStep> steps;
        if (allow_visualiser) steps.push_back([] { set_setup_text_value(177, "127.10.0.2"); });   // "Remote allow list"
        for (DeskStep& step : more) steps.push_back(std::move(step));
        console_output = spec.home + "/console-output.txt";
        console = in_host(0, [&] { return start_console_desk_child(spec.home, console_output, std::move(steps), 300ms); });
        ASSERT_GT(console, 0);
    }

    VirtualDisplay display;
    std::string vis_home, vis_output;
    void start_visualiser() {
        ASSERT_TRUE(display.start());
        spawn_visualiser();
    }
    // quillon-vis (again) on the display already running, with the same home.
    void spawn_visualiser() {
        vis_home = scratch + "/vis";
        vis_output = vis_home + "/output.txt";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(vis_home)));
        vis = in_host(int(vis_host), [&] {
            return spawn({QUILLON_PROGRAM}, vis_output,
                         {"HOME=" + vis_home, "XDG_RUNTIME_DIR=" + vis_home, "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name,
                          "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"});
        });
        ASSERT_GT(vis, 0);
    }
    // The operator's choice of the console, as it is made: File, Settings, the Network tab, a click
    // on the console's row (clicked again until the row is there), then the dialog closed.
    // File, Settings, the Network tab, from the main window whose title starts so.
    void open_network_settings(const std::string& title_start) {
        ASSERT_TRUE(text_appears([&] { return window_tree(display.name); }, title_start, 40s)) << everything();
        const std::string xdo = "DISPLAY=" + display.name + " xdotool ";
        const std::string main_id = window_id(window_tree(display.name), title_start);
        // A window just shown may not take the keys yet: asked again until the dialog opens.
        bool open = false;
        for (int attempt = 0; attempt < 4 && !open; ++attempt) {
            run_command(xdo + "windowfocus --sync " + main_id + " key alt+f 2>&1");
            std::this_thread::sleep_for(300ms);
            run_command(xdo + "key s 2>&1");
            open = text_appears([&] { return window_tree(display.name); }, "\"Quillon Settings\"", 10s);
            if (!open) run_command(xdo + "key Escape 2>&1");
        }
        ASSERT_TRUE(open) << everything();
        std::this_thread::sleep_for(300ms);
        run_command(xdo + "key ctrl+Tab 2>&1");
    }
    void choose_console_in_settings() {
        // The visualiser may follow the console it heard already; the choice is made all the same.
        open_network_settings("\"Keldwyn Quillon: ");
        if (HasFatalFailure()) return;
        const std::string xdo = "DISPLAY=" + display.name + " xdotool ";
        const std::string choice_file = vis_home + "/Documents/Corvane/quillon-console.txt";
        const auto end = std::chrono::steady_clock::now() + 40s;
        bool chosen = false;
        while (!chosen && std::chrono::steady_clock::now() < end) {
            click_window(display.name, "Quillon Settings", 120, 163);   // the console list's first row
            std::this_thread::sleep_for(500ms);
            chosen = file_text(choice_file) == "127.10.0.1\n";
        }
        ASSERT_TRUE(chosen) << everything();
        run_command(xdo + "key Escape 2>&1");
        EXPECT_TRUE(text_appears([&] { return std::string(window_tree(display.name).find("\"Quillon Settings\"") == std::string::npos ? "gone" : ""); },
                                 "gone", 10s));
    }
    // File, Load Show Multi Console (the third entry), and the show typed into the file dialog.
    void load_show_multi_console(const std::string& show) {
        const std::string xdo = "DISPLAY=" + display.name + " xdotool ";
        const std::string main_id = window_id(window_tree(display.name), "\"Keldwyn Quillon: ");
        ASSERT_FALSE(main_id.empty()) << everything();
        // A window just shown may not take the keys yet: asked again until the file dialog opens.
        bool asked = false;
        for (int attempt = 0; attempt < 4 && !asked; ++attempt) {
            run_command(xdo + "windowfocus --sync " + main_id + " key alt+f 2>&1");
            std::this_thread::sleep_for(300ms);
            run_command(xdo + "key Down Down Return 2>&1");
            asked = text_appears([&] { return window_tree(display.name); }, "\"Open Show\"", 10s);
            if (!asked) run_command(xdo + "key Escape 2>&1");
        }
        ASSERT_TRUE(asked) << everything();
        std::this_thread::sleep_for(500ms);
        run_command(xdo + "type --delay 20 '" + show + "' 2>&1");
        run_command(xdo + "key Return 2>&1");
        ASSERT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "Set Vis MC 1 unis, net id 1", 20s)) << everything();
    }
    std::string everything() {
        return window_tree(display.name) + "\n--- vis\n" + file_text(vis_output) + vis_logs(vis_home) + "\n--- console\n" +
               console_log_text(spec.home) + file_text(console_output);
    }
};

// A console that does not know the visualiser never connects to it: a fresh visualiser says it
// tries the first console it hears, the title then asks to check the firewall, also once the
// operator chose that console, and the console says whom it refused.
TEST_F(QuillonPairTest, AConsoleThatRefusesTheVisualiserLeavesItAtTheFirewallHint) {
    start_console(0, false);
    if (HasFatalFailure()) return;
    start_visualiser();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(text_appears([&] { return window_tree(display.name); }, "\"Keldwyn Quillon: Trying to connect to 127.10.0.1\"", 40s))
        << everything();
    EXPECT_TRUE(text_appears([&] { return window_tree(display.name); }, "\"Keldwyn Quillon: Check firewall settings!\"", 15s))
        << everything();
    choose_console_in_settings();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(text_appears([&] { return window_tree(display.name); }, "\"Keldwyn Quillon: Check firewall settings!\"", 15s))
        << everything();
    EXPECT_TRUE(text_appears([&] { return console_log_text(spec.home); }, "Refused link request from untrusted 127.10.0.2", 10s))
        << everything();
}

// A console the visualiser follows goes away: the visualiser tries it while its list still holds it,
// forgets it once it has not been heard for a minute of heartbeat passes, and says it searches
// again. The settings dialog is never opened, so only the heartbeat ages the list.
TEST_F(QuillonPairTest, AFollowedConsoleThatGoesAwayIsForgottenAndTheVisualiserSearchesAgain) {
    start_console(0, true);
    if (HasFatalFailure()) return;
    start_visualiser();
    if (HasFatalFailure()) return;
    const auto title = [&] { return window_tree(display.name); };
    ASSERT_TRUE(text_appears(title, "\"Keldwyn Quillon: Synced to ", 60s)) << everything();
    stop_console_program(console);
    console = 0;
    EXPECT_TRUE(text_appears(title, "\"Keldwyn Quillon: Trying to connect to 127.10.0.1\"", 30s)) << everything();
    // 60 s of 40 ms passes, checked every 20 s of passes: under two minutes and a half.
    EXPECT_TRUE(text_appears(title, "\"Keldwyn Quillon: Searching for consoles\"", 240s)) << everything();
}

// A console whose autosave fails tells the visualiser that asked for its show (the hello keeps the
// old save stamp, so nothing stale is fetched) and serves the next request once saving works
// again; neither the autosave in place nor lastshow.shw is replaced meanwhile. The save fails
// because a folder stands where the autosave goes; the visualiser is restarted to ask afresh.
TEST_F(QuillonPairTest, AConsoleWhoseSaveFailedServesTheNextSyncRequest) {
    // "Auto backup" No: the console saves only when asked, so no timed save hides a lost request.
    start_console(0, true, {[] { set_setup_value(opt_auto_backup, 0); }});
    if (HasFatalFailure()) return;
    start_visualiser();
    if (HasFatalFailure()) return;
    choose_console_in_settings();
    if (HasFatalFailure()) return;
    const auto title = [&] { return window_tree(display.name); };
    ASSERT_TRUE(text_appears(title, "\"Keldwyn Quillon: Synced to ", 60s)) << everything();

    const std::string show = show_folder_data_path(spec.home) + "/show/";
    const QString autosave = QString::fromStdString(show + spec.show_name + ".sbk");
    ASSERT_TRUE(QFileInfo(autosave).isFile()) << everything();
    const std::string last = file_text(show + "lastshow.shw");
    const bool had_last = QFile::exists(QString::fromStdString(show + "lastshow.shw"));
    ASSERT_TRUE(QFile::remove(autosave));
    ASSERT_TRUE(QDir().mkpath(autosave + "/in-the-way"));

    kill(vis, SIGTERM);
    ASSERT_TRUE(wait_for_exit(vis, 15s)) << file_text(vis_output);
    vis = 0;
    const size_t unanswered = occurrences(vis_logs(vis_home), "No response to sync request");
    spawn_visualiser();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(text_appears(title, "\"Keldwyn Quillon: Grabbing show from ", 40s)) << everything();
    EXPECT_TRUE(text_appears([&] { return console_log_text(spec.home); }, "Show save requested by another console failed", 30s))
        << everything();
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (occurrences(vis_logs(vis_home), "No response to sync request") <= unanswered && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(200ms);
    ASSERT_GT(occurrences(vis_logs(vis_home), "No response to sync request"), unanswered) << everything();
    EXPECT_EQ(title().find("\"Keldwyn Quillon: Synced to "), std::string::npos) << everything();
    EXPECT_EQ(QFile::exists(QString::fromStdString(show + "lastshow.shw")), had_last);
    EXPECT_TRUE(file_text(show + "lastshow.shw") == last) << "lastshow.shw was replaced by a failed save";
    EXPECT_TRUE(QFileInfo(autosave).isDir());

    // Saving works again: the visualiser's next request is served.
    ASSERT_TRUE(QDir(autosave).removeRecursively());
    EXPECT_TRUE(text_appears(title, "\"Keldwyn Quillon: Synced to ", 60s)) << everything();
    EXPECT_TRUE(QFileInfo(autosave).isFile()) << everything();
}

// How the console's DMX reaches the visualiser: universes the console does not send on a network
// protocol go over the visualiser DMX link; one it sends on Art-Net the visualiser hears there,
// where the console's universe setup tells it to listen.
struct ConsoleQuillonLinkTest : QuillonPairTest, ::testing::WithParamInterface<int> {};

TEST_P(ConsoleQuillonLinkTest, TheVisualiserFindsTheConsoleFetchesItsShowAndSaysSynced) {
    start_console(GetParam(), true);
    if (HasFatalFailure()) return;

    // What crosses the visualiser's side of the bridge: the link request, the console link and the
    // visualiser DMX link.
    const bool capturing = program_available("dumpcap") && program_available("tshark");
    const std::string pcap = scratch + "/vis.pcap";
    if (capturing) {
        capture_pid = start_capture(net.hosts[1], "udp port 4910 or tcp port 4911 or udp port 4912", 90, pcap);
        ASSERT_FALSE(capture_pid.empty()) << "dumpcap did not start";
    }

    start_visualiser();
    if (HasFatalFailure()) return;
    // Nothing chosen: a fresh visualiser follows the first console it hears.
    ASSERT_FALSE(QFile::exists(QString::fromStdString(vis_home + "/Documents/Corvane/quillon-console.txt")));

    const std::string synced = "\"Keldwyn Quillon: Synced to ";
    const bool reached = text_appears([&] { return window_tree(display.name); }, synced, 60s);
    const std::string tree = window_tree(display.name);
    ASSERT_TRUE(reached) << tree << "\n--- vis\n" << file_text(vis_output) << vis_logs(vis_home) << "\n--- console\n"
                         << console_log_text(spec.home) << file_text(console_output);
    EXPECT_NE(tree.find(" : 127.10.0.1\""), std::string::npos) << tree;
    // The room holds the console's two heads and their types once the fetched show is loaded.
    EXPECT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "Visualiser room built: 2 objects, 2 head types", 10s))
        << vis_logs(vis_home);

    // The console's cue is live: the dimmer at full and the RGB head at 255/128/0. Their beams
    // stand below the heads in the visualiser's 3D view, white and orange, on the dark stage.
    const std::string id = window_id(window_tree(display.name), synced);
    ASSERT_FALSE(id.empty());
    const std::string shot = scratch + "/vis.png";
    QImage view;
    bool lit = false;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!lit && std::chrono::steady_clock::now() < end) {
        run_command("import -display " + display.name + " -window " + id + " '" + shot + "' 2>&1");
        view = QImage(QString::fromStdString(shot));
        lit = !view.isNull() && any_pixel(view, QRect(405, 470, 35, 100), is_orange) &&
              any_pixel(view, QRect(370, 480, 30, 90), is_white);
        if (!lit) std::this_thread::sleep_for(500ms);
    }
    ASSERT_FALSE(view.isNull()) << "no picture of the window";
    EXPECT_TRUE(lit) << "the heads are not lit in " << shot << "\n--- vis\n" << vis_logs(vis_home) << "\n--- console\n"
                     << console_log_text(spec.home) << file_text(console_output);
    // The back wall beside the beams stays dark.
    EXPECT_LT(qGray(view.pixel(200, 300)), 100);

    // Stopped while it follows the console, the visualiser closes its link and ends cleanly.
    kill(vis, SIGTERM);
    int status = -1;
    ASSERT_TRUE(wait_for_exit(vis, 15s, &status)) << file_text(vis_output);
    vis = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << file_text(vis_output);
    EXPECT_TRUE(text_appears([&] { return console_log_text(spec.home); }, "Dropped comms to 127.10.0.2", 10s))
        << console_log_text(spec.home);

    if (!capturing) return;
    ASSERT_TRUE(stop_capture(capture_pid)) << "dumpcap did not end";
    const auto shark = [&](const std::string& filter, const std::string& fields) {
        return run_command("tshark -r '" + pcap + "' -Y '" + filter + "' -T fields " + fields + " 2>/dev/null | sort -u");
    };
    // The visualiser asked on UDP 4910; the console connected to it on TCP 4911.
    EXPECT_EQ(shark("udp.dstport == 4910", "-e ip.src"), "127.10.0.2\n");
    EXPECT_EQ(shark("tcp.dstport == 4911 && tcp.flags.syn == 1 && tcp.flags.ack == 0", "-e ip.src"), "127.10.0.1\n");
    if (GetParam() == 0) {
        // Universe 1 comes as 547-byte ZOVR packets of type 8 ("ZOVR", version 1, type 8, length 547).
        EXPECT_EQ(shark("udp.dstport == 4912", "-e ip.src -e udp.length"), "127.10.0.1\t555\n");
        EXPECT_NE(shark("udp.dstport == 4912", "-e data.data").find("5a4f5652010008002302"), std::string::npos);
    }
}

// A console whose show holds one head of every type of the shipped library: the visualiser that
// follows it loads the fetched show (its heads folder holds only the library's pack until it is
// expanded) and builds every head in its room, each with a body of its own.
TEST_F(QuillonPairTest, AShowWithEveryShippedHeadTypeIsFollowedAndBuilt) {
    library_heads = true;
    start_console(0, true);
    if (HasFatalFailure()) return;
    start_visualiser();
    if (HasFatalFailure()) return;
    const auto title = [&] { return window_tree(display.name); };
    ASSERT_TRUE(text_appears(title, "\"Keldwyn Quillon: Synced to ", 60s)) << everything();
    // The cue-cycle show's two heads and every library head with channels of its own (the media
    // server's head of parts has none); the pixel-map control heads ("bitmap") have no body.
    size_t bodies = 2;
    for (const QString& name : QDir(QString::fromStdString(spec.library_heads_folder)).entryList({"*.hed"}, QDir::Files))
        bodies += !name.contains("bitmap") && name != "media server_stelmar.hed";
    ASSERT_GT(bodies, 10u);
    const std::string built = "Visualiser room built: " + std::to_string(bodies) + " objects";
    EXPECT_TRUE(text_appears([&] { return vis_logs(vis_home); }, built, 20s)) << everything();
    const std::string logs = vis_logs(vis_home);
    for (const char* fault : {"Invalid channel index", "Could not create fixture template", "load show file failed"})
        EXPECT_EQ(logs.find(fault), std::string::npos) << fault << "\n" << logs;
    // The library was expanded beside the pack, as the console does.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(vis_home + "/Documents/Corvane/show/heads/Generic_Moving Wash_16 bit.hed")))
        << everything();

    // Drawn: in the 3D view the heads hang in a row 5 m up, 23 pixels a metre from x 0 at the
    // pane's middle; each library head in front of the grey rear wall (x 3 to 14 m: the LEDs,
    // spots, washes, the pixel bar and the media layers, in file-name order) shows a body there.
    const std::string id = window_id(window_tree(display.name), "\"Keldwyn Quillon: Synced to ");
    ASSERT_FALSE(id.empty());
    const std::string shot = scratch + "/vis-heads.png";
    const QStringList files = QDir(QString::fromStdString(spec.library_heads_folder)).entryList({"*.hed"}, QDir::Files, QDir::Name);
    std::vector<std::string> missing;
    const auto end = std::chrono::steady_clock::now() + 20s;
    do {
        missing.clear();
        run_command("import -display " + display.name + " -window " + id + " '" + shot + "' 2>&1");
        const QImage view(QString::fromStdString(shot));
        if (view.isNull()) {
            missing.push_back("no picture");
            continue;
        }
        const QRgb wall = view.pixel(200, 300);
        int k = 0;
        for (const QString& name : files) {
            if (name == "media server_stelmar.hed") continue;   // a head of parts: not placed
            const int x = 400 + 23 * (3 + k++);
            if (x > 700) break;
            bool body = false;
            for (int y = 445; y <= 485 && !body; ++y)
                for (int dx = -7; dx <= 7 && !body; ++dx)
                    body = view.valid(x + dx, y) && std::abs(qGray(view.pixel(x + dx, y)) - qGray(wall)) > 25;
            if (!body) missing.push_back(name.toStdString());
        }
        if (!missing.empty()) std::this_thread::sleep_for(500ms);
    } while (!missing.empty() && std::chrono::steady_clock::now() < end);
    for (const std::string& m : missing) ADD_FAILURE() << "no body drawn for " << m << " in " << shot;
}

// A head the console puts into its 3D layout (INSERT SELECTED does so for a patched head) reaches
// the visualiser that follows it, without a restart: the room is built again with it.
TEST_F(QuillonPairTest, AHeadInsertedInTheConsolesLayoutReachesTheFollowingVisualiser) {
    const std::string insert_now = scratch + "/insert-now";
    spec.spots = 1;   // patched, not yet in the layout
    start_console(0, true, {when_marked(insert_now, [] {
                      rebuild_patch_indexes();
                      std::printf("inserted item %u\n", unsigned(create_head_layout_item(spot_channel)));
                  })});
    if (HasFatalFailure()) return;
    start_visualiser();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(text_appears([&] { return window_tree(display.name); }, "\"Keldwyn Quillon: Synced to ", 60s)) << everything();
    ASSERT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "Visualiser room built: 2 objects", 20s)) << everything();
    mark(insert_now);
    ASSERT_TRUE(text_appears([&] { return file_text(console_output); }, "inserted item ", 20s)) << everything();
    EXPECT_EQ(file_text(console_output).find("inserted item 0"), std::string::npos) << everything();
    EXPECT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "Visualiser room built: 3 objects", 20s)) << everything();
}

// What the followed console asks of the visualiser, and the four-view layout it then shows: a
// palette snapshot the console wants is drawn and reported done (types 37 and 38); a patch change
// on the console makes the visualiser fetch its show again (type 31); then the operator loads
// that show for the multi-console views, and a console's multi-console DMX lights its heads in
// the view of its slot only, while the keep-alive goes out every 6 passes; a click in the console
// list lets the chosen console go (its slot freed, its DMX refused) and a second chooses it again.
TEST_F(QuillonPairTest, TheFollowedConsolesSnapshotPatchChangeAndMultiConsoleViews) {
    const std::string snapshot_now = scratch + "/snapshot-now", patch_now = scratch + "/patch-now";
    std::vector<DeskStep> steps;
    steps.push_back(when_marked(snapshot_now, [] {
        std::printf("snapshot asked %x, visualiser linked %d\n", request_cue_snapshot_icon(0), int(any_link_is_visualiser()));
    }));
    steps.push_back(when_marked(patch_now, [] {
        // A second dimmer at channel 100: the patch changes.
        std::printf("patched %d\n", patch_personality_at(100, 3, channel_slot_table[1].personality, ""));
    }));
    start_console(0, true, std::move(steps));
    if (HasFatalFailure()) return;
    const bool capturing = program_available("dumpcap") && program_available("tshark");
    const std::string pcap = scratch + "/vis-mc.pcap";
    if (capturing) {
        capture_pid = start_capture(net.hosts[1], "udp port 4913", 200, pcap);
        ASSERT_FALSE(capture_pid.empty()) << "dumpcap did not start";
    }
    start_visualiser();
    if (HasFatalFailure()) return;
    choose_console_in_settings();
    if (HasFatalFailure()) return;
    const auto title = [&] { return window_tree(display.name); };
    ASSERT_TRUE(text_appears(title, "\"Keldwyn Quillon: Synced to ", 60s)) << everything();

    // Type 37 out, drawn by the visualiser's 3D view, type 38 back.
    mark(snapshot_now);
    ASSERT_TRUE(text_appears([&] { return file_text(console_output); }, ", visualiser linked 1", 20s)) << everything();
    const std::string asked = file_text(console_output);
    const size_t at = asked.find("snapshot asked ");
    const std::string icon = asked.substr(at + 15, asked.find(',', at) - at - 15);
    EXPECT_NE(icon, "0");
    EXPECT_TRUE(text_appears([&] { return console_log_text(spec.home); }, "Comms request snapshot " + icon, 10s)) << everything();
    EXPECT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "Snapshot req " + icon, 20s)) << everything();
    EXPECT_TRUE(text_appears([&] { return console_log_text(spec.home); }, "Got snapshot ack " + icon, 30s)) << everything();
    // Written before the ack: the snapshot is the icon file of that id in the visualiser's show
    // icons, with its picture.
    const QString icon_file = QString::fromStdString(vis_home + "/Documents/Corvane/show/icons/icon") +
                              QString::fromStdString(icon).rightJustified(8, '0') + ".mc2";
    IconFields fields;
    QByteArray pictures;
    ASSERT_EQ(read_icon_file(icon_file, icon.empty() ? 0 : uint32_t(std::stoul(icon, nullptr, 16)), fields, &pictures),
              IconFileRead::read)
        << icon_file.toStdString() << everything();
    EXPECT_FALSE(pictures.isEmpty());

    // Type 31: the console's patch changed, the visualiser fetches the show again.
    const size_t grabbed = occurrences(vis_logs(vis_home), "Grabbed show ok");
    EXPECT_GE(grabbed, 1u);
    mark(patch_now);
    EXPECT_TRUE(text_appears([&] { return file_text(console_output); }, "patched 1", 20s)) << everything();
    EXPECT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "Master patch changed.  Resyncing...", 30s)) << everything();
    const auto end = std::chrono::steady_clock::now() + 40s;
    while (occurrences(vis_logs(vis_home), "Grabbed show ok") <= grabbed && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(200ms);
    EXPECT_GT(occurrences(vis_logs(vis_home), "Grabbed show ok"), grabbed) << everything();
    EXPECT_TRUE(text_appears(title, "\"Keldwyn Quillon: Synced to ", 30s)) << everything();

    // File, Load Show Multi Console (third entry), and the fetched show typed into the file dialog.
    // The fetched show: the console's show file, or its autosave when that is newer.
    const QString folder = QString::fromStdString(vis_home + "/Documents/Corvane/show");
    const QStringList fetched = QDir(folder).entryList({QString::fromStdString(spec.show_name) + ".s??"}, QDir::Files);
    ASSERT_FALSE(fetched.isEmpty()) << everything();
    const std::string show = (folder + "/" + fetched.front()).toStdString();
    load_show_multi_console(show);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(text_appears(title, "\"Keldwyn Quillon: (", 10s)) << everything();

    // The console's multi-console DMX (flags 2) from its own address, its slot 0 of one universe
    // each: its universe 1 (the RGB head orange) in the block of console 1, its universe 2 (the RGB
    // head blue) in the next block, console 2's; and a 100-byte datagram that is dropped.
    const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    ASSERT_TRUE(enter_network_namespace(net.hosts[0].ns));
    int sender = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(setns(own, CLONE_NEWNET), 0);
    close(own);
    ASSERT_GT(sender, 0);
    ASSERT_TRUE(bind_socket(sender, make_ipv4(127, 10, 0, 1), 0));
    uint8_t levels[zovr_levels] = {};
    for (const ShowFolderLevel& l : cycle_cue_levels) levels[l.channel - 1] = l.level;
    uint8_t packet[zovr_vis_dmx_size], next_block[zovr_vis_dmx_size];
    build_zovr_vis_dmx(packet, 0, zovr_source_ignore, levels);
    levels[9] = levels[10] = 0;
    levels[11] = 255;
    build_zovr_vis_dmx(next_block, 1, zovr_source_ignore, levels);
    const uint8_t runt[100] = {'Z', 'O', 'V', 'R', 1, 0, 8, 0};
    const std::string id = window_id(window_tree(display.name), "\"Keldwyn Quillon: (");
    ASSERT_FALSE(id.empty());
    const std::string shot = scratch + "/vis-mc.png";
    QImage view;
    bool console_one = false, console_two = false, mixed = true;
    const auto lit_end = std::chrono::steady_clock::now() + 30s;
    while (!(console_one && console_two && !mixed) && std::chrono::steady_clock::now() < lit_end) {
        send_datagram(sender, make_ipv4(127, 10, 0, 2), 4912, runt, sizeof runt);
        send_datagram(sender, make_ipv4(127, 10, 0, 2), 4912, packet, sizeof packet);
        send_datagram(sender, make_ipv4(127, 10, 0, 2), 4912, next_block, sizeof next_block);
        std::this_thread::sleep_for(300ms);
        run_command("import -display " + display.name + " -window " + id + " '" + shot + "' 2>&1");
        view = QImage(QString::fromStdString(shot));
        if (view.isNull()) continue;
        // The lower row of the grid: console 1 on the left, console 2 on the right.
        const int half = view.width() / 2, middle = view.height() / 2;
        const QRect left(0, middle, half, view.height() - middle), right(half, middle, view.width() - half, view.height() - middle);
        console_one = any_pixel(view, left, is_orange);
        console_two = any_pixel(view, right, is_blue);
        mixed = any_pixel(view, left, is_blue) || any_pixel(view, right, is_orange);
    }
    ASSERT_FALSE(view.isNull()) << "no picture of the window";
    EXPECT_TRUE(console_one) << "console 1's view is not lit in " << shot << "\n" << everything();
    EXPECT_TRUE(console_two) << "console 2's view is not lit in " << shot;
    EXPECT_FALSE(mixed) << shot;
    EXPECT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "Received MC ZOVR from 127.10.0.1 - assigned to console 0", 5s))
        << vis_logs(vis_home);

    // In the multi-console layout a click on the chosen console in the console list lets it go:
    // its slot is freed and what it sends is refused; a second click chooses it again and it
    // takes a slot once more. The choice file follows each click.
    open_network_settings("\"Keldwyn Quillon: (");
    if (HasFatalFailure()) return;
    const std::string choice_file = vis_home + "/Documents/Corvane/quillon-console.txt";
    const auto sending = [&](const std::string& log_text, size_t count) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (occurrences(vis_logs(vis_home), log_text) < count && std::chrono::steady_clock::now() < until) {
            send_datagram(sender, make_ipv4(127, 10, 0, 2), 4912, packet, sizeof packet);
            std::this_thread::sleep_for(200ms);
        }
        return occurrences(vis_logs(vis_home), log_text) >= count;
    };
    click_window(display.name, "Quillon Settings", 120, 163);   // the console list's first row
    EXPECT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "MC ZOVR - freed up console 0", 10s)) << everything();
    EXPECT_TRUE(sending("Refused MC ZOVR from untrusted 127.10.0.1", 1)) << everything();
    EXPECT_EQ(file_text(choice_file), "");
    click_window(display.name, "Quillon Settings", 120, 163);
    EXPECT_TRUE(sending("Received MC ZOVR from 127.10.0.1 - assigned to console 0", 2)) << everything();
    EXPECT_EQ(file_text(choice_file), "127.10.0.1\n");
    run_command("DISPLAY=" + display.name + " xdotool key Escape 2>&1");
    close_socket(sender);

    if (!capturing) return;
    // The keep-alive: 36 bytes of type 9 to the interface's broadcast address, from port 4912.
    const auto keep_alives = [&] {
        return run_command("tshark -r '" + pcap +
                           "' -Y 'udp.srcport == 4912 && udp.dstport == 4913' -T fields -e ip.dst -e udp.length "
                           "-e data.data 2>/dev/null | sort -u");
    };
    EXPECT_TRUE(test_waits::wait_until([&] { return !keep_alives().empty(); }, 30000)) << "no keep-alive captured";
    ASSERT_TRUE(stop_capture(capture_pid)) << "dumpcap did not end";
    const std::string alive = keep_alives();
    EXPECT_EQ(alive.substr(0, alive.find('\n')), "127.10.0.255\t44\t5a4f56520100090024000000000000000000000000000000000000000000000001000000")
        << alive;
}

// Four consoles the operator chose (the choice of the last run, kept a line per console) take
// the four multi-console slots in the order they start sending; a sender not chosen takes none:
// it is refused as untrusted, however long it sends. Each sender is a small Python program on a
// host of its own.
struct QuillonMultiConsoleTest : QuillonPairTest {
    std::vector<std::string> sender_pids;
    QuillonMultiConsoleTest() {
        host_count = 6;   // the visualiser on 127.10.0.1, the senders on .2 to .6
        vis_host = 0;
    }
    void TearDown() override {
        for (const std::string& pid : sender_pids) run_command("kill " + pid + " 2>/dev/null");
        QuillonPairTest::TearDown();
    }
    // Multi-console DMX of universe 0 from host i to the visualiser, ten datagrams a second.
    void start_sender(size_t i) {
        const std::string script = scratch + "/zovr_sender.py";
        if (!QFile::exists(QString::fromStdString(script))) {
            QFile f(QString::fromStdString(script));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("import socket, struct, sys, time\n"
                    "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                    "s.bind((sys.argv[1], 0))\n"
                    "head = struct.pack('<4sHHHHI16sH', b'ZOVR', 1, 8, 547, 0, 2, bytes(16), 512)\n"
                    "packet = head + bytes([255]) * 512 + bytes(1)\n"
                    "end = time.time() + 120\n"
                    "while time.time() < end:\n"
                    "    s.sendto(packet, (sys.argv[2], 4912))\n"
                    "    time.sleep(0.1)\n");
        }
        const std::string pid = run_command("ip netns exec " + net.hosts[i].ns + " python3 '" + script + "' " + net.hosts[i].address +
                                            " " + net.hosts[vis_host].address + " >/dev/null 2>&1 & echo $!");
        sender_pids.push_back(pid.substr(0, pid.find('\n')));
    }
};

TEST_F(QuillonMultiConsoleTest, TheChosenConsolesFillTheFourSlotsAndAnotherTakesNone) {
    if (!tool_on_path("python3") || !tool_on_path("xdotool")) GTEST_SKIP() << "python3 and xdotool are needed";
    // The show to load for the multi-console views, written beside the visualiser's data folder.
    ShowFolderSpec show_spec;
    show_spec.home = scratch + "/show-source";
    show_spec.layout_heads = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(show_spec, why)) << why;
    // The last run's choice: four consoles, a damaged line and a fifth that is one too many.
    vis_home = scratch + "/vis";
    const QString data = QString::fromStdString(show_folder_data_path(vis_home));
    ASSERT_TRUE(QDir().mkpath(data));
    {
        QFile f(data + "/quillon-console.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("127.10.0.2\n127.10.0.3\nconsole four\n127.10.0.4\n127.10.0.5\n127.10.0.6\n");
    }
    start_visualiser();
    if (HasFatalFailure()) return;
    const auto logs = [&] { return vis_logs(vis_home); };
    ASSERT_TRUE(text_appears(logs, "Ignored line 3 of " + data.toStdString() + "/quillon-console.txt: no console address", 40s))
        << everything();
    EXPECT_NE(logs().find("Ignored line 6 of " + data.toStdString() + "/quillon-console.txt: four consoles are chosen already"),
              std::string::npos);
    ASSERT_TRUE(text_appears([&] { return window_tree(display.name); }, "\"Keldwyn Quillon: ", 40s)) << everything();
    load_show_multi_console(show_folder_show_path(show_spec));
    if (HasFatalFailure()) return;

    // One after the other, so the slots follow the hosts' order.
    for (size_t host = 1; host <= 4; ++host) {
        start_sender(host);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(text_appears(logs,
                                 "Received MC ZOVR from " + net.hosts[host].address + " - assigned to console " +
                                     std::to_string(host - 1),
                                 20s))
            << everything();
    }
    start_sender(5);
    EXPECT_TRUE(text_appears(logs, "Refused MC ZOVR from untrusted 127.10.0.6", 20s)) << everything();
    // Sending on for seconds, it is refused without a further line (once per sender) and never
    // takes a slot.
    std::this_thread::sleep_for(5s);
    const std::string after = logs();
    EXPECT_EQ(occurrences(after, "Refused MC ZOVR from untrusted 127.10.0.6"), 1u) << after;
    EXPECT_EQ(after.find("Received MC ZOVR from 127.10.0.6"), std::string::npos) << after;
    EXPECT_EQ(after.find("No free MC ZOVR"), std::string::npos) << after;
    EXPECT_EQ(occurrences(after, "Received MC ZOVR from "), 4u) << after;
}

// Two consoles of a net session (mode 2, a 60 s detect time) on the first two hosts, the
// visualiser on the third, allowed by both. The first console starts first and is the master.
struct QuillonSessionTest : QuillonPairTest {
    pid_t slave = 0;
    std::string slave_home;
    QuillonSessionTest() {
        host_count = 3;
        vis_host = 2;
        net_prefix = "cvd";
        display.number = 70;
    }
    void TearDown() override {
        if (slave > 0) {
            kill(slave, SIGCONT);
            stop_console_program(slave);
        }
        if (console > 0) kill(console, SIGCONT);
        QuillonPairTest::TearDown();
    }
    static std::vector<std::pair<uint32_t, uint32_t>> session_values() {
        return {{opt_standard_logging, 0}, {opt_extended_logging, 1}, {125, 1}, {126, 1}, {opt_net_session_id, 5},
                {opt_net_session_mode, 2}, {opt_show_data_sync_type, 7}, {opt_playback_sync_type, 7},
                {opt_playback_sync_port, 6553}, {opt_hot_takeover_mode, 1}, {129, 2000}};   // detect time 60 s
    }
    void start_session() {
        spec.home = scratch + "/console";
        spec.ip_address = "127.10.0.1";
        spec.layout_heads = true;
        spec.activate_playbacks = 1;
        spec.setup_values = session_values();
        spec.setup_texts = {{177, "127.10.0.1 127.10.0.2 127.10.0.3"}};   // "Remote allow list"
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        console_output = spec.home + "/console-output.txt";
        console = in_host(0, [&] { return start_console_desk_child(spec.home, console_output, {}, 300ms); });
        ASSERT_GT(console, 0);
        ASSERT_TRUE(text_appears([&] { return console_log_text(spec.home); }, "No Master found.  Promoting to Master", 20s))
            << console_log_text(spec.home);
        ShowFolderSpec second = spec;
        second.home = slave_home = scratch + "/slave";
        second.ip_address = "127.10.0.2";
        second.show_name = "backup";
        ASSERT_TRUE(write_show_folder(second, why)) << why;
        slave = in_host(1, [&] { return start_console_desk_child(slave_home, slave_home + "/console-output.txt", {}, 300ms); });
        ASSERT_GT(slave, 0);
        ASSERT_TRUE(text_appears([&] { return console_log_text(slave_home); }, "Synced to master show file", 40s))
            << console_log_text(slave_home) << console_log_text(spec.home);
    }
};

// A fresh visualiser that hears the slave first (the master is held still meanwhile) asks the
// slave, which never saves its show for a fetch; once it hears the master it turns to it and is
// synced to the master's show.
TEST_F(QuillonSessionTest, AFreshVisualiserBesideASessionFollowsItsMaster) {
    start_session();
    if (HasFatalFailure()) return;
    kill(console, SIGSTOP);
    start_visualiser();
    if (HasFatalFailure()) return;
    const auto title = [&] { return window_tree(display.name); };
    const bool asked_slave = text_appears(title, "\"Keldwyn Quillon: Grabbing show from ", 40s);
    const std::string asked = title();
    kill(console, SIGCONT);
    ASSERT_TRUE(asked_slave) << everything() << console_log_text(slave_home);
    EXPECT_NE(asked.find("127.10.0.2\""), std::string::npos) << asked;
    EXPECT_TRUE(text_appears(title, "\"Keldwyn Quillon: Synced to ", 60s)) << everything() << console_log_text(slave_home);
    EXPECT_NE(title().find(" : 127.10.0.1\""), std::string::npos) << title();
    EXPECT_NE(vis_logs(vis_home).find("Console 127.10.0.2 follows the master 127.10.0.1 of its session: following the master"),
              std::string::npos)
        << vis_logs(vis_home);
    // The master served the fetch.
    EXPECT_NE(console_log_text(spec.home).find("KFTP got connection from 127.10.0.3"), std::string::npos)
        << console_log_text(spec.home);
}

INSTANTIATE_TEST_SUITE_P(DmxPaths, ConsoleQuillonLinkTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "ArtNet" : "VisualiserLink"; });

}  // namespace
