/*
 * Takes MediaLibrary from index text to entries and back. The tests put media files and an index
 * into the fixture's show folder, load a library from that path and compare its entries, counts
 * and paths, the logged messages or the text written out. A media file has to be on disk before a
 * line naming it is loaded or added, because such a line is refused when its file is missing.
 * Loading happens in the constructor, so a log capture must exist before the library whose
 * messages it is to hold.
 */
#include "media/library/media_index.h"
#include "media/library/tests/library_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using medialib::MediaLibrary;

// Gives every test folder 003_Clips with element 12 and its thumbnail, so an index line for 3/12
// loads without further preparation.
class MediaIndex : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        put("show/media/003_Clips/012_Intro.mov");
        // Width and height differ so that a swap of the two would show in the entry.
        putThumb("thumb_003_012.jpg", 50, 40);
    }
    // Hands back the path of the index, so a call can stand directly as the constructor's
    // argument.
    QString writeIndex(const QByteArray& text) const { return put("show/media/index.csv", text); }
};

TEST_F(MediaIndex, LoadsAnEntryAndWritesItBack) {
    const QString path = writeIndex("3,12,thumb_003_012.jpg,Intro,1920,1080,500,29.97,012_Intro.mov\n");
    MediaLibrary library(path, 1);
    ASSERT_TRUE(library.isValid());
    const MediaLibrary::Entry e = library.entry(3, 12);
    // The fraction is dropped, not rounded: 29.97 becomes 29, where rounding would give 30. The
    // line written below therefore carries 29 as well.
    EXPECT_EQ(e.frameRate, 29.0f);
    EXPECT_EQ(e.thumbnailWidth, 50);
    EXPECT_EQ(e.thumbnailHeight, 40);
    EXPECT_EQ(library.folderName(3), "003_Clips");
    EXPECT_EQ(library.entryCount(3), 1u);
    EXPECT_EQ(library.mediaFilePath(3, 12), media + "/003_Clips/012_Intro.mov");
    EXPECT_EQ(library.folderPath(3), media + "/003_Clips");

    ASSERT_TRUE(library.write(media + "/index.csv"));
    const QByteArray written = read("show/media/index.csv");
    // The written index runs through the library numbers up to 255. An empty library gets a "none"
    // line, while one with entries gets those entries and then a blank line.
    EXPECT_TRUE(written.startsWith("0,0,none,none\n1,0,none,none\n2,0,none,none\n"
                                   "3,12,thumb_003_012.jpg,Intro,1920,1080,500,29,012_Intro.mov\n\n4,0,none,none\n"));
    EXPECT_TRUE(written.endsWith("255,0,none,none\n"));
    // The write went through a temporary that is gone again.
    EXPECT_FALSE(QFileInfo::exists(media + "/index.csv.tmp"));
    // Loading the result shows that the "none" lines and the blank line are accepted and do not
    // make the library invalid.
    MediaLibrary again(path, 0);
    EXPECT_TRUE(again.isValid());
    EXPECT_EQ(again.mediaFilePath(3, 12), library.mediaFilePath(3, 12));
}

