/*
 * Checks the text and number conversions for speeds, times and fade types against fixed expected
 * results. Speeds are held in milliseconds, and the global formatting_settings.speed_display picks
 * the unit both when they are shown and when typed text is parsed. The fixture restores the
 * default settings before each test, so a mode set in one test does not reach the next.
 */
#include "core/input/formatting_settings.h"
#include "core/programmer/time_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TimeFormatTest : ::testing::Test {
    void SetUp() override { formatting_settings = FormattingSettings{}; }
    // Also expects format_speed to return 1, so the unknown mode 9 below counts as a success with
    // empty text; only the null buffer gives 0.
    std::string speed(uint32_t ms, uint32_t flags = 0) {
        char out[format_text_capacity];
        EXPECT_EQ(format_speed(ms, out, flags), 1);
        return out;
    }
};

TEST_F(TimeFormatTest, SpeedByDisplayMode) {
    EXPECT_EQ(speed(500), "0.50s    120 BPM");
    EXPECT_EQ(speed(5000), "5.00s");
    EXPECT_EQ(speed(0), "0.00s");
    // Flag 1 asks for BPM whatever the length: 60000 / 5000 = 12, while a zero time shows 1000
    // rather than dividing by zero.
    EXPECT_EQ(speed(0, 1), "1000 BPM");
    EXPECT_EQ(speed(5000, 1), "12 BPM");
    formatting_settings.speed_display = 1;
    EXPECT_EQ(speed(10000), "10.00s");   // 6 BPM falls back to seconds
    EXPECT_EQ(speed(500), "120 BPM");
    formatting_settings.speed_display = 2;
    EXPECT_EQ(speed(1234), "1.23s");
    formatting_settings.speed_display = 3;
    EXPECT_EQ(speed(1000), "24 frms");
    formatting_settings.speed_display = 4;
    EXPECT_EQ(speed(1000), "30 frms");
    formatting_settings.speed_display = 9;
    EXPECT_EQ(speed(1000), "");
    EXPECT_EQ(format_speed(1, nullptr, 0), 0);
}

TEST_F(TimeFormatTest, TickSpeedConvertsTicksToMs) {
    char out[format_text_capacity];
    formatting_settings.speed_display = 2;
    format_tick_speed(33, 5, out, 0);   // (3300 + 30) / 33.3333 / 100 * 1000 = 999.0 ms
    EXPECT_STREQ(out, "1.00s");
    // 100 ticks at 33.3333 ticks a second are 3 seconds.
    format_tick_speed(100, 0, out, 0);
    EXPECT_STREQ(out, "3.00s");
}

TEST_F(TimeFormatTest, TypedSpeeds) {
    // In the default mode the size of the number decides its unit: 120 and 1000 are BPM (60000 /
    // 1000 = 60 ms), while 10 and 1001 are seconds.
    EXPECT_EQ(parse_speed_entry("1000"), 60u);
    EXPECT_EQ(parse_speed_entry("1001"), 1001000u);
    EXPECT_EQ(parse_speed_entry("10"), 10000u);
    EXPECT_EQ(parse_speed_entry("120"), 500u);
    EXPECT_EQ(parse_speed_entry("4"), 4000u);
    EXPECT_EQ(parse_speed_entry("abc"), 0u);
    EXPECT_EQ(parse_speed_entry("-5"), 0u);
    formatting_settings.speed_display = 3;
    // Frame modes divide by their rate: 48 / 24 is 2 s, and below 15 / 30 is 0.5 s.
    EXPECT_EQ(parse_speed_entry("48"), 2000u);
    formatting_settings.speed_display = 4;
    EXPECT_EQ(parse_speed_entry("15"), 500u);
}

TEST_F(TimeFormatTest, EncoderSteps) {
    struct Case {
        uint32_t v;
        int delta;
        bool fine;
        uint32_t expected;
    } cases[] = {
        {0, 0, false, 1},          {200, 5, false, 201},     {200, -9, false, 199},   {5000, 1, false, 5001},
        {5000, 3, false, 5048},    {5000, 30, false, 5100},  {5000, -30, false, 4900}, {5000, 30, true, 5001},
        {1, -1, false, 1},         {0, -1, false, 1},
    };
    // Short speeds move by 1 whatever the delta; at 5000 a delta of 3 adds 48 and 30 adds 100,
    // unless fine is set. The result does not go below 1.
    for (const Case& c : cases) {
        uint32_t v = c.v;
        adjust_speed_value(&v, c.delta, c.fine);
        EXPECT_EQ(v, c.expected) << c.v << " " << c.delta;
    }
}

TEST_F(TimeFormatTest, TimesAndFadeTypes) {
    char out[format_text_capacity];
    format_delay_fade_time(out, 1.5f, 2);
    EXPECT_STREQ(out, "1.50/2.00s");
    format_delay_fade_time(out, 0, 2);
    EXPECT_STREQ(out, "2.00s");
    format_fade_type(out, 0x30000, true);
    EXPECT_STREQ(out, "Snap at end");
    format_fade_type(out, 0xFFFFFFFF, true);
    EXPECT_STREQ(out, "Mixed");
    format_fade_type(out, 0x70000, true);
    EXPECT_STREQ(out, "User");
    format_fade_type(out, 0, false);
    EXPECT_STREQ(out, "None");
    // Timecode counts hundredths of a second, so an hour is 360000 and a minute 6000.
    format_timecode(out, sizeof out, 1 * 360000 + 2 * 6000 + 3 * 100 + 4);
    EXPECT_STREQ(out, "1/02/03.04");
}

TEST_F(TimeFormatTest, TimeOfDay) {
    char out[format_text_capacity];
    // Flag bits share the word with the offset in hundredths. A zero offset gives the plain name;
    // without the plus bit the offset is shown as minus.
    const uint32_t sun = 1u << 28, sunset = 1u << 27, plus = 1u << 26;
    format_time_of_day(out, sun | sunset);
    EXPECT_STREQ(out, "Sunset");
    format_time_of_day(out, sun);
    EXPECT_STREQ(out, "Sunrise");
    format_time_of_day(out, sun | sunset | plus | 360000);
    EXPECT_STREQ(out, "S+01/00/00");
    format_time_of_day(out, sun | 6000);
    EXPECT_STREQ(out, "R-00/01/00");
    // Bit 31 puts a star in place of the hour, so the 13 is not shown.
    format_time_of_day(out, (1u << 31) | (13 * 360000 + 5 * 6000 + 9 * 100));
    EXPECT_STREQ(out, "*/05/09");
}

}  // namespace
