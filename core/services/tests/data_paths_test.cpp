/*
 * Checks how relative names become paths under a movable data folder, how such paths are shortened
 * again, and how the chosen folder is recorded in a pointer file. An empty folder setting means
 * the paths stay relative to the working directory. The folder and the show folder setting outlive
 * a single test, so a test sets what it needs first and the fixture puts the empty settings back.
 * The pointer tests use a separate fixture with a temporary root.
 */
#include "core/services/data_paths.h"

#include <QDir>
#include <cstdio>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

class DataPaths : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops early does not hand its folder to
    // the next one.
    void TearDown() override {
        set_data_folder(QString());
        set_show_folder_setting(QString());
    }
};

TEST_F(DataPaths, NotRelocatedPathsStayRelative) {
    set_data_folder(QString());
    EXPECT_EQ(data_path("show/x.shw"), "show/x.shw");
    EXPECT_STREQ(data_path_utf8(nullptr), "");
    // An empty name gives the folder itself with no trailing separator.
    EXPECT_EQ(show_file_path(""), "show");
    EXPECT_STREQ(show_dir_path(), "show");
    EXPECT_TRUE(data_dir_is_default());
    // The list is fixed at its first use, which is this test when the file runs in order.
    EXPECT_EQ(data_dir_path_list(), QStringList{QDir::currentPath()});
}

TEST_F(DataPaths, RelocatedPathsBecomeAbsolute) {
    set_data_folder("/tmp/cvdata");
    EXPECT_EQ(data_path(""), "/tmp/cvdata");
    EXPECT_EQ(data_path("log"), "/tmp/cvdata/log");
    // A Qt resource path and an absolute path pass through unchanged; prefixing them would name
    // something that does not exist.
    EXPECT_EQ(data_path(":/style.qss"), ":/style.qss");
    EXPECT_EQ(data_path("/etc/x"), "/etc/x");
    EXPECT_STREQ(data_path_utf8("show/heads"), "/tmp/cvdata/show/heads");
    EXPECT_EQ(show_file_path("a.shw"), "/tmp/cvdata/show/a.shw");
    set_show_folder_setting("shows2");
    EXPECT_STREQ(show_dir_path(), "/tmp/cvdata/shows2");
}

TEST_F(DataPaths, StripAndInPlace) {
    set_data_folder("/tmp/cvdata");
    EXPECT_EQ(strip_data_path("/tmp/cvdata/show/a.shw"), "show/a.shw");
    EXPECT_EQ(strip_data_path("/tmp/cvdata/"), "");
    EXPECT_EQ(strip_data_path("/elsewhere/a"), "/elsewhere/a");
    char path[160] = "show/b.shw";
    make_data_path_in_place(path);
    EXPECT_STREQ(path, "/tmp/cvdata/show/b.shw");
    make_data_path_in_place(path);   // already absolute under the folder
    EXPECT_STREQ(path, "/tmp/cvdata/show/b.shw");
}

TEST_F(DataPaths, Utf8BytesAndInPlaceStrip) {
    set_data_folder("/tmp/cvdata");
    // The array holds eight bytes with a NUL after "log", and the path ends at that NUL, so the
    // junk behind it is dropped.
    EXPECT_EQ(data_path_from_utf8(QByteArray("log\0junk", 8)), "/tmp/cvdata/log");
    EXPECT_EQ(data_path_from_utf8(":/res"), ":/res");
    char path[160] = "/tmp/cvdata/show/a.shw";
    strip_data_path_in_place(path);
    EXPECT_STREQ(path, "show/a.shw");
    char lone[160] = "/tmp/cvdata/";
    strip_data_path_in_place(lone);   // a lone separator stays, unlike strip_data_path
    EXPECT_STREQ(lone, "/");
    char outside[160] = "/else/a";
    strip_data_path_in_place(outside);
    EXPECT_STREQ(outside, "/else/a");
    set_data_folder(QString());
    EXPECT_EQ(data_path_from_utf8("show/x"), "show/x");
}

TEST_F(DataPaths, APathTooLongForItsBufferIsRefusedNeverCut) {
    set_data_folder("/tmp/cvdata");
    char path[160];
    // The name is 154 bytes long. With the 12 bytes of "/tmp/cvdata/" in front it would need 166,
    // which does not fit in a 160-byte buffer.
    std::string long_name(150, 'a');
    long_name += "\xc3\xa9\xc3\xa9";   // two-byte characters across the 159-byte limit
    std::snprintf(path, sizeof path, "%s", long_name.c_str());
    make_data_path_in_place(path);
    EXPECT_EQ(std::string(path), long_name) << "left as it was: a cut path names another file";

    const std::string huge(1200, 'b');
    EXPECT_STREQ(data_path_utf8(huge.c_str()), "") << "refused: nothing is opened under a cut name";
    // A refusal does not stick: the next path that fits is built as usual.
    EXPECT_EQ(QString::fromUtf8(data_path_utf8("show/a.shw")), "/tmp/cvdata/show/a.shw");
}

#include "data_folder_fixture.h"

class PointerFile : public DataFolderFixture {};

TEST_F(PointerFile, RecordsTheFolderOrEXE) {
    const QString folder = root.path() + "/elsewhere";
    QDir().mkpath(folder);
    ASSERT_TRUE(choose_data_dir(folder));
    EXPECT_EQ(read_file(data_dir_pointer_file()), folder.toUtf8());
    EXPECT_FALSE(data_dir_is_default());
    ASSERT_TRUE(choose_data_dir(QString()));
    // Choosing the empty folder writes the word EXE instead of leaving an empty or stale pointer.
    // The comparison is exact, so a line end after it would fail here.
    EXPECT_EQ(read_file(data_dir_pointer_file()), "EXE");
    EXPECT_TRUE(data_dir_is_default());
}

TEST_F(PointerFile, AnyFolderTextIsRecordedAsGiven) {
    // The pointer is read back untrimmed, so every character of the folder survives.
    for (const QString& odd : {root.path() + "/a\nb", root.path() + "/tab\there", root.path() + QChar(0x7f)}) {
        ASSERT_TRUE(choose_data_dir(odd)) << odd.toStdString();
        EXPECT_EQ(read_file(data_dir_pointer_file()), odd.toUtf8());
        EXPECT_FALSE(data_dir_is_default());
    }
}

TEST_F(PointerFile, AFailedWriteKeepsTheDataFolder) {
    // A folder where the file should be: nothing can be written there.
    QDir().mkpath(data_dir_pointer_file());
    EXPECT_FALSE(choose_data_dir(root.path() + "/elsewhere"));
    // The running program must not switch to a folder that the pointer could not record, or the
    // next start would look elsewhere.
    EXPECT_TRUE(data_dir_is_default());
    EXPECT_TRUE(QFileInfo(data_dir_pointer_file()).isDir());
}
