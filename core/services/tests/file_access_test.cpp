/*
 * Checks the helpers that edit file names inside fixed-size character buffers and those that look
 * up, create and empty folders on disk. The name helpers work in place, so the tests compare both
 * the return value and the text left in the buffer, including when the result would not fit. The
 * folder tests build real trees in temporary directories and use symbolic links to show where the
 * code must not follow them. Tests that set the data folder reset it at their end, since no
 * fixture does it here.
 */
#include "core/services/file_access.h"
#include "core/services/data_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utime.h>

TEST(FileExtension, SetAndReplace) {
    // Where the extension is set, the result is the length of the new path: "show/a.shw" gives 10.
    // With replace off, an existing extension stays and the result is 46, not the length 5. The
    // dot in the folder name "a.b" does not count as an extension, and "jpeg" is cut to three
    // letters.
    struct Case {
        const char* path;
        const char* ext;
        bool replace;
        const char* expected;
        int result;
    } cases[] = {
        {"show/a", "shw", true, "show/a.shw", 10},
        {"show/a.b/c", ".shw", true, "show/a.b/c.shw", 14},
        {"a.shw", "sbk", true, "a.sbk", 5},
        {"a.shw", "sbk", false, "a.shw", 46},
        {"pic", "jpeg", true, "pic.jpe", 7},
    };
    for (const auto& c : cases) {
        char path[path_buffer_size];
        std::strcpy(path, c.path);
        EXPECT_EQ(set_file_extension(path, c.ext, c.replace), c.result) << c.path;
        EXPECT_STREQ(path, c.expected);
    }
    // A path without a name must not turn into a bare ".shw".
    char empty[path_buffer_size] = "";
    EXPECT_EQ(set_file_extension_if_named(empty, "shw", true), 0);
    EXPECT_STREQ(empty, "");
}

TEST(FileExtension, LongNameStaysInsideTheBuffer) {
    char path[path_buffer_size];
    // Appending four characters to 158 would give 162. Instead the length stays 158 and the
    // extension starts at 154, so the last four letters of the name give way to it.
    std::string name(158, 'n');
    std::strcpy(path, name.c_str());
    set_file_extension(path, "shw", true);
    EXPECT_EQ(std::strlen(path), 158u);
    EXPECT_STREQ(path + 154, ".shw");
}

