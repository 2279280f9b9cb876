/*
 * Checks small pure helpers by fixed input and expected output: path shortening, DMX byte reads,
 * the input protocol table, random numbers, mode names and layer letters. The tests share no
 * state, so they can run in any order. Many cases sit on the edge of a range, pinning both the
 * last accepted value and the fallback just past it, so a new mode or table row means changing the
 * numbers here too.
 */
#include "media/src/media_helpers.h"

#include "media/src/media_types.h"
#include "media/src/mode_names.h"

#include <algorithm>
#include <iterator>
#include <gtest/gtest.h>

namespace {

TEST(MediaHelpers, ShortNameIsTheBankFolderAndTheNumberedFile) {
    EXPECT_EQ(short_media_path("/data/show/media/001/001_Test_card.png"), "001/001_Test_card.png");
    EXPECT_EQ(short_media_path("/tmp/clip.mov"), "/tmp/clip.mov");
    EXPECT_EQ(short_media_path(""), "");
}

TEST(MediaHelpers, DmxReadsAreBigEndianAndAdvance) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    const uint8_t* cursor = bytes;
    // 0x12 * 256 + 0x34 is 4608 + 52 = 4660; swapped bytes would give 0x3412.
    EXPECT_EQ(dmx_read16(cursor), 4660u);
    EXPECT_EQ(cursor, bytes + 2);
    // Rewound so the 24-bit read takes the first three bytes and leaves 0x78 for the 8-bit read
    // after it.
    cursor = bytes;
    EXPECT_EQ(dmx_read24(cursor), 0x123456u);
    EXPECT_EQ(dmx_read8(cursor), 0x78u);
    EXPECT_EQ(cursor, bytes + 4);
}

// The protocol table by index, with the universe numbering each shows; a lookup past its end
// gives Art-Net's row.
TEST(MediaHelpers, TheInputProtocolTableHasItsFourRowsAndFallsBackToArtNet) {
    struct Row {
        const char* name;
        int id, first, last, offset, code;
    };
    // sACN counts from 1 to 256, and its offset of -1 brings that to 0 to 255, the span Art-Net
    // has without an offset.
    const Row rows[] = {{"Art-Net", 0, 0, 255, 0, 1}, {"sACN", 1, 1, 256, -1, 2}, {"Pathport", 2, 0, 255, 0, -1},
                        {"Polvane", 3, 0, 0, 0, -1}};
    // Must stop the test on failure, since the loop below indexes four rows.
    ASSERT_EQ(std::size(dmx_input_protocol_table), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        const DmxInputProtocol& r = dmx_input_protocol_table[i];
        EXPECT_STREQ(r.name, rows[i].name);
        EXPECT_EQ(r.id, rows[i].id);
        EXPECT_EQ(r.first, rows[i].first);
        EXPECT_EQ(r.last, rows[i].last);
        EXPECT_EQ(r.offset, rows[i].offset);
        EXPECT_EQ(r.code, rows[i].code);
        // Compares addresses, so the lookup has to return the table's own row and not a copy.
        EXPECT_EQ(&dmx_input_protocol(i), &r);
    }
    EXPECT_EQ(dmx_input_protocol_max, 4u);
    EXPECT_EQ(&dmx_input_protocol(4), &dmx_input_protocol_table[0]);
    EXPECT_EQ(&dmx_input_protocol(200), &dmx_input_protocol_table[0]);
}

TEST(MediaHelpers, RandomUnitStaysWithinMinusOneToOne) {
    // Each starts beyond the opposite end of the range, so the first draw replaces both.
    float low = 2, high = -2;
    for (int i = 0; i < 10000; ++i) {
        const float r = random_unit();
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_GE(low, -1.0f);
    // 32767 / 16383 is about 2.00006, so the upper bound lies a hair above 1.
    EXPECT_LE(high, 32767 / 16383.0f - 1);
    EXPECT_LT(low, -0.9f);
    EXPECT_GT(high, 0.9f);
}

TEST(ModeNames, NamesAndDmxValues) {
    EXPECT_STREQ(play_mode_name(play_mode_from_dmx(200)), "Loop");
    EXPECT_STREQ(play_mode_name(9), "<unknown mode>");
    EXPECT_TRUE(play_mode_runs(BOUNCE));
    EXPECT_FALSE(play_mode_runs(PAUSE));
    EXPECT_STREQ(loop_mode_name(loop_mode_from_byte(3)), "Loop");
    EXPECT_STREQ(loop_mode_name(7), "<unknown loop>");
    EXPECT_STREQ(mirror_mode_name(0x15), "H Mirror");
    EXPECT_STREQ(mirror_mode_name(11), "VMi+HFl");
    EXPECT_EQ(mirror_mode_from_value(0x15), 0x15u);
    // Only the two flip bits turn the picture over; the mirrors (bits 2, 3) are the shader's.
    const struct { unsigned mode; bool h, v; } flips[] = {{0, false, false}, {1, true, false}, {2, false, true},
                                                          {3, true, true}, {4, false, false}, {8, false, false}, {13, true, false}};
    // For example 13 is 8 + 4 + 1: only bit 0 is a flip, so h is true and v false.
    for (const auto& f : flips) {
        EXPECT_EQ(mirror_h_flip(f.mode), f.h) << f.mode;
        EXPECT_EQ(mirror_v_flip(f.mode), f.v) << f.mode;
    }
    EXPECT_STREQ(scroll_direction_name(7), "<unknown Direction>");
    EXPECT_STREQ(scroll_direction_name(8), "Diagonal");
    // Direction 8 has a name but is not reachable from DMX, where it falls back to 0.
    EXPECT_EQ(scroll_direction_from_dmx(8), 0);
    EXPECT_EQ(reverse_scroll_direction(1), 2);
    EXPECT_EQ(reverse_scroll_direction(7), 0);
    EXPECT_STREQ(colour_fx_name(colour_fx_from_dmx(10)), "None");
    EXPECT_STREQ(physical_fx_name(6), "<unknown phys FX>");
    EXPECT_EQ(scale_mode_from_dmx(12), 0);
    EXPECT_STREQ(scale_mode_name(11), "Layer 8");
    EXPECT_EQ(scale_mode_layer(4), 0);
    // 9999 stands for no layer: mode 4 is layer index 0, and 3 lies just below it.
    EXPECT_EQ(scale_mode_layer(3), 9999);
    EXPECT_EQ(blend_mode_from_dmx(4), 4);
    EXPECT_EQ(blend_mode_from_dmx(5), 0);
    EXPECT_STREQ(blend_mode_name(4), "<unknown blend>");
    EXPECT_STREQ(blend_mode_name(3), "Max Colour");
}

TEST(MediaHelpers, LayerLettersFollowTheIndex) {
    const struct {
        LayerIndex index;
        char letter;
    } cases[] = {{0, '1'}, {7, '8'}, {8, 't'}, {9, 'o'}, {10, '#'}, {11, 'h'}, {12, '-'}, {-1, '-'}, {no_layer, '-'}};
    for (const auto& c : cases) {
        EXPECT_EQ(layer_letter(c.index), c.letter) << c.index;
        // The context must carry the same letter as the direct lookup, out-of-range indices
        // included.
        EXPECT_EQ(media_layer_context(c.index).letter, c.letter) << c.index;
    }
}

}  // namespace
