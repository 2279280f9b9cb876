/*
 * Checks the transcript loader by writing small files into a temporary folder, loading them and
 * comparing the global table. The cases cover the plain form, the marked form, and what happens to
 * an already filled table when a load is refused or finds no entries.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "core/files/transcript.h"

namespace {

class Transcript : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The table is global and outlives the fixture, so it is emptied here to keep entries from
    // reaching the next test.
    void TearDown() override { clear_transcript(); }
    std::string write(const char* name, const char* text) {
        const std::string path = dir.path().toStdString() + "/" + name;
        // Binary mode keeps the \r\n in the texts as written. The temporary stream closes at the
        // end of this statement, so the file is complete before it is loaded.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(Transcript, PlainLinesGiveTimeNameTextAndNumberAfterTheHeader) {
    const std::string path = write("plain.csv",
                                   "Time,Name,Text,Number\r\n"
                                   "0:00:00.00,SONG TRANSCRIPT,title,0\r\n"
                                   "0:01:02.50,Verse,lights up,7\r\n"
                                   "1/00/00.05,Chorus,,12\r\n");
    ASSERT_EQ(load_transcript(path.c_str()), 1);
    // Three lines follow the header, but the title line is dropped. The first time is 62.50 s, so
    // 6250 hundredths; the second is 3600.05 s, so 360005.
    ASSERT_EQ(transcript_count, 2u);
    EXPECT_EQ(transcript_table[0].time, 6250u);
    EXPECT_STREQ(transcript_table[0].name, "Verse");
    EXPECT_STREQ(transcript_table[0].text, "lights up");
    EXPECT_EQ(transcript_table[0].number, 7);
    EXPECT_EQ(transcript_table[1].time, 360005u);
    EXPECT_STREQ(transcript_table[1].text, "");
    EXPECT_EQ(transcript_table[1].number, 12);
}

TEST_F(Transcript, AHashHeaderReadsNameTextTwoTimesAndAHexValue) {
    const std::string path = write("marked.csv",
                                   "#Name,Text,In,Out,Skip,Value\n"
                                   "TRANSCRIPT,kept in this form,0:00:01.00,0:00:02.50,x,1f\n"
                                   "A name longer than fifteen,t,0:00:03.00,0:00:04.00,,A0\n");
    ASSERT_EQ(load_transcript(path.c_str()), 1);
    ASSERT_EQ(transcript_count, 2u);
    // The title rule applies to the plain form alone, so this name stays an entry here.
    EXPECT_STREQ(transcript_table[0].name, "TRANSCRIPT");
    EXPECT_STREQ(transcript_table[0].text, "kept in this form");
    EXPECT_EQ(transcript_table[0].time, 100u);
    EXPECT_EQ(transcript_table[0].second_time, 250u);
    EXPECT_EQ(transcript_table[0].value, 0x1fu);
    // The name field holds 16 bytes, so 15 characters and the terminator remain.
    EXPECT_STREQ(transcript_table[1].name, "A name longer t");
    EXPECT_EQ(transcript_table[1].value, 0xa0u);
}

TEST_F(Transcript, AMissingFileKeepsTheTableAndAHeaderAloneEmptiesIt) {
    ASSERT_EQ(load_transcript(write("one.csv", "Time,Name\n0:00:01.00,One,\n").c_str()), 1);
    ASSERT_EQ(transcript_count, 1u);
    // A missing or null path is refused before the table is cleared, while the existing
    // header-only file further down clears it and allocates nothing.
    EXPECT_EQ(load_transcript((dir.path().toStdString() + "/missing.csv").c_str()), 0);
    EXPECT_EQ(load_transcript(nullptr), 0);
    ASSERT_EQ(transcript_count, 1u);
    EXPECT_STREQ(transcript_table[0].name, "One");
    EXPECT_EQ(load_transcript(write("header.csv", "Time,Name\n").c_str()), 1);
    EXPECT_EQ(transcript_count, 0u);
    EXPECT_EQ(transcript_table, nullptr);
}

}  // namespace
