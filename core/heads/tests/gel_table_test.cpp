/*
 * Tests gel numbers, names and colours against a small table, then the colour reported for a
 * channel value. The first fixture fills the global gel table with six gels and indexes their
 * names; the second builds a one-channel head with five value ranges and patches it at channel 1.
 * Both work on state shared by the whole process, so each clears what it used in TearDown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/show/attribute_ranges.h"
#include "core/heads/builtin_heads.h"
#include "core/show/channel_colour.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/heads/personality_memory.h"
#include "core/show/patching.h"
#include "core/show/show_hooks.h"

namespace {

class Gels : public ::testing::Test {
protected:
    // The thousands digit is the series and the rest the number in it: 1106 is series 1, number
    // 106. Names are indexed last, once the whole table they refer to is filled.
    void SetUp() override {
        reset_gel_table();
        define_gel(7, "Red", 0xFF0000);
        define_gel(8, "Deep Violet", 0x8000FF);
        define_gel(9, "Cyan", 0x00FFFF);
        define_gel(1106, "Primary Red", 0xE00010);
        define_gel(2080, "Primary Blue", 0x0030FF);
        define_gel(4123, "Apollo Blue", 0x2040FF);
        index_gel_names();
    }
    void TearDown() override { reset_gel_table(); }
};

// A letter picks the series: L106 is 1000 + 106, R80 is 2000 + 80, A123 is 4000 + 123. The result
// 0 means no gel, as for L4000, which must not become 5000.
TEST_F(Gels, GelTextsGiveTheirNumbers) {
    const struct {
        const char* text;
        uint16_t gel;
    } cases[] = {
        {"L106", 1106}, {"Lee106", 1106}, {"106", 1106}, {"R80", 2080}, {".80", 2080}, {"A123", 4123},
        {"G0", 0}, {"L4000", 0},
        {"R80x", 0},        // not a number, and no name holds it
        {"whit", 0},        // part of "white"
        {"tea", 9},         // searched as cyan
        {"uv", 8},          // searched as violet
        {"red", 7},         // the exact name comes before "Primary Red"
        {"Primary", 1106},  // the first name that begins with the text
        {"violet", 8},      // a tail after a blank
        {"C12", 12},        // a default series name
    };
    for (const auto& c : cases) EXPECT_EQ(parse_gel_number(c.text), c.gel) << c.text;
}

// Built-in codes carry 6 in the top byte and split colours carry 7. The result 0 means no code:
// 0x010101 gets none although it is close to black, while 0xFE0101 is still taken as red.
TEST_F(Gels, NearestBuiltinColours) {
    EXPECT_EQ(nearest_colour_code(0x000000), 0x6000000u);
    EXPECT_EQ(nearest_colour_code(0x010101), 0u);
    EXPECT_EQ(nearest_colour_code(0xFF0000), 0x6000002u);
    EXPECT_EQ(nearest_colour_code(0xFE0101), 0x6000002u);
    EXPECT_EQ(gel_colour_rgb(0x6000002), 0xFF0000u);
    EXPECT_EQ(gel_colour_rgb(0x6000048), 0u);
    EXPECT_EQ(nearest_split_colour_code(0xFF0000, 0x00FF00), 0x7000002u);
    EXPECT_EQ(nearest_split_colour_code(0x000000, 0x000000) >> 24, 7u);  // never an empty place
    EXPECT_NE(nearest_split_colour_code(0x000000, 0x000000), 0x7000000u);
}

// The table's name must begin the text, not the other way round: "Red" begins "red filter", letter
// case aside, but not "1red". A text without a match gives white.
TEST_F(Gels, ColourByNameTakesTheFirstNameThatPrefixesTheText) {
    EXPECT_EQ(gel_colour_by_name("red filter"), 0xFF0000u);
    EXPECT_EQ(gel_colour_by_name("cyan"), 0x00FFFFu);
    EXPECT_EQ(gel_colour_by_name("orange"), 0xFFFFFFu);
    EXPECT_EQ(gel_colour_by_name("1red"), 0xFFFFFFu);
    reset_gel_table();   // the index of names goes with the table
    EXPECT_EQ(gel_colour_by_name("red"), 0xFFFFFFu);
    // The default name of a series 4 gel has a 0 appended: 4123 is A, 123 and 0.
    EXPECT_STREQ(gel_table[4123].name, "A1230");
}

TEST_F(Gels, DisplayNamesComeFromTheTable) {
    EXPECT_STREQ(gel_display_name(1106), "Primary Red");
    EXPECT_STREQ(gel_display_name(2081), "R81");
    EXPECT_STREQ(gel_display_name(6000), "6000");
}

// Series 4 catalogue numbers lose their last digit, so 1235 and 1230 both give 123 and gel 4123.
// In series 1 the number 1000 is refused; added to 1000 it would land on 2000, in the next series.
// A miss gives gel 0, opaque white and an empty name.
TEST_F(Gels, MakerSeriesAndCatalogueNumbersFindDefinedGelsOnly) {
    struct Case { int series, number; uint16_t gel; uint32_t argb; const char* name; };
    const Case cases[] = {
        {4, 1235, 4123, 0xff2040ffu, "Apollo Blue"}, {4, 1230, 4123, 0xff2040ffu, "Apollo Blue"},
        {1, 106, 1106, 0xffe00010u, "Primary Red"},  {2, 80, 2080, 0xff0030ffu, "Primary Blue"},
        {0, 7, 7, 0xffff0000u, "Red"},               {0, 0, 0, 0xffffffffu, ""},
        {2, 81, 0, 0xffffffffu, ""},                 {1, 1000, 0, 0xffffffffu, ""},
        {4, 10000, 0, 0xffffffffu, ""},              {5, 7, 0, 0xffffffffu, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gel_number_by_maker(c.series, c.number), c.gel) << c.series << "/" << c.number;
        EXPECT_EQ(gel_exists(c.series, c.number), c.gel != 0) << c.series << "/" << c.number;
        EXPECT_EQ(gel_qcolor(c.series, c.number), c.argb) << c.series << "/" << c.number;
        EXPECT_STREQ(gel_name(c.series, c.number), c.name) << c.series << "/" << c.number;
    }
    EXPECT_TRUE(gel_names_loaded());
    reset_gel_table();
    EXPECT_FALSE(gel_names_loaded());
}

// The refused call must leave the counts as the set-up made them.
TEST_F(Gels, NumbersBeyondTheTableAreRefused) {
    EXPECT_FALSE(define_gel(5000, "Nothing", 0x123456));
    EXPECT_EQ(custom_colour_count, 3);
    EXPECT_EQ(gel_series_count[0], 1);
}

// A colour-wheel channel whose ranges carry built-in codes and names.
class ValueColour : public ::testing::Test {
protected:
    void SetUp() override {
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        uint16_t id = 0;
        Personality* p = nullptr;
        register_personality("Wheel", &id, 1, false, &p);
        p->channels[0].attribute = 8;
        // The first two ranges take their colour from the built-in code in value. The others have
        // 0 there, so the name decides, and "Odd" names no colour, which gives white.
        const struct {
            uint8_t low, high;
            int32_t value;
            const char* name;
        } ranges[] = {{0, 9, 0x6000002, "Wheel 1"}, {10, 19, 0x6000020, "Deep"}, {20, 29, 0, "blue"},
                      {30, 39, 0, "Magenta"}, {40, 49, 0, "Odd"}};
        p->range_count = 5;
        p->ranges = new_attribute_ranges(5);
        for (int i = 0; i < 5; ++i) {
            p->ranges[i].low = ranges[i].low;
            p->ranges[i].high = ranges[i].high;
            p->ranges[i].value = ranges[i].value;
            std::snprintf(p->ranges[i].name, sizeof p->ranges[i].name, "%s", ranges[i].name);
        }
        p->channels[0].range_count = 5;
        // The ranges and the channel's range count must be in place before this call, and the
        // patching comes after it.
        finalise_personality_channels(p);
        patch_personality_at(1, 1, p, "Wheel");
    }
    // Resetting the hooks also removes the palette function that a test may have installed.
    void TearDown() override {
        reset_show_hooks();
        clear_personality_list();
    }

    // Channel 1 reads values[1]. A value of 25 is packed as 0x197F; the low byte 0x7F is filler
    // that must not affect the colour.
    uint32_t colour_at(uint8_t value) {
        const uint32_t values[2] = {0, uint32_t(value) << 8 | 0x7f};   // byte 1 holds the value
        return channel_value_colour(values, 1);
    }
};

TEST_F(ValueColour, BuiltinColoursKeepRedAndBlueApart) {
    EXPECT_EQ(colour_at(5), 0x0000FFu);   // built-in red, red in the low byte
    EXPECT_EQ(colour_at(15), 0xFF0000u);  // built-in blue 0000FF, blue in the high byte
    EXPECT_EQ(colour_at(25), 0xFF0000u);  // the name's letters: blue
    EXPECT_EQ(colour_at(35), 0x800080u);
    EXPECT_EQ(colour_at(45), 0xFFFFFFu);
}

// The wheel's level recorded in colour palette 3.
int recorded_level = 0;
// The top bit is masked off first, so 0xA003 and 0x2003 both match. Other channels or references
// give -1 for no level.
int palette_level(uint32_t ch, uint16_t reference) { return ch == 1 && (reference & 0x7FFF) == 0x2003 ? recorded_level : -1; }

// White needs the reference bit 0x8000 in programmer_half, a current value equal to the recorded
// level, and a range without a built-in code. The steps below break these conditions one at a
// time.
TEST_F(ValueColour, AChannelAtItsPaletteValueShowsWhite) {
    show_hooks().palette_channel_level = &palette_level;
    channel_slot_table[1].programmer_half = 0x8000 | 0x2003;   // refers to colour palette 3
    recorded_level = 25;   // the "blue" range
    EXPECT_EQ(colour_at(25), 0xFFFFFFu);
    EXPECT_EQ(colour_at(35), 0x800080u);   // moved off the palette's value: its range colour again
    recorded_level = 5;    // built-in red
    EXPECT_EQ(colour_at(5), 0x0000FFu);    // a built-in colour wins
    recorded_level = 25;
    channel_slot_table[1].programmer_half = 0x2003;   // a plain value, no palette reference
    EXPECT_EQ(colour_at(25), 0xFF0000u);
}

}  // namespace
