#include "core/files/tests/show_folder_log.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/show_fixture.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/platform/clock.h"
#include "core/show/cue_table.h"
#include "core/services/data_paths.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/platform/tests/test_waits.h"
#include "core/show/show_link_seam.h"
#include "core/files/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// 17 Dec 2026 was a Thursday; 10:00 UTC.
constexpr int64_t thursday_10am = 1797501600;

class ShowSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setenv("TZ", "UTC", 1);
        tzset();
        QDir(dir.path()).mkpath("show");
        set_data_folder(dir.path());
        clock.wall_base_s = thursday_10am;
        platform::set_clock(&clock);
        build_fixture_show();
        std::memset(&show_save_state, 0, sizeof show_save_state);
        show_load_state.loaded_with_errors = false;
        set_setup_value(opt_keep_backup_archive, 1);
        path = (dir.path() + "/show/a.shw").toStdString();
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        close_emergency_file();
        platform::set_clock(nullptr);
        set_data_folder(QString());
        clear_show_file_tables();
        // The loads told the engine of their patch; no engine runs here to take it.
        drain_engine_queue();
    }
    // Saves with cue 1 named text, so every save is told apart. The file's time is set to the
    // test's clock, as the file system would set it to the console's.
    int save_named(const char* text) {
        std::snprintf(cue_table[1]->name, 16, "%s", text);
        const int saved = save_show_file(path.c_str(), 1);
        struct timespec t[2];
        t[0].tv_sec = t[1].tv_sec = platform::wall_time_s();
        t[0].tv_nsec = t[1].tv_nsec = 0;
        utimensat(AT_FDCWD, path.c_str(), t, 0);
        return saved;
    }
    std::string archive(const char* name) { return read_whole_file((dir.path() + "/backuparchive/" + name).toStdString()); }
    bool archived(const char* name) { return QFile::exists(dir.path() + "/backuparchive/" + name); }
    void set_age(const char* name, int64_t seconds) {
        QDir(dir.path()).mkpath("backuparchive");
        std::string p = (dir.path() + "/backuparchive/" + name).toStdString();
        if (!QFile::exists(p.c_str())) {
            FILE* f = std::fopen(p.c_str(), "wb");
            std::fputs("old", f);
            std::fclose(f);
        }
        struct timespec t[2];
        t[0].tv_sec = t[1].tv_sec = platform::wall_time_s() - seconds;
        t[0].tv_nsec = t[1].tv_nsec = 0;
        utimensat(AT_FDCWD, p.c_str(), t, 0);
    }

    QTemporaryDir dir;
    platform::ManualClock clock;
    std::string path;
};

// The service word's copy of the show into the log: the same records a save writes, and a plain
// failure while no log is open.
TEST_F(ShowSave, TheShowsRecordsGoIntoTheOpenLogOnly) {
    std::snprintf(cue_table[1]->name, 16, "%s", "logged cue");
    EXPECT_EQ(write_show_records_to_log(), 0) << "no log open";
    set_log_options(true, false);
    ASSERT_TRUE(open_console_log(std::time_t(thursday_10am), nullptr));
    EXPECT_EQ(write_show_records_to_log(), 1);
    log_printf_plain("after the show");
    flush_console_log();   // plain lines wait in the stream for a flush
    const std::string log = read_whole_file(data_path_utf8(log_file_name()));
    close_console_log();
    const size_t cue = log.find("\"logged cue\"");
    EXPECT_NE(cue, std::string::npos) << log;
    EXPECT_LT(cue, log.find("after the show"));
}

TEST_F(ShowSave, TemporaryNameFollowsTheLocalTime) {
    char name[160];
    make_temp_save_name(name, "show/x.shw", std::time_t(1797600912));   // Fri Dec 18 13:35:12 2026
    EXPECT_STREQ(name, "show/FriDec181335122026backup.sbk");
    make_temp_save_name(name, "x.shw", std::time_t(1797600912));
    EXPECT_STREQ(name, "FriDec181335122026backup.sbk");
}

