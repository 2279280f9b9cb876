#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "core/files/head_library_jobs.h"
#include "core/files/library_files.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/gel_table.h"
#include "core/heads/head_index.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/tests/test_waits.h"

namespace {

// One application for the whole binary, as the program has: a job's thread runs an event loop.
QCoreApplication& application() {
    static int argc = 0;
    static QCoreApplication* app = new QCoreApplication(argc, nullptr);
    return *app;
}

class HeadLibraryJobs : public ShowFolderLog {
protected:
    void SetUp() override {
        application();
        ShowFolderLog::SetUp();
        show = dir.path() + "/show";
        heads = show + "/heads";
        QDir().mkpath(heads);
    }
    void TearDown() override {
        install_head_index({});
        ShowFolderLog::TearDown();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void library_head(const QString& name) { write(heads + "/" + name, "\\ Expanded personality from heads.all\nxx"); }
    void own_head(const QString& name) { write(heads + "/" + name, "\\ Corvane personality file.\n"); }
    bool exists(const QString& path) const { return QFileInfo::exists(path); }
    QString show, heads;
};

TEST_F(HeadLibraryJobs, AReinstallDeletesEveryHeadFileTheOperatorsToo) {
    library_head("Maker_Spot.hed");
    own_head("My_Own_Wash.hed");
    write(heads + "/heads.exp", "PP,\"All persons\",\"Build 1\",0,0;");
    EXPECT_EQ(reinstall_head_library(), 1);
    EXPECT_FALSE(exists(heads + "/Maker_Spot.hed"));
    EXPECT_FALSE(exists(heads + "/My_Own_Wash.hed"));
    EXPECT_FALSE(exists(heads + "/heads.exp"));
}

// Asked to stop, regenerating and reinstalling end after the step that runs and leave the index.
TEST_F(HeadLibraryJobs, RegenerateAndReinstallStopWhenAsked) {
    auto saved = library_file_hooks.heads_expansion_stop;
    library_file_hooks.heads_expansion_stop = [] { return true; };
    for (int (*job)() : {&regenerate_head_library, &reinstall_head_library}) {
        library_head("Maker_Spot.hed");
        install_head_index({});
        EXPECT_EQ(job(), 1);
        EXPECT_FALSE(exists(heads + "/headindex.csv"));
        EXPECT_TRUE(head_index()->entries.empty());
    }
    library_file_hooks.heads_expansion_stop = saved;
}

TEST_F(HeadLibraryJobs, DemoShowsGoOnlyWhenTheyAreTheLibrarysCopies) {
    write(show + "/demo.shw", "the demo");
    EXPECT_EQ(remove_old_demo_shows(), 0);  // no demos folder: nothing goes
    EXPECT_TRUE(exists(show + "/demo.shw"));

    write(show + "/demos/demo.shw", "the demo");
    write(show + "/demos/capture.shw", "the capture demo");
    write(show + "/capture.shw", "the operator's own show");
    write(show + "/robedemo.shw", "no copy in demos");
    EXPECT_EQ(remove_old_demo_shows(), 1);
    EXPECT_FALSE(exists(show + "/demo.shw"));
    EXPECT_TRUE(exists(show + "/capture.shw"));
    EXPECT_TRUE(exists(show + "/robedemo.shw"));
    EXPECT_FALSE(exists(show + "/demos/demo.shw"));
    EXPECT_FALSE(exists(show + "/demos/capture.shw"));
    EXPECT_NE(log_text().find("Kept show"), std::string::npos);
}

TEST_F(HeadLibraryJobs, OldHeadFilesGoOneAtATimeAndOnlyTheLibrarys) {
    own_head("Acme IM-575S-8ch.hed");
    EXPECT_EQ(remove_obsolete_head_file(), 0);
    library_head("Acme IM-575S-8ch.hed");
    EXPECT_EQ(remove_obsolete_head_file(), 1);
    EXPECT_FALSE(exists(heads + "/Acme IM-575S-8ch.hed"));

    HeadIndexEntry a{}, b{}, c{};
    std::snprintf(a.old_file, sizeof a.old_file, "Old_A");
    std::snprintf(b.old_file, sizeof b.old_file, "Old_B.hd1");
    std::snprintf(c.old_file, sizeof c.old_file, "Old_C");
    install_head_index({c, a, b}, false);
    own_head("Old_C.hed");
    library_head("Old_A.hed");
    library_head("Old_B.hed");
    EXPECT_EQ(remove_old_named_head_file(), 1);
    EXPECT_FALSE(exists(heads + "/Old_A.hed"));
    EXPECT_TRUE(exists(heads + "/Old_B.hed"));
    EXPECT_EQ(remove_old_named_head_file(), 1);
    EXPECT_FALSE(exists(heads + "/Old_B.hed"));
    EXPECT_EQ(remove_old_named_head_file(), 0);
    EXPECT_TRUE(exists(heads + "/Old_C.hed"));
    EXPECT_NE(log_text().find("Removed old personality"), std::string::npos);
}

// A job that runs until the console asks it to stop.
std::atomic<int> jobs_run{0};
int job_until_stopped() {
    ++jobs_run;
    while (!head_library_stop_requested()) std::this_thread::yield();
    return 1;
}

// The gel table is in place when the expansion has started, read on the thread that started it,
// which is the one that shows gel names and colours: the job never writes it under their readers.
TEST_F(HeadLibraryJobs, TheGelTableIsReadBeforeTheExpansionStarts) {
    write(heads + "/allcols.csv", "Deep Red,,5,00cc0000\nSky,,7,0080c0ff\n");
    ASSERT_EQ(start_expand_heads_job(), 1);
    EXPECT_TRUE(gel_table[5].defined);
    EXPECT_STREQ(gel_table[5].name, "Deep Red");
    EXPECT_EQ(gel_table[7].colour, 0x0080c0ffu);
    EXPECT_TRUE(stop_head_library_job(5000));
    finish_head_library_job();
    reset_gel_table();
}

TEST(HeadLibraryWorker, OneJobRunsAtATimeUntilAskedToStopAndItsMarksFollowOnce) {
    application();
    jobs_run = 0;
    finish_head_library_job();   // marks an earlier test of this process left
    ASSERT_EQ(start_head_library_job(&job_until_stopped), 1);
    EXPECT_TRUE(head_library_job_busy());
    ASSERT_TRUE(test_waits::wait_until([] { return heads_expand_busy == 1; })) << "the job never began";
    EXPECT_EQ(start_head_library_job(&job_until_stopped), 0) << "a request while a job runs is dropped";
    EXPECT_EQ(finish_head_library_job(), 0);   // nothing has ended yet
    EXPECT_TRUE(stop_head_library_job(5000));
    EXPECT_FALSE(head_library_job_busy());
    EXPECT_EQ(jobs_run, 1);
    EXPECT_EQ(finish_head_library_job(), 1);
    EXPECT_EQ(finish_head_library_job(), 0);

    // Once it ended, the next job starts.
    ASSERT_EQ(start_head_library_job(&job_until_stopped), 1);
    EXPECT_TRUE(stop_head_library_job(5000));
    EXPECT_EQ(jobs_run, 2);
    finish_head_library_job();
}

// Two requests before the first job has begun both run, one after the other: the second waits
// for the first to let go of the library.
std::atomic<int> running_now{0}, most_at_once{0}, ran{0};
int counted_job() {
    const int now = ++running_now;
    if (now > most_at_once) most_at_once = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --running_now;
    ++ran;
    return 1;
}

TEST(HeadLibraryWorker, TwoQuickRequestsRunOneAfterTheOther) {
    application();
    finish_head_library_job();
    running_now = most_at_once = ran = 0;
    std::unique_lock first_waits(heads_expand_mutex);   // neither job may begin yet
    ASSERT_EQ(start_head_library_job(&counted_job), 1);
    ASSERT_EQ(start_head_library_job(&counted_job), 1) << "the first job had not begun";
    first_waits.unlock();
    ASSERT_TRUE(test_waits::wait_until([] { return ran == 2 && !head_library_job_busy(); })) << "the jobs never ended";
    EXPECT_EQ(most_at_once, 1);
    EXPECT_EQ(heads_expand_busy, 0u);
    finish_head_library_job();
}

}  // namespace

// The job reports nothing of its own: the File Manager's overlay is its only sign, and the
// command line keeps what it showed (also the operator's typed answer).
TEST_F(HeadLibraryJobs, TheStartUpExpansionPostsNothingOnTheCommandLine) {
    clear_recent_command_line_messages();
    ASSERT_EQ(start_expand_heads_job(), 1);
    EXPECT_TRUE(stop_head_library_job(5000));
    finish_head_library_job();
    for (const CommandLineMessage& m : recent_command_line_messages()) ADD_FAILURE() << "posted: " << m.text;
}

namespace {
std::string scanned_icons;
int windows_marked = 0;
}  // namespace

// Icons the job expanded reach the icon list and the windows once the job has ended, on the
// thread that finishes it.
TEST_F(HeadLibraryJobs, ExpandedIconsAreScannedAndTheWindowsRedrawnWhenTheJobEnds) {
    finish_head_library_job();   // marks an earlier test of this process left
    scanned_icons.clear();
    windows_marked = 0;
    set_subsystem_hook(SubsystemHook::scan_icon_files, [](const HookArgs& a) { return scanned_icons = a.text, 0; });
    set_subsystem_hook(SubsystemHook::mark_all_windows_dirty, [](const HookArgs&) { return ++windows_marked, 0; });
    write(show + "/icons/icons.all", "II,\"icon0a000001.mic\",\"Build 1\",0,0;\r\nV,1,2;\r\n");
    ASSERT_EQ(start_expand_heads_job(), 1);
    ASSERT_TRUE(test_waits::wait_until([] { return !head_library_job_busy(); }));
    EXPECT_TRUE(scanned_icons.empty());
    finish_head_library_job();
    EXPECT_TRUE(exists(show + "/icons/icon0a000001.mic"));
    EXPECT_EQ(scanned_icons, (show + "/icons").toStdString());
    EXPECT_EQ(windows_marked, 1);

    // Nothing new the next time: the list stays as it is.
    scanned_icons.clear();
    ASSERT_EQ(start_expand_heads_job(), 1);
    ASSERT_TRUE(test_waits::wait_until([] { return !head_library_job_busy(); }));
    finish_head_library_job();
    EXPECT_TRUE(scanned_icons.empty());
    set_subsystem_hook(SubsystemHook::scan_icon_files, nullptr);
    set_subsystem_hook(SubsystemHook::mark_all_windows_dirty, nullptr);
}
