/*
 * Checks that two live TemporaryDirectory objects get different folders directly under the
 * system's temporary folder, that both go with their contents at the end of the scope, and that a
 * missing root gives a null path. Each test points TMPDIR at a fresh QTemporaryDir before it makes
 * a job, so that root shows what a job left or removed.
 */
#include "media/src/temporary_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points the system's temporary folder at a folder of the test's own while it lives.
class TempRoot {
public:
    explicit TempRoot(const QString& root) : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", root.toUtf8()); }
    ~TempRoot() {
        // A null array means TMPDIR was unset; putting it back as an empty string would leave it
        // set.
        if (old_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_);
    }

private:
    QByteArray old_;
};

TEST(TemporaryDirectory, EachJobOwnsANewFolderThatLeavesWithEverythingInIt) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    TempRoot at(root.path());
    QString first_path, second_path;
    {
        TemporaryDirectory first, second;
        first_path = first.path();
        second_path = second.path();
        ASSERT_FALSE(first_path.isNull());
        ASSERT_FALSE(second_path.isNull());
        EXPECT_NE(first_path, second_path);
        for (const QString& p : {first_path, second_path}) {
            const QFileInfo info(p);
            EXPECT_TRUE(info.isDir());
            EXPECT_EQ(QDir(info.absolutePath()).canonicalPath(), QDir(root.path()).canonicalPath()) << p.toStdString();
            EXPECT_EQ(info.fileName().size(), 8);
        }
        ASSERT_TRUE(QDir(first_path).mkpath("frames/deep"));
        // Destroyed before first and second, so the file is closed by the time its folder is
        // removed.
        QFile f(first_path + "/frames/deep/a.png");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_FALSE(QFileInfo::exists(first_path));
    EXPECT_FALSE(QFileInfo::exists(second_path));
    EXPECT_TRUE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(TemporaryDirectory, NoFolderMeansANullPathAndNothingRemoved) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir("keep"));
    TempRoot at(root.path() + "/missing/below");
    // A QDir made from a null path means the working folder, so a clean-up that ignored the null
    // would hit it.
    const QString working = QDir::currentPath();
    {
        TemporaryDirectory job;
        EXPECT_TRUE(job.path().isNull()) << job.path().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(root.path() + "/keep"));
    EXPECT_TRUE(QFileInfo(working).isDir()) << "the working folder stays";
}

}  // namespace