TEST_F(ShowSave, SaveReplacesTheShowAndLeavesNoTemporaryFile) {
    ASSERT_EQ(save_named("one"), 1);
    ASSERT_EQ(save_named("two"), 1);
    EXPECT_NE(read_whole_file(path).find("\"two\""), std::string::npos);
    QStringList left = QDir(dir.path() + "/show").entryList(QStringList() << "*backup.sbk", QDir::Files);
    EXPECT_TRUE(left.isEmpty());
    EXPECT_EQ(file_hook_calls.status_file_names.back(), path);
}

// The target named through the data folder's path buffer, as the SETUP save names it: the archive
// copy reuses that buffer and the show still goes to its own name.
TEST_F(ShowSave, ASaveNamedThroughTheDataFolderIsArchivedAndWrittenUnderItsName) {
    ASSERT_EQ(save_named("first"), 1);
    std::snprintf(cue_table[1]->name, 16, "%s", "second");
    ASSERT_EQ(save_show_file(data_path_utf8("show/a.shw"), 1), 1);
    EXPECT_NE(read_whole_file(path).find("\"second\""), std::string::npos);
    EXPECT_NE(archive("backupthur.sbk").find("\"first\""), std::string::npos);
}

TEST_F(ShowSave, BackupArchiveByWeekdayThenQuarterHour) {
    ASSERT_EQ(save_named("first"), 1);   // nothing to archive yet
    EXPECT_FALSE(archived("backupthur.sbk"));
    ASSERT_EQ(save_named("second"), 1);   // first archived save of the day: weekday copy
    EXPECT_NE(archive("backupthur.sbk").find("\"first\""), std::string::npos);
    clock.advance_ms(10 * 60 * 1000);
    ASSERT_EQ(save_named("third"), 1);   // 10:10: quarter-hour copy 10:00
    EXPECT_NE(archive("backup1000.sbk").find("\"second\""), std::string::npos);
    clock.advance_ms(2 * 60 * 1000);
    ASSERT_EQ(save_named("fourth"), 1);   // same quarter hour: no copy
    EXPECT_NE(archive("backup1000.sbk").find("\"second\""), std::string::npos);
    EXPECT_NE(archive("backupthur.sbk").find("\"first\""), std::string::npos);
    clock.advance_ms(24 * 3600 * 1000);
    ASSERT_EQ(save_named("fifth"), 1);   // next day: Friday's copy
    EXPECT_NE(archive("backupfri.sbk").find("\"fourth\""), std::string::npos);
}

TEST_F(ShowSave, WeekdayCopyYoungerThanThreeDaysIsKept) {
    set_age("backupthur.sbk", 2 * 86400);
    ASSERT_EQ(save_named("first"), 1);
    ASSERT_EQ(save_named("second"), 1);
    EXPECT_EQ(archive("backupthur.sbk"), "old");
    EXPECT_NE(archive("backup1000.sbk").find("\"first\""), std::string::npos);
    set_age("backup1000.sbk", 13 * 3600);   // older than 12 hours: replaced
    ASSERT_EQ(save_named("third"), 1);
    EXPECT_NE(archive("backup1000.sbk").find("\"second\""), std::string::npos);
}

// An archive copy keeps the time of the version it holds, as a moved file does: a quarter-hour
// copy of a version written 12 hours before is replaced within the same quarter hour.
TEST_F(ShowSave, ArchiveCopiesAgeFromTheVersionTheyHold) {
    ASSERT_EQ(save_named("first"), 1);
    ASSERT_EQ(save_named("second"), 1);   // Thursday's copy of "first"
    clock.advance_ms(int64_t(12 * 3600 + 30 * 60) * 1000);
    ASSERT_EQ(save_named("third"), 1);   // 22:30: quarter-hour copy of "second", written at 10:00
    EXPECT_NE(archive("backup2230.sbk").find("\"second\""), std::string::npos);
    EXPECT_EQ(QFileInfo(dir.path() + "/backuparchive/backup2230.sbk").lastModified().toSecsSinceEpoch(),
              int64_t(thursday_10am));
    clock.advance_ms(5 * 60 * 1000);
    ASSERT_EQ(save_named("fourth"), 1);   // 22:35: that copy is 12 h 35 min old: replaced
    EXPECT_NE(archive("backup2230.sbk").find("\"third\""), std::string::npos);
}

