/*
 * Changes the type of a patched head and checks that its programming follows. morph_head takes a
 * channel of the head, not necessarily the first, and turns the head into current_personality, a
 * global that must be set beforehand. Cues, groups, palettes and layout items are then expected at
 * the new channels, with levels converted as in the 256-value table that build_morph_value_map
 * fills. The new head ends at the old address if it fits there, and otherwise stays at another
 * place without output.
 */
#include "core/show/tests/show_fixture.h"

#include "core/programmer/head_morph.h"
#include "core/programmer/palette_maintenance.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/show/show_hooks.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"

namespace {

class HeadMorph : public ShowTest {
protected:
    Personality* wheel = nullptr;  // Int, Col1, Pan
    Personality* mix = nullptr;    // Int, Cyan, Magenta, Yellow, Pan
    void SetUp() override {
        ShowTest::SetUp();
        wheel = make_type("Wheel", {0, 6, 4});
        mix = make_type("Mix", {0, 16, 17, 18, 4});
    }
    // current_personality outlives a test, so it goes back to null here; RefusalsChangeNothing
    // counts on starting without one.
    void TearDown() override {
        current_personality = nullptr;
        clear_layout_items();
        ShowTest::TearDown();
    }
    static Cue* cue_with(uint16_t n, std::initializer_list<std::pair<uint32_t, uint8_t>> entries) {
        Cue* c = new_cue(n, static_cast<uint32_t>(entries.size()), 0);
        uint32_t i = 0;
        for (auto e : entries) c->entries[i++] = {e.first, e.second, 0, 0};
        cue_table[n] = c;
        return c;
    }
    // Removed entries stay in the array and in entry_count, marked by their reference, so they are
    // skipped here. The others come back in stored order, which the comparisons in the tests
    // depend on. The cue must exist.
    static std::vector<std::pair<uint32_t, int>> cue_entries(uint16_t n) {
        std::vector<std::pair<uint32_t, int>> v;
        for (uint32_t i = 0; i < cue_table[n]->entry_count; ++i)
            if (cue_table[n]->entries[i].reference != cue_entry_removed)
                v.emplace_back(cue_table[n]->entries[i].channel, cue_table[n]->entries[i].level);
        return v;
    }
    // The array has no spare room, so one more range means a new array: the old ranges are copied
    // before they are freed, and the new one fills the last slot. range_count still holds the old
    // size until that slot is taken.
    static void add_range(Personality* p, uint16_t channel, uint8_t low, uint8_t high, const char* name) {
        AttributeRange* grown = new_attribute_ranges(static_cast<uint16_t>(p->range_count + 1));
        if (p->ranges) std::memcpy(grown, p->ranges, sizeof(AttributeRange) * p->range_count);
        free_attribute_ranges(p->ranges);
        p->ranges = grown;
        AttributeRange& r = p->ranges[p->range_count++];
        r.channel = channel, r.low = low, r.high = high;
        std::snprintf(r.name, sizeof r.name, "%s", name);
    }
};

TEST_F(HeadMorph, WheelHeadBecomesMixingHeadWithItsProgrammingGroupAndPlace) {
    patch(1, 5, wheel);
    patch(4, 6, generic_dimmer());
    cue_with(1, {{1, 200}, {2, 40}, {3, 128}});
    make_group(1, {1});
    const uint32_t item = create_head_layout_item(1);
    current_personality = mix;
    // The larger head needs channel 4: the dimmer there is patched, so the new head stays aside.
    ASSERT_EQ(morph_head(1), 1);
    EXPECT_EQ(last_message(), "Head does not fit - unpatching");
    // The head's own fit check at the old address told why.
    const auto messages = recent_command_line_messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].text, "Channel already in use");
    EXPECT_EQ(at(1).personality, nullptr);
    const uint32_t start = 6;
    EXPECT_EQ(at(start).personality, mix);
    EXPECT_EQ(at(start).head_number, 5u);
    // A head that didn't fit still counts as morphed, with a result of 1. This flag tells it from
    // one back at its old address, where the next test finds the flag clear.
    EXPECT_TRUE(at(start).patch_flags & patch_no_output);
    // Col1 feeds all three mixing channels; Int and Pan carry straight over.
    EXPECT_EQ(cue_entries(1), (std::vector<std::pair<uint32_t, int>>{{6, 200}, {7, 40}, {8, 40}, {9, 40}, {10, 128}}));
    // The group member is moved, not added: the count stays 1 and the old channel is gone.
    EXPECT_EQ(group_at(1)->member_count, 1u);
    EXPECT_EQ(group_at(1)->members[0], start);
    const LayoutItem* li = find_layout_item(item);
    ASSERT_NE(li, nullptr);
    EXPECT_EQ(li->channel, start);
    EXPECT_EQ(li->head_type_id, mix->id);
    EXPECT_EQ(wheel->usage_count, 0);
}

