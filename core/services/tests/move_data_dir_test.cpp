/*
 * Checks moving the user's folders from the working folder to a new data folder, including
 * cancelling and failure. Most tests set the destination and call the worker's body directly, so
 * that it runs to its end before the checks begin; one test starts the real thread. What happened
 * is read from the signals, which watch stores in the fixture, and from the files left on both
 * sides. A run is expected to end as finished, cancelled or failed, and the tests tell these
 * apart.
 */
#include "core/services/move_data_dir.h"
#include "data_folder_fixture.h"
#include "core/services/data_paths.h"

#include <QDateTime>
#include <QEventLoop>
#include <vector>

class MoveData : public DataFolderFixture {
protected:
    // The file is opened for reading and writing because setting a time needs an open file, and
    // this mode does not truncate it.
    static void set_modified(const QString& path, const QDateTime& when) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    std::vector<QString> texts;
    std::vector<int> steps;
    // Stays -1 until a maximum is reported, so a reported 0 could be told from no report.
    int max = -1;
    QString result;
    // These lambdas have no receiver object, so they run on the thread that emits. That suits
    // tests calling the worker's body directly; with start they would write to the fixture from
    // the worker thread.
    void watch(MoveDataDir& mover) {
        QObject::connect(&mover, &MoveDataDir::progressText, [this](const QString& t) { texts.push_back(t); });
        QObject::connect(&mover, &MoveDataDir::progressMax, [this](int m) { max = m; });
        QObject::connect(&mover, &MoveDataDir::progress, [this](int p) { steps.push_back(p); });
        QObject::connect(&mover, &MoveDataDir::finished, [this] { result = "finished"; });
        QObject::connect(&mover, &MoveDataDir::finishedCancelled, [this] { result = "cancelled"; });
    }
};

TEST_F(MoveData, MovesTheUserFoldersAndReportsProgress) {
    write_file(work + "/show/a.shw", "a");
    write_file(work + "/show/heads/h.hed", "h");
    write_file(work + "/log/x.log", "l");
    write_file(work + "/web/index.html", "w");
    write_file(work + "/other/stays.txt", "o");
    // The destination does not exist yet and ends in a separator, as the checks below append names
    // directly to it.
    QString dest = root.path() + "/dest/";
    MoveDataDir mover;
    watch(mover);
    mover.set_destination(dest);
    mover.move_user_data_impl();   // the worker's body, run here
    EXPECT_EQ(result, "finished");
    EXPECT_EQ(max, 4);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Moving files...");
    EXPECT_EQ(read_file(dest + "show/heads/h.hed"), "h");
    EXPECT_EQ(read_file(dest + "log/x.log"), "l");
    EXPECT_FALSE(QFileInfo::exists(work + "/show/a.shw"));   // renamed, not copied
    EXPECT_TRUE(QFileInfo::exists(work + "/other/stays.txt"));
}

TEST_F(MoveData, IntoAnExistingFolderGoesEntryByEntry) {
    // Seven entries, one more than the six after which a progress step is reported, so that a step
    // falls inside the folder.
    for (int i = 0; i < 7; ++i) write_file(work + QString("/show/f%1").arg(i), "x");
    QString dest = root.path() + "/dest/";
    write_file(dest + "show/f0", "old");   // the folder exists, so it cannot be renamed whole
    // Makes the destination's copy a day older than the source, which is the ordinary case for
    // replacing it.
    set_modified(dest + "show/f0", QDateTime::currentDateTime().addDays(-1));
    MoveDataDir mover;
    watch(mover);
    mover.set_destination(dest);
    mover.move_user_data_impl();
    EXPECT_EQ(result, "finished");
    EXPECT_EQ(read_file(dest + "show/f0"), "x");
    EXPECT_EQ(read_file(dest + "show/f6"), "x");
    EXPECT_GE(steps.size(), 2u);   // the opening 0 and the step after the sixth entry
}