// A backup archive folder that links out of the data folder takes no copies; the log says so and
// the saves go on.
TEST_F(ShowSave, ABackupArchiveThatLinksElsewhereGetsNoCopies) {
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), dir.path() + "/backuparchive"));
    set_log_options(true, false);
    ASSERT_TRUE(open_console_log(std::time_t(thursday_10am), nullptr));
    ASSERT_EQ(save_named("first"), 1);
    ASSERT_EQ(save_named("second"), 1);
    flush_console_log();   // plain lines wait in the stream for a flush
    const std::string log = read_whole_file(data_path_utf8(log_file_name()));
    close_console_log();
    EXPECT_NE(read_whole_file(path).find("\"second\""), std::string::npos);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_NE(log.find("is a link out of the data folder"), std::string::npos) << log;
}

TEST_F(ShowSave, NoArchiveWhenTheSettingIsOff) {
    set_setup_value(opt_keep_backup_archive, 0);
    save_named("first");
    save_named("second");
    EXPECT_FALSE(QDir(dir.path() + "/backuparchive").exists() && archived("backupthur.sbk"));
}

TEST_F(ShowSave, FailedWriteLeavesThePreviousFileAndFails) {
    ASSERT_EQ(save_named("good"), 1);
    std::string before = read_whole_file(path);
    // Make the show much larger than the file-size limit below.
    for (uint16_t n = 100; n < 400; ++n) cue_table[n] = new_cue(n, 50, 0);
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = before.size() + 100;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    int result = save_named("bad");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_whole_file(path), before);
    EXPECT_TRUE(message_was_posted("Can't write show file"));
    QStringList left = QDir(dir.path() + "/show").entryList(QStringList() << "*backup.sbk", QDir::Files);
    EXPECT_TRUE(left.isEmpty());
}

TEST_F(ShowSave, FailedRenameIsReportedAsFailure) {
    QDir(dir.path()).mkpath("show/a.shw");   // the target is a folder
    EXPECT_EQ(save_named("x"), 0);
    EXPECT_TRUE(message_was_posted("Failed to save file"));
}

TEST_F(ShowSave, EmergencyFileServesOnce) {
    open_emergency_file();
    char temp[160];
    make_temp_save_name(temp, path.c_str(), std::time_t(platform::wall_time_s()));
    QDir().mkpath(QString(temp) + "/keep");   // neither the temporary file ...
    QDir(dir.path()).mkpath("show/tempshow.shw");   // ... nor the fallback can be created
    EXPECT_EQ(save_named("rescued"), 0);
    EXPECT_TRUE(message_was_posted("Show saved to emergency file - all further changes will be lost"));
    EXPECT_NE(read_whole_file(path).find("\"rescued\""), std::string::npos);
    EXPECT_EQ(save_named("lost"), 0);
    EXPECT_TRUE(message_was_posted("Can't write show file"));
    EXPECT_NE(read_whole_file(path).find("\"rescued\""), std::string::npos);
}

// Held open without a name: a run killed while it waits leaves no empty efh.sbk, a left-over empty
// one is cleared, one that holds an emergency save is kept, and the shut-down leaves nothing.
TEST_F(ShowSave, TheWaitingEmergencyFileHasNoNameOnDisk) {
    const QString efh = dir.path() + "/efh.sbk";
    QFile(efh).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::exists(efh));
    open_emergency_file();
    EXPECT_FALSE(QFile::exists(efh));
    close_emergency_file();
    {
        QFile f(efh);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("V,0055;");
    }
    open_emergency_file();
    EXPECT_EQ(read_whole_file(efh.toStdString()), "V,0055;");
    close_emergency_file();
    EXPECT_EQ(read_whole_file(efh.toStdString()), "V,0055;");
    QFile::remove(efh);
    open_emergency_file();
    close_emergency_file();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(ShowSave, PlaybackStartModeWritesNothing) {
    start_flags.playback_start_mode = 1;
    EXPECT_EQ(save_named("x"), 0);
    EXPECT_FALSE(QFile::exists(path.c_str()));
}

