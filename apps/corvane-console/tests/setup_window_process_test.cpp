// The started program on an X display of its own: a close from the window system opens SETUP
// (window 4) and presses its QUIT; with the data folder's "quitnoconfirm" marker SETUP shuts the
// console down without a question, and the program ends with code 0.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/virtual_display.h"

namespace {

std::string output_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<no output>");
}

// The wait status once the program ended within the limit, else -1.
int wait_for_exit(pid_t& pid, int seconds) {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

TEST(SetupWindowProcess, AWindowSystemCloseQuitsThroughSetupWhenNoConfirmationIsWanted) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents/Corvane"));
    {
        QFile marker(home + "/Documents/Corvane/quitnoconfirm");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    const QString output = home + "/console-output.txt";
    pid_t console = start_console_program_with(home.toStdString(), output.toStdString(), {}, {}, display.name);
    ASSERT_GT(console, 0);

    bool sent = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sent && std::chrono::steady_clock::now() < end) {
        sent = send_close_request(display.name, "Corvane PC");
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(sent) << "no window titled \"Corvane PC\" to close within 10 s\n"
                      << window_tree(display.name) << output_of(output);
    const int status = wait_for_exit(console, 10);
    if (console) stop_console_program(console);
    ASSERT_GE(status, 0) << "the console did not end within 10 s of the close request\n" << output_of(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output_of(output);
}

}  // namespace
