// The blend stage: how one instance's value merges into a channel's pixel-map accumulator.
#include <gtest/gtest.h>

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
        es.current[50].pixmap_grid = 0;
        blend_pixel_value(50, c.first, 0, 3, c.source);
        blend_pixel_value(50, c.second, c.mode, 3, c.source);
        finish_pixel_map_pass();
        EXPECT_EQ(es.current[50].pixmap_accumulator, c.expected);
        EXPECT_EQ(es.current[50].pixmap_grid, 3);
    }
}

TEST_F(PixelMapBlend, AdditiveModesMarkTheChannelAndTheFirstWriteOfAStepClearsTheMarks) {
    patch(50, 0);
    blend_pixel_value(50, 100, 22, 3);
    finish_pixel_map_pass();
    EXPECT_EQ(es.current[50].flags2 & 0x30, 0x30);
    es.current[50].pixmap_grid = 0;   // what the level computation leaves after consuming it
    blend_pixel_value(50, 100, 18, 3);
    finish_pixel_map_pass();
    EXPECT_EQ(es.current[50].flags2 & 0x30, 0x10);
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
    for (uint32_t k = 0; k < 4; ++k) {
        ChannelPatchRecord r{};
        r.channel = 60 + k;
        r.high_limit = 0xffff;
        r.attribute = uint16_t(k == 3 ? 27 : 16 + k);
        r.head_offset = uint16_t(k);
        patch_record(r);
    }
    EXPECT_EQ(find_head_attribute_channel(61, 27), 63u);
    EXPECT_EQ(find_head_attribute_channel(63, 16), 60u);
    EXPECT_EQ(find_head_attribute_channel(61, 19), 0u);
}

}  // namespace
}  // namespace engine_test
