/*
 * Writes records and checks them either byte by byte or by reading them back with the record
 * reader. write_every_kind and expect_every_kind are a pair: the first writes a fixed set of
 * records, the second expects the same values in the same order, and the tests between them vary
 * the route through memory, a scrambled file or a comma locale. Other tests hold the formatter
 * against snprintf and probe line capacity, full buffers and text clean-up. A writer is pointed at
 * memory or a file before its first record.
 */
#include "core/files/record_reader.h"
#include "core/files/record_scramble.h"
#include "core/files/record_writer.h"

#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Both helper results are arguments of one call, so the two texts must stay valid side by side
// until show_record_printf has used them, whichever is made first.
void write_every_kind(RecordWriter& w) {
    write_short_version_record(w);
    show_record_printf(w, "F,%02x,%04x,%08x,%016llx,%d,%f,\"%s\",\"%s\",;\n",
                       0xab, 0xbeef, 0xdeadbeefu, 0x0123456789abcdefULL, -42, 12.5,
                       show_record_masked_float_text(w, -3.25f), show_record_text(w, "Spot \"Left\", rear", 15));
    show_record_printf(w, "E;\n");
}

// Fields carry no names, so the calls must follow the order in write_every_kind. The text comes
// back with apostrophes for its quotes and cut to 15 characters, and the comma inside it does not
// split the field.
void expect_every_kind(RecordReader& r) {
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(r, letters), 1);
    EXPECT_STREQ(letters, "V");
    EXPECT_EQ(show_record_read_hex(r), 0x55);
    ASSERT_EQ(show_record_read_line(r, letters), 1);
    EXPECT_STREQ(letters, "F");
    EXPECT_EQ(show_record_read_hex8(r), 0xab);
    EXPECT_EQ(show_record_read_hex(r), 0xbeef);
    EXPECT_EQ(show_record_read_hex32(r), 0xdeadbeefu);
    EXPECT_EQ(show_record_read_hex64(r), 0x0123456789abcdefULL);
    EXPECT_EQ(show_record_read_int(r), -42);
    EXPECT_FLOAT_EQ(show_record_read_float(r), 12.5f);
    EXPECT_FLOAT_EQ(show_record_read_masked_float(r), -3.25f);
    char name[16];
    show_record_read_text(r, name, sizeof name);
    EXPECT_STREQ(name, "Spot 'Left', re");
    EXPECT_FALSE(r.record_failed);
    ASSERT_EQ(show_record_read_line(r, letters), 1);
    EXPECT_STREQ(letters, "E");
    EXPECT_EQ(show_record_read_line(r, letters), 0);
}

// A locale with a decimal comma, compiled into a private folder when the machine has none.
bool use_comma_locale(const std::string& folder) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    // glibc searches LOCPATH for locales, so the second setlocale can find what localedef has just
    // put into the folder.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// What the writer makes of one format with its arguments, beside what snprintf makes of it.
template <typename... Args>
void expect_written_as_snprintf(const char* format, Args... args) {
    char expected[512];
    std::snprintf(expected, sizeof expected, format, args...);
    char buffer[512];
    RecordWriter w;
    show_record_writer_to_memory(w, buffer, sizeof buffer);
    show_record_printf(w, format, args...);
    EXPECT_STREQ(buffer, expected) << format;
}

}  // namespace

TEST(RecordWriter, EveryFormatWritesAsSnprintfWould) {
    expect_written_as_snprintf("%x,%x,", 0u, 0xffffffffu);
    // A width is only a minimum: 0x1ff under %02x gives 1ff, not ff.
    expect_written_as_snprintf("%04x,%08x,%02x,%06x,", 0x1u, 0xabcdef12u, 0x1ffu, 0x12u);
    expect_written_as_snprintf("%X,%016llX,%016llx,", 0xbeefu, 0x0123456789abcdefULL, ~0ULL);
    expect_written_as_snprintf("%08lx,%lu,%u,", 0xdeadbeeful, 18446744073709551615ul, 4294967295u);
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int.
    expect_written_as_snprintf("%d,%i,%05d,%5d,%-5d|", -2147483647 - 1, 2147483647, -42, -42, 7);
    expect_written_as_snprintf("%lld,%ld,%3i,%03i,", -9223372036854775807LL - 1, -1L, 12345, 7);
    expect_written_as_snprintf("S,%04x,\"%s\",%s,%c%%;\n", 12u, "Cue 1", "", 'Z');
    expect_written_as_snprintf("%.3s,%5s,%-4s|%08f,%2.2f,%f,%g", "abcdef", "ab", "x", 1.5, 2.25, -0.125, 1e20);
    expect_written_as_snprintf("no conversions at all;\n");
}

