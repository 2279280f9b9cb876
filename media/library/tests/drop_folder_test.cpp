#include "media/library/drop_folder_conversion.h"
#include "media/library/drop_names.h"
#include "media/library/conversion_worker_thread.h"
#include "media/library/media_analysis.h"
#include "media/library/media_file_synchroniser.h"
#include "media/library/media_manager.h"
#include "media/src/tests/media_log_capture.h"
#include "media/library/tests/library_fixture.h"
#include "media/src/thread_status_sender.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DropFolder : public LibraryFixture {
protected:
    std::unique_ptr<QCoreApplication> app;
    void SetUp() override {
        LibraryFixture::SetUp();
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QByteArray waitFor(const QString& rel, const QByteArray& wanted) {
        QElapsedTimer t;
        t.start();
        QByteArray got;
        while (t.elapsed() < 10000 && (got = read(rel)) != wanted) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return got;
    }
};

// The process's threads by their platform names, each with its nice value.
std::map<std::string, int> thread_nice_values() {
    std::map<std::string, int> out;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm"), stat("/proc/self/task/" + task + "/stat");
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The fields after the name in parentheses: nice is the 17th of them.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16) out[comm.readAll().trimmed().toStdString()] = fields[16].toInt();
    }
    return out;
}

}  // namespace

// The folder watcher and the thumbnail synchroniser run on threads of their own names, at low
// priority.
TEST_F(DropFolder, TheWatcherAndTheSynchroniserRunOnTheirNamedLowPriorityThreads) {
    DropFolderConversion upkeep(CORVANE_FFMPEG, 100);
    upkeep.start();
    QElapsedTimer settle;
    settle.start();
    while (!upkeep.watching() && settle.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_TRUE(upkeep.watching());
    const std::map<std::string, int> threads = thread_nice_values();
    ASSERT_TRUE(threads.count("media_watcher"));
    ASSERT_TRUE(threads.count("thumb_synch"));
    EXPECT_EQ(threads.at("media_watcher"), 10);
    EXPECT_EQ(threads.at("thumb_synch"), 10);
}

TEST_F(DropFolder, ADroppedFileReachesTheLibraryAndBothIndexCopies) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/index.csv", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n");
    putThumb("thumb_txt.jpg");
    DropFolderConversion upkeep(CORVANE_FFMPEG, 100);
    upkeep.start();
    // Files there before the watcher's first look are not new to it: drop after that.
    QElapsedTimer settle;
    settle.start();
    while (!upkeep.watching() && settle.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_TRUE(upkeep.watching());
    put("convert/012_show/004_Welcome.txt", "Hello");
    put("convert/stray.txt", "not in a library folder");
    QByteArray expected;
    for (int library = 0; library <= 255; ++library) {
        if (library == 3) expected += "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n\n";
        else if (library == 12) expected += "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n\n";
        else expected += QByteArray::number(library) + ",0,none,none\n";
    }
    EXPECT_EQ(waitFor("show/media/index.csv", expected).toStdString(), expected.toStdString());
    // The convert thread merges: the part file goes last, after both copies are in place.
    QElapsedTimer merged;
    merged.start();
    while (QFileInfo::exists(media + "/index.csv.part") && merged.elapsed() < 10000) QThread::msleep(5);
    EXPECT_FALSE(QFileInfo::exists(media + "/index.csv.part"));
    EXPECT_EQ(read("thumbs/local/index.csv").toStdString(), expected.toStdString());
    EXPECT_EQ(read("show/media/012_show/004_Welcome.txt"), "Hello");
    EXPECT_TRUE(QFileInfo::exists(data.path() + "/convert/stray.txt"));
}

TEST_F(DropFolder, ADamagedIndexIsNotWrittenBackWithoutItsLines) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/012_show/004_Welcome.txt", "Hello");
    // The second line names a file that does not exist: the old index does not load whole.
    const QByteArray damaged = "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n3,13,thumb_txt.jpg,Gone,1,1,1,0,013_Gone.txt\n";
    put("show/media/index.csv", damaged);
    put("show/media/index.csv.part", "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n");
    EXPECT_EQ(merge_conversion_results(), MergeResult::damaged);
    EXPECT_EQ(read("show/media/index.csv"), damaged);
    EXPECT_TRUE(QFileInfo::exists(media + "/index.csv.part"));
}

