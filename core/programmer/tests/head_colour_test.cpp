#include <cstdio>
#include <map>

#include "core/engine/engine_state.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/gel_table.h"
#include "core/programmer/head_colour.h"
#include "core/programmer/palettes.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/programmer/tests/test_head_types.h"

namespace {

// Channel levels by channel; the fallback for the rest.
uint8_t table_value(const void* context, uint32_t ch, uint8_t fallback) {
    const auto& levels = *static_cast<const std::map<uint32_t, uint8_t>*>(context);
    const auto it = levels.find(ch);
    return it == levels.end() ? fallback : it->second;
}

class HeadColour : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        patch(1, 1, make_type("Cmy", {0, 16, 17, 18}));                         // 2 cyan, 3 magenta, 4 yellow
        patch(10, 2, make_type("Rgbw", {16, 17, 18, 19}, person_rgb_mixing));   // 10-12 rgb, 13 white
        patch(20, 3, make_type("Rgb", {16, 17, 18}, person_rgb_mixing));
    }
    uint32_t colour(uint32_t ch, std::map<uint32_t, uint8_t> levels) {
        return head_display_colour(ch, {&table_value, &levels});
    }
};

TEST_F(HeadColour, MixingChannelsGiveTheColourForEitherKindOfHead) {
    struct Case {
        uint32_t channel;
        std::map<uint32_t, uint8_t> levels;
        uint32_t rgb;
    } cases[] = {
        {1, {{2, 255}, {3, 0}, {4, 0}}, 0x00ffff},          // cyan: red taken out
        {3, {{2, 0}, {3, 0}, {4, 255}}, 0xffff00},          // any channel of the head
        {1, {}, 0x000000},                                  // CMY without values: full filters
        {10, {{10, 255}, {11, 0}, {12, 0}, {13, 255}}, 0xff7f7f},
        {10, {{10, 0}, {11, 0}, {12, 0}}, 0x000000},        // all dark, no white: no division
        {20, {{20, 255}, {21, 255}, {22, 255}}, 0xffffff},
        {20, {{20, 0}, {21, 128}, {22, 255}}, 0x0080ff},
    };
    for (const Case& c : cases) EXPECT_EQ(colour(c.channel, c.levels), c.rgb) << c.channel;
    EXPECT_EQ(colour(50, {}), 0u);   // unpatched
}

TEST_F(HeadColour, TheEngineBytesGiveTheOutputAndInputColours) {
    engine::EngineState& e = engine::es;
    std::vector<uint8_t> output(512), input(512);
    uint8_t* saved_output = e.engine_channel_buffers.output;
    uint8_t* saved_input = e.engine_channel_buffers.dmx_input;
    const uint32_t saved_count = e.channel_count;
    e.engine_channel_buffers.output = output.data();
    e.engine_channel_buffers.dmx_input = input.data();
    e.channel_count = 512;
    output[19] = 255;   // channel 20 red
    input[20] = 255;    // channel 21 green
    EXPECT_EQ(head_output_colour(20), 0xff0000u);
    EXPECT_EQ(head_dmx_colour(20, false), 0xff0000u);
    EXPECT_EQ(head_dmx_colour(20, true), 0x00ff00u);
    e.engine_channel_buffers.output = saved_output;
    e.engine_channel_buffers.dmx_input = saved_input;
    e.channel_count = saved_count;
}

// Heads that mix no colour: a wheel's slot, a palette's name or a dimmer's gel gives it.
class WheelColour : public HeadColour {
protected:
    void SetUp() override {
        HeadColour::SetUp();
        reset_gel_table();
        define_gel(1, "Red", 0xff0000);
        define_gel(2, "Blue", 0x0000ff);
        index_gel_names();
        clear_palette_tables();
        Personality* wheel = make_type("Wheel", {0, 6, 7});   // 30 intensity, 31 and 32 the wheels
        give_test_ranges(wheel, 1, {{0, 9, 0x1000, 0, "Open"}, {10, 19, 0x1000, 0, "Red"},
                                    {20, 29, 0x1000, int32_t(builtin_colour_base + 3), "Deep"}});
        patch(30, 4, wheel);
    }
    void TearDown() override {
        clear_palette_tables();
        reset_gel_table();
        index_gel_names();
        HeadColour::TearDown();
    }
};

TEST_F(WheelColour, TheWheelSlotGivesTheColour) {
    // The first wheel at 0 in the programmer: the second wheel is read, and it names nothing.
    EXPECT_EQ(colour(30, {{31, 15}}), 0xffffffu);
    at(31).value = 15;
    EXPECT_EQ(colour(30, {{31, 15}}), 0xff0000u);                                   // by the range's name
    EXPECT_EQ(colour(30, {{31, 25}}), gel_colour_rgb(builtin_colour_base + 3));    // a built-in colour
    EXPECT_EQ(colour(30, {{31, 3}}), 0xffffffu);                                    // "Open" names none
}

TEST_F(WheelColour, AWheelOnAPaletteShowsThePalettesNamedColour) {
    Palette* p = new_palette(1);
    p->id = palette_reference(palette_id(3, 1));
    std::snprintf(p->name, sizeof p->name, "Blue");
    p->entries[0] = {31, 5, 0, 0};
    *palette_slot(palette_id(3, 1)) = p;
    set_channel_programmer_value(31, 5, nullptr);
    at(31).programmer_half = palette_reference(palette_id(3, 1));
    EXPECT_EQ(colour(30, {{31, 5}}), 0x0000ffu);
    EXPECT_EQ(colour(30, {{31, 15}}), 0xff0000u);   // the output left the palette's value
}

TEST_F(WheelColour, ADimmerShowsItsGel) {
    patch(40, 5, generic_dimmer());
    at(40).gel = 2;
    EXPECT_EQ(colour(40, {}), 0x0000ffu);
    at(40).gel = 0;
    EXPECT_EQ(colour(40, {}), 0xffffffu);
}

}  // namespace