TEST(RecordWriter, OneWriteStopsAtItsLineCapacity) {
    // The text is 50 characters longer than one write may be, while the buffer has twice the line
    // capacity. The cut therefore comes from the limit on a single write, not from lack of room.
    std::string long_text(record_line_capacity + 50, 'a');
    static char buffer[2 * record_line_capacity];
    for (const char* format : {"%s,%x;", "%s,%f;"}) {
        RecordWriter w;
        show_record_writer_to_memory(w, buffer, sizeof buffer);
        if (format[3] == 'x') show_record_printf(w, format, long_text.c_str(), 5u);
        else show_record_printf(w, format, long_text.c_str(), 5.0);
        EXPECT_EQ(show_record_bytes_written(w), size_t(record_line_capacity)) << format;
        EXPECT_EQ(std::string(buffer), std::string(record_line_capacity, 'a')) << format;
    }
}

TEST(RecordWriter, EveryFieldKindRoundTripsThroughMemory) {
    char buffer[1000];
    RecordWriter w;
    show_record_writer_to_memory(w, buffer, sizeof buffer);
    write_every_kind(w);
    ASSERT_GT(show_record_bytes_written(w), 0u);
    RecordReader r;
    // Only the bytes written are handed over, as the rest of the buffer is uninitialised.
    show_record_reader_from_memory(r, buffer, show_record_bytes_written(w), 0, 0);
    show_record_begin(r);
    expect_every_kind(r);
}

// Scrambling starts before the heading, so even the first byte on disk has its high bit set. The
// reader has to notice this by itself and then drop the heading as a comment, which makes V the
// first record.
TEST(RecordWriter, ScrambledFileReadsAsPlainForm) {
    QTemporaryDir folder;
    std::string path = folder.path().toStdString() + "/a.hed";
    FILE* f = std::fopen(path.c_str(), "w");
    RecordWriter w;
    show_record_writer_to_file(w, f);
    show_record_start_scrambling(w);
    show_record_printf(w, "\\ Corvane head file.\n");
    write_every_kind(w);
    std::fclose(f);

    f = std::fopen(path.c_str(), "r");
    int first = std::fgetc(f);
    EXPECT_TRUE(first & 0x80);
    // The byte taken by fgetc must be given back, or the reader would start at the second one.
    std::rewind(f);
    RecordReader r;
    show_record_reader_from_file(r, f);
    show_record_begin(r);
    EXPECT_TRUE(r.unscrambling);
    expect_every_kind(r);
    std::fclose(f);
}

