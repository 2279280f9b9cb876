/*
 * Checks how typed command line text turns into head lists, addresses, times, playback numbers and
 * bytes. Some parsers read the shared command line, which type() fills first; others take their
 * text as an argument. The expected results fix the limits as much as the grammar: what happens
 * with empty text, with numbers beyond the range and with full output buffers. Remembered star
 * expressions and the saved command line last from one call to the next, so the order of calls
 * within those tests matters.
 */
#include "core/show/tests/show_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class Keypad : public ShowTest {
protected:
    static std::vector<uint32_t> heads(const char* text, bool groups = false) {
        type(text);
        // The buffer is kept between calls because it is sized for the longest list. Entries from
        // earlier calls remain in it, so only the first n are returned.
        static std::vector<uint32_t> out(head_list_capacity);
        const int n = parse_head_list(out.data(), out.size(), groups);
        return std::vector<uint32_t>(out.begin(), out.begin() + n);
    }
    static uint32_t dmx(const char* text) {
        type(text);
        return parse_dmx_address_text();
    }
};

TEST_F(Keypad, HeadListGrammar) {
    // Minus removes from what was collected so far: 1 to 5 without 3. A descending range keeps its
    // descending order, and reading stops at an @.
    EXPECT_EQ(heads("1>5-3"), std::vector<uint32_t>({1, 2, 4, 5}));
    EXPECT_EQ(heads("5>1"), std::vector<uint32_t>({5, 4, 3, 2, 1}));
    EXPECT_EQ(heads("1 + 7"), std::vector<uint32_t>({1, 7}));
    EXPECT_EQ(heads("#"), std::vector<uint32_t>({100}));
    EXPECT_EQ(heads("2@50"), std::vector<uint32_t>({2}));
    EXPECT_EQ(heads(""), std::vector<uint32_t>());
    EXPECT_EQ(heads("65025"), std::vector<uint32_t>({65025}));
}

TEST_F(Keypad, HeadListErrorsGiveNoEntries) {
    // The 1 is valid and read before the error, yet the count is 0, so callers do not act on half
    // a list.
    type("1+x");
    std::vector<uint32_t> out(8, 0);
    EXPECT_EQ(parse_head_list(out.data(), out.size(), false), 0);
    EXPECT_EQ(last_message(), "Invalid char x");
    // One above 65025, the highest head number accepted.
    type("1+65026");
    EXPECT_EQ(parse_head_list(out.data(), out.size(), false), 0);
    EXPECT_EQ(last_message(), "Invalid head no");
    EXPECT_TRUE(last_message_is_error());
}

TEST_F(Keypad, TimeExpressionTest) {
    // Spread, slash and star forms count as time expressions, while empty text, a letter, an @ or
    // a space between numbers does not.
    struct Case { const char* text; int expected; };
    for (const Case& c : {Case{"", 0}, Case{"3", 1}, Case{"2/4", 1}, Case{"3*+", 1}, Case{"1>5.5-2", 1}, Case{"3s", 0},
                          Case{"1@5", 0}, Case{"1 2", 0}}) {
        type(c.text);
        EXPECT_EQ(command_line_is_time_expression(), c.expected) << c.text;
    }
}

TEST_F(Keypad, HeadListOutputIsBounded) {
    type("1>65025");
    // The text names far more heads than the four places offered. The vector is longer than the
    // stated limit, so a write just past it would show up in out[4].
    std::vector<uint32_t> out(10, 0);
    EXPECT_EQ(parse_head_list(out.data(), 4, false), 4);
    EXPECT_EQ(out[4], 0u);
}

TEST_F(Keypad, ThruWithoutEndRunsToTheLastHeadOfTheType) {
    Personality* d = generic_dimmer();
    Personality* rgb = generic_rgb();
    for (uint32_t n = 1; n <= 4; ++n) patch_personality_at(n, n, d, "d");
    patch_personality_at(10, 5, rgb, "rgb");
    rebuild_patch_indexes();
    // Head 5 is of another type, so the open range ends at 4.
    EXPECT_EQ(heads("2>"), std::vector<uint32_t>({2, 3, 4}));
}