// At the end of a conversion into a damaged index the folders are read into a new one, which
// holds the converted file and the old good line.
TEST_F(DropFolder, AConversionIntoADamagedIndexRebuildsIt) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/index.csv", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n3,13,thumb_txt.jpg,Gone,1,1,1,0,013_Gone.txt\n");
    putThumb("thumb_txt.jpg");
    ConversionInfo request;
    request.source = QFileInfo(put("elsewhere/x.txt", "c"));
    request.root = data.path();
    request.library = 12;
    request.element = 4;
    request.folderName = "012_show";
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    jobs.start();
    jobs.convert({request});
    const QByteArray rebuilt = written_index({{3, "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n"},
                                              {12, "12,4,thumb_txt.jpg,x.txt,1,1,1,0,004_x.txt\n"}});
    EXPECT_EQ(waitFor("show/media/index.csv", rebuilt).toStdString(), rebuilt.toStdString());
    EXPECT_TRUE(waitFor("show/media/index.csv.part", "").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(media + "/index.csv.part"));
}

TEST_F(DropFolder, ADeletedIndexIsRebuiltAndAStaleCopyRenewed) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    putThumb("thumb_txt.jpg");
    const QByteArray line = "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n";
    DropFolderConversion upkeep(CORVANE_FFMPEG, 100);
    upkeep.start();
    // No index at all: the library folders are read into a new one, and its copy follows.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && !read("show/media/index.csv").contains(line)) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_TRUE(read("show/media/index.csv").contains(line));
    // A copy beside the thumbnails that lost its contents is written again from the index, which
    // is now newer than the copy.
    const QByteArray index = read("show/media/index.csv");
    QFile copy(put("thumbs/local/index.csv", "stale"));
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime));
    copy.close();
    EXPECT_EQ(waitFor("thumbs/local/index.csv", index), index);
}

TEST_F(DropFolder, AThumbnailOlderThanItsMediaIsMadeAgain) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    const QString thumb = putThumb("thumb_txt.jpg", 20, 20);
    QFile file(thumb);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime));
    file.close();
    put("show/media/index.csv", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n");
    DropFolderConversion upkeep(CORVANE_FFMPEG, 100);
    upkeep.start();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && QFileInfo(thumb).lastModified() < QFileInfo(media + "/003_Clips/012_Intro.txt").lastModified()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_GE(QFileInfo(thumb).lastModified(), QFileInfo(media + "/003_Clips/012_Intro.txt").lastModified());
    EXPECT_EQ(QImage(thumb).size(), QSize(50, 50));   // the shared text picture drawn again
}

namespace {

// The reports the jobs relay, as the player's status display receives them.
struct Relayed {
    QStringList errors, statuses;
    QList<QPair<size_t, size_t>> progress;
    void listen(DropFolderConversion& jobs) {
        QObject::connect(jobs.statusSender(), &ThreadStatusSender::errorSignal, [this](const QString& t) { errors << t; });
        QObject::connect(jobs.statusSender(), &ThreadStatusSender::statusSignal, [this](const QString& t) { statuses << t; });
        QObject::connect(jobs.statusSender(), &ThreadStatusSender::progressSignal,
                         [this](size_t d, size_t n, const QString&) { progress.append({d, n}); });
    }
};

template <typename Done>
bool spin_until(Done done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

}  // namespace

TEST_F(DropFolder, ChosenFilesGoWhereTheyAreSentAndBadDestinationsAreRefusedWithAReason) {
    // An index in place, so no rebuild of a missing one runs beside the conversion.
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/index.csv", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n");
    putThumb("thumb_txt.jpg");
    const QString stray = put("elsewhere/intro.txt", "a");
    const QString reserved = put("elsewhere/002_x.txt", "b");
    const QString good = put("elsewhere/x.txt", "c");
    const auto request = [&](const QString& path, uint32_t library, uint32_t element) {
        ConversionInfo r;
        r.source = QFileInfo(path);
        r.root = data.path();
        r.library = library;
        r.element = element;
        r.folderName = library == 12 ? "012_show" : QString();
        return r;
    };
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    Relayed relayed;
    relayed.listen(jobs);
    jobs.start();
    jobs.convert({request(stray, 0, 1), request(reserved, 5, 2), request(good, 12, 3)});
    ASSERT_TRUE(spin_until([&] { return read("show/media/index.csv").contains("12,3,thumb_txt.jpg,x.txt"); }));
    EXPECT_EQ(read("show/media/012_show/003_x.txt"), "c");
    ASSERT_EQ(relayed.errors.size(), 2) << relayed.errors.join("\n").toStdString();
    EXPECT_EQ(relayed.errors[0].toStdString(), QString("Library/element (0/1) invalid for %1").arg(stray).toStdString());
    EXPECT_EQ(relayed.errors[1].toStdString(), "Ignoring '002_x.txt' in library 5: user libraries start at 10");
    EXPECT_FALSE(QFileInfo::exists(media + "/005_old"));
    // The conversion's progress reached the relay, ending with its whole total done.
    ASSERT_TRUE(spin_until([&] { return !relayed.progress.isEmpty() && relayed.progress.last().first == relayed.progress.last().second; }));
    EXPECT_EQ(relayed.progress.last(), (QPair<size_t, size_t>(1, 1)));
    EXPECT_TRUE(spin_until([&] { return relayed.statuses.contains("Converted media merged into index"); }));
}

