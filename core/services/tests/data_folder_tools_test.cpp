/*
 * Checks the tree copy, the file count and the choice of data folder on real files under the
 * fixture's temporary root. Several tests call the function repeatedly on the same files, so later
 * expectations build on what earlier calls left behind.
 */
#include "core/services/data_folder_tools.h"
#include "data_folder_fixture.h"

#include <QDateTime>
#include <QFileInfo>

class FolderTools : public DataFolderFixture {
protected:
    // Opening with ReadWrite keeps the contents and gives setFileTime the open file it needs.
    void age(const QString& path, int seconds_ago) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds_ago), QFileDevice::FileModificationTime));
    }
};

TEST_F(FolderTools, CopyTreeFlagsDecideWhatIsReplaced) {
    QString src = root.path() + "/src", dst = root.path() + "/dst";
    write_file(src + "/a.txt", "new a");
    write_file(src + "/sub/b.txt", "new b");
    write_file(src + "/.hidden", "h");
    write_file(dst + "/a.txt", "old a");
    write_file(dst + "/sub/b.txt", "newer b");
    // From here a.txt is older in dst and sub/b.txt is older in src, the two cases the flags must
    // tell apart.
    age(dst + "/a.txt", 3600);
    age(src + "/sub/b.txt", 3600);

    EXPECT_TRUE(copy_tree(dst, src, false, true));   // keep_existing: nothing existing changes
    EXPECT_EQ(read_file(dst + "/a.txt"), "old a");
    EXPECT_EQ(read_file(dst + "/.hidden"), "h");

    EXPECT_TRUE(copy_tree(dst, src, true, false));   // only the older destination is replaced
    EXPECT_EQ(read_file(dst + "/a.txt"), "new a");
    EXPECT_EQ(read_file(dst + "/sub/b.txt"), "newer b");

    // With both flags off age no longer counts: the hour-old b.txt from src replaces the newer
    // one.
    EXPECT_TRUE(copy_tree(dst, src, false, false));
    EXPECT_EQ(read_file(dst + "/sub/b.txt"), "new b");
}

TEST_F(FolderTools, CopyTreeFailureInSubFolderFails) {
    QString src = root.path() + "/src";
    write_file(src + "/sub/b.txt", "b");
    // No folder can be made under /proc, so the destination fails here; in the next call the
    // source is missing.
    EXPECT_FALSE(copy_tree("/proc/no-such/dst", src, false, false));
    EXPECT_FALSE(copy_tree(root.path() + "/d2", root.path() + "/missing-src", false, false));
}

TEST_F(FolderTools, CountFiles) {
    EXPECT_EQ(count_files(root.path() + "/none"), 0u);
    QDir().mkpath(root.path() + "/empty");
    EXPECT_EQ(count_files(root.path() + "/empty"), 0u);
    write_file(root.path() + "/t/one", "1");
    // A path to a single file counts as 1, which MoveDataDir::move_entry relies on when it renames
    // one file.
    EXPECT_EQ(count_files(root.path() + "/t/one"), 1u);
    write_file(root.path() + "/t/s/two", "2");
    write_file(root.path() + "/t/s/.three", "3");
    // The three are one, s/two and the hidden s/.three; the folder s is not counted.
    EXPECT_EQ(count_files(root.path() + "/t"), 3u);
}

TEST_F(FolderTools, ChooseDataDirWritesPointerAndRebasesShowPath) {
    char show_path[160] = "show/current.shw";
    set_current_show_path_buffer(show_path);
    QString folder = root.path() + "/data";
    QDir().mkpath(folder);
    choose_data_dir(folder);
    EXPECT_FALSE(data_dir_is_default());
    EXPECT_EQ(read_file(data_dir_pointer_file()), folder.toUtf8());
    // The relative path was rewritten in place, with the new data folder put in front.
    EXPECT_EQ(QString(show_path), folder + "/show/current.shw");

    choose_data_dir(QDir::currentPath());   // the working folder itself means "EXE"
    EXPECT_TRUE(data_dir_is_default());
    EXPECT_EQ(read_file(data_dir_pointer_file()), "EXE");
    EXPECT_EQ(QString(show_path), folder + "/show/current.shw");   // not relocated: left as it is

    choose_data_dir(folder);
    // An empty name records "EXE" too. The call before it put the folder in the pointer, so the
    // text cannot be left over from earlier.
    choose_data_dir(QString());
    EXPECT_EQ(read_file(data_dir_pointer_file()), "EXE");
    // The buffer is a local array, so it is withdrawn before the test returns.
    set_current_show_path_buffer(nullptr);
}