TEST_F(Keypad, GroupListsEmitMembersInMemberOrder) {
    make_group(1, {7, 3});
    make_group(2, {3, 9});
    // Head 3 is in both groups and is listed twice: joining groups does not remove duplicates.
    // Subtracting does work by head: group 2 without the members of group 1 leaves just 9.
    EXPECT_EQ(heads("1+2", true), std::vector<uint32_t>({7, 3, 3, 9}));
    EXPECT_EQ(heads("1>2", true), std::vector<uint32_t>({7, 3, 3, 9}));
    EXPECT_EQ(heads("2-1", true), std::vector<uint32_t>({9}));
    // A THRU from a number beyond every group is no range: just the group after it, at once.
    EXPECT_EQ(heads("9999999999>2", true), std::vector<uint32_t>({3, 9}));
}

TEST_F(Keypad, DmxAddresses) {
    // Twenty universes of 512 channels end at 10240, so 10241 gives 0. A universe and channel pair
    // counts universes from 1: 2-5 is 512 + 5 = 517 and 12.1 is 11 * 512 + 1 = 5633.
    reset(20);
    EXPECT_EQ(dmx("2-5"), 517u);
    EXPECT_EQ(dmx("12.1"), 5633u);
    EXPECT_EQ(dmx("0"), 0u);
    EXPECT_EQ(dmx("100-1"), 100u);
    EXPECT_EQ(dmx("10240"), 10240u);
    EXPECT_EQ(dmx("10241"), 0u);
    reset(200);
    EXPECT_EQ(dmx("102400"), 102400u);  // the last channel of 200 universes
}

TEST_F(Keypad, PatchAddressAndNumberWithStep) {
    uint32_t ch = 0, n = 0;
    int slash = 0, plus = 0, given = 0, plain = 0;
    // Universe 3, channel 1 is 2 * 512 + 1 = 1025. The sign and the slash are reported separately,
    // and the plain flag is reserved for a bare number such as 77.
    parse_patch_address_text("+3-1/", &ch, &n, &slash, &plus, &given, &plain);
    EXPECT_EQ(ch, 1025u);
    EXPECT_EQ(plus, 1);
    EXPECT_EQ(slash, 1);
    EXPECT_EQ(plain, 0);
    parse_patch_address_text("200-1/4", &ch, &n, &slash, &plus, &given, &plain);
    EXPECT_EQ(ch, 199u * 512 + 1);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(given, 1);
    parse_patch_address_text("77", &ch, &n, &slash, &plus, &given, &plain);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(ch, 77u);
    uint32_t m = 0;
    parse_number_and_step_text("12/3", &n, &m, &slash, &given);
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(m, 3u);
    EXPECT_EQ(given, 1);
}

TEST_F(Keypad, TimingTexts) {
    // The same entry is reused for all texts, so each parse must also reset what the one before it
    // left. Times come out in ticks, slightly more than 33 to the second: 1 gives 33, 2 gives 66
    // and 4 gives 133.
    TimingEntry t{};
    parse_timing_text("3", &t);
    EXPECT_EQ(t.time, 99);
    EXPECT_EQ(t.has_time, 1);
    parse_timing_text("2/4", &t);
    EXPECT_EQ(t.second_time, 66);
    EXPECT_EQ(t.time, 133);
    // The lower end goes to the spread start and the higher to the time whatever order was typed;
    // the reversed flag records that the larger came first.
    parse_timing_text("4>2", &t);
    EXPECT_EQ(t.time_spread_start, 66);
    EXPECT_EQ(t.time, 133);
    EXPECT_EQ(t.spread_reversed, 1);
    EXPECT_EQ(t.spread, 1);
    parse_timing_text("5/", &t);
    EXPECT_EQ(t.has_time, 0);
    // After a plus the second number is a distance, not an end: 1 + 2 is 3 seconds, or 99 ticks.
    parse_timing_text("1+2", &t);
    EXPECT_EQ(t.time_spread_start, 33);
    EXPECT_EQ(t.time, 99);
    EXPECT_EQ(parse_timing_text("1", nullptr), 0);
}