TEST(PathHelpers, NamesAndSuffixes) {
    char path[path_buffer_size] = "show/my.show.shw";
    EXPECT_STREQ(file_extension(path), "shw");
    // Without a dot the result is the last character, not an empty string, so a caller cannot use
    // it to test whether an extension is present.
    EXPECT_STREQ(file_extension("noext"), "t");
    char dst[path_buffer_size];
    // Only the part after the last dot goes, here "c".
    strip_extension("a.b.c", dst);
    EXPECT_STREQ(dst, "a.b");
    // Drops the folder and the last extension together, and keeps the earlier dot in the name.
    file_base_name_in_place(path);
    EXPECT_STREQ(path, "my.show");
    char reduced[path_buffer_size] = "show/x.shw";
    add_reduced_suffix(reduced);
    EXPECT_STREQ(reduced, "show/x_R.shw");
    // A second call finds the suffix already there and changes nothing.
    add_reduced_suffix(reduced);
    EXPECT_STREQ(reduced, "show/x_R.shw");
    char text[64] = "abc";
    EXPECT_EQ(append_if_missing(text, sizeof text, ".shw"), 1);
    EXPECT_EQ(append_if_missing(text, sizeof text, ".shw"), 0);
    // Only the end counts: a name holding the extension elsewhere still gets it.
    struct Case { const char* name; const char* after; int result; };
    for (const Case& c : {Case{"Spot.hed", "Spot.hed", 0}, Case{"Spot.hed 2", "Spot.hed 2.hed", 1},
                          Case{"hed", "hed.hed", 1}, Case{"", ".hed", 1}, Case{"Spot.hed.hed", "Spot.hed.hed", 0}}) {
        char name[32];
        std::snprintf(name, sizeof name, "%s", c.name);
        EXPECT_EQ(append_if_missing(name, sizeof name, ".hed"), c.result) << c.name;
        EXPECT_STREQ(name, c.after);
    }
    // Six letters, four for the extension and the terminator need 11 bytes, but the buffer has 8.
    // The call returns -1 and leaves the text whole, not half extended.
    char full[8] = "abcdef";   // no room left for the extension
    EXPECT_EQ(append_if_missing(full, sizeof full, ".hed"), -1);
    EXPECT_STREQ(full, "abcdef");
    EXPECT_TRUE(is_image_file_name("A.JPG"));
    EXPECT_FALSE(is_image_file_name("a.shw"));
    // The dot becomes an underscore, so typed text cannot bring its own extension; the space
    // stays.
    char typed[64] = "my show.new";
    sanitize_file_name(typed);
    EXPECT_STREQ(typed, "my show_new");
    EXPECT_TRUE(is_plain_file_name("Spot 575.hed"));
    // Rejected are the empty name, the dot folders, both kinds of separator, a colon and control
    // characters, DEL among them.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "c:x", "a\nb.shw", "tab\there", "del\x7f"}) EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

TEST(FindFile, IgnoresCase) {
    QTemporaryDir folder;
    std::string base = folder.path().toStdString();
    FILE* f = std::fopen((base + "/Spot.HED").c_str(), "w");
    std::fclose(f);
    char dst[path_buffer_size];
    // The destination receives the spelling found on disk, not the one asked for.
    EXPECT_EQ(find_file_ignoring_case(dst, (base + "/spot.hed").c_str()), 1);
    EXPECT_EQ(std::string(dst), base + "/Spot.HED");
    EXPECT_EQ(find_file_ignoring_case(dst, (base + "/wash.hed").c_str()), 0);
    // On a miss the destination still holds the name as asked, so the return value is what tells
    // the two outcomes apart.
    EXPECT_EQ(std::string(dst), base + "/wash.hed");
    EXPECT_EQ(find_file_ignoring_case(dst, "nofolder"), 0);
    EXPECT_EQ(find_file_ignoring_case(dst, ""), 0);
}

TEST(DataFolderTree, CreatesFoldersAndTouchesShippedFiles) {
    QTemporaryDir folder;
    set_data_folder(folder.path());
    EXPECT_TRUE(check_data_folder_tree());
    for (const char* sub : {"log", "show/heads", "show/icons", "backuparchive"})
        EXPECT_TRUE(QDir(folder.path() + "/" + sub).exists()) << sub;
    // A shipped file that is missing is not made as an empty one; one that is there is touched.
    const QString icon = folder.path() + "/show/icons/icon0a00000b.mc2";
    EXPECT_FALSE(QFile::exists(icon));
    EXPECT_FALSE(QFile::exists(folder.path() + "/show/heads/generic_dimmer.hed"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/log/dummy"));
    {
        QFile f(icon);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("icon");
    }
    // The file is given a modification time far in the past, so a later time after the second
    // check can only come from the touch. The size of 4 then shows that touching did not truncate
    // the content.
    const utimbuf old_times{1000000000, 1000000000};
    ASSERT_EQ(utime(icon.toUtf8().constData(), &old_times), 0);
    EXPECT_TRUE(check_data_folder_tree());
    EXPECT_GT(QFileInfo(icon).lastModified().toSecsSinceEpoch(), 1000000000);
    EXPECT_EQ(QFileInfo(icon).size(), 4);
    // Folders cannot be created under /proc, so the check has to report failure.
    set_data_folder("/proc/not-writable");
    EXPECT_FALSE(check_data_folder_tree());
    set_data_folder(QString());
}

// Inside the data folder every level below it is made when missing and must be a folder of its
// own; a link at any level is refused, the data folder itself may be one. Outside it only the
// last level is checked.
TEST(OwnFolder, EveryLevelBelowTheDataFolderIsAFolderOfItsOwn) {
    QTemporaryDir place, outside;
    const QString data = place.path() + "/data";
    ASSERT_TRUE(QDir().mkpath(place.path() + "/real"));
    ASSERT_TRUE(QFile::link(place.path() + "/real", data));   // the operator's link to the data folder
    // The data folder is reached through one link, which is allowed, while its log folder is
    // another link leading outside, which is not.
    ASSERT_TRUE(QFile::link(outside.path(), place.path() + "/real/log"));
    set_data_folder(data);
    struct Case {
        QString path;
        bool own;
    };
    // The cases run in order and share one tree. The fourth resolves to log/conversion, so the
    // dots do not get it past the link check. The third creates show/media, which the link test
    // further down needs.
    const Case cases[] = {
        {data + "/log", false},
        {data + "/log/conversion", false},
        {data + "/show/media/017", true},
        {data + "/show/media/../../log/conversion", false},
        {data, true},
        {outside.path() + "/mine/inner", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(make_own_folder(c.path.toUtf8().constData()), c.own);
    }
    EXPECT_TRUE(QDir(data + "/show/media/017").exists());
    // Refusing is not enough: nothing may have been created through the link before the refusal.
    EXPECT_FALSE(QFileInfo::exists(outside.path() + "/conversion"));
    ASSERT_TRUE(QFile::link(outside.path(), data + "/show/media/018"));
    EXPECT_FALSE(make_own_folder((data + "/show/media/018").toUtf8().constData()));
    set_data_folder(QString());
}

TEST(FolderFiles, EveryEntryGoesAndALinkNeverTakesWhatItNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/thumbs", outside = dir.path() + "/kept.png";
    // An empty subfolder has to go as well, not just plain files.
    ASSERT_TRUE(QDir().mkpath(folder + "/empty"));
    for (const QString& path : {folder + "/a.png", folder + "/index.csv", outside}) {
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_TRUE(QFile::link(outside, folder + "/link.png"));
    EXPECT_EQ(delete_folder_files(QFile::encodeName(folder).constData()), 0);
    EXPECT_TRUE(QDir(folder).exists());
    // Hidden and System are included so that a leftover dot file or dangling link would be listed
    // too.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside));
    // A folder that does not exist counts as already empty and returns 0.
    EXPECT_EQ(delete_folder_files(QFile::encodeName(dir.path() + "/none").constData()), 0);
}