// Every file the watcher finds new is asked for at the end of that scan; one outside a numbered
// library folder is refused with its numbers, the others of the scan still converted.
TEST_F(DropFolder, ADroppedFileOutsideALibraryFolderIsRefusedWithItsNumbers) {
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    Relayed relayed;
    relayed.listen(jobs);
    jobs.start();
    ASSERT_TRUE(spin_until([&] { return jobs.watching(); }));
    put("convert/clips/001_intro.txt", "intro");
    put("convert/012_show/003_x.txt", "x");
    const QString stray = QFileInfo(data.path() + "/convert/clips/001_intro.txt").absoluteFilePath();
    EXPECT_TRUE(spin_until([&] { return relayed.errors.contains("Library/element (0/1) invalid for " + stray); }))
        << relayed.errors.join('|').toStdString();
    EXPECT_TRUE(spin_until([&] { return read("show/media/012_show/003_x.txt") == "x"; }));
    EXPECT_TRUE(QFileInfo::exists(stray));
}

TEST_F(DropFolder, ConvertAllConvertsEveryDroppedFileAgain) {
    // There before the watcher's first look: not new to it, so it waits.
    put("convert/012_show/004_Welcome.txt", "Hello");
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    jobs.start();
    spin_until([] { return false; }, 500);
    EXPECT_FALSE(QFileInfo::exists(media + "/012_show/004_Welcome.txt"));
    // The watcher forgets its last scan (on its own thread, after its first look) and its next
    // scan finds the file changed.
    jobs.forceConversionRestart();
    EXPECT_TRUE(spin_until([&] { return read("show/media/012_show/004_Welcome.txt") == "Hello"; }));
    EXPECT_TRUE(spin_until([&] { return read("show/media/index.csv").contains("12,4,thumb_txt.jpg,Welcome.txt"); }));
}

// An empty library gets its index all the same: left without one, the synchroniser would ask for a
// rebuild every period for ever.
TEST_F(DropFolder, AnEmptyLibraryIsIndexedAndAsksForNoRebuild) {
    QDir().mkpath(media + "/012_show");
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    jobs.start();
    jobs.rebuildIndex();
    ASSERT_TRUE(spin_until([&] { return QFileInfo::exists(media + "/index.csv") && QFileInfo::exists(thumbs + "/index.csv"); }));
    EXPECT_FALSE(QFileInfo::exists(media + "/index.csv.tmp"));
    MediaFileSynchroniser synchroniser(media + "/index.csv", thumbs + "/index.csv", 10000);
    QSignalSpy missing(&synchroniser, &MediaFileSynchroniser::missingFile);
    synchroniser.synchronise();
    EXPECT_TRUE(missing.isEmpty());
}