// The file begins with a plain backslash and has bytes above 0x7f only further in, so high bytes
// after a plain start must pass through unchanged.
TEST(RecordWriter, HighBytesInsideAPlainFileAreNotTakenForScrambling) {
    QTemporaryDir folder;
    std::string path = folder.path().toStdString() + "/s.shw";
    FILE* f = std::fopen(path.c_str(), "w");
    RecordWriter w;
    show_record_writer_to_file(w, f);
    show_record_printf(w, "\\ Corvane Show File.\n\"\xc3\xa9t\xc3\xa9\",\n1;\n");
    std::fclose(f);
    f = std::fopen(path.c_str(), "r");
    RecordReader r;
    show_record_reader_from_file(r, f);
    show_record_begin(r);
    char letters[record_field_capacity];
    ASSERT_EQ(show_record_read_line(r, letters), 1);
    EXPECT_STREQ(letters, "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(show_record_read_hex(r), 1);
    std::fclose(f);
}

TEST(RecordWriter, NumbersIgnoreACommaDecimalLocale) {
    QTemporaryDir folder;
    if (!use_comma_locale(folder.path().toStdString())) GTEST_SKIP() << "no de_DE locale can be made here";
    char check[32];
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    ASSERT_STREQ(check, "1,5");   // the locale really is in force
    char buffer[1000];
    RecordWriter w;
    show_record_writer_to_memory(w, buffer, sizeof buffer);
    write_every_kind(w);
    RecordReader r;
    show_record_reader_from_memory(r, buffer, show_record_bytes_written(w), 0, 0);
    show_record_begin(r);
    expect_every_kind(r);
    // The locale belongs to the whole process, so later tests would otherwise format with a
    // decimal comma.
    std::setlocale(LC_ALL, "C");
}

// Quotes, line breaks and tabs would upset the record, so they come back as apostrophes and
// blanks, and leading blanks are lost. Reading the 7 afterwards shows that the text did not
// swallow its closing quote or comma.
TEST(RecordWriter, TextsNeverReadBackDifferently) {
    const char* inputs[] = {"a\"b", "line\nbreak", "  lead", "tab\there", "\xc3\xa9\xc3\xa9\xc3\xa9"};
    const char* expected[] = {"a'b", "line break", "lead", "tab here", "\xc3\xa9"};
    for (size_t i = 0; i < std::size(inputs); ++i) {
        char buffer[256];
        RecordWriter w;
        show_record_writer_to_memory(w, buffer, sizeof buffer);
        // Precision 3 cuts the last text inside its second character, which must go whole.
        show_record_printf(w, "N,\"%s\",7;", show_record_text(w, inputs[i], i == 4 ? 3 : 15));
        RecordReader r;
        show_record_reader_from_memory(r, buffer, show_record_bytes_written(w), 0, 0);
        show_record_begin(r);
        char letters[record_field_capacity], text[record_field_capacity];
        show_record_read_line(r, letters);
        show_record_read_text(r, text, sizeof text);
        EXPECT_STREQ(text, expected[i]);
        EXPECT_EQ(show_record_read_hex(r), 7) << i;
    }
}

// A,1; takes 4 of 16 bytes and the 19 of the next record do not fit. C; would still fit, yet it
// counts as a second overflow, and the size drops to 0 so that a block with a gap is not taken for
// a whole one.
TEST(RecordWriter, MemoryOverflowYieldsNothing) {
    char buffer[16];
    RecordWriter w;
    show_record_writer_to_memory(w, buffer, sizeof buffer);
    show_record_printf(w, "A,1;");
    EXPECT_EQ(show_record_bytes_written(w), 4u);
    show_record_printf(w, "B,0123456789abcdef;");
    show_record_printf(w, "C;");
    EXPECT_EQ(show_record_bytes_written(w), 0u);
    EXPECT_EQ(w.overflow_count, 2u);
    show_record_writer_to_memory(w, nullptr, 0);
}

// Compares the exact bytes, because the reader drops line breaks and a read-back would not notice
// a change in the blank lines around the record.
TEST(RecordWriter, ShowVersionRecord) {
    char buffer[256];
    RecordWriter w;
    show_record_writer_to_memory(w, buffer, sizeof buffer);
    write_version_record(w, 1025, 8);
    EXPECT_STREQ(buffer, "\nV,0055,\"Corvane 1\",01080005,0002,0008,;\n\n");
}

// A masked character must be visible ASCII and none of the four signs with a meaning in records:
// quote, comma, semicolon and backslash. Masking depends on the position, so unmasking needs the
// same one to return the original digit, minus or point.
TEST(MaskedFloat, EveryCharacterMapsToASafePrintable) {
    for (int position = 0; position < masked_float_max_chars; ++position)
        for (char c : std::string("0123456789-.")) {
            char m = mask_float_char(c, position);
            EXPECT_TRUE(m > ' ' && m < 127 && !std::strchr("\",;\\", m)) << c << position;
            EXPECT_EQ(unmask_float_char(m, position), c);
        }
}