// What a float or a tick count cannot hold ends at the nearest end of the range, never in an
// undefined conversion.
TEST_F(Keypad, TypedNumbersBeyondEveryRangeStayInIt) {
    // A one with sixty zeros, far above the largest float of about 3.4e38.
    const std::string digits = "1" + std::string(60, '0');
    struct Case {
        std::string typed;
        uint16_t time;
        uint16_t spread_start;
    };
    // A value that is not a number counts as 0 and the rest is cut to the 16 bits of a time. In
    // "1>nan" the second end is therefore 0, and as the lower end it becomes the spread start,
    // leaving 33 as the time.
    const Case cases[] = {
        {"NaN", 0, 0},          {"nan/3", 99, 99},       {"inf", 65535, 65535},
        {"-inf", 0, 0},         {"1e300", 65535, 65535}, {"-1e300", 0, 0},
        {"inf+-inf", 65535, 0}, {"1>nan", 33, 0},        {digits, 65535, 65535},
    };
    for (const Case& c : cases) {
        TimingEntry t{};
        parse_timing_text(c.typed.c_str(), &t);
        EXPECT_EQ(t.time, c.time) << c.typed;
        EXPECT_EQ(t.time_spread_start, c.spread_start) << c.typed;
    }
    // A value range refuses what a float cannot hold instead of cutting it, and leaves the
    // caller's value of 7 as it was.
    const char* unheld[] = {"nan>1", "1>inf", "-1e39", "1e39>2"};
    for (const char* typed : unheld) {
        float a = 7, b = 7;
        EXPECT_EQ(parse_value_range_text(typed, &a, &b), 0) << typed;
        EXPECT_EQ(a, 7.0f) << typed;
    }
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct {
        double typed;
        // The fraction is dropped towards zero, so -2.9 gives -2. Not a number becomes 0 and is
        // then brought into the range, which gives 1 for 1 to 9. 9.3e18 lies just above the
        // largest 64-bit integer, so the limit has to be applied before the conversion.
        int64_t low, high, whole;
    } wholes[] = {
        {nan, -5, 5, 0},      {nan, 1, 9, 1},       {inf, 0, 65535, 65535},      {-inf, 0, 65535, 0},
        {1e300, 0, UINT32_MAX, UINT32_MAX}, {-2.9, -5, 5, -2}, {4e9, 1, 4000000000, 4000000000},
        {9.3e18, INT64_MIN, INT64_MAX, INT64_MAX},
    };
    for (const auto& w : wholes) EXPECT_EQ(typed_whole(w.typed, w.low, w.high), w.whole) << w.typed;
    float a = 0, b = 0;
    EXPECT_EQ(parse_value_range_text((digits + ">1").c_str(), &a, &b), 0);
    EXPECT_EQ(parse_value_range_text("-3.4e38>3.4e38", &a, &b), 1);
    EXPECT_EQ(b, 3.4e38f);
}

TEST_F(Keypad, StarExpressionsAreRemembered) {
    TimingEntry t{};
    // A star alone repeats the last star expression. Nothing has been typed yet, so it stands for
    // "3*"; after "2*+" it stands for that instead.
    parse_timing_text("*", &t);
    EXPECT_STREQ(remembered_star_expression(), "3*");
    EXPECT_EQ(t.second_time, 99);
    parse_timing_text("2*+", &t);
    EXPECT_EQ(t.second_time, 66);
    EXPECT_EQ(t.fan_type, 2);
    EXPECT_EQ(t.fan_both_ways, 1);
    parse_timing_text("*", &t);
    EXPECT_EQ(t.second_time, 66);
    EXPECT_STREQ(remembered_star_expression(), "2*+");
}