TEST_F(HeadMorph, MorphedHeadMovesBackToTheOldAddress) {
    patch(11, 7, wheel);
    std::snprintf(at(11).text, sizeof at(11).text, "Stage left");
    std::snprintf(at(12).text, sizeof at(12).text, "Stage left");
    std::snprintf(at(13).text, sizeof at(13).text, "Stage left");
    cue_with(2, {{11, 10}, {13, 255}});
    current_personality = mix;
    // Channel 12 is the middle of the head, yet the whole head from 11 is morphed. Pan is the
    // third channel of wheel and the fifth of mix, so its level moves from 13 to 15.
    ASSERT_EQ(morph_head(12), 1);
    EXPECT_EQ(at(11).personality, mix);
    EXPECT_EQ(at(11).head_number, 7u);
    EXPECT_EQ(at(15).head_offset, 4);
    EXPECT_FALSE(at(11).patch_flags & patch_no_output);
    EXPECT_STREQ(at(15).text, "Stage left");  // the operator's name is kept
    EXPECT_EQ(cue_entries(2), (std::vector<std::pair<uint32_t, int>>{{11, 10}, {15, 255}}));
    EXPECT_EQ(at(16).personality, nullptr);
}

TEST_F(HeadMorph, RefusalsChangeNothing) {
    patch(1, 1, wheel);
    EXPECT_EQ(morph_head(1), 0);  // no current head type
    current_personality = mix;
    EXPECT_EQ(morph_head(300), 0);  // no head there
    at(1).selection_flags |= SEL_IN_PROGRAMMER;
    EXPECT_EQ(morph_head(1), 0);
    EXPECT_EQ(last_message(), "Programmer must be clear before morphing heads");
    // Cleared again so that the next refusal has a cause of its own.
    at(1).selection_flags &= ~SEL_IN_PROGRAMMER;
    // Fill every channel after the head: no room for the new head anywhere.
    for (uint32_t c = 4; c <= 512; ++c) patch(c, c, generic_dimmer());
    EXPECT_EQ(morph_head(1), 0);
    EXPECT_EQ(last_message(), "No room to morph heads");
    EXPECT_EQ(at(1).personality, wheel);
    // The patch is still full here, yet the message is about the multi part type, so that check
    // comes before the search for room.
    Personality* master = make_type("Master", {0}, person_master);
    current_personality = master;
    EXPECT_EQ(morph_head(1), 0);
    EXPECT_EQ(last_message(), "Can't morph to multi part head");
}

TEST_F(HeadMorph, ValuesFollowMatchingRangesAndPanRanges) {
    Personality* a = make_type("A", {8, 4});
    Personality* b = make_type("B", {8, 4});
    add_range(a, 0, 0, 9, "Open");
    add_range(a, 0, 10, 19, "Stars");
    // b lists its ranges in the other order, so matching by position would give wrong levels.
    add_range(b, 0, 100, 120, "Stars");
    add_range(b, 0, 0, 5, "Open");
    a->pan_range = 540;
    b->pan_range = 360;
    uint8_t map[256];
    // A matched range is stretched to the new one: 10 to 19 becomes 100 to 120, so level v gives
    // 100 + 20 * (v - 10) / 9 in whole numbers, and the 15 in the cue below gives 111.
    build_morph_value_map(a, 0, b, 0, map);
    EXPECT_EQ(map[10], 100);
    EXPECT_EQ(map[19], 120);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[9], 5);
    EXPECT_EQ(map[200], 200);  // outside every range: unchanged

    patch(1, 1, a);
    cue_with(1, {{1, 15}, {2, 150}});
    current_personality = b;
    ASSERT_EQ(morph_head(1), 1);
    const auto entries = cue_entries(1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].second, 100 + 20 * 5 / 9);
    // The same angle on a pan of two thirds the range: 1.5 times as far from the centre.
    EXPECT_EQ(entries[1].second, 161);
}

// A palette entry that follows another palette holds that palette's value: both are mapped, or
// the two would disagree once the head has its new type.
TEST_F(HeadMorph, PaletteValuesFollowTheRangesWithOrWithoutAReference) {
    Personality* a = make_type("A", {8});
    Personality* b = make_type("B", {8});
    add_range(a, 0, 10, 19, "Stars");
    add_range(b, 0, 100, 120, "Stars");
    patch(1, 1, a);
    // The palettes follow the patch as the console wires them.
    show_hooks().copy_channel_in_palettes = [](uint32_t from, uint32_t to) { copy_channel_in_all_palettes(from, to); };
    show_hooks().remove_channel_from_palettes = [](uint32_t ch) { remove_channel_from_all_palettes(ch); };
    const uint16_t stars = palette_id(4, 1), look = palette_id(4, 2);
    ASSERT_EQ(new_single_entry_palette(1, 15, "Stars", stars, palette_slot(stars), 0), 1);
    ASSERT_EQ(new_single_entry_palette(1, 15, "Look", look, palette_slot(look), 0), 1);
    (*palette_slot(look))->entries[0].reference = palette_reference(stars);
    current_personality = b;
    ASSERT_EQ(morph_head(1), 1);
    // 100 / 9 is cut to 11, so the stored 15 must become 111 in both palettes.
    const int mapped = 100 + 20 * 5 / 9;
    EXPECT_EQ((*palette_slot(stars))->entries[0].level, mapped);
    EXPECT_EQ((*palette_slot(look))->entries[0].level, mapped);
    clear_palette_tables();
}

