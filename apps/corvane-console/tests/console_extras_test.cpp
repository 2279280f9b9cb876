// The started console unpacks the show-extras archive beside the show it loads at start-up: the
// previous show's icons go, the archive's icons arrive, and a hostile member writes nothing.
#include <gtest/gtest.h>

#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <sys/wait.h>
#include <thread>

#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/files/tests/test_archives.h"

namespace {

// Builds a show folder on disk, runs the console on it as a separate process, and judges the run
// by the files and log left behind. The stale icon and the archive must both be in place before
// the start. A file that can't be opened reads as empty bytes, so the polling loop treats output
// that doesn't exist yet as "not running".
QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ConsoleExtras, TheLastShowsArchiveReplacesTheShowIconsAtStartUp) {
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString show = QString::fromStdString(show_folder_show_path(spec));
    const QString icons = QFileInfo(show).path() + "/icons";
    ASSERT_TRUE(QDir().mkpath(icons));
    {
        // The inner block closes the file, which flushes the buffered write before the console
        // starts.
        QFile previous(icons + "/icon2a000009.mc2");
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("previous show");
    }
    const std::string archive = (QFileInfo(show).path() + "/" + QFileInfo(show).completeBaseName() + ".xhw").toStdString();
    // The escaping member comes first, so the good icon's arrival also shows that skipping a
    // member doesn't end the unpacking.
    ASSERT_TRUE(write_test_archive(archive, {{"../escaped.mc2", AE_IFREG, "x", ""},
                                             {"icons/icon2a000005.mc2", AE_IFREG, "icon five", ""}}));

    const QString output = home + "/console-output.txt";
    pid_t console = start_console_program(home.toStdString(), output.toStdString());
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Running out of time doesn't fail here; the checks below then report it with the log.
    while (bytes_of(output).indexOf("corvane-console running") < 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int status = stop_console_program(console);
    ASSERT_NE(status, -1);

    const std::string text = console_log_text(home.toStdString());
    EXPECT_EQ(bytes_of(icons + "/icon2a000005.mc2"), "icon five") << text << bytes_of(output).toStdString();
    EXPECT_FALSE(QFileInfo::exists(icons + "/icon2a000009.mc2"));
    // "../" taken from the show's folder lands in its parent; taken from icons, it lands beside
    // the show.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(show).path() + "/../escaped.mc2"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(show).path() + "/escaped.mc2"));
    EXPECT_NE(text.find("Skipped member ../escaped.mc2"), std::string::npos) << text;
}

}  // namespace
