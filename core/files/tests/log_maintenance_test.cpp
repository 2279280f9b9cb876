/*
 * Checks which files the log and backup clean-up removes, using a temporary data folder and files
 * with chosen ages. Both clean-up calls find their folders through the global data folder, so it
 * is set first and cleared at the end.
 */
#include "core/files/log_maintenance.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utime.h>

namespace {
void make_file(const QString& path, const char* content, std::time_t mtime) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // The time is set after closing, because writing the content would renew it.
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
    make_file(folder.path() + "/log/tue_Oct__6_10_00_00_2026.log", "x", now - 61 * day);
    make_file(folder.path() + "/log/Wed_Nov__4_10_00_00_2026.log", "x", now - 30 * day);
    // Age alone is not enough: at 400 days this file stays because its name does not start with a
    // weekday, while corvaneweb.log goes although it is brand new.
    make_file(folder.path() + "/log/backup_old.log", "x", now - 400 * day);
    make_file(folder.path() + "/log/corvaneweb.log", "x", now);
    make_file(folder.path() + "/show/mybackup.sbk", "", now);
    make_file(folder.path() + "/show/fullbackup.sbk", "data", now);

    delete_old_log_files(now);
    delete_empty_backup_files();

    EXPECT_FALSE(QFile::exists(folder.path() + "/log/tue_Oct__6_10_00_00_2026.log"));
    EXPECT_TRUE(QFile::exists(folder.path() + "/log/Wed_Nov__4_10_00_00_2026.log"));
    EXPECT_TRUE(QFile::exists(folder.path() + "/log/backup_old.log"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/log/corvaneweb.log"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/show/mybackup.sbk"));
    EXPECT_TRUE(QFile::exists(folder.path() + "/show/fullbackup.sbk"));
    set_data_folder(QString());
}