// A single bad line is enough to turn isValid() false, yet the good line before it stays loaded
// and is the only one counted.
TEST_F(MediaIndex, RejectedLinesMakeTheLibraryInvalidButKeepTheGoodOnes) {
    // With this file present, the 3/13 lines fail at the check they are meant for and not because
    // their media is missing.
    put("show/media/003_Clips/013_Other.mov");
    struct Case {
        const char* line;
        const char* logged;
    };
    // Each line breaks one rule. The first repeats 3/12, and the entry read first wins, so the
    // name stays "Intro" and not "Again". Library numbers 300 and 0 are both out of range. No
    // thumb_003_013.jpg is put here, but that alone gives only a warning, as
    // MissingThumbnailStillLoads shows.
    const Case cases[] = {
        {"3,12,thumb_003_012.jpg,Again,1,1,1,0,012_Intro.mov", "Duplicate media index 3/12"},
        {"300,12,thumb_003_012.jpg,Big,1,1,1,0,012_Intro.mov", "Invalid index 300/12"},
        {"0,12,thumb_003_012.jpg,Zero,1,1,1,0,012_Intro.mov", "Invalid index 0/12"},
        {"3,13,thumb_003_012.jpg,Other,1,1,1,0,013_Other.mov", "Number(s) in thumb filename don't match index"},
        {"3,13,thumb_003_013.jpg,,1,1,1,0,013_Other.mov", "name field empty"},
        {"3,13,thumb_003_013.jpg,Other,0,1,1,0,013_Other.mov", "invalid size 0 x 1"},
        {"3,13,thumb_003_013.jpg,Other,1,1,1,200,013_Other.mov", "invalid frame rate"},
        {"3,14,thumb_003_014.jpg,Gone,1,1,1,0,014_Gone.mov", "media file missing"},
        {"3,13,thumb_003_013.jpg,Other,1,1,1,0,012_Intro.mov", "Number in filename doesn't match index"},
        {"3,13,thumb_003_013.jpg,Other,1,1,1,0,../../../etc/passwd", "bad file name"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps a message of an earlier line from satisfying a later
        // check.
        MediaLogCapture log({LogCategory::W});
        const QString path =
            writeIndex(QByteArray("3,12,thumb_003_012.jpg,Intro,1920,1080,500,25,012_Intro.mov\n") + c.line + "\n");
        MediaLibrary library(path, 1);
        EXPECT_FALSE(library.isValid()) << c.line;
        EXPECT_EQ(library.entry(3, 12).name, "Intro") << c.line;
        EXPECT_EQ(library.entryCount(3), 1u) << c.line;
        EXPECT_FALSE(log.matching(c.logged).empty()) << c.line;
    }
}

TEST_F(MediaIndex, MissingThumbnailStillLoads) {
    MediaLogCapture log({LogCategory::W});
    put("show/media/003_Clips/013_Other.mov");
    MediaLibrary library(writeIndex("3,13,thumb_003_013.jpg,Other,1,1,0,0,013_Other.mov\n"), 1);
    EXPECT_TRUE(library.isValid());
    // The index line gives a length of 0, which loading raises to 1.
    EXPECT_EQ(library.entry(3, 13).length, 1u);
    EXPECT_FALSE(log.matching("3/13 thumb file missing").empty());
}

TEST_F(MediaIndex, EmptyMissingAndSpacedFolders) {
    MediaLogCapture log({LogCategory::E});
    EXPECT_FALSE(MediaLibrary(media + "/none.csv", 1).isValid());
    EXPECT_FALSE(log.matching("Missing media index file").empty());
    // The comment, the "none" line and the blank line are all skipped. That leaves no entry, and
    // an index without media is not valid.
    EXPECT_FALSE(MediaLibrary(writeIndex("# nothing\n17,0,none,none\n\n"), 1).isValid());
    EXPECT_FALSE(log.matching("No media in index file").empty());

    put("show/media/004 Stage Left/001_a.mov");
    // The index names only 3/12, yet folder 4 is reported: the folders are checked whether or not
    // an entry uses them.
    MediaLibrary spaced(writeIndex("3,12,thumb_003_012.jpg,Intro,1,1,1,0,012_Intro.mov\n"), 1);
    EXPECT_TRUE(spaced.folderName(4).isEmpty());
    EXPECT_FALSE(log.matching("Media library names must not contain spaces: '004 Stage Left'").empty());
    // Numbers past 255 and elements without an entry give an empty string or 0.
    EXPECT_TRUE(spaced.folderPath(256).isEmpty());
    EXPECT_EQ(spaced.entryCount(300), 0u);
    EXPECT_TRUE(spaced.mediaFilePath(9, 9).isEmpty());
    // Library 3 holds an entry here, yet it is not counted as a user library.
    EXPECT_EQ(spaced.userLibraryCount(), 0u);
}

TEST_F(MediaIndex, AddRefusesPathsAndCleansNames) {
    MediaLibrary library(writeIndex("3,12,thumb_003_012.jpg,Intro,1,1,1,0,012_Intro.mov\n"), 0);
    put("show/media/003_Clips/013_a.mov");
    // Seen from 003_Clips this path leads to a file that exists, so the refusal is due to the path
    // itself and not to missing media.
    EXPECT_FALSE(library.add(3, 13, "thumb_003_013.jpg", "n", 1, 1, 1, 0, "../003_Clips/013_a.mov"));
    EXPECT_FALSE(library.add(3, 13, "../thumb_003_013.jpg", "n", 1, 1, 1, 0, "013_a.mov"));
    // A comma or line feed in the name would split the index line, so each becomes an underscore.
    ASSERT_TRUE(library.add(3, 13, "thumb_003_013.jpg", "a,b\nc", 1, 1, 1, 25, "013_a.mov"));
    EXPECT_EQ(library.entry(3, 13).csvLine(), "3,13,thumb_003_013.jpg,a_b_c,1,1,1,25,013_a.mov\n");
    EXPECT_EQ(library.entryCount(3), 2u);
    // No folder for library 5: refused with its line.
    MediaLogCapture log({LogCategory::E});
    EXPECT_FALSE(library.add(5, 1, "thumb_005_001.jpg", "n", 1, 1, 1, 0, "001_a.mov"));
}

// Both libraries hold 5/1. The source's entry replaces the target's, and the count stays at 1
// because no element was added.
TEST_F(MediaIndex, MergeOverwritesWithoutCountingTwice) {
    put("show/media/005/001_a.mov");
    put("show/media/index2/dummy");
    MediaLibrary target(writeIndex("5,1,thumb_005_001.jpg,Old,1,1,1,0,001_a.mov\n"), 1);
    MediaLibrary source(put("show/media/part.csv", "5,1,thumb_005_001.jpg,New,2,2,2,0,001_a.mov\n"), 0);
    ASSERT_TRUE(source.isValid());
    // Started after both libraries have loaded, so it holds only what the merge logs.
    MediaLogCapture log({LogCategory::W});
    target.merge(source);
    EXPECT_EQ(target.entry(5, 1).name, "New");
    EXPECT_EQ(target.entryCount(5), 1u);
    EXPECT_FALSE(log.matching("Overwriting media index 5/1").empty());
}

TEST_F(MediaIndex, AFailedWriteLeavesTheOldIndex) {
    const QString path = writeIndex("3,12,thumb_003_012.jpg,Intro,1,1,1,0,012_Intro.mov\n");
    MediaLibrary library(path, 0);
    // The folder does not exist, so the write returns false, and the index the library was read
    // from keeps its text.
    EXPECT_FALSE(library.write(data.path() + "/no/such/folder/index.csv"));
    EXPECT_EQ(read("show/media/index.csv"), "3,12,thumb_003_012.jpg,Intro,1,1,1,0,012_Intro.mov\n");
}
