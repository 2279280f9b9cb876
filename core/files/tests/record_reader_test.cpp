/*
 * Feeds small texts to the record reader and checks the records, fields, numbers and errors that
 * come back. Text reaches the reader from memory or from a temporary file; show_record_begin
 * follows either set-up call, then show_record_read_line moves to a record and the field calls
 * consume it from left to right. parse_records turns a whole parse into one string, so table cases
 * and the file test can compare complete results. Tests that count messages first clear the list
 * of recent ones, which is kept outside the reader.
 */
#include "core/files/record_limits.h"
#include "core/files/record_reader.h"
#include "core/input/command_line_messages.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Reads every record of a begun reader as "letters:field|field|...;" lines.
std::string parse_records(RecordReader& r) {
    std::string out;
    char letters[record_field_capacity];
    // Zero from show_record_read_line means the text is over, but zero from show_record_read_field
    // means a field was read, so the two loops test opposite results.
    while (show_record_read_line(r, letters)) {
        out += letters;
        out += ":";
        char field[record_field_capacity];
        bool first = true;
        while (show_record_read_field(r, field) == 0) {
            // The bar goes before every field but the first, so A,1,2,; gives A:1|2|; with an
            // empty third field after the last bar. A record without fields and one with a single
            // empty field look alike.
            if (!first) out += "|";
            out += field;
            first = false;
        }
        out += ";";
    }
    return out;
}

std::string parse_all(const std::string& text) {
    RecordReader r;
    show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
    show_record_begin(r);
    return parse_records(r);
}

// The text written to a file in a fresh folder, opened for reading.
struct TextFile {
    // Destroyed only after the destructor body has run, so the file is closed before QTemporaryDir
    // removes its folder.
    QTemporaryDir folder;
    FILE* file = nullptr;
    explicit TextFile(const std::string& text) {
        const std::string path = folder.path().toStdString() + "/records.txt";
        // Binary mode keeps \r\n as it stands on every platform, and the close below flushes the
        // text before it is opened for reading.
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        file = std::fopen(path.c_str(), "rb");
    }
    ~TextFile() { std::fclose(file); }
};

struct LexCase {
    const char* name;
    const char* text;
    const char* expected;
};

// Line breaks are dropped without ending a field, so 12 and 34 on two lines join to 1234. A quote
// at the start of a field makes punctuation plain text until the next quote; one in the middle of
// an unquoted field is dropped and the comma after it still separates. Blanks at the end survive
// only inside quotes.
const LexCase lex_cases[] = {
    {"plain", "A,1,2,;\n", "A:1|2|;"},
    {"no trailing comma", "A,1,2;", "A:1|2;"},
    {"letters only", "ZZ;\nB,1;", "ZZ:;B:1;"},
    {"split after comma", "A,1,\n2,\n3,;", "A:1|2|3|;"},
    {"split mid field joins", "A,12\n34,;", "A:1234|;"},
    {"crlf and tabs dropped", "A,\t1\r\n,2,;\r\n", "A:1|2|;"},
    {"quoted punctuation", "T,\"a,b;c\\d\",x;", "T:a,b;c\\d|x;"},
    {"second quote ends run", "T,\"ab\"c,d\";", "T:abc|d;"},
    {"quote inside unquoted dropped", "T,ab\"c,d;", "T:abc|d;"},
    {"leading blanks dropped also quoted", "T,  \"  x y \",  z  ;", "T:x y |z;"},
    {"comment then continuation", "T,ab\\ note\ncd,;", "T:abcd|;"},
    {"comment lines", "\\ Corvane Show File.\n\\ more\nA,1;", "A:1;"},
    {"empty record letters", ";A,1;", ":;A:1;"},
    {"memory block without final LF", "A,1;\nB,2", "A:1;B:2;"},
};

}  // namespace

TEST(RecordLexer, Cases) {
    for (const auto& c : lex_cases) {
        EXPECT_EQ(parse_all(c.text), c.expected) << c.name;
    }
}

// The fields 3, "x;y" and 5 stay unread, and the next show_record_read_line has to skip them with
// quotes still in force. If the semicolon in x;y ended the record, the next letters would not be
// B.
TEST(RecordLexer, LoaderLeavingFieldsSkipsToNextRecord) {
    std::string text = "A,1,2,3,\"x;y\",5;\nB,9;";
    RecordReader r;
    show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
    show_record_begin(r);
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(r, letters), 1);
    EXPECT_EQ(show_record_read_hex(r), 1);
    EXPECT_EQ(show_record_read_hex(r), 2);
    ASSERT_EQ(show_record_read_line(r, letters), 1);
    EXPECT_STREQ(letters, "B");
    EXPECT_EQ(show_record_read_hex(r), 9);
    EXPECT_EQ(show_record_read_hex(r), 0);   // past the record's end
    EXPECT_EQ(show_record_read_line(r, letters), 0);
}

