/*
 * Pins down how a line of the media index is read and written. parse_index_line sorts a text into
 * entry, skipped or badFileName and fills an IndexLine; format_index_line turns one back into nine
 * comma-separated fields and a newline. The tests hold both to the same form, so that what is
 * written can be read again.
 */
#include "media/library/index_line.h"

#include <gtest/gtest.h>

TEST(IndexLine, ReadsTheNineFields) {
    IndexLine line;
    // The tenth field is ignored and 29.97 is cut to 29, not rounded, so the line written back
    // differs from this one.
    ASSERT_EQ(parse_index_line("3,12,thumb_003_012.jpg,Intro,1920,1080,500,29.97,012_Intro.mov,extra", &line),
              IndexLineKind::entry);
    EXPECT_EQ(line.library, 3u);
    EXPECT_EQ(line.element, 12u);
    EXPECT_EQ(line.thumbnailFile, "thumb_003_012.jpg");
    EXPECT_EQ(line.name, "Intro");
    EXPECT_EQ(line.width, 1920u);
    EXPECT_EQ(line.height, 1080u);
    EXPECT_EQ(line.length, 500u);
    EXPECT_EQ(line.frameRate, 29u);
    EXPECT_EQ(line.mediaFile, "012_Intro.mov");
    EXPECT_EQ(format_index_line(line), "3,12,thumb_003_012.jpg,Intro,1920,1080,500,29,012_Intro.mov\n");
}

TEST(IndexLine, SkipsCommentsAndShortLines) {
    IndexLine line;
    // The first text has nine fields and is skipped for its # alone; the last has eight, one too
    // few.
    for (const char* text : {"# 1,2,a,b,1,1,1,1,c", "17,0,none,none", "", "1,2,3,4,5,6,7,8"})
        EXPECT_EQ(parse_index_line(text, &line), IndexLineKind::skipped) << text;
}

TEST(IndexLine, RefusesFileFieldsThatLeaveTheirFolder) {
    IndexLine line;
    // Either file field can refuse the line: here by "..", emptiness, a slash or backslash, a
    // control character or a Unicode line break.
    for (const char* text : {"1,1,thumb_001_001.jpg,n,1,1,1,0,..", "1,1,thumb_001_001.jpg,n,1,1,1,0,",
                             "1,1,../../x.jpg,n,1,1,1,0,001_a.mov", "1,1,t.jpg,n,1,1,1,0,sub\\001_a.mov",
                             "1,1,t.jpg,n,1,1,1,0,001_a\x01.mov", "1,1,t.jpg,n,1,1,1,0,001_a\u0085.mov",
                             "1,1,t.jpg,n,1,1,1,0,001_a\u2028.mov"})
        EXPECT_EQ(parse_index_line(text, &line), IndexLineKind::badFileName) << text;
}

TEST(IndexLine, NumbersThatAreNotNumbersReadAsZero) {
    IndexLine line;
    // 99999999999 does not fit 32 bits and gives 0, not the largest value; bad numbers never cost
    // the entry.
    ASSERT_EQ(parse_index_line("x,-1,t.jpg,n,1e3,99999999999,abc,nan,001_a.mov", &line), IndexLineKind::entry);
    EXPECT_EQ(line.library, 0u);
    EXPECT_EQ(line.element, 0u);
    EXPECT_EQ(line.width, 0u);
    EXPECT_EQ(line.height, 0u);
    EXPECT_EQ(line.length, 0u);
    EXPECT_EQ(line.frameRate, 0u);
}

TEST(IndexLine, WrittenNamesNeverSplitTheLine) {
    IndexLine line{5, 7, "thumb_005_007.jpg", "a,b\nc", 1, 1, 1, 0, "007_x.mov"};
    const QString text = format_index_line(line);
    EXPECT_EQ(text, "5,7,thumb_005_007.jpg,a_b_c,1,1,1,0,007_x.mov\n");
    IndexLine back;
    // The parser gets the line without its newline, hence chopped(1).
    ASSERT_EQ(parse_index_line(text.chopped(1), &back), IndexLineKind::entry);
    EXPECT_EQ(back.mediaFile, "007_x.mov");
}

TEST(IndexLine, PercentSignsInNamesStayAsTheyAre) {
    // %1 and %2 are also QString::arg place markers, so names must not pass through a later
    // substitution.
    IndexLine line{3, 12, "t_%003_012.jpg", "100%1", 1920, 1080, 50, 1, "012_%2.mov"};
    EXPECT_EQ(format_index_line(line), "3,12,t_%003_012.jpg,100%1,1920,1080,50,1,012_%2.mov\n");
}
