/*
 * Pins the rules that tie library and element numbers to names: a leading number, an underscore,
 * then the rest. The string functions are checked on their own first, then the folder scans over a
 * tree built by the fixture. Zero stands for "no number", which is why a folder numbered 000 is
 * not a library.
 */
#include "media/library/media_naming.h"
#include "media/src/media_helpers.h"
#include "media/library/tests/library_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ctime>
#include <utime.h>

TEST(MediaNaming, NumbersAndNames) {
    EXPECT_EQ(number3(0), "000");
    EXPECT_EQ(number3(7), "007");
    EXPECT_EQ(number3(255), "255");
    // Three digits are a minimum width; longer numbers are not cut.
    EXPECT_EQ(number3(1234), "1234");
    EXPECT_EQ(dir_number(QDir("/x/show/media/010_Concert")), 10u);
    EXPECT_EQ(dir_number(QDir("/x/show/media/10")), 10u);
    EXPECT_EQ(dir_number(QDir("/x/show/media/Concert10")), 0u);
    // A number too large to hold gives 0, the same answer as no number.
    EXPECT_EQ(dir_number(QDir("/x/99999999999999999999_big")), 0u);
    // The number comes from the folder, 12, and not from the file's own 003.
    EXPECT_EQ(library_number("/x/show/media/012_show/003_x.mov"), 12u);
    EXPECT_EQ(thumb_file_name(10, 3), "thumb_010_003.jpg");
}

TEST(MediaNaming, SplitMediaName) {
    unsigned n = 99;
    QString rest = "old";
    EXPECT_TRUE(split_media_name("003_my_clip.mov", &n, &rest));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(rest, "my_clip.mov");
    // These lack the underscore, the number, the digits before the underscore and the text after
    // it. A failed split also resets both outputs, so the 3 and "my_clip.mov" from the call above
    // do not survive.
    for (const char* name : {"003clip.mov", "clip.mov", "_x.mov", "003_"}) {
        EXPECT_FALSE(split_media_name(name, &n, &rest)) << name;
        EXPECT_EQ(n, 0u);
        EXPECT_TRUE(rest.isEmpty());
    }
    EXPECT_EQ(element_number("012_Intro.mov"), 12u);
    EXPECT_EQ(element_name("012_Intro.mov"), "Intro.mov");
    // Without a number the result is empty, not the whole name.
    EXPECT_EQ(element_name("Intro.mov"), "");
}

TEST(MediaNaming, ShortPathsAndPlaceholders) {
    EXPECT_EQ(short_media_path("/d/show/media/010_Concert/003_intro.mov"), "010_Concert/003_intro.mov");
    EXPECT_EQ(short_media_path("/tmp/clip.mov"), "/tmp/clip.mov");
    EXPECT_TRUE(is_placeholder_thumb("/d/thumbs/local/thumb_txt.jpg"));
    EXPECT_TRUE(is_placeholder_thumb("thumb_audio.jpg"));
    // The comparison is case-sensitive; the folder in front of the name does not matter.
    EXPECT_FALSE(is_placeholder_thumb("THUMB_TXT.JPG"));
}

TEST(MediaNaming, IndexSafeNameMapsSplittingCharacters) {
    EXPECT_EQ(index_safe_name("a,b/c\\d\ne\rf\tg"), "a_b_c_d_e_f_g");
    // U+2028 is Unicode's line separator, so it is replaced like a line feed.
    EXPECT_EQ(index_safe_name(QString("x") + QChar(0x2028) + "y"), "x_y");
    EXPECT_EQ(index_safe_name("Mein Clip.mov"), "Mein Clip.mov");
}

using MediaFolders = LibraryFixture;

TEST_F(MediaFolders, OneFolderPerNumberTheNewestWins) {
    put("show/media/010/a");
    put("show/media/010_new/b");
    put("show/media/300_big/c");
    put("show/media/Concert/d");
    put("show/media/000_zero/e");
    put("show/media/002_sys/f");
    // The second folder of library 10 is the one changed last: a day ahead of the first.
    const QByteArray newer = (media + "/010_new").toLocal8Bit();
    const time_t ahead = time(nullptr) + 86400;
    utimbuf times{ahead, ahead};
    // Set after the files are put, since creating a file in a folder updates that folder's time.
    ASSERT_EQ(utime(newer.constData(), &times), 0);
    const QList<QFileInfo> folders = library_folders(QDir(media));
    // Of six folders two remain: 300 is above 255, Concert has no number, 000 counts as none, and
    // 010 loses to the newer 010_new. The result is ordered by number.
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].fileName(), "002_sys");
    EXPECT_EQ(folders[1].fileName(), "010_new");
}

TEST_F(MediaFolders, MediaFileListTakesNumberedFilesOfNumberedFolders) {
    put("show/media/010_Concert/003_intro.mov");
    put("show/media/010_Concert/notes.txt");
    put("show/media/Other/004_x.mov");
    put("show/media/011/001_y.png");
    QStringList names;
    for (const QFileInfo& f : media_file_list()) names << f.fileName();
    // Sorted so that the check does not depend on the order of the listing.
    names.sort();
    // notes.txt has no number, and 004_x.mov lies in a folder without one. Folder 011 counts
    // although no name follows its number.
    EXPECT_EQ(names, QStringList({"001_y.png", "003_intro.mov"}));
    EXPECT_EQ(media_index_path("index.csv"), media + "/index.csv");
}