// The end of a run: a conversion's part file is merged, and only then; without one a finished
// rebuild replaces the index, an interrupted one leaves it as it was.
TEST_F(DropFolder, TheEndOfARunMergesThePartFileOrInstallsAFinishedRebuild) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/012_show/004_Welcome.txt", "Hello");
    putThumb("thumb_txt.jpg");
    const QByteArray old = "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n";
    const QByteArray rebuilt = "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n";
    struct Case {
        const char* name;
        bool part;
        const char* message;
        bool installed, tmp_stays;
    };
    const Case cases[] = {{"rebuilt", false, "Index rebuilt", true, false},
                          {"rebuilt with errors", false, "Index rebuilt with errors", true, false},
                          {"interrupted", false, "Indexing interrupted", false, true},
                          {"part waits", true, "Index rebuilt", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("show/media/index.csv", old);
        put("show/media/index.csv.tmp", rebuilt);
        QFile::remove(media + "/index.csv.part");
        if (c.part) put("show/media/index.csv.part", "3,12,thumb_txt.jpg,Intro_again,1,1,1,0,012_Intro.txt\n");
        DropFolderConversion jobs(CORVANE_FFMPEG, 100);
        jobs.start();
        MediaLogCapture log({LogCategory::I});
        jobs.progress(1, 1, c.message);
        const QByteArray now = read("show/media/index.csv");
        EXPECT_EQ(now == rebuilt, c.installed) << now.constData();
        EXPECT_EQ(log.matching("Removing old media index").size(), c.installed ? 1u : 0u);
        EXPECT_EQ(QFileInfo::exists(media + "/index.csv.tmp"), c.tmp_stays);
        if (c.part) {
            EXPECT_TRUE(now.contains("Intro_again")) << now.constData();
        } else if (!c.installed) {
            EXPECT_EQ(now, old);
        }
    }
}

TEST_F(DropFolder, RebuildIndexReadsTheLibraryFoldersAgain) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/012_show/004_Welcome.txt", "Hello");
    putThumb("thumb_txt.jpg");
    put("show/media/index.csv", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n");
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    jobs.start();
    jobs.rebuildIndex();
    ASSERT_TRUE(spin_until([&] { return read("show/media/index.csv").contains("12,4,thumb_txt.jpg,Welcome.txt"); }));
    EXPECT_TRUE(read("show/media/index.csv").contains("3,12,thumb_txt.jpg,Intro.txt"));
    EXPECT_FALSE(QFileInfo::exists(media + "/index.csv.tmp"));
}

TEST_F(DropFolder, RebuildThumbnailsRemovesThemAndTheSynchroniserMakesThemAgain) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    const QByteArray line = "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n";
    put("show/media/index.csv", line);
    const QString thumb = putThumb("thumb_txt.jpg", 20, 20);
    put("thumbs/local/stale.jpg");
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    Relayed relayed;
    relayed.listen(jobs);
    jobs.start();
    jobs.rebuildThumbnails();
    ASSERT_TRUE(spin_until([&] { return !QFileInfo::exists(thumbs + "/stale.jpg"); }));
    EXPECT_TRUE(spin_until([&] { return QImage(thumb).size() == QSize(50, 50); }));
    EXPECT_TRUE(spin_until([&] { return read("thumbs/local/index.csv") == line; }));
    // The operator sees the remaking as one job that ends.
    EXPECT_TRUE(spin_until([&] { return relayed.statuses.contains("Thumbnails updated"); })) << relayed.statuses.join('|').toStdString();
    EXPECT_TRUE(relayed.progress.contains({1, 1}));
}

