#include "media/library/drop_folder_conversion.h"
#include "media/library/tests/library_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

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

}  // namespace

TEST_F(DropFolder, ADroppedFileReachesTheLibraryAndBothIndexCopies) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/index.csv", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n");
    putThumb("thumb_txt.jpg");
    DropFolderConversion upkeep(CORVANE_FFMPEG, 100);
    upkeep.start();
    // Files there before the watcher's first look are not new to it: drop after that.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    put("convert/012_show/004_Welcome.txt", "Hello");
    put("convert/stray.txt", "not in a library folder");
    QByteArray expected;
    for (int library = 0; library <= 255; ++library) {
        if (library == 3) expected += "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n\n";
        else if (library == 12) expected += "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n\n";
        else expected += QByteArray::number(library) + ",0,none,none\n";
    }
    EXPECT_EQ(waitFor("show/media/index.csv", expected).toStdString(), expected.toStdString());
    EXPECT_EQ(read("thumbs/local/index.csv").toStdString(), expected.toStdString());
    EXPECT_EQ(read("show/media/012_show/004_Welcome.txt"), "Hello");
    EXPECT_FALSE(QFileInfo::exists(media + "/index.csv.part"));
    EXPECT_TRUE(QFileInfo::exists(data.path() + "/convert/stray.txt"));
}

TEST_F(DropFolder, ADamagedIndexIsRebuiltNotWrittenBackWithoutItsLines) {
    put("show/media/003_Clips/012_Intro.txt", "intro");
    put("show/media/012_show/004_Welcome.txt", "Hello");
    // The second line names a file that does not exist: the old index does not load whole.
    put("show/media/index.csv", "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n3,13,thumb_txt.jpg,Gone,1,1,1,0,013_Gone.txt\n");
    put("show/media/index.csv.part", "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n");
    ASSERT_TRUE(merge_conversion_results(CORVANE_FFMPEG));
    EXPECT_EQ(read("show/media/index.csv"), "3,12,thumb_txt.jpg,Intro.txt,1,1,1,0,012_Intro.txt\n"
                                            "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n");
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
    // A copy beside the thumbnails that lost its contents is written again from the index.
    QThread::msleep(1100);   // file times have a resolution the index and its copy must differ by
    const QByteArray index = read("show/media/index.csv");
    put("show/media/index.csv", index);
    put("thumbs/local/index.csv", "stale");
    QThread::msleep(20);
    put("show/media/index.csv", index);   // the index is now newer than its copy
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