TEST_F(ShowSave, SaveWithMessageAddsTheReducedSuffix) {
    file_hook_calls.tick_from_clock = false;
    set_setup_value(opt_show_file_format, 8);
    std::string given = (dir.path() + "/show/copy.shw").toStdString();
    EXPECT_EQ(save_show_with_message(given.c_str()), 1);
    EXPECT_TRUE(QFile::exists(dir.path() + "/show/copy_R.shw"));
    EXPECT_TRUE(message_was_posted("Copy of show saved"));
    ASSERT_EQ(file_hook_calls.extras_archived.size(), 1u);
    // 300 s while the save runs, then the 5 s of a cleared hold-off, at 33.3 ticks a second.
    EXPECT_EQ(file_hook_calls.holdoff_ticks_while_archiving, 9999u);
    EXPECT_EQ(keepalive_holdoff_ticks(), 166u);
}

class Autosave : public ShowSave {
protected:
    void SetUp() override {
        ShowSave::SetUp();
        file_hook_calls.tick_from_clock = false;
        std::snprintf(current_show_name, 160, "%s", path.c_str());
        for (uint16_t n = 100; n < 350; ++n) cue_table[n] = new_cue(n, 2, 0);
        // The fixture's patching counts as a change; each test starts from a saved state.
        show_changed_mark = false;
        last_show_set_aside[0] = 0;
    }
    // Runs base-task stages one engine tick apart until the autosave is idle; returns the passes.
    int run_until_idle() {
        int passes = 0;
        do {
            file_hook_calls.engine_tick += 10;
            backup_check_stage();
            ++passes;
        } while ((show_save_state.autosave_running || show_save_state.autosave_requested) && passes < 100);
        return passes;
    }
    std::string sbk() { return read_whole_file((dir.path() + "/show/a.sbk").toStdString()); }
};

TEST_F(Autosave, WritesTheShowInSlicesAndRotatesTheLastCopy) {
    set_setup_value(opt_auto_backup, 2);
    // Start, three slices, three cue slices of 100, the rest, and the pass that finds it idle.
    EXPECT_EQ(run_until_idle(), 9);
    std::string first = sbk();
    EXPECT_NE(first.find("S,015d,"), std::string::npos);   // cue 349
    EXPECT_TRUE(show_save_state.autosave_is_newest);
    EXPECT_EQ(file_hook_calls.status_file_names.back(), (dir.path() + "/show/a.sbk").toStdString());
    EXPECT_EQ(file_hook_calls.console_status_sent, 1u);
    // The next minute's autosave moves this copy to lastshow.shw.
    std::snprintf(cue_table[1]->name, 16, "changed");
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    EXPECT_TRUE(read_whole_file((dir.path() + "/show/lastshow.shw").toStdString()) == first);
    EXPECT_NE(sbk().find("\"changed\""), std::string::npos);
    // The autosave loads back as the show.
    clear_show_file_tables();
    EXPECT_EQ(load_show_file((dir.path() + "/show/a.sbk").toStdString().c_str(), 0), 1);
    EXPECT_STREQ(cue_table[1]->name, "changed");
    EXPECT_TRUE(cue_table[349]);
}

TEST_F(Autosave, OnChangesWaitsForAChange) {
    set_setup_value(opt_auto_backup, 1);
    run_until_idle();
    EXPECT_FALSE(QFile::exists(dir.path() + "/show/a.sbk"));
    show_changed_mark = true;
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    EXPECT_TRUE(QFile::exists(dir.path() + "/show/a.sbk"));
}

// A fresh console whose show was never saved nor loaded: its first change is backed up under a
// backup name of its own in the show folder, and the status file names that copy.
TEST_F(Autosave, AShowWithoutANameIsBackedUpUnderABackupName) {
    current_show_name[0] = 0;
    set_setup_value(opt_auto_backup, 1);
    show_changed_mark = true;
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    // The show itself stays unnamed until the operator names it.
    EXPECT_EQ(current_show_name[0], 0) << current_show_name;
    ASSERT_NE(show_save_state.unnamed_backup_name[0], 0);
    const std::string name = show_save_state.unnamed_backup_name;
    EXPECT_EQ(name.substr(name.size() - 4), ".sbk") << name;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(name))) << name;
    ASSERT_FALSE(file_hook_calls.status_file_names.empty());
    EXPECT_EQ(file_hook_calls.status_file_names.back(), name);
    // The next backup goes under the same name.
    show_changed_mark = true;
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    EXPECT_EQ(std::string(show_save_state.unnamed_backup_name), name);
}

