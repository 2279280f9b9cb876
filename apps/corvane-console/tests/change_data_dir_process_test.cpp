// The started program with "--change-data-dir" and no display: it moves the data folder from the
// working folder to the documents folder itself. A folder that cannot go does not stop the others
// and leaves the pointer file as it was; a file the destination already holds is replaced.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "apps/corvane-console/tests/console_process.h"

namespace {

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

TEST(ChangeDataDirProcess, EveryFolderIsTriedAndTheDestinationsFilesAreReplaced) {
    struct Case {
        const char* name;
        bool show_blocked;   // the destination holds a file named "show": that folder cannot go
    };
    for (const Case c : {Case{"all folders move", false}, Case{"show cannot go", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString home = root.path() + "/home", work = root.path() + "/work";
        const QString pointer = home + "/.local/share/Corvane/data_dir";
        const QString dest = home + "/Documents/Corvane";
        ASSERT_TRUE(write_bytes(work + "/show/a.shw", "show a") && write_bytes(work + "/log/run.log", "log line") &&
                    write_bytes(work + "/web/index.html", "the console's page") && write_bytes(pointer, "EXE"));
        // A newer copy already in the destination: the data folder's own replaces it.
        ASSERT_TRUE(write_bytes(dest + "/web/index.html", "an older install's page"));
        {
            QFile f(dest + "/web/index.html");
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(1), QFileDevice::FileModificationTime));
        }
        if (c.show_blocked) {
            ASSERT_TRUE(write_bytes(dest + "/show", "not a folder"));
        }

        const std::string work_path = work.toStdString();
        const QString output = home + "/console-output.txt";
        pid_t console = start_console_program_with(
            home.toStdString(), output.toStdString(),
            [&] {
                unsetenv("XDG_DATA_HOME");
                unsetenv("XDG_CONFIG_HOME");
                unsetenv("XDG_DOCUMENTS_DIR");
                return chdir(work_path.c_str()) == 0;
            },
            {"--change-data-dir"}, "");
        ASSERT_GT(console, 0);
        // The program ends by itself once the move is over.
        int status = 0;
        pid_t ended = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((ended = waitpid(console, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended != console) status = stop_console_program(console);
        const QByteArray said = read_bytes(output);
        EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << said.constData();

        // The folders that could go went, whatever failed before them.
        EXPECT_EQ(read_bytes(dest + "/log/run.log"), "log line") << said.constData();
        EXPECT_EQ(read_bytes(dest + "/web/index.html"), "the console's page") << said.constData();
        if (c.show_blocked) {
            EXPECT_NE(said.indexOf("Could not move"), -1) << said.constData();
            EXPECT_EQ(read_bytes(work + "/show/a.shw"), "show a");
            EXPECT_EQ(read_bytes(pointer), "EXE") << "a move that left the shows behind was recorded";
        } else {
            EXPECT_EQ(read_bytes(dest + "/show/a.shw"), "show a") << said.constData();
            EXPECT_NE(read_bytes(pointer), "EXE") << said.constData();
            EXPECT_NE(read_bytes(pointer).indexOf("Documents/Corvane"), -1) << read_bytes(pointer).constData();
        }
    }
}