TEST_F(DropFolder, StopEndsTheRunningConversionAndDropsTheQueuedOnes) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/index.csv", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n");
    putThumb("thumb_txt.jpg");
    const QString picture = data.path() + "/elsewhere/a.png";
    QDir().mkpath(QFileInfo(picture).path());
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString queued = put("elsewhere/b.txt", "b");
    const QString later = put("elsewhere/c.txt", "c");
    // A converter that says it started and then works on without a word.
    const QString started = data.path() + "/converter-started";
    const QString fake = data.path() + "/fake-ffmpeg";
    put("fake-ffmpeg", QByteArray("#!/bin/sh\ntouch '") + started.toUtf8() + "'\nexec sleep 30\n");
    QFile(fake).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto request = [&](const QString& path, uint32_t element) {
        ConversionInfo r;
        r.source = QFileInfo(path);
        r.root = data.path();
        r.library = 12;
        r.element = element;
        r.folderName = "012_show";
        return r;
    };
    // A silence limit the stop comes well inside: a loaded machine may take a while to run the
    // converter's first line, and a converter killed for silence would never say it started.
    DropFolderConversion jobs(fake, 5000);
    jobs.start();
    jobs.convert({request(picture, 1), request(queued, 2)});
    ASSERT_TRUE(spin_until([&] { return QFileInfo::exists(started); }));
    jobs.stopConversion();
    // The next request runs once the stopped one has ended; the one queued before the stop never does.
    jobs.convert({request(later, 3)});
    EXPECT_TRUE(spin_until([&] { return read("show/media/012_show/003_c.txt") == "c"; }));
    EXPECT_FALSE(QFileInfo::exists(media + "/012_show/002_b.txt"));
    // The stopped item (its file copied, its thumbnail cut short) is not indexed.
    EXPECT_TRUE(spin_until([&] { return read("show/media/index.csv").contains("12,3,thumb_txt.jpg,c.txt"); }));
    EXPECT_FALSE(read("show/media/index.csv").contains("\n12,1,")) << read("show/media/index.csv").toStdString();
}

// The worker's jobs run on its thread "convert" one after another in the order asked; their
// reports reach the receiver on the caller's thread, unchanged and in order.
TEST_F(DropFolder, TheWorkerRunsItsJobsInOrderAndReportsOnTheCallersThread) {
    put("show/media/012_show/004_Welcome.txt", "Hello");
    struct Receiver : IStatusReceiver {
        QStringList lines;
        bool elsewhere = false;
        QThread* owner = QThread::currentThread();
        void note(const QString& line) {
            elsewhere = elsewhere || QThread::currentThread() != owner;
            lines << line;
        }
        void error(const QString& m) override { note("E " + m); }
        void status(const QString& m) override { note("S " + m); }
        void progress(size_t d, size_t n, const QString& m) override { note(QStringLiteral("P %1/%2 %3").arg(d).arg(n).arg(m)); }
        void partProgress(size_t, size_t, const QString&) override {}
    } receiver;
    ConversionWorkerThread worker(&receiver, CORVANE_FFMPEG);
    EXPECT_EQ(worker.thread()->objectName(), "convert");
    worker.convert({});
    worker.rebuildIndex();
    ASSERT_TRUE(spin_until([&] { return receiver.lines.contains("P 1/1 Index rebuilt"); }));
    QCoreApplication::processEvents();   // nothing further is due
    EXPECT_EQ(receiver.lines, QStringList({"S Media conversion complete", "P 0/0 Media conversion complete", "P 0/1 Reading files",
                                           "P 0/1 Writing index 0/1", "S Index rebuilt", "P 1/1 Index rebuilt"}))
        << receiver.lines.join('|').toStdString();
    EXPECT_FALSE(receiver.elsewhere);
}

// Made to quit, the worker's thread takes the worker with it: the conversion and the sender go on
// that thread, the worker on its owner's (the leak checker sees any left).
TEST_F(DropFolder, TheWorkerGoesWhenItsThreadEnds) {
    struct Quiet : IStatusReceiver {
        void error(const QString&) override {}
        void status(const QString&) override {}
        void progress(size_t, size_t, const QString&) override {}
        void partProgress(size_t, size_t, const QString&) override {}
    } receiver;
    QPointer<ConversionWorkerThread> worker = new ConversionWorkerThread(&receiver, CORVANE_FFMPEG);
    worker->thread()->quit();
    ASSERT_TRUE(worker->thread()->wait(10000)) << "the thread did not end";
    EXPECT_TRUE(spin_until([&] { return worker.isNull(); })) << "the worker outlived its thread";
}

