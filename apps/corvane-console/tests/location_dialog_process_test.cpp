// The started program with "--change-data-dir" on an X display of its own (Xvfb): it asks in the
// data-folder location dialog instead of moving anything, and until the operator answers the
// data and the pointer file stay as they are.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/virtual_display.h"

namespace {

// The marker keeps a file that cannot be opened apart from an empty one, and shows up readably
// when a comparison fails.
QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(LocationDialogProcess, TheChangeDataDirOptionAsksInTheDialogAndMovesNothingMeanwhile) {
    if (!tool_on_path("Xvfb") || !tool_on_path("xwininfo")) GTEST_SKIP() << "needs Xvfb and xwininfo (x11-utils)";
    QTemporaryDir root;
    const QString home = root.path() + "/home", work = root.path() + "/work";
    const QString pointer = home + "/.local/share/Corvane/data_dir";
    ASSERT_TRUE(QDir().mkpath(work + "/show") && QDir().mkpath(home + "/Documents") &&
                QDir().mkpath(home + "/.local/share/Corvane"));
    {
        // The block closes both files at its end, which flushes them to disk before the program
        // starts and reads them.
        QFile show(work + "/show/a.shw");
        ASSERT_TRUE(show.open(QIODevice::WriteOnly));
        show.write("show a");
        QFile p(pointer);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.write("EXE");
    }

    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    const std::string work_path = work.toStdString();
    pid_t console = start_console_program_with(
        home.toStdString(), home.toStdString() + "/console-output.txt",
        [&] {
            // Without these variables the XDG defaults below HOME apply, so data is looked up in
            // .local/share, where the pointer was written. A value inherited from the session
            // running the test would lead elsewhere.
            unsetenv("XDG_DATA_HOME");
            unsetenv("XDG_CONFIG_HOME");
            return chdir(work_path.c_str()) == 0;
        },
        {"--change-data-dir"}, display.name);
    ASSERT_GT(console, 0);

    bool asked = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!asked && std::chrono::steady_clock::now() < end) {
        // The quotes belong to the search text, so only a window with exactly this title counts.
        asked = window_tree(display.name).find("\"Corvane Files Location\"") != std::string::npos;
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(asked) << read_bytes(home + "/console-output.txt").toStdString();
    // With WNOHANG, 0 means the child has not ended; its pid would mean it had already exited.
    EXPECT_EQ(waitpid(console, nullptr, WNOHANG), 0);   // waiting for the operator
    stop_console_program(console);

    // Compared only after the program has been stopped, so it can no longer write to these files.
    EXPECT_EQ(read_bytes(pointer), "EXE");
    EXPECT_EQ(read_bytes(work + "/show/a.shw"), "show a");
    // The documents folder would be the place to move to, so no show folder may have appeared
    // there.
    EXPECT_FALSE(QFileInfo::exists(home + "/Documents/Corvane/show"));
}