TEST_F(Keypad, TimesInHundredthsAndOfDay) {
    // 1:02:03 is 3723 seconds, or 372300 hundredths. With false the digit after the point counts
    // as 5 hundredths, with true as a decimal fraction, 50 hundredths.
    EXPECT_EQ(parse_time_hundredths("1:02:03.5", false), 372305u);
    EXPECT_EQ(parse_time_hundredths("1:02:03.5", true), 372350u);
    EXPECT_EQ(parse_time_hundredths("90", false), 9000u);
    EXPECT_EQ(parse_time_hundredths("1:30", false), 9000u);
    EXPECT_EQ(parse_time_hundredths("", false), 0u);
    // Two fields mean hours and minutes here, not minutes and seconds as above: 1:30 is 1.5 *
    // 360000 = 540000. The prefix goes into the high bits.
    EXPECT_EQ(parse_time_of_day("S+01:30"), 0x1C000000u + 540000u);
    EXPECT_EQ(parse_time_of_day("S"), 0x18000000u);
    EXPECT_EQ(parse_time_of_day("R12:00"), 0x10000000u + 2u * 360000u);
    EXPECT_EQ(parse_time_of_day("*:30:99"), 0x80000000u + 30u * 6000u);
}

TEST_F(Keypad, PlaybackNumbersKeepIndexZeroDistinct) {
    // Index 0 is a real playback, the one typed as 1, so invalid text has to give -1. 209 is the
    // highest plain number accepted.
    struct Case { const char* text; int32_t index; };
    for (const Case& c : {Case{"1", 0}, Case{"10", 9}, Case{"3-5", 62}, Case{"1-0", 10}, Case{"9-2", 1},
                          Case{"209", 208}, Case{"210", -1}, Case{"0", -1}, Case{"", -1}, Case{"x", -1}}) {
        type(c.text);
        EXPECT_EQ(parse_playback_number_text(), c.index) << c.text;
    }
}

TEST_F(Keypad, ByteListsAndSmallTests) {
    uint8_t bytes[8] = {};
    // Quoted text adds one byte for each letter, so this list gives four bytes: 1, 97, 98 and 255.
    EXPECT_EQ(parse_byte_list("1,\"ab\",255", bytes, sizeof bytes), 4u);
    EXPECT_EQ(bytes[1], 97);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(parse_byte_list("1,2,3,4", bytes, 2), 2u);
    char text[16] = "12/34";
    EXPECT_EQ(strip_to_after_slash(text), 1);
    EXPECT_STREQ(text, "34");
    // Without a slash nothing comes after it, so the text is emptied and the result is 0.
    EXPECT_EQ(strip_to_after_slash(text), 0);
    EXPECT_STREQ(text, "");
    float a = 0, b = 0;
    EXPECT_EQ(parse_value_range_text("1.5>2.5", &a, &b), 1);
    EXPECT_FLOAT_EQ(b, 2.5f);
    type("1-2.3");
    EXPECT_EQ(command_line_not_numeric(), 0);
    EXPECT_EQ(command_line_is_numeric(), 1);
    type("2*+");
    EXPECT_EQ(command_line_is_numeric(), 0);
    save_command_line();
    type("x");
    restore_command_line();
    EXPECT_STREQ(command_line_text, "2*+");
}

// A reset leaves no typed text, no saved copy to restore and no message or prompt behind.
TEST_F(Keypad, ResetClearsTextCopyAndMessage) {
    type("12@50");
    save_command_line();
    post_command_line_message("Enter group number", false);
    reset_command_line_state();
    EXPECT_STREQ(command_line_text, "");
    EXPECT_EQ(current_command_line_message().text, "");
    // If the reset had kept the saved copy, this would bring "12@50" back.
    restore_command_line();
    EXPECT_STREQ(command_line_text, "");
}

}  // namespace
