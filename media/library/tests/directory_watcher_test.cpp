#include "media/library/directory_watcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Watch : public ::testing::Test {
protected:
    QTemporaryDir root;
    QStringList events;
    std::unique_ptr<DirectoryWatcher> watcher;

    void SetUp() override {
        QDir().mkpath(root.filePath("012_show"));
        write("012_show/001_before.mov", "old");
        watcher = std::make_unique<DirectoryWatcher>(root.path(), 10000);
        const auto name = [this](const QFileInfo& f) { return QDir(root.path()).relativeFilePath(f.absoluteFilePath()); };
        QObject::connect(watcher.get(), &DirectoryWatcher::newFile, [=, this](QFileInfo f) { events << "new " + name(f); });
        QObject::connect(watcher.get(), &DirectoryWatcher::changedFile, [=, this](QFileInfo f) { events << "changed " + name(f); });
        QObject::connect(watcher.get(), &DirectoryWatcher::removedFile, [=, this](QFileInfo f) { events << "removed " + name(f); });
        QObject::connect(watcher.get(), &DirectoryWatcher::newDirectory, [=, this](QFileInfo f) { events << "new dir " + name(f); });
        QObject::connect(watcher.get(), &DirectoryWatcher::endOfChanges, [this] { events << "end"; });
        watcher->scan(false);   // what start records before its timer runs
    }
    void write(const QString& rel, const QByteArray& bytes, bool append = false) {
        QFile file(root.filePath(rel));
        ASSERT_TRUE(file.open(append ? QIODevice::Append : QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList scan() {
        events.clear();
        watcher->scan(true);
        return events;
    }
};

}  // namespace

// A file copied in is new at the next scan and changed at the scans that find it written since;
// once it holds still only the end of each scan is reported.
TEST_F(Watch, AFileStillGrowingIsNewThenChangedUntilItStops) {
    EXPECT_EQ(scan(), QStringList({"end"}));   // the file there before start is not reported
    write("012_show/003_x.mov", "half");
    EXPECT_EQ(scan(), QStringList({"new 012_show/003_x.mov", "end"}));
    write("012_show/003_x.mov", " and the rest", true);
    {
        QFile file(root.filePath("012_show/003_x.mov"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addMSecs(500), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(scan(), QStringList({"changed 012_show/003_x.mov", "end"}));
    {
        QFile file(root.filePath("012_show/003_x.mov"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(scan(), QStringList({"end"}));
    EXPECT_EQ(scan(), QStringList({"end"}));
}

TEST_F(Watch, ARemovedFileIsReportedOnce) {
    write("012_show/004_y.mov", "part");
    scan();
    QFile::remove(root.filePath("012_show/004_y.mov"));
    EXPECT_EQ(scan(), QStringList({"removed 012_show/004_y.mov", "end"}));
    EXPECT_EQ(scan(), QStringList({"end"}));
}

TEST_F(Watch, MovesAndFoldersAndForgetting) {
    QDir().mkpath(root.filePath("013_other"));
    ASSERT_TRUE(QFile::rename(root.filePath("012_show/001_before.mov"), root.filePath("013_other/001_before.mov")));
    const QStringList moved = scan();
    EXPECT_TRUE(moved.contains("new 013_other/001_before.mov"));
    EXPECT_TRUE(moved.contains("removed 012_show/001_before.mov"));
    EXPECT_TRUE(moved.contains("new dir 013_other"));
    scan();
    watcher->forgetLastScan();
    EXPECT_TRUE(scan().contains("changed 013_other/001_before.mov"));
}

// Links to folders above them (dropped by accident or on purpose) would make the tree endless: a
// scan leaves linked folders out and still reports the real files.
TEST_F(Watch, FolderLinksDoNotMakeTheTreeEndless) {
    ASSERT_TRUE(QFile::link(root.path(), root.filePath("012_show/up")));
    ASSERT_TRUE(QFile::link(root.filePath("012_show"), root.filePath("012_show/again")));
    write("012_show/005_z.mov", "z");
    EXPECT_EQ(scan(), QStringList({"new 012_show/005_z.mov", "end"}));
}