TEST_F(MoveData, ANewerFileInTheDestinationIsReplacedAndTheSourceStays) {
    write_file(work + "/show/both.shw", "older, in the old folder");
    // The source is now two days old and the destination's file is new. The source's text wins
    // even so, but its file stays in the old folder, while only.shw, which has no counterpart, is
    // moved away.
    set_modified(work + "/show/both.shw", QDateTime::currentDateTime().addDays(-2));
    write_file(work + "/show/only.shw", "moves");
    QString dest = root.path() + "/dest/";
    write_file(dest + "show/both.shw", "newer, in the destination");
    MoveDataDir mover;
    watch(mover);
    mover.set_destination(dest);
    mover.move_user_data_impl();
    EXPECT_EQ(result, "finished");
    EXPECT_EQ(read_file(dest + "show/both.shw"), "older, in the old folder");
    EXPECT_EQ(read_file(work + "/show/both.shw"), "older, in the old folder");
    EXPECT_EQ(read_file(dest + "show/only.shw"), "moves");
    // No intermediate file may be left beside the moved one.
    EXPECT_FALSE(QFileInfo::exists(dest + "show/only.shw.moving"));
}

TEST_F(MoveData, CancelLeavesEverythingAndSaysSo) {
    write_file(work + "/show/a.shw", "a");
    MoveDataDir mover;
    watch(mover);
    mover.set_destination(root.path() + "/dest/");
    // Cancelling comes before the run, so the request must survive until the worker's body looks
    // at it. Nothing has been moved by then.
    mover.cancel();
    EXPECT_EQ(texts.back(), "Cancelling...");
    mover.move_user_data_impl();
    EXPECT_EQ(result, "cancelled");
    EXPECT_TRUE(QFileInfo::exists(work + "/show/a.shw"));
}

TEST_F(MoveData, RunsOnItsOwnThread) {
    int argc = 0;
    // The loop below needs an application object. It is declared before the mover and the loop and
    // so is destroyed after them.
    QCoreApplication app(argc, nullptr);
    write_file(work + "/show/a.shw", "a");
    QString dest = root.path() + "/dest/";
    MoveDataDir mover;
    bool done = false;
    QEventLoop loop;
    // The loop as receiver and the queued connection bring the call to this thread. If the move
    // finishes before exec starts, the call waits in the queue, so the quit is not lost.
    QObject::connect(&mover, &MoveDataDir::finished, &loop, [&] { done = true; loop.quit(); }, Qt::QueuedConnection);
    mover.start(dest);
    loop.exec();
    EXPECT_TRUE(done);
    EXPECT_EQ(read_file(dest + "show/a.shw"), "a");
}

// A folder that cannot be made at the destination (a file of that name sits there) must not
// look like a finished move, or the pointer would be set to a folder without the shows; the
// folders after it are moved all the same.
TEST_F(MoveData, AFailedEntryIsReportedAndNotFinished) {
    write_file(work + "/show/a.shw", "a");
    write_file(work + "/log/x.log", "l");
    write_file(work + "/web/index.html", "w");
    QString dest = root.path() + "/dest/";
    write_file(dest + "show", "a file where the show folder should go");
    MoveDataDir mover;
    watch(mover);
    QString failure;
    QObject::connect(&mover, &MoveDataDir::failed, [&](const QString& t) { failure = t; });
    mover.set_destination(dest);
    mover.move_user_data_impl();
    // Neither finished nor cancelled was emitted; the failure text is the one outcome reported.
    EXPECT_EQ(result, "");
    EXPECT_EQ(failure, "Could not move " + data_path("show"));
    // The entry that could not be moved is still whole in the old folder.
    EXPECT_EQ(read_file(work + "/show/a.shw"), "a");
    EXPECT_EQ(read_file(dest + "log/x.log"), "l");
    EXPECT_EQ(read_file(dest + "web/index.html"), "w");
}
