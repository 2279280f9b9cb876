/*
 * Exercises renaming a palette from the command line, pulling engine output levels into the
 * programmer, and flipping moving heads. The fixture patches two heads of one five-channel type
 * and points the engine at a zeroed 512-byte buffer, so a test sets output levels by writing to
 * that buffer. The engine state and the palette tables are global, so teardown puts them back for
 * the tests that follow.
 */
#include <vector>

#include "core/engine/engine_state.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/palette_tools.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"

namespace {

class PaletteTools : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        clear_palette_tables();
        // On head 1, channel 1 is intensity, 2 and 3 are coarse and fine pan, 4 is tilt and 5 is
        // colour.
        spot = make_type("Spot", {0, 4, 4, 5, 16}, 0, {0, channel_coarse, channel_fine, 0, 0});   // 1-5
        spot->pan_range = 540;
        patch(1, 1, spot);
        patch(10, 2, spot);
        Palette* p = new_palette(1);
        p->id = palette_reference(colour);
        p->entries[0] = {5, 77, 0, 0};
        // The tables count from 0, so type 3 number 1 sits at [2][0].
        palette_tables[2][0] = p;
        engine::EngineState& e = engine::es;
        saved_output = e.engine_channel_buffers.output;
        saved_count = e.channel_count;
        output.assign(512, 0);
        e.engine_channel_buffers.output = output.data();
        e.channel_count = 512;
    }
    void TearDown() override {
        // The engine's pointer goes back before the vector it points into is destroyed with the
        // fixture.
        engine::es.engine_channel_buffers.output = saved_output;
        engine::es.channel_count = saved_count;
        clear_palette_tables();
        programmer_filter_on = false;
        ProgrammerTest::TearDown();
    }
    const uint16_t colour = palette_id(3, 1);
    Personality* spot = nullptr;
    std::vector<uint8_t> output;
    uint8_t* saved_output = nullptr;
    uint32_t saved_count = 0;
};

TEST_F(PaletteTools, RenamingTakesTheCommandLineCutToFifteenCharacters) {
    set_command_line_text("A very warm red indeed");
    EXPECT_EQ(rename_palette(colour), 1);
    EXPECT_STREQ(palette_name(colour), "A very warm red");
    EXPECT_EQ(rename_palette(palette_id(3, 2)), 0);   // empty slot
    EXPECT_EQ(rename_palette(palette_id(6, 1)), 0);   // no such type
}

TEST_F(PaletteTools, GrabbingTheOutputTakesTheSelectedChannelsLevels) {
    // The buffer counts from 0 and channels from 1, so output[4] is channel 5. The intensity level
    // must stay out, because the mask covers colour only.
    output[0] = 150;   // intensity
    output[4] = 90;    // colour
    select({1});
    EXPECT_EQ(grab_output_into_programmer(palette_type_attributes(3), 0), 1);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(at(5).value, 90);
    EXPECT_EQ(grab_output_into_programmer(palette_type_attributes(3), 0), 0);   // nothing new
    // A timed grab: the programmer fades to the output.
    output[4] = 10;
    EXPECT_EQ(grab_output_into_programmer(palette_type_attributes(3), 66), 1);
    EXPECT_TRUE(programmer_fade_pending);
    EXPECT_EQ(programmer_cue->colour_fade, 66);
}

TEST_F(PaletteTools, FlippingMovesPanHalfATurnAndMirrorsTilt) {
    // Half a turn is 255 * 180 / 540 = 85 steps. Pan 100 goes up to 185; pan 200 would reach 285,
    // past 255, so it goes down to 115. Mirroring is 255 minus the value: fine pan 40 gives 215,
    // tilt 60 gives 195.
    struct Case {
        bool pan_only;
        uint8_t pan, pan_fine, tilt;
        uint8_t flipped_pan, flipped_fine, flipped_tilt;
    } cases[] = {
        {false, 100, 40, 60, 185, 215, 195},   // 540 degrees: 85 steps for half a turn
        {false, 200, 40, 60, 115, 215, 195},
        {true, 100, 40, 60, 155, 215, 60},     // pan only: mirrored, tilt kept
    };
    select({1});
    for (const Case& c : cases) {
        set_channel_programmer_value(2, c.pan, nullptr);
        set_channel_programmer_value(3, c.pan_fine, nullptr);
        set_channel_programmer_value(4, c.tilt, nullptr);
        flip_selected_heads(c.pan_only);
        EXPECT_EQ(at(2).value, c.flipped_pan);
        EXPECT_EQ(at(3).value, c.flipped_fine);
        EXPECT_EQ(at(4).value, c.flipped_tilt);
    }
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{2, 3, 4}));
}

}  // namespace
