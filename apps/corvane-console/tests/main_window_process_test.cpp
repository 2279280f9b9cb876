// The started program on an X display of its own (Xvfb): the console opens one main window,
// titled "Corvane PC" at its place and size, a close from the window system leaves it running,
// and it stops with code 0 through its own shut-down.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/virtual_display.h"

namespace {

// The lines of the window tree naming a window with exactly this title.
std::vector<std::string> windows_titled(const std::string& tree, const std::string& title) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < tree.size()) {
        size_t end = tree.find('\n', start);
        if (end == std::string::npos) end = tree.size();
        const std::string line = tree.substr(start, end - start);
        if (line.find("\"" + title + "\":") != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string output_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<no output>");
}

std::vector<std::string> wait_for_title(const std::string& display, const std::string& title) {
    std::vector<std::string> found;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (found.empty() && std::chrono::steady_clock::now() < end) {
        found = windows_titled(window_tree(display), title);
        if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return found;
}

struct MainWindowProcess : ::testing::Test {
    void SetUp() override {
        if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo")) GTEST_SKIP() << "needs Xvfb and xwininfo (x11-utils)";
        ASSERT_TRUE(display.start());
        home = root.path() + "/home";
        ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    }
    void TearDown() override { stop_console_program(console); }
    pid_t start(const std::vector<std::string>& arguments) {
        return start_console_program_with(home.toStdString(), output().toStdString(), {}, arguments, display.name);
    }
    QString output() const { return home + "/console-output.txt"; }

    QTemporaryDir root;
    QString home;
    VirtualDisplay display;
    pid_t console = 0;
};

}  // namespace

TEST_F(MainWindowProcess, TheDeskOpensOneCorvanePcWindowAtItsPlaceAndStopsCleanly) {
    console = start({});
    ASSERT_GT(console, 0);
    const std::vector<std::string> windows = wait_for_title(display.name, "Corvane PC");
    ASSERT_EQ(windows.size(), 1u) << window_tree(display.name) << output_of(output());
    // xwininfo: "<id> "title": (class) WxH+X+Y +absX+absY".
    EXPECT_NE(windows[0].find("1280x768+10+35"), std::string::npos) << windows[0];
    EXPECT_EQ(waitpid(console, nullptr, WNOHANG), 0) << output_of(output());

    const int status = stop_console_program(console);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output_of(output());
}

TEST(DataFolderProcess, AnUnusableDataFolderEndsTheProgramWithAnErrorCode) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    {
        QFile blocker(home + "/Documents");   // a file where the documents folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const std::string work = home.toStdString();
    pid_t console = start_console_program(work, work + "/console-output.txt", [&] { return chdir(work.c_str()) == 0; });
    ASSERT_GT(console, 0);
    int status = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ended = waitpid(console, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended != console) stop_console_program(console);
    ASSERT_EQ(ended, console) << "the program kept running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "wait status " << status;
    EXPECT_NE(output_of(home + "/console-output.txt").find("can not create the data folder"), std::string::npos)
        << output_of(home + "/console-output.txt");
    EXPECT_EQ(output_of(home + "/console-output.txt").find("corvane-console running"), std::string::npos);
}

TEST_F(MainWindowProcess, ThePlaybackRoleTakesTheDeskTitleOnceTheCoreRuns) {
    console = start({"playback"});
    ASSERT_GT(console, 0);
    EXPECT_EQ(wait_for_title(display.name, "Corvane PC").size(), 1u) << window_tree(display.name) << output_of(output());
    EXPECT_TRUE(windows_titled(window_tree(display.name), "Corvane Playback").empty());
}