// A range with the old range's identifier wins over an earlier one that only shares its name.
TEST_F(HeadMorph, RangesMatchByIdentifierBeforeName) {
    Personality* a = make_type("A", {8});
    Personality* b = make_type("B", {8});
    add_range(a, 0, 10, 19, "Stars");
    a->ranges[0].value = 0x0A000005;
    add_range(b, 0, 40, 49, "Stars");
    add_range(b, 0, 100, 109, "Dots");
    // "Dots" now carries the same value as the "Stars" range of a, so level 10 must go to 100 and
    // not to 40. Both ranges are ten levels wide, which takes 19 to 109.
    b->ranges[1].value = 0x0A000005;
    uint8_t map[256];
    build_morph_value_map(a, 0, b, 0, map);
    EXPECT_EQ(map[10], 100);
    EXPECT_EQ(map[19], 109);
    b->ranges[1].value = 0x0A000006;   // no identifier in common: the name decides
    build_morph_value_map(a, 0, b, 0, map);
    EXPECT_EQ(map[10], 40);
}

// With different manufacturers no level carries over: both ends of the table hold 33, the low byte
// of the default level. Once the manufacturer is the same as that of a, 255 stays 255.
TEST_F(HeadMorph, ControlChannelsOfAnotherMakerTakeTheDefault) {
    Personality* a = make_type("A", {20});
    Personality* b = make_type("B", {20});
    std::snprintf(b->manufacturer, sizeof b->manufacturer, "Other");
    b->channels[0].default_level = 0x100 | 33;
    uint8_t map[256];
    build_morph_value_map(a, 0, b, 0, map);
    EXPECT_EQ(map[0], 33);
    EXPECT_EQ(map[255], 33);
    std::snprintf(b->manufacturer, sizeof b->manufacturer, "Test");
    build_morph_value_map(a, 0, b, 0, map);
    EXPECT_EQ(map[255], 255);
}

// The cell head has two elements of two channels, 1-2 and 3-4. Morphing from channel 3 converts
// the first element as well. A wheel takes three channels, so the second head starts at 4 and the
// level 33 moves there from 3; the head numbers run on from 20 to 21.
TEST_F(HeadMorph, SubHeadsBecomeSeparateHeads) {
    Personality* cell = make_type("Cell", {0, 6}, person_repeat);
    cell->element_count = 2;
    current_personality = cell;
    ASSERT_EQ(patch_head(1, 20, cell), 1);
    rebuild_patch_indexes();
    cue_with(1, {{1, 11}, {3, 33}});
    current_personality = wheel;
    ASSERT_EQ(morph_head(3), 1);
    EXPECT_EQ(at(1).personality, wheel);
    EXPECT_EQ(at(1).head_number, 20u);
    EXPECT_EQ(at(4).personality, wheel);
    EXPECT_EQ(at(4).head_number, 21u);
    EXPECT_FALSE(at(1).patch_flags & patch_multipart);
    EXPECT_EQ(cue_entries(1), (std::vector<std::pair<uint32_t, int>>{{1, 11}, {4, 33}}));
}

// Both elements take the wheel's first two levels, so 50 and 60 appear twice. Pan has no
// counterpart in cell, and its 70 drops out of the cue. Two elements of two channels fill 1 to 4,
// which leaves channel 5 empty.
TEST_F(HeadMorph, PlainHeadIntoAnElementHeadGivesEveryElementItsProgramming) {
    Personality* cell = make_type("Cell", {0, 6}, person_repeat);
    cell->element_count = 2;
    patch(1, 30, wheel);
    cue_with(1, {{1, 50}, {2, 60}, {3, 70}});
    current_personality = cell;
    ASSERT_EQ(morph_head(1), 1);
    EXPECT_EQ(at(1).personality, cell);
    EXPECT_EQ(at(1).head_number, 30u);
    EXPECT_EQ(at(3).head_number, 31u);
    EXPECT_TRUE(at(3).patch_flags & patch_multipart);
    EXPECT_EQ(cue_entries(1), (std::vector<std::pair<uint32_t, int>>{{1, 50}, {2, 60}, {3, 50}, {4, 60}}));
    EXPECT_EQ(at(5).personality, nullptr);
}

}  // namespace