// A field buffer keeps 159 characters and the terminator, so 170 letters and 200 quoted commas are
// both cut. The surplus must still be consumed, or abc would not be the next field. Cutting is no
// error: record_failed stays false and no message appears.
TEST(RecordLexer, LongFieldsAndLettersAreCutAndTheRecordStays) {
    clear_recent_command_line_messages();
    std::string quoted(200, ',');
    std::string text = std::string(170, 'L') + ",\"" + quoted + "\",abc;\nU,1;";
    RecordReader r;
    show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
    show_record_begin(r);
    char letters[record_field_capacity], field[record_field_capacity];
    ASSERT_EQ(show_record_read_line(r, letters), 1);
    EXPECT_EQ(std::string(letters), std::string(159, 'L'));
    show_record_read_field(r, field);
    EXPECT_EQ(std::string(field), std::string(159, ','));
    EXPECT_FALSE(r.record_failed);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    EXPECT_STREQ(name, "abc");
    ASSERT_EQ(show_record_read_line(r, letters), 1);
    EXPECT_STREQ(letters, "U");
    EXPECT_EQ(show_record_read_hex(r), 1);
    EXPECT_TRUE(recent_command_line_messages().empty());
}

// The size passed counts the terminator: 16 bytes take the 15 letters a to o.
TEST(RecordLexer, TextIsCutToDestination) {
    std::string text = "N,\"abcdefghijklmnopqrstuvwxyz\";";
    RecordReader r;
    show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
    show_record_begin(r);
    char letters[record_field_capacity], name[16];
    show_record_read_line(r, letters);
    show_record_read_text(r, name, sizeof name);
    EXPECT_STREQ(name, "abcdefghijklmno");
}

// One double serves all kinds. The largest 64-bit value is not exact in a double, but the result
// goes through the same rounding to 2^64, so both sides still compare equal.
struct NumberCase {
    const char* field;
    int kind;   // 0 hex8, 1 hex16, 2 hex32, 3 hex64, 4 int, 5 float
    double value;
    bool fails;
};

// A field that does not fit reads as 0 and sets record_failed: ff fits hex8 but 100 does not, and
// 12zz fails despite its leading digits. An empty field is 0 without failure. In 1,5 the comma
// ends the field, leaving 1. 1234567.9 gives 1234567, not the nearest float 1234567.875.
TEST(RecordNumbers, WholeFieldWithRangeChecks) {
    const NumberCase cases[] = {
        {"ff", 0, 255, false},        {"100", 0, 0, true},          {"ffff", 1, 65535, false},
        {"10000", 1, 0, true},        {"ffffffff", 2, 4294967295.0, false},
        {"100000000", 2, 0, true},    {"ffffffffffffffff", 3, 18446744073709551615.0, false},
        {"12zz", 1, 0, true},         {"", 1, 0, false},            {"-5", 1, 0, true},
        {"-123", 4, -123, false},     {"+7", 4, 7, false},          {"2147483648", 4, 0, true},
        {"12x", 4, 0, true},          {"123.456789", 5, 123.456789, false},
        {"-0.5", 5, -0.5, false},     {"1,5", 5, 1, false},         {"nan", 5, 0, true},
        {"1e39", 5, 0, true},         {"abc", 5, 0, true},          {"1234567.9", 5, 1234567, false},
        {"-1234567.9", 5, -1234567, false},
    };
    for (const auto& c : cases) {
        std::string text = std::string("X,") + c.field + ";";
        RecordReader r;
        show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
        show_record_begin(r);
        char letters[record_field_capacity];
        show_record_read_line(r, letters);
        double got = 0;
        switch (c.kind) {
            case 0: got = show_record_read_hex8(r); break;
            case 1: got = show_record_read_hex(r); break;
            case 2: got = show_record_read_hex32(r); break;
            case 3: got = double(show_record_read_hex64(r)); break;
            case 4: got = show_record_read_int(r); break;
            case 5: got = show_record_read_float(r); break;
        }
        EXPECT_NEAR(got, c.value, c.kind == 5 ? 1e-4 : 0) << c.field;
        EXPECT_EQ(r.record_failed, c.fails) << c.field;
    }
}

TEST(RecordNumbers, IdenticalErrorsShowOnceUntilCleared) {
    clear_recent_command_line_messages();
    std::string text = "X,zz;\nX,zz;\n";
    RecordReader r;
    show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
    show_record_begin(r);
    char letters[record_field_capacity];
    show_record_read_line(r, letters);
    show_record_read_hex(r);
    show_record_read_line(r, letters);
    show_record_read_hex(r);
    EXPECT_EQ(recent_command_line_messages().size(), 1u);
    EXPECT_EQ(recent_command_line_messages()[0].text, "Line 1 : Bad number                                        ");
    show_record_clear_last_error(r);
    show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
    show_record_begin(r);
    show_record_read_line(r, letters);
    show_record_read_hex(r);
    EXPECT_EQ(recent_command_line_messages().size(), 2u);
}

