/*
 * Checks background file copying: queues of copies, single copies, and queues that verify a
 * checksum. A test creates files under a temporary root, queues copies, kicks the queue and runs
 * an event loop until the callback made by recorder stores the outcome and quits it. Entries are
 * worked from the last queued to the first, and several tests depend on that order. Messages meant
 * for the command line go to a recorder, where the tests look them up.
 */
#include "core/services/file_operator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/input/console_log.h"
#include "core/services/data_paths.h"
#include "core/services/tests/command_line_recorder.h"

namespace {

// One application for the whole binary, as the program has: a copy thread ends by a deleteLater
// the main loop delivers, and an application destroyed between tests would drop it undelivered.
QCoreApplication& application() {
    // Static because QCoreApplication keeps a reference to argc, which must live as long as the
    // application.
    static int argc = 0;
    static QCoreApplication* app = new QCoreApplication(argc, nullptr);
    return *app;
}

class FileCopies : public ::testing::Test {
protected:
    // Declared first so the application exists before the other members and before an operator is
    // created.
    QCoreApplication& app = application();
    QTemporaryDir root;
    bool called = false;
    bool success = false;
    QStringList files;
    // Lets a test check that the callback ran on the main thread and not on the copy thread.
    QThread* callback_thread = nullptr;
    CommandLineRecorder line;   // the command line the operators report to

