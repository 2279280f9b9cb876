// The stand-alone visualiser follows a started console over the console link: the console on one
// host (a network namespace on a bridge), quillon-vis on another, on an X display of the test's
// own. The visualiser finds the console, asks it for a link as a visualiser, fetches and loads
// its show, and its window title goes from searching to "Synced to <name> : 127.10.0.1".
#include "apps/corvane-console/tests/bridged_hosts.h"
#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "core/input/setup_options.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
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

struct ConsoleQuillonLinkTest : ::testing::Test {
    BridgedHosts net;
    std::string scratch;
    pid_t console = 0, vis = 0;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
        if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo")) GTEST_SKIP() << "Xvfb and xwininfo are needed";
        std::string error;
        ASSERT_TRUE(net.make("cvq", std::to_string(getpid()), "127.10.0.", 2, error)) << error;
        scratch = make_scratch_folder("cv-quillon-link");
        ASSERT_FALSE(scratch.empty());
    }
    void TearDown() override {
        if (vis > 0) {
            kill(vis, SIGTERM);
            if (!wait_for_exit(vis, 10s)) kill(vis, SIGKILL);
        }
        if (console > 0) stop_console_program(console);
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
};

TEST_F(ConsoleQuillonLinkTest, TheVisualiserFindsTheConsoleFetchesItsShowAndSaysSynced) {
    // The console: the cue-cycle show with its heads in the 3D layout and the cue live, remote
    // access on, and the visualiser's host allowed.
    ShowFolderSpec spec;
    spec.home = scratch + "/console";
    spec.ip_address = "127.10.0.1";
    spec.layout_heads = true;
    spec.activate_playbacks = 1;
    spec.artnet_universes = 0;
    spec.setup_values = {{opt_standard_logging, 0}, {opt_extended_logging, 1}, {126, 1}};
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps;
    steps.push_back([] { set_setup_text_value(177, "127.10.0.2"); });   // "Remote allow list"
    const std::string console_output = spec.home + "/console-output.txt";
    console = in_host(0, [&] { return start_console_desk_child(spec.home, console_output, std::move(steps), 300ms); });
    ASSERT_GT(console, 0);

    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    const std::string vis_home = scratch + "/vis", vis_output = vis_home + "/output.txt";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(vis_home)));
    vis = in_host(1, [&] {
        return spawn({QUILLON_PROGRAM}, vis_output,
                     {"HOME=" + vis_home, "XDG_RUNTIME_DIR=" + vis_home, "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name,
                      "WAYLAND_DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"});
    });
    ASSERT_GT(vis, 0);

    const std::string synced = "\"Keldwyn Quillon: Synced to ";
    const bool reached = text_appears([&] { return window_tree(display.name); }, synced, 60s);
    const std::string tree = window_tree(display.name);
    ASSERT_TRUE(reached) << tree << "\n--- vis\n" << file_text(vis_output) << vis_logs(vis_home) << "\n--- console\n"
                         << console_log_text(spec.home) << file_text(console_output);
    EXPECT_NE(tree.find(" : 127.10.0.1\""), std::string::npos) << tree;
    // The room holds the console's two heads and their types once the fetched show is loaded.
    EXPECT_TRUE(text_appears([&] { return vis_logs(vis_home); }, "Visualiser room built: 2 objects, 2 head types", 10s))
        << vis_logs(vis_home);
}

}  // namespace