TEST(RecordReaderState, VersionComesWithMemoryBlocksAndStartsAtZero) {
    RecordReader r;
    EXPECT_EQ(r.show_file_version, 0);
    std::string text = "A,1;";
    show_record_reader_from_memory(r, text.data(), text.size(), 0x55, 8);
    EXPECT_EQ(r.show_file_version, 0x55);
    EXPECT_EQ(r.show_file_flags, 8);
}

// With a null letters pointer no letters are taken, so the leading 1 is left for the first field
// call.
TEST(RecordReaderState, NextWithoutLettersReadsFieldsAtOnce) {
    std::string text = "1,2,3;";
    RecordReader r;
    show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
    show_record_begin(r);
    show_record_next(r, nullptr);
    EXPECT_EQ(show_record_read_hex(r), 1);
    EXPECT_EQ(show_record_read_hex(r), 2);
}

TEST(RecordReaderState, DamagedInputNeverOverruns) {
    // Truncated record, no semicolon, binary junk with NULs and high bytes in memory.
    std::string junk = "A,\"unterminated";
    // The explicit length keeps the leading NUL from ending the string; the eighth byte is the
    // literal's own terminator.
    junk += std::string("\0\xff\xfe,;\\\"", 8);
    junk += std::string(20000, 'x');
    for (const std::string& text : {std::string("A,1,2"), std::string("\"A"), junk}) {
        RecordReader r;
        show_record_reader_from_memory(r, text.data(), text.size(), 0, 0);
        show_record_begin(r);
        char letters[record_field_capacity], field[record_field_capacity];
        int records = 0;
        // The cap of 100 records ends the loop even if the reader keeps reporting records.
        while (show_record_read_line(r, letters) && records < 100) {
            ++records;
            while (show_record_read_field(r, field) == 0) EXPECT_LT(std::strlen(field), 160u);
        }
        EXPECT_TRUE(r.end_of_text);
    }
}

TEST(RecordReaderFile, ReadsAsTheSameTextInMemory) {
    // Far beyond the reader's blocks, with records, numbers, quotes, comments and line breaks
    // falling across every block boundary, and a line longer than the line capacity.
    std::string text = "\\ Corvane Show File.\n";
    // When i is divisible by 3, a line break replaces the comma after ff, so Cue 3 has the joined
    // field ff12 34 while Cue 4 has two. The 7 and 8 join across a comment whose semicolon must
    // not end the record.
    for (int i = 0; i < 4000; ++i) {
        text += "S," + std::to_string(i % 97) + ",\"Cue " + std::to_string(i) + ", a;b\",ff";
        text += i % 3 ? "," : "\n";
        text += "12 34,\t7\r\n\\ note, with ; signs\n8,;\n";
    }
    text += "L," + std::string(record_line_capacity + 300, '5') + ",9;\n";
    ASSERT_GT(text.size(), 6 * sizeof(RecordReader::block));
    TextFile f(text);
    RecordReader r;
    show_record_reader_from_file(r, f.file);
    show_record_begin(r);
    const std::string from_file = parse_records(r);
    EXPECT_EQ(from_file, parse_all(text));
    EXPECT_NE(from_file.find(";S:3|Cue 3, a;b|ff12 34|78|;S:4|Cue 4, a;b|ff|12 34|78|;"), std::string::npos);
    EXPECT_NE(from_file.find(";L:" + std::string(159, '5')), std::string::npos);
    // The header, three lines a record and one more for every third, the long line in two pieces.
    EXPECT_EQ(r.line_number, 1 + 3 * 4000 + (4000 + 2) / 3 + 2);
}

TEST(RecordReaderFile, CountsFitWhatTheFileHoldsAfterThem) {
    // A record of 64 two-byte items, first where most of the file is still on disk (the count
    // checked scaled to the rest of the file), then at its end, where the reader holds all that
    // is left ahead of the line.
    std::string items;
    for (int i = 0; i < 64; ++i) items += "1,";
    const std::string record = "C,40,\n" + items + "\n;\n";
    const std::string text = record + std::string(100000, ' ') + "\n" + record;
    TextFile f(text);
    RecordReader r;
    show_record_reader_from_file(r, f.file);
    show_record_begin(r);
    char letters[record_field_capacity];
    // At two bytes an item, 64 * 700 items need 89600 bytes, which the roughly 100000 left can
    // hold; 200 * 700 need 280000, which they cannot. In the last record 64 items need 128 of the
    // 131 bytes left, and 200 would need 400.
    for (const uint64_t scale : {uint64_t(700), uint64_t(1)}) {
        ASSERT_EQ(show_record_read_line(r, letters), 1);
        ASSERT_EQ(show_record_read_hex(r), 0x40);
        EXPECT_TRUE(record_count_fits(r, 64 * scale, 2, ~uint64_t(0))) << scale;
        // The refused count of the first round leaves record_failed set, so the second round also
        // shows that moving on to the next record clears it.
        EXPECT_FALSE(r.record_failed);
        EXPECT_FALSE(record_count_fits(r, 200 * scale, 2, ~uint64_t(0))) << scale;
        EXPECT_TRUE(r.record_failed);
    }
}
