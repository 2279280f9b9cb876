// The blend stage: how one instance's value merges into a channel's pixel-map accumulator.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/pixel_map_output.h"
#include "core/engine/tests/pixel_map_fixture.h"

namespace engine_test {
namespace {

using PixelMapBlend = PixelMapTest;

TEST_F(PixelMapBlend, ModesMergeTheSecondValueIntoTheFirst) {
    struct Case {
        uint16_t mode;
        uint32_t first, second, source, expected;
    };
    const Case cases[] = {
        {0, 40000, 40000, 0, 14464},          // kept to 16 bits
        {20, 40000, 40000, 0, 65535},         // limited
        {1, 1000, 3000, 0, 0},
        {1, 3000, 1000, 0, 2000},
        {2, 1000, 3000, 0, 3000},
        {3, 1000, 3000, 0, 1000},
        {5, 1000, 3000, 0, 3000},
        {7, 5000, 768, 0, 0},                 // red byte 3 zeroes
        {7, 5000, 1024, 0, 5000},             // red byte 4 leaves it
        {9, 5000, 900, 0x00ff00, 5000},       // green sampled: unchanged
        {9, 5000, 900, 0x0000ff, 900},        // red sampled: replaced
        {10, 5000, 900, 0xff0000, 5000},      // blue sampled: unchanged
        {11, 32768, 32768, 0, 16384},
        {21, 1000, 3000, 0, 63536},
        {30, 40000, 40000, 0, 14464},         // above 22 acts as 0
    };
    patch(50, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        es.current[50].pixmap_accumulator = 0;
        es.current[50].pixmap_grid() = 0;
        blend_pixel_value(50, c.first, 0, 3, c.source);
        blend_pixel_value(50, c.second, c.mode, 3, c.source);
        finish_pixel_map_pass();
        EXPECT_EQ(es.current[50].pixmap_accumulator, c.expected);
        EXPECT_EQ(es.current[50].pixmap_grid(), 3);
    }
}

TEST_F(PixelMapBlend, AdditiveModesMarkTheChannelAndTheFirstWriteOfAStepClearsTheMarks) {
    patch(50, 0);
    blend_pixel_value(50, 100, 22, 3);
    finish_pixel_map_pass();
    EXPECT_EQ(es.current[50].flags2() & 0x30, 0x30);
    es.current[50].pixmap_grid() = 0;   // what the level computation leaves after consuming it
    blend_pixel_value(50, 100, 18, 3);
    finish_pixel_map_pass();
    EXPECT_EQ(es.current[50].flags2() & 0x30, 0x10);
}

TEST_F(PixelMapBlend, TheAccumulatorReachesTheChannelLevelInTheSameStep) {
    patch(50, 0);
    blend_pixel_value(50, 40000, 0, 3);
    blend_pixel_value(50, 40000, 0, 3);
    finish_pixel_map_pass();
    steps(1);
    EXPECT_EQ(out(50), 14464 >> 8);
    steps(1);   // nothing written this step
    EXPECT_EQ(out(50), 0);
}

TEST_F(PixelMapBlend, AttributeSearchFindsTheChannelOfTheSameHead) {
    patch_head_attributes(60, {16, 17, 18, 27});
    EXPECT_EQ(find_head_attribute_channel(61, 27), 63u);
    EXPECT_EQ(find_head_attribute_channel(63, 16), 60u);
    EXPECT_EQ(find_head_attribute_channel(61, 19), 0u);
}

uint16_t accumulator(uint32_t channel) { return es.current[channel].pixmap_accumulator; }

TEST_F(PixelMapBlend, CellModesPickTheChannelsOfTheCellsHead) {
    // Red, green, blue, amber, white, intensity on 60-65; the cell names the three colour channels.
    patch_head_attributes(60, {16, 17, 18, 27, 19, 0});
    cells.assign(1, PixelGridCell{1, {60, 61, 62}, 65, uint16_t(0x1 | pixel_cell_rgb_head), 0});
    grid = PixelGridView{};
    grid.number = 4, grid.width = 1, grid.height = 1, grid.cells = cells.data();
    const uint32_t layer = 0xff8000;   // red 255, green 128, blue 0 (red in bits 16-23)
    const uint32_t source = 0;
    struct Case {
        uint16_t cell_mode;
        std::vector<std::pair<uint32_t, uint16_t>> written;   // channel, accumulator
    };
    const Case cases[] = {
        {0, {{60, 65280}, {61, 32768}, {62, 0}}},
        // amber = 2G + R - B - 65536 with G = 32768: 65536 + 65280 - 0 - 65536
        {8, {{60, 65280}, {61, 32768}, {62, 0}, {63, 65280}}},
        {11, {{63, 65280}}},               // amber alone, with red
        {12, {{64, 65280}}},               // white alone, with red
        {7, {{65, 65280}}},                // the intensity channel
        {32 + 0, {{65, 65280}}},           // attribute 0 of the head
        {32 + 27, {{63, 65280}}},          // attribute 27 of the head
        {15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell_mode);
        output_pixel_map_cells(grid, &layer, &source, c.cell_mode, 0);
        finish_pixel_map_pass();
        for (uint32_t ch = 60; ch <= 65; ++ch) {
            uint16_t expected = 0;
            for (const auto& w : c.written)
                if (w.first == ch) expected = w.second;
            EXPECT_EQ(accumulator(ch), expected) << "channel " << ch;
            es.current[ch].pixmap_accumulator = 0;
            es.current[ch].pixmap_grid() = 0;
        }
    }
}

TEST_F(PixelMapBlend, AGroupCellGivesEveryMemberHeadItsColourOrItsIntensity) {
    patch_head_attributes(70, {0, 16, 17, 18});   // an RGB head with a dimmer
    patch_head_attributes(80, {0});                // a dimmer alone
    const uint32_t members[] = {70, 80};
    ASSERT_EQ(engine_post_group_copy(9, members, 2), 1);
    EngineCommand c;
    take_engine_command(c);
    apply(c);
    cells.assign(1, PixelGridCell{9, {0, 0, 0}, 0, uint16_t(0x1 | pixel_cell_group), 0});
    grid = PixelGridView{};
    grid.number = 4, grid.width = 1, grid.height = 1, grid.cells = cells.data();
    const uint32_t layer = 0x804020, source = 0;
    output_pixel_map_cells(grid, &layer, &source, 0, 0);
    finish_pixel_map_pass();
    EXPECT_EQ(accumulator(71), 0x80 * 256);
    EXPECT_EQ(accumulator(72), 0x40 * 256);
    EXPECT_EQ(accumulator(73), 0x20 * 256);
    EXPECT_EQ(accumulator(70), 0);            // coloured: its dimmer gets nothing
    EXPECT_EQ(accumulator(80), 0x80 * 256);   // the dimmer alone gets red
}

}  // namespace
}  // namespace engine_test
