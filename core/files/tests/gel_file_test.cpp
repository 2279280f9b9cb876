/*
 * Writes a small gel CSV to the temp folder, loads it and checks the global gel table, its counts
 * and the lookups by name and number. A second load, of a missing path, must fail and still put
 * the table back to its defaults.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/files/gel_file.h"
#include "core/heads/gel_table.h"

namespace {

TEST(GelFile, LinesDefineGelsAndBadNumbersChangeNothing) {
    const std::string path = ::testing::TempDir() + "allcols_test.csv";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The number 5000 and the empty number define nothing, yet the load still returns 1.
    std::fputs("Bright Red,x,7,FF0000\r\n"
               "Primary Red,x,1106,00E00010\n"
               "Too far,x,5000,123456\n"
               "No number,x,,123456\n"
               "Congo Blue,x,2181,2000A0\n",
               f);
    std::fclose(f);
    ASSERT_EQ(load_gel_table(path.c_str()), 1);
    EXPECT_STREQ(gel_table[7].name, "Bright Red");
    EXPECT_EQ(gel_table[7].colour, 0xFF0000u);
    EXPECT_EQ(gel_table[1106].colour, 0xE00010u);
    EXPECT_EQ(gel_table[2181].defined, 1);
    EXPECT_EQ(custom_colour_count, 1);
    EXPECT_EQ(gel_series_count[0] + gel_series_count[1], 2);
    EXPECT_EQ(gel_colour_by_name("bright red gel"), 0xFF0000u);
    EXPECT_EQ(parse_gel_number("congo blue"), 2181);

    EXPECT_EQ(load_gel_table((path + ".missing").c_str()), 0);
    EXPECT_EQ(gel_table[7].defined, 0);  // reset either way
    EXPECT_STREQ(gel_table[7].name, "C7");
    std::remove(path.c_str());
}

}  // namespace