    void SetUp() override {
        register_file_operator_types(&line);
    }
    QString path(const QString& name) const { return root.path() + "/" + name; }
    // Creates missing parent folders first. A failed assertion here leaves only this helper, and
    // the test itself goes on.
    void write(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Returns a marker for a file that cannot be opened, so a missing file differs from an empty
    // one.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Holds the loop by reference, so the loop must still exist when the callback runs. The list
    // is copied because the test reads it after the callback has returned.
    FileOperatorCallBack recorder(QEventLoop& loop) {
        return [this, &loop](bool ok, file_list_t list) {
            called = true;
            success = ok;
            files = *list;
            callback_thread = QThread::currentThread();
            loop.quit();
        };
    }
    // Runs the event loop until the callback arrives (or two seconds pass).
    void wait(QEventLoop& loop) {
        // The loop is the timer's context, so a timeout still pending when the loop is destroyed
        // is dropped. After a timeout the loop ends just as it does after a callback, hence the
        // tests check called next.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::vector<std::string> messages(bool errors) { return line.texts(errors); }
    bool said(const std::string& text) { return line.said(text); }
};

TEST_F(FileCopies, AQueueCopiesFromItsEndAndCountsEntries) {
    write("a.txt", "A");
    write("b.txt", "B");
    write("c.txt", "C");
    QDir().mkpath(path("out"));
    QEventLoop loop;
    QPointer<FileOperator> op = new_file_copy_queue("Copying @src @fn/@tot @pc", "Copied @src to @dst", recorder(loop));
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        queue_file_copy(op, path(QString("out/") + name), path(name), false);
    complete_file_queue(op);
    // The entries were queued with false, which leaves them waiting, so this kick is what sets the
    // queue going.
    make_copy_kick(op)();
    wait(loop);

    ASSERT_TRUE(called);
    EXPECT_TRUE(success);
    EXPECT_EQ(callback_thread, app.thread());
    // The callback lists the sources in the order they were queued, although the copying ran the
    // other way.
    EXPECT_EQ(files, (QStringList{path("a.txt"), path("b.txt"), path("c.txt")}));
    EXPECT_EQ(read("out/a.txt"), "A");
    EXPECT_EQ(read("out/c.txt"), "C");
    EXPECT_FALSE(QFile::exists(path("out/c.txt.inprogress")));
    // The last added goes first; the destination of the same name shows as its folder.
    const std::string out_folder = QDir::toNativeSeparators(path("out")).toStdString() + "/";
    std::vector<std::string> progress;
    for (const RecordedLine& m : line.lines)
        if (m.text.rfind("Copying", 0) == 0) progress.push_back(m.text);
    EXPECT_EQ(progress, (std::vector<std::string>{"Copying c.txt 1/3 0%", "Copying b.txt 2/3 0%", "Copying a.txt 3/3 0%"}));
    EXPECT_TRUE(said("Copied c.txt to " + out_folder));
}

TEST_F(FileCopies, AnEmptyFileIsCopiedWithoutProgressButWithItsCompletion) {
    write("empty.shw", "");
    QEventLoop loop;
    QPointer<FileOperator> op = new_file_copy_queue("Copying @src", "Done @src -> @dst", recorder(loop));
    // The final true starts the queue without a kick.
    queue_file_copy(op, path("copy.shw"), path("empty.shw"), true);
    complete_file_queue(op);
    wait(loop);
    ASSERT_TRUE(called);
    EXPECT_TRUE(success);
    EXPECT_EQ(read("copy.shw"), "");
    // With no bytes to copy there is no progress to tell, so only the completion text appears.
    EXPECT_FALSE(said("Copying empty.shw"));
    EXPECT_TRUE(said("Done empty.shw -> copy.shw"));
}

// The copy goes through a temporary file, so a large file arrives whole and the old destination
// is replaced only at the end.
TEST_F(FileCopies, ASingleCopyReplacesTheDestinationWhole) {
    QByteArray big(5000, 'x');
    // A different last byte makes a copy that loses its tail, or repeats an earlier block, fail
    // the comparison.
    big[4999] = 'y';
    write("big.bin", big);
    write("dest.bin", "old");
    QEventLoop loop;
    // A single copy needs neither completing nor a kick, and it brings its own message text.
    copy_file_in_background(path("dest.bin"), path("big.bin"), recorder(loop));
    wait(loop);
    ASSERT_TRUE(called);
    EXPECT_TRUE(success);
    EXPECT_EQ(read("dest.bin"), big);
    EXPECT_TRUE(said("Copied big.bin -> dest.bin"));
}

struct QueueErrorCase {
    // Selects the queue that checks each copy by checksum; it stops at its first error, while the
    // plain one carries on.
    bool verify;
    bool first_copied;   // the entry queued first is worked last, after the failing one
};

class QueueErrors : public FileCopies, public ::testing::WithParamInterface<QueueErrorCase> {};

// The order of work is last, missing, first. Both queues copy last.txt and then fail on the
// missing source. The checked one ends there, so out-first.txt is not made; the plain one goes on
// and makes it, yet still reports success as false.
TEST_P(QueueErrors, AMissingSourceFailsTheQueueAndAVerifiedQueueStopsThere) {
    write("first.txt", "1");
    write("last.txt", "3");
    // An existing destination whose source is missing must survive, which shows it is not opened
    // or removed before the source has been read.
    write("out-missing.txt", "kept");
    QEventLoop loop;
    QPointer<FileOperator> op =
        GetParam().verify ? new_checked_file_copy_queue("Copying @src", "Copied @src", "Checking @dst", recorder(loop))
                          : new_file_copy_queue("Copying @src", "Copied @src", recorder(loop));
    queue_file_copy(op, path("out-first.txt"), path("first.txt"), false);
    queue_file_copy(op, path("out-missing.txt"), path("missing.txt"), false);
    queue_file_copy(op, path("out-last.txt"), path("last.txt"), false);
    complete_file_queue(op);
    make_copy_kick(op)();
    wait(loop);

    ASSERT_TRUE(called);
    EXPECT_FALSE(success);
    EXPECT_EQ(read("out-last.txt"), "3");
    EXPECT_EQ(read("out-missing.txt"), "kept");
    EXPECT_EQ(read("out-first.txt"), GetParam().first_copied ? QByteArray("1") : QByteArray("<missing>"));
    EXPECT_TRUE(said(("Could not read missing.txt - " + path("missing.txt")).toStdString()));
}

INSTANTIATE_TEST_SUITE_P(FileCopies, QueueErrors,
                         ::testing::Values(QueueErrorCase{true, false}, QueueErrorCase{false, true}));

TEST_F(FileCopies, AnUnwritableDestinationIsReportedAndNothingIsCalledWithoutACallback) {
    write("a.txt", "A");
    copy_file_in_background(path("no/such/folder/b.txt"), path("a.txt"), nullptr);
    // Without a callback nothing can quit a loop, so the test processes events until the message
    // appears or two seconds pass.
    QElapsedTimer waited;
    waited.start();
    while (!said("Could not write to b.txt") && waited.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_TRUE(said("Could not write to b.txt"));
    EXPECT_FALSE(QFile::exists(path("no/such/folder/b.txt")));
}

// A copy whose temporary file no longer matches what was read: the check catches it, the old
// destination stays byte for byte and the queue ends at once with success false.
TEST_F(FileCopies, AChecksumMismatchKeepsTheOldDestination) {
    write("show.shw", "new show contents");
    write("other.shw", "other");
    write("usb/show.shw", "the old show on the stick");
    // Runs once the temporary file is written and before it is checked; the extra byte makes its
    // checksum differ from that of the source.
    file_copy_written_hook = [](const QString& temp) {
        QFile f(temp);
        if (f.open(QIODevice::Append)) f.write("!");
    };
    QEventLoop loop;
    QPointer<FileOperator> op = new_checked_file_copy_queue("Copying @src", "Copied @src", "Checking @dst", recorder(loop));
    // Queued first and so worked last, behind the copy that fails. Its absence at the end shows
    // that the queue stopped.
    queue_file_copy(op, path("usb/other.shw"), path("other.shw"), false);
    queue_file_copy(op, path("usb/show.shw"), path("show.shw"), false);
    complete_file_queue(op);
    make_copy_kick(op)();
    wait(loop);
    // The hook is global; left set, it would spoil the copies of later tests.
    file_copy_written_hook = nullptr;

    ASSERT_TRUE(called);
    EXPECT_FALSE(success);
    EXPECT_EQ(read("usb/show.shw"), "the old show on the stick");
    EXPECT_FALSE(QFile::exists(path("usb/show.shw.inprogress")));
    EXPECT_EQ(read("usb/other.shw"), "<missing>") << "a checked queue stops at its first error";
    EXPECT_TRUE(said(("Checksum failed on " + path("usb/show.shw.inprogress") + ".  show.shw has not been copied.")
                         .toStdString()));
}

TEST_F(FileCopies, AQueueWhoseEntriesEachStartAtOnceEndsOnce) {
    for (const char* name : {"a.hed", "b.hed", "c.hed"}) write(name, name);
    QDir().mkpath(path("out"));
    // Static so that a late callback does not write to a local that is gone, and set to zero by
    // hand because the value survives a repeated run.
    static int ends = 0;
    ends = 0;
    QPointer<FileOperator> op = new_file_copy_queue("Copying @src", "Copied @src", [](bool, file_list_t) { ++ends; });
    for (const char* name : {"a.hed", "b.hed", "c.hed"})
        queue_file_copy(op, path(QString("out/") + name), path(name), true);
    complete_file_queue(op);
    // The operator goes once it has ended; an end told twice would have been posted by then.
    QElapsedTimer waited;
    waited.start();
    while ((op || ends == 0) && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more pass delivers a second end, if one had been posted just as the operator went away.
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    for (const char* name : {"a.hed", "b.hed", "c.hed"}) EXPECT_EQ(read(QString("out/") + name), name);
}

// Completing a queue only marks it complete: an empty one ends at the next pass a kick starts.
TEST_F(FileCopies, AnEmptyCompletedQueueEndsAtItsKickAndANeverCompletedOneLogsTheStall) {
    QEventLoop loop;
    QPointer<FileOperator> empty = new_file_copy_queue("Copying @src", "Copied @src", recorder(loop));
    complete_file_queue(empty);
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(called) << "ended before anything set it going";
    // The operator must still be alive, since make_copy_kick is about to use it.
    ASSERT_TRUE(empty);
    make_copy_kick(empty)();
    wait(loop);
    EXPECT_TRUE(called);
    EXPECT_TRUE(success);
    EXPECT_TRUE(files.isEmpty());

    // The log is written below the data folder, so it lands in the temporary root and can be read
    // back from there.
    set_data_folder(root.path());
    set_log_options(true, true);
    ASSERT_TRUE(open_console_log(1796634302, nullptr));
    QPointer<FileOperator> stalled = new_file_copy_queue("Copying @src", "Copied @src", nullptr);
    make_copy_kick(stalled)();
    QByteArray log;
    // Runs the queues until the log tells of this many stalls.
    auto run_until_stalls = [&](int stalls) {
        QElapsedTimer waited;
        waited.start();
        // The log is flushed and read again from the start on each pass, so the count covers both
        // queues: one stall after the first run, two after the second.
        while (log.count("File copy queue stalled") < stalls && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            flush_console_log();
            QFile f(QString::fromUtf8(data_path_utf8(log_file_name())));
            if (f.open(QIODevice::ReadOnly)) log = f.readAll();
        }
    };
    run_until_stalls(1);
    EXPECT_TRUE(log.contains("File copy queue stalled"));
    // The stalled queue still takes work and ends once completed.
    QEventLoop later;
    called = false;
    QPointer<FileOperator> late = new_file_copy_queue("Copying @src", "Copied @src", recorder(later));
    write("late.txt", "L");
    // Kicked while it is neither filled nor completed, which is the state that gets logged as a
    // stall.
    make_copy_kick(late)();
    run_until_stalls(2);
    close_console_log();
    set_log_options(false, false);
    set_data_folder(QString());
    // Without this the rest would prove nothing, as the work could have reached a queue that had
    // not stalled yet.
    ASSERT_EQ(log.count("File copy queue stalled"), 2) << "the second queue stalled before its work came";
    // Queued with true, so the stalled queue resumes without another kick.
    queue_file_copy(late, path("late-copy.txt"), path("late.txt"), true);
    complete_file_queue(late);
    wait(later);
    EXPECT_TRUE(called);
    EXPECT_EQ(read("late-copy.txt"), "L");
}

}  // namespace
