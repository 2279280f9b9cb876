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

// Scrolling texts in the smallest font: glyphs 2 wide, 3 tall, only 'A' drawn lit.
struct ScrollingText : PixelMapClock {
    static void hand_over_letter_font() {
        std::vector<uint32_t> atlas(size_t(95 * 2) * 3, 0xffffff);
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 0; c < 2; ++c) atlas[r * 190 + ('A' - 32) * 2 + c] = 0;
        hand_over(font_small5, 190, 3, atlas);
    }
    // The lit columns of a 6 x 3 image after one draw.
    static std::string drawn(const char* text, uint16_t& position, uint16_t step, uint8_t flags) {
        std::vector<uint32_t> pixels(18, 0);
        PixelMapImage image{3, 6, pixels.data()};
        EXPECT_EQ(draw_scrolling_text(image, position, text, step, flags), 1);
        std::string s;
        for (uint32_t x = 0; x < 6; ++x) {
            int lit = 0;
            for (uint32_t y = 0; y < 3; ++y) lit += (pixels[y * 6 + x] & 0xffffff) != 0;
            s += lit == 3 ? '#' : lit == 0 ? '.' : '?';
        }
        return s;
    }
};

TEST_F(ScrollingText, TextsScrollAsARibbonWithALeadInBackwardsWordByWordOrLetterByLetter) {
    hand_over_letter_font();
    steps(1);   // the font is installed at the start of a pass
    struct Case {
        const char* text;
        uint8_t flags;
        uint16_t step;
        std::vector<std::string> frames;
    } cases[] = {
        // "AB" repeats every 4 position units with no gap.
        {"AB", 0, 1, {"#..##.", "..##..", ".##..#", "##..##", "#..##."}},
        // Backwards from 0: position 3, 2, 1, 0.
        {"AB", text_backwards, 1, {".##..#", "..##..", "#..##.", "##..##"}},
        // A lead-in of one display length: it scrolls in from blank and out to blank (period 16).
        {"AB", 129, 1, {".....#", "....##", "...##.", "..##.."}},
        {"AB", 129, 6, {"##....", "......", "....##"}},
        // Word by word, 30 position units each, a short word centred.
        {"A B", text_words, 30, {"......", "..##..", "......"}},
        // One letter at a time, centred; with bit 7 repeated across the display.
        {"AB", text_underscores, 2, {"......", "..##..", "......"}},
        {"AB", text_underscores | text_lead_in, 2, {"......", "######", "......"}},
    };
    for (const Case& k : cases) {
        uint16_t position = 0;
        for (size_t f = 0; f < k.frames.size(); ++f)
            EXPECT_EQ(drawn(k.text, position, k.step, k.flags), k.frames[f])
                << "\"" << k.text << "\" flags " << int(k.flags) << " frame " << f;
    }
}

TEST_F(ScrollingText, AHeadScrollsTheShowsTextOneColumnPerTickAndStartsAgainWhenTheTextChanges) {
    make_grid(6, 3);
    patch_pixel_head();
    play_shape(0);
    set_param(20, 5);     // text A number 5
    set_param(22, 129);   // one position a tick
    hand_over_letter_font();
    (void)take_events();
    steps(2);   // the head's channels take their levels, then the text is asked for
    bool asked = false;
    for (const EngineCommand& e : take_events())
        asked = asked || (e.type == ev_picture_request && e.args[0] == 5 && e.args[2] == picture_text);
    EXPECT_TRUE(asked) << "the renderer asks the GUI side for text 5";
    EXPECT_EQ(columns(), "......");   // nothing until the text is here
    hand_over_pixel_text(5, "AB");
    std::vector<std::string> seen;
    for (int t = 0; t < 5; ++t) {
        steps(1);
        seen.push_back(columns());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"#..##.", "..##..", ".##..#", "##..##", "#..##."}));
    // A changed text starts from its beginning.
    hand_over_pixel_text(5, "BA");
    steps(1);
    EXPECT_EQ(columns(), ".##..#");
}

TEST_F(ScrollingText, AMissingFontDrawsNothingAndIsAskedFor) {
    std::vector<uint32_t> pixels(18, 0);
    PixelMapImage image{3, 6, pixels.data()};
    uint16_t position = 0;
    (void)take_events();
    EXPECT_EQ(draw_scrolling_text(image, position, "AB", 1, 0), 0);
    EXPECT_EQ(position, 0);
    bool asked = false;
    for (const EngineCommand& e : take_events()) asked = asked || (e.type == ev_picture_request && e.args[0] == font_small5);
    EXPECT_TRUE(asked);
    for (uint32_t p : pixels) EXPECT_EQ(p, 0u) << "nothing drawn";
}

// Only the four font pictures are asked for as fonts, each at most once per retry interval.
TEST_F(PixelMapClock, OnlyTheFourFontPicturesAreAskedForAsFonts) {
    (void)take_events();
    for (const uint32_t index : {2044u, 2045u, 2046u, 2047u, 2048u, 2049u, 5u}) {
        request_font_picture(index);
        request_font_picture(index);
    }
    std::vector<uint32_t> asked;
    for (const EngineCommand& e : take_events())
        if (e.type == ev_picture_request && e.args[2] == picture_load) asked.push_back(e.args[0]);
    EXPECT_EQ(asked, (std::vector<uint32_t>{2045, 2046, 2047, 2048}));
}

}  // namespace
}  // namespace engine_test