// The console runs empty in place of a last show that did not load: with nothing made, no
// backup takes a name of its own and the status file keeps naming that show; the first change
// is backed up as usual.
TEST_F(Autosave, AnEmptyShowInPlaceOfOneThatDidNotLoadIsBackedUpOnlyOnceSomethingIsMade) {
    current_show_name[0] = 0;
    std::snprintf(last_show_set_aside, sizeof last_show_set_aside, "show/damaged.shw");
    set_setup_value(opt_auto_backup, 2);
    const size_t named_before = file_hook_calls.status_file_names.size();
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    request_autosave(true);
    EXPECT_EQ(current_show_name[0], 0) << current_show_name;
    EXPECT_EQ(file_hook_calls.status_file_names.size(), named_before);
    EXPECT_EQ(save_show_at_shutdown((dir.path() + "/show/new.sbk").toStdString().c_str(), 1), 0);
    EXPECT_FALSE(QFile::exists(dir.path() + "/show/new.sbk"));

    show_changed_mark = true;
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    EXPECT_EQ(last_show_set_aside[0], 0);
    const char* backup = show_save_state.unnamed_backup_name;
    ASSERT_NE(backup[0], 0);
    EXPECT_TRUE(QFile::exists(QString::fromUtf8(backup))) << backup;
    ASSERT_GT(file_hook_calls.status_file_names.size(), named_before);
    EXPECT_EQ(file_hook_calls.status_file_names.back(), std::string(backup));
}

TEST_F(Autosave, ShowLoadedWithErrorsKeepsTheBackupsUntilConfirmed) {
    set_setup_value(opt_auto_backup, 2);
    run_until_idle();
    std::string good = sbk();
    const char damaged[] = "S,1389,\"bad\",0,0,0,;\n";
    EXPECT_EQ(load_show_text(damaged, sizeof damaged - 1, 0), 0);
    EXPECT_TRUE(show_load_state.loaded_with_errors);
    std::snprintf(cue_table[1]->name, 16, "after load");
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    EXPECT_TRUE(sbk() == good);
    confirm_show_loaded_with_errors();
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    EXPECT_NE(sbk().find("\"after load\""), std::string::npos);
}

TEST_F(Autosave, AShowLoadAbandonsTheAutosaveBeforeTheTablesAreEmptied) {
    set_setup_value(opt_auto_backup, 2);
    run_until_idle();
    const std::string good = sbk();
    std::snprintf(cue_table[1]->name, 16, "old show");
    file_hook_calls.engine_tick += 2000;
    backup_check_stage();  // the opening sections of the old show
    file_hook_calls.engine_tick += 10;
    backup_check_stage();  // its patch
    ASSERT_TRUE(show_save_state.autosave_running);
    const std::string temp = show_save_state.autosave_temp;
    ASSERT_TRUE(QFile::exists(QString::fromStdString(temp)));
    clear_show_file_tables();  // a show load begins
    EXPECT_FALSE(show_save_state.autosave_running);
    EXPECT_EQ(show_save_state.autosave_state, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(temp)));
    run_until_idle();
    EXPECT_TRUE(sbk() == good);
}