// Closing the worker while a converter runs kills it: the close does not wait for the job to end.
TEST_F(DropFolder, ClosingTheWorkerKillsTheRunningConverter) {
    const QString started = data.path() + "/converter.started";
    const QString program = put("converter", QStringLiteral("#!/bin/sh\ntouch '%1'\nexec sleep 60\n").arg(started).toUtf8());
    ASSERT_EQ(chmod(QFile::encodeName(program).constData(), 0755), 0);
    const QString movie = put("movie.mov", "not looked at before the converter runs");
    struct Quiet : IStatusReceiver {
        void error(const QString&) override {}
        void status(const QString&) override {}
        void progress(size_t, size_t, const QString&) override {}
        void partProgress(size_t, size_t, const QString&) override {}
    } receiver;
    auto worker = std::make_unique<ConversionWorkerThread>(&receiver, program);
    VZFConvertInfo info;
    info.fileName = movie;
    info.width = 4;
    info.height = 4;
    worker->convertToVZF(info);
    ASSERT_TRUE(spin_until([&] { return QFileInfo::exists(started); })) << "the converter did not start";
    QElapsedTimer closing;
    closing.start();
    worker.reset();
    EXPECT_LT(closing.elapsed(), 5000) << "the close waited for the converter (it is cut off only after 10 s of silence)";
}

// A file dropped under another folder name of a library that has its folder goes into that folder:
// a second folder for the number would leave the library's files looked for in the wrong one.
TEST_F(DropFolder, ADropFolderOfAnotherNameFillsTheLibrarysOwnFolder) {
    put("show/media/012_show/004_Welcome.txt", "Hello");
    put("show/media/index.csv", "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n");
    putThumb("thumb_txt.jpg");
    DropFolderConversion jobs(CORVANE_FFMPEG, 100);
    jobs.start();
    ConversionInfo request(QFileInfo(put("convert/012_other/005_More.txt", "more")));
    EXPECT_EQ(request.folderName, "012_other");
    jobs.convert({request});
    ASSERT_TRUE(spin_until([&] { return read("show/media/index.csv").contains("12,5,thumb_txt.jpg,More.txt,1,1,1,0,005_More.txt\n"); }));
    EXPECT_EQ(read("show/media/012_show/005_More.txt"), "more");
    EXPECT_FALSE(QFileInfo::exists(media + "/012_other"));
    EXPECT_TRUE(read("show/media/index.csv").contains("12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n"));
}

namespace {

// The player's library follows index.csv on disk: a merged conversion and an index installed by a
// rename are read again; the manager's own write is not.
TEST_F(DropFolder, ThePlayersLibraryIsReadAgainWhenTheIndexChangesOnDisk) {
    MediaLogCapture log({LogCategory::D, LogCategory::I});
    put("show/media/001_Bank/001_a.txt", "a");
    put("show/media/index.csv", "1,1,thumb_txt.jpg,a.txt,1,1,1,0,001_a.txt\n");
    MediaManager manager;
    manager.watchIndexFile();
    auto waitForEntry = [&](unsigned library, unsigned element) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && manager.library().entry(library, element).mediaPath.isEmpty()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return !manager.library().entry(library, element).mediaPath.isEmpty();
    };

    put("show/media/012_Show/003_b.txt", "b");
    put("show/media/index.csv.part", "12,3,thumb_txt.jpg,b.txt,1,1,1,0,003_b.txt\n");
    ASSERT_EQ(merge_conversion_results(), MergeResult::merged);
    EXPECT_TRUE(waitForEntry(12, 3));
    EXPECT_FALSE(log.matching("Reading ").empty());

    // A new index in place of the old one, as a rebuild installs it.
    put("show/media/012_Show/004_c.txt", "c");
    put("show/media/index.new", "12,3,thumb_txt.jpg,b.txt,1,1,1,0,003_b.txt\n12,4,thumb_txt.jpg,c.txt,1,1,1,0,004_c.txt\n");
    ASSERT_TRUE(QFile::remove(media + "/index.csv"));
    ASSERT_TRUE(QFile::rename(media + "/index.new", media + "/index.csv"));
    EXPECT_TRUE(waitForEntry(12, 4));

    // The manager's own write is told like any change of the file, and not read again.
    const size_t reads = log.matching("Reading ").size();
    const size_t told = log.matching("MediaManager::watchedFileChange() : " + (media + "/index.csv").toStdString()).size();
    ASSERT_TRUE(manager.writeMediaLibrary());
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 &&
           log.matching("MediaManager::watchedFileChange() : " + (media + "/index.csv").toStdString()).size() == told) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_GT(log.matching("MediaManager::watchedFileChange() : " + (media + "/index.csv").toStdString()).size(), told);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(log.matching("Reading ").size(), reads);
    EXPECT_FALSE(log.matching("MediaManager::writeMediaLibrary() to ").empty());
}

}  // namespace

