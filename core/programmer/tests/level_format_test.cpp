/*
 * Exercises the conversions between what the operator reads or types and the numbers stored for
 * it: levels of 0-255, spreads, rate faders, packed FX words and colour mix codes. The format
 * functions write text into a caller's buffer of format_text_capacity characters, and some also
 * return the number behind the text. The setters write through a pointer, so the tests start from
 * a known word and check which bits survive.
 */
#include "core/input/formatting_settings.h"
#include "core/programmer/level_format.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelFormat, WholePercentagesSurviveTheRoundTrip) {
    // The expected level is the percentage of 255 rounded up: 1% is 2.55 and gives 3, 99% is
    // 252.45 and gives 253.
    const float cases[][2] = {{0, 0}, {1, 3}, {50, 128}, {99, 253}, {100, 255}};
    for (const auto& c : cases) {
        uint16_t level = 0;
        percent_to_level(&level, c[0]);
        EXPECT_EQ(level, c[1]) << c[0];
    }
    char out[format_text_capacity];
    for (int p = 0; p <= 100; ++p) {
        uint16_t level = 0;
        percent_to_level(&level, float(p));
        // Rounding up adds less than one level, under 0.4 of a percent, so the text comes back to
        // the percentage that went in.
        format_level_percent(out, level);
        EXPECT_EQ(std::string(out), std::to_string(p) + "%");
    }
    // The returned value keeps its fraction, about 50.2, while the text shows whole percent.
    EXPECT_FLOAT_EQ(format_level_percent(out, 128), 12800.0f / 255);
    EXPECT_STREQ(out, "50%");
}

TEST(LevelFormat, Spreads) {
    char out[format_text_capacity];
    EXPECT_FLOAT_EQ(format_spread_whole(out, 0, 0), 0);
    EXPECT_STREQ(out, "0% (none)");
    format_spread_whole(out, 1, 0);
    EXPECT_STREQ(out, "100% (even)");
    format_spread_whole(out, 0, 128);
    EXPECT_STREQ(out, "50%");
    // Tenths of a percent: 100.5 is shown as 100 and still gets the even label.
    format_spread_tenths(out, 1005);
    EXPECT_STREQ(out, "100% (even)");
    format_spread_tenths(out, 2500);
    EXPECT_STREQ(out, "250%");
}

TEST(LevelFormat, RateScale) {
    // 124 to 131 is a flat zone at 256, normal speed. Below it the scale is value x 256 / 124, so
    // 123 gives 253. Above it the pairs rise by 4 a step up to 196, by 8 from 197 to 228 and by 16
    // from 229 to 250; from 251 the answer is -1.
    const int cases[][2] = {{0, 0}, {123, 253}, {124, 256}, {131, 256}, {132, 260}, {196, 516},
                            {197, 520}, {228, 768}, {229, 1040}, {250, 1376}, {251, -1}, {255, -1}};
    for (const auto& c : cases) EXPECT_EQ(dmx_to_rate_scale(uint16_t(c[0])), c[1]) << c[0];
    char out[format_text_capacity];
    EXPECT_EQ(format_rate_scale(out, 255), -1);
    EXPECT_STREQ(out, "  oo");
    format_rate_scale(out, 132);
    EXPECT_STREQ(out, "101%");
    // A null buffer is allowed when only the number is wanted.
    EXPECT_EQ(format_rate_scale(nullptr, 124), 256);
}

TEST(LevelFormat, FxFields) {
    char out[format_text_capacity];
    // The parts count sits above the low nine bits and is stored less one, so 3 there reads as 4.
    format_parts_bits(out, 0x1FF);
    EXPECT_STREQ(out, "None");
    format_parts_bits(out, 3 << 9);
    EXPECT_STREQ(out, "4's");
    format_segments(out, 0);
    EXPECT_STREQ(out, "None");
    format_segments(out, 2);
    EXPECT_STREQ(out, "3's");
    // Bit 12 (0x1000) is what tells these two words apart.
    format_delay_type(out, 0x1800);
    EXPECT_STREQ(out, "Delay start");
    format_delay_type(out, 0x800);
    EXPECT_STREQ(out, "Delay size");
    uint16_t word = 0x1AB;
    // 4.7 is cut to 4 and stored as 3, and the low nine bits stay as they were.
    set_fx_parts_bits(&word, 4.7f);
    EXPECT_EQ(word, (3 << 9) | 0x1AB);
    set_fx_parts_bits(&word, 1.5f);
    EXPECT_EQ(word, 0x1AB);
    set_fx_parts_bits(&word, 200);
    EXPECT_EQ(word, 0x1AB);
    uint16_t segments = 9;
    set_fx_segments(&segments, 5);
    EXPECT_EQ(segments, 4);
    // A negative count leaves the stored word alone.
    set_fx_segments(&segments, -1);
    EXPECT_EQ(segments, 4);
}

TEST(LevelFormat, ColourMixNames) {
    char out[format_text_capacity];
    format_colour_mix_name(out, 9);
    EXPECT_STREQ(out, "RGBAW");
    format_colour_mix_name(out, 3);
    EXPECT_STREQ(out, "RGB");
    // Codes from 32 name an attribute as the FX choice lists do; past the name table the name is empty.
    format_colour_mix_name(out, 32 + 27);
    EXPECT_STREQ(out, "Amber");
    format_colour_mix_name(out, 32 + 2);
    EXPECT_STREQ(out, "Shutter");
    format_colour_mix_name(out, 32 + 79);
    EXPECT_STREQ(out, "");
}

}  // namespace
