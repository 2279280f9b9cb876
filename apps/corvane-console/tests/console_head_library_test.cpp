// The started console runs the head library's start-up job on its worker: a head file in the
// heads folder without an index gets its index file, and the program still stops cleanly.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <thread>

#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"

using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as empty text, so the wait below can poll the output before
// the console has created it.
std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

TEST(ConsoleHeadLibrary, TheStartUpJobIndexesTheHeadsFolder) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString heads = QString::fromStdString(show_folder_data_path(spec.home)) + "/show/heads";
    ASSERT_TRUE(QDir().mkpath(heads));
    {
        // The inner scope closes the file, which flushes the head to disk before the console
        // starts.
        QFile head(heads + "/maker_lantern.hed");
        ASSERT_TRUE(head.open(QIODevice::WriteOnly));
        // The escape leaves one backslash in the file, ahead of the space.
        head.write("\\ Corvane personality file.\r\n");
    }

    const QString output = home + "/console-output.txt";
    pid_t console = start_console_program(home.toStdString(), output.toStdString());
    ASSERT_GT(console, 0);
    // Running out of time is not a failure in itself: the loop just ends and the expectations
    // below decide.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (file_text(output).find("Completed head index file.") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    const int status = stop_console_program(console);
    // Read again after the stop, so that text printed while shutting down is included.
    const std::string said = file_text(output);
    EXPECT_NE(status, -1) << said;
    EXPECT_NE(said.find("Please wait while the heads are expanded..."), std::string::npos) << said;
    // The commas on both sides demand a whole field: maker_lantern_2 or maker_lantern.hed would
    // not match.
    EXPECT_NE(file_text(heads + "/headindex.csv").find(",maker_lantern,"), std::string::npos)
        << file_text(heads + "/headindex.csv") << said;
}

}  // namespace