namespace {

// Names as the file system holds them: what a readable name keeps and what it replaces.
struct NameCase {
    const char* what;
    QByteArray name, readable;
    const char* shown;
};

class UnreadableName : public ::testing::TestWithParam<NameCase> {};

TEST_P(UnreadableName, EachByteOutsideAUtf8SequenceBecomesAnUnderscore) {
    const NameCase& c = GetParam();
    EXPECT_EQ(readable_file_name(c.name), c.readable);
    EXPECT_EQ(shown_file_name(c.name).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnreadableName,
    ::testing::Values(NameCase{"utf8", "006_caf\xc3\xa9.mov", "006_caf\xc3\xa9.mov", "006_caf\xc3\xa9.mov"},
                      NameCase{"latin1", "006_caf\xe9.mov", "006_caf_.mov", "006_caf\\xe9.mov"},
                      NameCase{"cut_short", "007_a\xe2\x82.txt", "007_a__.txt", "007_a\\xe2\\x82.txt"},
                      NameCase{"overlong", "008_\xc0\xaf.txt", "008___.txt", "008_\\xc0\\xaf.txt"},
                      NameCase{"surrogate", "009_\xed\xa0\x80.txt", "009____.txt", "009_\\xed\\xa0\\x80.txt"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

}  // namespace

// A name that is not UTF-8 is renamed readable; one whose readable name is taken stays, with why.
TEST_F(DropFolder, DroppedFilesWithNamesThatAreNotUtf8AreRenamedOrTheReasonGiven) {
    const QString bank = QFileInfo(put("convert/012_bank/keep.txt")).absolutePath();
    const QByteArray folder = QFile::encodeName(bank);
    auto make = [&](const QByteArray& name) {
        FILE* f = std::fopen((folder + '/' + name).constData(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    };
    make("001_caf\xe9.txt");
    make("002_b\xe9.txt");
    put("convert/012_bank/002_b_.txt");   // the readable name is taken
    const QList<DropRename> reports = make_drop_names_readable(data_path("convert"));
    ASSERT_EQ(reports.size(), 2);
    std::map<QString, DropRename> byName;
    for (const DropRename& r : reports) byName[QFileInfo(r.from).fileName()] = r;
    const DropRename renamed = byName["001_caf\\xe9.txt"], kept = byName["002_b\\xe9.txt"];
    EXPECT_EQ(renamed.to, bank + "/001_caf_.txt");
    EXPECT_TRUE(renamed.failure.isEmpty());
    EXPECT_EQ(read("convert/012_bank/001_caf_.txt"), "x");
    EXPECT_TRUE(kept.to.isEmpty());
    EXPECT_EQ(kept.failure, "a file named '002_b_.txt' is already there");
    EXPECT_EQ(access((folder + "/002_b\xe9.txt").constData(), F_OK), 0) << "the file stays where it was";
    EXPECT_EQ(make_drop_names_readable(data_path("convert")).size(), 1) << "only the one left is reported again";
}

// Under a folder name that is not UTF-8 no file could be reached: the folder is renamed first,
// then the files in it.
TEST_F(DropFolder, ALibraryFolderWhoseNameIsNotUtf8IsRenamedAndItsFilesWithIt) {
    const QByteArray drop = QFile::encodeName(QFileInfo(put("convert/keep.txt")).absolutePath());
    ASSERT_EQ(mkdir((drop + "/013_b\xe9nk").constData(), 0755), 0);
    FILE* f = std::fopen((drop + "/013_b\xe9nk/002_m\xe9mo.txt").constData(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("memo", f);
    std::fclose(f);
    const QList<DropRename> reports = make_drop_names_readable(data_path("convert"));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].from.toStdString(), QString::fromUtf8(drop).toStdString() + "/013_b\\xe9nk");
    EXPECT_EQ(reports[0].to, QString::fromUtf8(drop) + "/013_b_nk");
    EXPECT_EQ(reports[1].to, QString::fromUtf8(drop) + "/013_b_nk/002_m_mo.txt");
    EXPECT_EQ(read("convert/013_b_nk/002_m_mo.txt"), "memo");
}
