/*
 * Checks log pruning, removal of empty backups and the session summary against real files in a
 * temporary data folder. Each test points the data folder at its own QTemporaryDir, fills it
 * through make_file with chosen contents and modification times, runs the maintenance calls and
 * then looks at what is on disk. The data folder setting outlives a test, so each one clears it at
 * the end, before its directory is deleted.
 */
#include "core/input/log_maintenance.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utime.h>

namespace {
// A failed ASSERT returns from this helper only, so the calling test carries on without the file.
void make_file(const QString& path, const char* content, std::time_t mtime) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing comes first because QFile buffers the write: a flush after utime would bring the
    // modification time back to the present.
    f.close();
    utimbuf times{mtime, mtime};
    utime(path.toUtf8().constData(), &times);
}
}  // namespace

TEST(LogMaintenance, OldWeekdayLogsAndEmptyBackupsGo) {
    QTemporaryDir folder;
    set_data_folder(folder.path());
    QDir(folder.path()).mkpath("log");
    QDir(folder.path()).mkpath("show");
    const std::time_t now = 1796634302;
    const std::time_t day = 86400;
    // The lower-case weekday still counts as a log name. With the 30-day-old file below, this
    // places the age limit between 30 and 61 days.
    make_file(folder.path() + "/log/tue_Oct__6_10_00_00_2026.log", "x", now - 61 * day);
    make_file(folder.path() + "/log/Wed_Nov__4_10_00_00_2026.log", "x", now - 30 * day);
    // Far older than the limit, yet it stays: without a leading weekday, age alone does not
    // condemn a file.
    make_file(folder.path() + "/log/backup_old.log", "x", now - 400 * day);
    make_file(folder.path() + "/log/Thu_Jan__1_00_00_00_1970.log", "x", 0);   // as old as can be
    // Goes although it is brand new, so age plays no part for this name.
    make_file(folder.path() + "/log/corvaneweb.log", "x", now);
    make_file(folder.path() + "/show/mybackup.sbk", "", now);
    make_file(folder.path() + "/show/fullbackup.sbk", "data", now);

    prune_old_logs(now);
    remove_empty_temp_saves();

    EXPECT_FALSE(QFile::exists(folder.path() + "/log/tue_Oct__6_10_00_00_2026.log"));
    EXPECT_TRUE(QFile::exists(folder.path() + "/log/Wed_Nov__4_10_00_00_2026.log"));
    EXPECT_TRUE(QFile::exists(folder.path() + "/log/backup_old.log"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/log/Thu_Jan__1_00_00_00_1970.log"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/log/corvaneweb.log"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/show/mybackup.sbk"));
    EXPECT_TRUE(QFile::exists(folder.path() + "/show/fullbackup.sbk"));
    set_data_folder(QString());
}

TEST(LogMaintenance, SummaryListsSessionsOldestFirstWithUncleanTails) {
    QTemporaryDir folder;
    set_data_folder(folder.path());
    QDir(folder.path()).mkpath("log");
    const std::time_t now = 1796634302;
    make_file(folder.path() + "/log/Tue_Dec__8_10_00_00_2026.log", "first line\nmiddle\n00000010,000d,bye\n", now);
    // The modification time is 6 December UTC while the expected heading says 7 December 09:05:02,
    // so the heading follows the file name. The contents are 8 + 10 + 11 = 29 bytes, the reported
    // size.
    make_file(folder.path() + "/log/Mon_Dec__7_09_05_02_2026.log", "opening\nsomething\nlast words\n", now - 86400);
    make_file(folder.path() + "/log/notes.txt", "not a log\n", now);

    // Two logs are present, so 1 means success, not a count.
    ASSERT_EQ(write_log_summary(), 1);
    QFile summary(folder.path() + "/log/sessionlog.txt");
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    const std::string text = summary.readAll().toStdString();
    const size_t older = text.find("Mon Dec  7 09:05:02 2026 : Started log session\nopening\nFile size 29\n"
                                   "Error.  Last line in file: last words\nopening\nsomething\nlast words\n");
    const size_t newer = text.find("Tue Dec  8 10:00:00 2026 : Started log session\nfirst line\n");
    ASSERT_NE(older, std::string::npos) << text;
    ASSERT_NE(newer, std::string::npos) << text;
    EXPECT_LT(older, newer);
    EXPECT_NE(text.find("00000010,000d,bye\n"), std::string::npos);
    EXPECT_EQ(text.find("not a log"), std::string::npos);
    set_data_folder(QString());
}

// A log folder that links out of the data folder: no log is opened in it, the pruning deletes
// nothing there and no summary is written into it.
TEST(LogMaintenance, ALogFolderThatLinksElsewhereIsLeftAlone) {
    QTemporaryDir folder, outside;
    set_data_folder(folder.path());
    ASSERT_TRUE(QFile::link(outside.path(), folder.path() + "/log"));
    const std::time_t now = 1796634302;
    // Both names are ones the first test sees deleted, so an unchanged listing shows that the link
    // stopped the pruning.
    make_file(outside.path() + "/mon_Oct__5_10_00_00_2026.log", "x", now - 61 * 86400);
    make_file(outside.path() + "/corvaneweb.log", "x", now);
    const QStringList before = QDir(outside.path()).entryList(QDir::Files | QDir::Hidden);

    EXPECT_FALSE(open_console_log(now, &prune_old_logs));
    prune_old_logs(now);
    EXPECT_EQ(write_log_summary(), 0);

    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), before);
    close_console_log();
    set_data_folder(QString());
}
