// Clocks drawn with the show's font pictures, and fonts asked for when missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/engine_command.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/pixel_map_text.h"
#include "core/engine/tests/pixel_map_fixture.h"

namespace engine_test {
namespace {

struct PixelMapClock : PixelMapTest {
    // A 6 x 3 grid showing clock `code`; three rows take the smallest font.
    void play_clock(uint8_t code) {
        make_grid(6, 3);
        patch_pixel_head();
        play_shape(0);
        set_param(17, 126);
        set_param(18, code);
    }
    // The smallest font: glyphs 2 wide and 3 tall, stored dark on light, only "0" light on dark.
    static void hand_over_font() {
        std::vector<uint32_t> atlas(size_t(95 * 2) * 3, 0xffffff);
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 0; c < 2; ++c) atlas[r * 190 + ('0' - 32) * 2 + c] = 0;
        hand_over(font_small5, 190, 3, atlas);
    }
    // Which of the six columns are lit in every row: '#' lit, '.' dark, '?' mixed.
    std::string columns() {
        std::string s;
        for (uint32_t x = 0; x < 6; ++x) {
            int lit = 0;
            for (uint32_t y = 0; y < 3; ++y) lit += red(y * 6 + x) != 0;
            s += lit == 3 ? '#' : lit == 0 ? '.' : '?';
        }
        return s;
    }
};

TEST_F(PixelMapClock, ACountdownShowsTheSecondsLeftThenZeroes) {
    play_clock(23);   // 30 seconds from when it is selected
    hand_over_font();
    steps(3);
    EXPECT_EQ(columns(), "...##.");   // "30": the 3 dark, the 0 lit, centred
    clock.advance_ms(31000);
    steps(1);
    EXPECT_EQ(columns(), ".####.");   // "00"
}

TEST_F(PixelMapClock, AMissingFontIsAskedForOncePerRetryIntervalAndNothingIsDrawn) {
    play_clock(40);
    (void)take_events();
    int asked = 0;
    for (uint32_t t = 0; t < 2 * picture_retry_ticks - 5; ++t) {
        steps(1);
        for (const EngineCommand& e : take_events())
            asked += e.type == ev_picture_request && e.args[0] == font_small5 && e.args[2] == picture_load;
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(columns(), "......");
}

TEST(PixelMapClockText, CodesGiveTheirTexts) {
    const int64_t start = 1700000000;   // 2023-11-14 22:13:20 UTC, a Tuesday
    struct Case {
        uint16_t code;
        int64_t elapsed;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "20"},        {2, 0, "22:13:20"},  {128 + 2, 5, "22:13:25"}, {3, 0, "40"},
        {7, 75, "01:15"},    {9, 5, "05"},         {9, 3725, "01:02:05"},    {10, 0, "2023"},
        {12, 0, "Nov"},      {14, 0, "Tue"},       {15, 0, "14/11/23"},      {23, 12, "18"},
        {23, 40, "00"},      {40, 0, "00"},        {36, 1, "59:59"},         {41, 0, ""},
        {256, 0, ""},
    };
    for (const Case& c : cases) {
        char text[64];
        clock_text(text, sizeof text, c.code, start, start + c.elapsed);
        EXPECT_STREQ(text, c.text) << "code " << c.code;
    }
}

}  // namespace
}  // namespace engine_test