// The previous autosave moves to lastshow.shw only once the new one is in: an autosave whose
// final rename fails leaves lastshow.shw as it was and no temporary beside it.
TEST_F(Autosave, AnAutosaveThatCannotTakeItsNameLeavesLastShowAsItWas) {
    set_setup_value(opt_auto_backup, 2);
    run_until_idle();
    const QString last = dir.path() + "/show/lastshow.shw", sbk_path = dir.path() + "/show/a.sbk";
    {
        QFile older(last);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    ASSERT_TRUE(QFile::remove(sbk_path));
    ASSERT_TRUE(QDir().mkpath(sbk_path + "/keep"));   // the new autosave's name is taken by a folder
    file_hook_calls.engine_tick += 2000;
    run_until_idle();
    EXPECT_TRUE(message_was_posted("Unable to autosave - save to USB immediately"));
    EXPECT_EQ(read_whole_file(last.toStdString()), "older");
    EXPECT_EQ(QDir(dir.path() + "/show").entryList({".corvane-*", "*backup.sbk"}, QDir::Files | QDir::Hidden),
              QStringList{});
}

// A console killed at any moment of its autosaves leaves the autosave and lastshow.shw whole:
// each is the old file or the new one, never missing or cut short.
TEST_F(Autosave, AKillAtAnyMomentLeavesTheAutosaveAndTheLastShowWhole) {
    set_setup_value(opt_auto_backup, 2);
    const std::string sbk_path = (dir.path() + "/show/a.sbk").toStdString();
    const std::string last = (dir.path() + "/show/lastshow.shw").toStdString();
    auto start_saving = [this] {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int n = 0;; ++n) {
                std::snprintf(cue_table[1]->name, 16, "save %d", n);
                file_hook_calls.engine_tick += 2000;
                run_until_idle();
            }
        }
        return child;
    };
    for (int round = 0; round < 12; ++round) {
        const pid_t child = start_saving();
        ASSERT_GT(child, 0);
        // Once both files exist, stop it somewhere in the middle of its work.
        EXPECT_TRUE(test_waits::wait_until([&] { return QFile::exists(last.c_str()) && QFile::exists(sbk_path.c_str()); }));
        std::this_thread::sleep_for(std::chrono::microseconds(700 * (round + 1)));   // where the kill lands
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        for (const std::string& file : {sbk_path, last}) {
            ASSERT_TRUE(QFile::exists(file.c_str())) << file << " missing after kill " << round;
            clear_show_file_tables();
            EXPECT_EQ(load_show_file(file.c_str(), 0), 1) << file << " after kill " << round;
            ASSERT_TRUE(cue_table[1]) << file;
            EXPECT_EQ(std::strncmp(cue_table[1]->name, "save ", 5), 0) << file << ": " << cue_table[1]->name;
        }
        build_fixture_show();
        for (uint16_t n = 100; n < 350; ++n) cue_table[n] = new_cue(n, 2, 0);
    }
}

// What writes of a run stopped half way left beside their files (a SIGKILL during a slow save):
// only this program's temporaries, the atomic writer's and the show saves', go at the next start,
// however fresh, unless a writer still holds one open.
TEST_F(ShowSave, TheStartUpClearsTheTemporariesOfUnfinishedWrites) {
    struct Left {
        const char* path;
        int64_t age_s;
        bool cleared;
    };
    const Left files[] = {
        {"show/.corvane-Ab12Cd", 120, true},
        {"backuparchive/.corvane-x9Y8z7", 86400, true},
        {".corvane-Qw3rTy", 3600, true},
        {"show/.corvane-Zz9Yy8", 2, true},                 // the killed run stopped a moment ago
        {"show/ThuDec172135122026backup.sbk", 2, true},    // a show save's temporary
        {"show/SunFeb11305092026backup.sbk", 600, true},   // one with a one-digit day
        {"show/.corvane-notes", 3600, false},              // not one of its names
        {"show/mybackup.sbk", 3600, false},                // the autosave of show "mybackup"
        {"show/ThuDec17backup.sbk", 3600, false},
        {"show/laststatus.dat", 3600, false},
    };
    QDir(dir.path()).mkpath("backuparchive");
    for (const Left& f : files) {
        const std::string p = (dir.path() + "/" + f.path).toStdString();
        FILE* file = std::fopen(p.c_str(), "wb");
        ASSERT_NE(file, nullptr) << p;
        std::fputs("partial", file);
        std::fclose(file);
        struct timespec t[2];
        t[0].tv_sec = t[1].tv_sec = platform::wall_time_s() - f.age_s;
        t[0].tv_nsec = t[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
    }
    // A writer at work in this moment holds its temporary: it stays.
    std::string held;
    FILE* writing = open_temp_beside((dir.path() + "/show/status.dat").toStdString().c_str(), held);
    ASSERT_NE(writing, nullptr);
    remove_stray_temporary_files();
    for (const Left& f : files) EXPECT_EQ(QFile::exists(dir.path() + "/" + f.path), !f.cleared) << f.path;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(held)));
    std::fclose(writing);
    std::remove(held.c_str());
}

