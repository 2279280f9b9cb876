/*
 * Checks the text helpers on fixed strings and the file lookup on a real temporary folder. The
 * cases centre on the edges: null input, short buffers, values not in a table and names that
 * differ only in case.
 */
#include "core/services/file_lookup.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/text_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The helpers edit their text in place, so they get a writable copy; their result is dropped.
std::string in_place(int (*f)(char*), const char* text) {
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    f(buffer);
    return buffer;
}

TEST(TextHelpers, CaseOption) {
    const struct {
        uint32_t mode;
        const char* expected;
    } cases[] = {{0, "big red lamp"}, {1, "BIG RED LAMP"}, {2, "Big Red Lamp"}, {3, "BIG RED LAMP"}};
    for (const auto& c : cases) {
        formatting_settings.big_text_mode = c.mode;
        EXPECT_EQ(in_place(apply_text_case_option, "big red lamp"), c.expected);
    }
    // The settings are global, so the defaults go back before other tests read them.
    formatting_settings = FormattingSettings{};
    EXPECT_EQ(apply_text_case_option(nullptr), 0);
}

TEST(TextHelpers, CleanUps) {
    char out[64];
    name_match_key(out, "Mac-700 (Spot), v2!");
    EXPECT_STREQ(out, "mac700spotv2");
    EXPECT_EQ(name_match_key(out, nullptr), 0);
    EXPECT_EQ(in_place(dashes_for_path_chars, "a*b\\c/d_e"), "a-b-c-d-e");
}

TEST(TextHelpers, DottedAddressesAndCsvFields) {
    // The first number is the lowest byte: 192 is 0xC0 and 168 is 0xA8, which gives 0x0100A8C0.
    EXPECT_EQ(parse_ip_address("192.168.0.1"), 0x0100A8C0u);
    EXPECT_EQ(parse_ip_address(" 10. 0.0.x2"), 0x0200000Au);
    EXPECT_EQ(parse_ip_address("1.2.3.4.5.6"), 0x04030201u);   // extra numbers fall away
    char field[8];
    // The result is where the next field starts, 3 being just past the comma. At the end it stays
    // at the length, 5, with an empty field.
    EXPECT_EQ(read_csv_field("ab,cd", 0, field, sizeof field), 3u);
    EXPECT_STREQ(field, "ab");
    EXPECT_EQ(read_csv_field("ab,cd", 3, field, sizeof field), 5u);
    EXPECT_STREQ(field, "cd");
    EXPECT_EQ(read_csv_field("ab,cd", 5, field, sizeof field), 5u);
    EXPECT_STREQ(field, "");
    EXPECT_EQ(read_csv_field("abcdefghijkl,x", 0, field, 4), 13u);   // the rest is skipped
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(read_csv_field(nullptr, 2, field, sizeof field), 2u);
}

TEST(TextHelpers, ValueTables) {
    const ValueNameEntry table[] = {{5, "Forward"}, {7, "Backward"}, {9, "Bounce"}};
    char out[40];
    EXPECT_EQ(format_value_table_name(out, sizeof out, table, 3, 7), 1);
    EXPECT_STREQ(out, "Backward");
    EXPECT_EQ(format_value_table_name(out, sizeof out, table, 3, 42), 0);
    EXPECT_STREQ(out, "42");
    // A name cut to fit, four letters and the closing zero, still counts as found.
    EXPECT_EQ(format_value_table_name(out, 5, table, 3, 7), 1);
    EXPECT_STREQ(out, "Back");
    EXPECT_EQ(find_value_table_index(table, 3, 5), 0);
    // A value not in the table gives index 0, the same as a match on the first entry.
    EXPECT_EQ(find_value_table_index(table, 3, 6), 0);
    EXPECT_EQ(find_value_table_index(table, 3, 9), 2);
    EXPECT_EQ(find_value_table_index(nullptr, 3, 9), 0);
}

TEST(FileLookup, ResourcesCountAndCaseIsIgnored) {
    // A path starting with ":/" counts as present without a look for the resource.
    EXPECT_TRUE(file_or_resource_exists(":/anything"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.path() + "/Show.SHW");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QDir(dir.path()).mkdir("Folder");
    QString path = dir.path() + "/show.shw";
    // This check takes the name as spelt, so it needs a file system that tells upper from lower
    // case.
    EXPECT_FALSE(file_or_resource_exists(path));
    // On success the path itself is changed to the spelling on disk.
    EXPECT_TRUE(find_file_ignoring_case(path));
    EXPECT_EQ(path, dir.path() + "/Show.SHW");
    QString folder = dir.path() + "/folder";
    EXPECT_FALSE(find_file_ignoring_case(folder));   // plain files only
}

}  // namespace