TEST_F(Autosave, SliceThatCannotOpenItsFileGivesUp) {
    EXPECT_EQ(start_autosave((dir.path() + "/show/a.sbk").toStdString().c_str(), true), 1);
    QFile::remove(show_save_state.autosave_temp);
    QDir().mkpath(show_save_state.autosave_temp);
    EXPECT_EQ(autosave_slice(), 0);
    EXPECT_TRUE(message_was_posted("Unable to autosave - save to USB immediately"));
    EXPECT_EQ(show_save_state.autosave_state, 0);
}

// An autosave that cannot finish replaces nothing: the copy in place and lastshow.shw stay as
// they were, no held copy is left behind, and the console that asked for the copy is told that
// none comes. Once the cause is gone the next autosave lands and rotates as usual.
TEST_F(Autosave, AFailedAutosaveLeavesTheCopiesAndTellsTheAsker) {
    struct Case {
        const char* what;
        bool after_start;        // the fault comes once the autosave has begun
        bool warns;              // the operator sees "Unable to autosave"
        void (*make)(const QString& show, std::string& current);
        void (*mend)(const QString& show, std::string& current);
    };
    const Case cases[] = {
        {"the copy's place is a folder", false, true,
         [](const QString& show, std::string&) {
             QFile::remove(show + "/a.sbk");
             QDir().mkpath(show + "/a.sbk/inside");
         },
         [](const QString& show, std::string&) { QDir(show + "/a.sbk").removeRecursively(); }},
        {"the show's folder is gone", false, false,
         [](const QString& show, std::string& current) { current = (show + "/gone/a.shw").toStdString(); },
         [](const QString& show, std::string& current) { current = (show + "/a.shw").toStdString(); }},
        {"the temporary file cannot be reopened", true, true,
         [](const QString&, std::string&) {
             QFile::remove(show_save_state.autosave_temp);
             QDir().mkpath(show_save_state.autosave_temp);
         },
         [](const QString&, std::string&) {}},
    };
    set_setup_value(opt_auto_backup, 2);
    const QString show = dir.path() + "/show";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::snprintf(current_show_name, 160, "%s", path.c_str());
        // Two autosaves: one in place and its predecessor as lastshow.shw.
        for (const char* name : {"first", "second"}) {
            std::snprintf(cue_table[1]->name, 16, "%s", name);
            file_hook_calls.engine_tick += 2000;
            run_until_idle();
        }
        const std::string last = read_whole_file((show + "/lastshow.shw").toStdString());
        ASSERT_NE(last.find("\"first\""), std::string::npos);
        const std::string in_place = sbk();
        const uint32_t saved = file_hook_calls.console_status_sent, told = file_hook_calls.failed_saves_told;
        clear_recent_command_line_messages();

        std::snprintf(cue_table[1]->name, 16, "failing");
        file_hook_calls.engine_tick += 2000;
        std::string current = current_show_name;
        if (c.after_start) {
            backup_check_stage();
            ASSERT_TRUE(show_save_state.autosave_running);
        }
        c.make(show, current);
        std::snprintf(current_show_name, 160, "%s", current.c_str());
        run_until_idle();
        EXPECT_EQ(file_hook_calls.failed_saves_told, told + 1);
        EXPECT_EQ(file_hook_calls.console_status_sent, saved);
        EXPECT_EQ(message_was_posted("Unable to autosave - save to USB immediately"), c.warns);
        EXPECT_TRUE(read_whole_file((show + "/lastshow.shw").toStdString()) == last);
        if (QFileInfo(show + "/a.sbk").isFile()) {
            EXPECT_TRUE(sbk() == in_place);
        }
        const QStringList left = QDir(show).entryList({"*backup.sbk", "*.previous"}, QDir::Files | QDir::Dirs);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();

        c.mend(show, current);
        std::snprintf(current_show_name, 160, "%s", current.c_str());
        file_hook_calls.engine_tick += 2000;
        run_until_idle();
        EXPECT_EQ(file_hook_calls.console_status_sent, saved + 1);
        EXPECT_NE(sbk().find("\"failing\""), std::string::npos);
    }
}

}  // namespace
