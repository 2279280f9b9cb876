/*
 * Checks the editing of a head type: adding, deleting, moving and resizing its channels, ranges,
 * presets, macros, slots and elements. Ranges, presets and macros refer to channels by index, so
 * much of the checking is that these numbers follow when the channel list changes. Each test
 * starts from one small head type, makes an edit and reads the lists back. Edits that resize a
 * preset or macro may replace its block, so tests fetch the pointer again before going on. Refused
 * or failed edits must leave the head type as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/heads/personality_edit.h"
#include "core/services/record_memory.h"
#include "core/heads/personality_memory.h"
#include "core/input/command_line_messages.h"

namespace {

// Five channels (attributes 0..4), one range on each of channels 1..4 (dependent on channel 4),
// one preset naming channels 2 and 4, one macro over channels 1 and 4.
class HeadTypeEdit : public ::testing::Test {
protected:
    Personality* p = nullptr;

    void SetUp() override {
        p = new_personality(5);
        p->channels = new_personality_channels(5);
        for (int c = 0; c < 5; ++c) {
            p->channels[c].attribute = c;
            std::snprintf(p->channels[c].name, sizeof p->channels[c].name, "ch%d", c);
        }
        p->range_count = 4;
        p->ranges = new_attribute_ranges(4);
        // Range r sits on channel r + 1, so channel 0 has none. dep_channel is filled in, but the
        // flag 0x02 that makes a range dependent is left for the tests to set.
        for (int r = 0; r < 4; ++r) {
            p->ranges[r].channel = static_cast<uint16_t>(r + 1);
            p->ranges[r].low = 10;
            p->ranges[r].high = 20;
            p->ranges[r].dep_channel = 4;
        }
        PersonalityPreset* pr = insert_personality_preset(p, nullptr, 2);
        pr->entries[0].channel = 2;
        pr->entries[1].channel = 4;
        PersonalityMacro* m = insert_personality_macro(p, nullptr, 1, 2);
        // Macro data starts with one byte per channel naming it, followed by a time and one value
        // per channel for each step. Two channels and one step take 2 + 3 = 5 bytes.
        m->data[0] = 1;
        m->data[1] = 4;
        // Comes last, because the per-channel range counts are derived from the finished range
        // list.
        recount_channel_ranges(p);
    }
    void TearDown() override { free_personality(p); }

    std::vector<int> range_channels() const {
        std::vector<int> v;
        for (int r = 0; r < p->range_count; ++r) v.push_back(p->ranges[r].channel);
        return v;
    }
    std::vector<int> attributes() const {
        std::vector<int> v;
        for (int c = 0; c < p->channel_count; ++c) v.push_back(p->channels[c].attribute);
        return v;
    }
};

// Channel 2 goes and the later ones move down by one. The ranges on 1, 2, 3 and 4 become 1, 2 and
// 3, the dependency on 4 becomes 3, the preset loses its entry for 2, and the macro's channels 1
// and 4 become 1 and 3.
TEST_F(HeadTypeEdit, DeletingAChannelLowersLaterReferencesAndRemovesItsOwn) {
    ASSERT_EQ(delete_personality_channel(p, 2), 1);
    EXPECT_EQ(attributes(), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(range_channels(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->ranges[0].dep_channel, 3);
    ASSERT_EQ(p->presets->entry_count, 1);
    EXPECT_EQ(p->presets->entries[0].channel, 3u);
    EXPECT_EQ(p->macros->data[0], 1);
    EXPECT_EQ(p->macros->data[1], 3);
    // The channel that moved into place 2 keeps only its own range.
    EXPECT_EQ(p->channels[2].range_count, 1);
    // Range 0 belongs to channel 1, so the range of the channel now at place 2 is at index 1.
    EXPECT_EQ(p->channels[2].first_range, 1);
}

TEST_F(HeadTypeEdit, DeletingAChannelRemovesItsMacroColumnAndDependencies) {
    PersonalityMacro* m = p->macros;
    m->data[2] = 5;  // the step's time
    m->data[3] = 11;
    m->data[4] = 44;
    p->ranges[0].range_flags |= 0x02;  // channel 1's range depends on channel 4
    p->ranges[0].dep_value = 7;
    ASSERT_EQ(delete_personality_channel(p, 1), 1);
    ASSERT_EQ(m->channel_count, 1);
    // The macro held 1, 4, 5, 11, 44. Deleting channel 1 takes out both its name and its value 11,
    // lowers 4 to 3, and leaves the step time 5 where it belongs.
    EXPECT_EQ(std::vector<int>(m->data, m->data + 3), (std::vector<int>{3, 5, 44}));
    EXPECT_EQ(range_channels(), (std::vector<int>{1, 2, 3}));

    // The old first range went with its channel, so ranges[0] is now the one that used to sit on
    // channel 2.
    p->ranges[0].range_flags |= 0x02;  // now channel 1's range depends on channel 3 (was 4)
    p->ranges[0].dep_channel = 3;
    ASSERT_EQ(delete_personality_channel(p, 3), 1);
    EXPECT_EQ(range_channels(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(range_is_dependent(p->ranges[0]));
    EXPECT_EQ(p->ranges[0].dep_value, 0);
    // The macro has lost its last channel but is not deleted. With no channel bytes in front, its
    // data begins directly with the step time.
    EXPECT_EQ(m->channel_count, 0);
    EXPECT_EQ(m->data[0], 5);
}

// The new channel goes in front of the given index, so references equal to that index are raised
// too.
TEST_F(HeadTypeEdit, InsertingAtZeroRaisesEveryReference) {
    ASSERT_EQ(insert_personality_channel(p, 0), 1);
    EXPECT_EQ(p->channel_count, 6);
    // A new channel is not blank: it starts with the channel_ltp bit set.
    EXPECT_EQ(p->channels[0].type & channel_ltp, channel_ltp);
    EXPECT_EQ(range_channels(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(p->ranges[3].dep_channel, 5);
    EXPECT_EQ(p->presets->entries[0].channel, 3u);
    EXPECT_EQ(p->macros->data[0], 2);
    EXPECT_EQ(p->macros->data[1], 5);
}

// Channel 4 takes place 1 and channels 1 to 3 each move up by one, so references map 4 to 1, 1 to
// 2, 2 to 3 and 3 to 4.
TEST_F(HeadTypeEdit, MovingChannelFourToOneRewritesItsReferences) {
    ASSERT_EQ(move_personality_channel(p, 4, 1), 1);
    EXPECT_EQ(attributes(), (std::vector<int>{0, 4, 1, 2, 3}));
    // The numbers are rewritten in place and the range list is not sorted again, so the moved
    // channel's range stays last.
    EXPECT_EQ(range_channels(), (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(p->ranges[0].dep_channel, 1);
    EXPECT_EQ(p->presets->entries[0].channel, 3u);
    EXPECT_EQ(p->presets->entries[1].channel, 1u);
    EXPECT_EQ(p->macros->data[0], 2);
    EXPECT_EQ(p->macros->data[1], 1);
}

TEST_F(HeadTypeEdit, ChannelListChangesAreRefusedWhileInUse) {
    p->usage_count = 1;
    EXPECT_EQ(delete_personality_channel(p, 1), 0);
    EXPECT_EQ(insert_personality_channel(p, 1), 0);
    EXPECT_EQ(move_personality_channel(p, 1, 3), 0);
    EXPECT_EQ(set_personality_channel_count(p, 8), 0);
    // Asking for the count the head already has changes nothing, so it succeeds even while the
    // head is in use.
    EXPECT_EQ(set_personality_channel_count(p, 5), 1);
    EXPECT_EQ(p->channel_count, 5);
    EXPECT_EQ(insert_attribute_range(p, 0), 1);  // ranges may still change
}

// With five channels and four ranges, deletes and copies are refused from the count itself.
// Inserts are tried one further, at 6 and 5, because an index equal to the count would mean
// appending.
TEST_F(HeadTypeEdit, OutOfRangeIndicesAreRefused) {
    EXPECT_EQ(delete_personality_channel(p, 5), 0);
    EXPECT_EQ(insert_personality_channel(p, 6), 0);
    EXPECT_EQ(move_personality_channel(p, 5, 0), 0);
    EXPECT_EQ(move_personality_channel(p, 0, 6), 0);
    EXPECT_EQ(copy_personality_channel(p, 0, 5), 0);
    EXPECT_EQ(delete_attribute_range(p, 4), 0);
    EXPECT_EQ(insert_attribute_range(p, 5), 0);
    EXPECT_EQ(attributes(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(HeadTypeEdit, ChannelCountKeepsTheFirstChannelsAndDropsRangesBeyond) {
    ASSERT_EQ(set_personality_channel_count(p, 3), 1);
    EXPECT_EQ(attributes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(p->channels[1].range_count, 1);
    EXPECT_EQ(p->channels[2].range_count, 1);
    // Growing again does not bring the old channel back: its attribute is 0 and not 3. Its range
    // stayed in the list while the channel was gone.
    ASSERT_EQ(set_personality_channel_count(p, 4), 1);
    EXPECT_EQ(p->channels[3].attribute, 0);
    EXPECT_EQ(p->channels[3].range_count, 1);  // the old range of channel 3 is counted again
}

TEST_F(HeadTypeEdit, InsertedRangeFollowsThePreviousOne) {
    std::snprintf(p->ranges[2].name, sizeof p->ranges[2].name, "Open");
    p->ranges[2].value = 7;
    ASSERT_EQ(insert_attribute_range(p, 3), 1);
    const AttributeRange& r = p->ranges[3];
    // The previous range ends at 20, so the new one starts as the single value 21. It takes over
    // channel, value and dependency from that range, but not the name "Open".
    EXPECT_EQ(r.low, 21);
    EXPECT_EQ(r.high, 21);
    EXPECT_EQ(r.value, 7);
    EXPECT_EQ(r.dep_channel, 4);
    EXPECT_EQ(r.channel, 3);
    EXPECT_STREQ(r.name, "");
    EXPECT_EQ(p->channels[3].range_count, 2);

    // A range that ends at 255 leaves no next value, so the one inserted after it starts at 0
    // instead of 256.
    p->ranges[0].high = 255;
    ASSERT_EQ(insert_attribute_range(p, 1), 1);
    EXPECT_EQ(p->ranges[1].low, 0);
    EXPECT_EQ(p->ranges[1].high, 0);
}

// After the changes, ranges 0 and 2 share channel 3 and low 50, so only dep_value can order them,
// and 0 comes before 9. Channel 2's range comes first, which puts the first range of channel 3 at
// index 1.
TEST_F(HeadTypeEdit, RangesSortByChannelLowAndDependency) {
    p->ranges[0].channel = 3;
    p->ranges[0].low = 50;
    p->ranges[2].low = 50;
    p->ranges[2].dep_value = 9;
    ASSERT_EQ(sort_personality_ranges(p), 1);
    EXPECT_EQ(range_channels(), (std::vector<int>{2, 3, 3, 4}));
    EXPECT_EQ(p->ranges[1].dep_value, 0);
    EXPECT_EQ(p->ranges[2].dep_value, 9);
    EXPECT_EQ(p->channels[3].first_range, 1);
    EXPECT_EQ(p->channels[3].range_count, 2);
}

TEST_F(HeadTypeEdit, AddPresetFromNothingAndFromANeighbour) {
    // Not known to the fixture, so the test frees it itself.
    Personality* empty = new_personality(0);
    PersonalityPreset* first = add_personality_preset(empty, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(empty->preset_count, 1);
    EXPECT_EQ(first->entry_count, 1);
    EXPECT_EQ(first->preset_flags & 0x30, 0x20);
    EXPECT_EQ(first->entries[0].channel, 0u);
    // With one preset in the list, place 1 would append and place 2 lies beyond the end.
    EXPECT_EQ(add_personality_preset(empty, 2), nullptr);
    free_personality(empty);

    p->presets->preset_flags = 0x30;
    PersonalityPreset* copy = add_personality_preset(p, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(personality_preset_at(p, 1), copy);
    EXPECT_EQ(copy->entries[1].channel, 4u);
    // The copy takes its neighbour's entries, but both bits of the 0x30 mask are cleared.
    EXPECT_EQ(copy->preset_flags & 0x30, 0);
}

TEST_F(HeadTypeEdit, PresetResizeAndReplaceKeepTheListPlace) {
    PersonalityPreset* second = insert_personality_preset(p, p->presets, 1);
    std::snprintf(p->presets->name, sizeof p->presets->name, "Red");
    // The old preset pointer must not be used after this call. The returned preset takes its place
    // at the head of the list, keeps name and entries, and has a zeroed third entry.
    PersonalityPreset* grown = resize_personality_preset(p, p->presets, 3);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(p->presets, grown);
    EXPECT_EQ(grown->next, second);
    EXPECT_EQ(grown->entries[1].channel, 4u);
    EXPECT_EQ(grown->entries[2].channel, 0u);
    EXPECT_STREQ(grown->name, "Red");
    // Copies from grown onto second. The result is looked up by its place, since second may have
    // been replaced by a larger block.
    ASSERT_EQ(replace_personality_preset(p, grown, second), 1);
    EXPECT_EQ(personality_preset_at(p, 1)->entry_count, 3);
    EXPECT_STREQ(personality_preset_at(p, 1)->name, "Red");
    // A preset that is not in the head type's list is refused, even though the pointer itself is
    // valid.
    PersonalityPreset outside{};
    EXPECT_EQ(resize_personality_preset(p, &outside, 2), nullptr);
    ASSERT_EQ(delete_personality_preset(p, grown), 1);
    EXPECT_EQ(p->preset_count, 1);
}

// Adds a second, larger macro behind the fixture's own, so that the tests also show whether a
// resized macro keeps its place in the list.
class MacroShape : public HeadTypeEdit {
protected:
    // Three channels (5, 6, 7), two steps: times 10 and 20, values 1..3 and 4..6.
    PersonalityMacro* m = nullptr;
    void SetUp() override {
        HeadTypeEdit::SetUp();
        m = insert_personality_macro(p, p->macros, 2, 3);
        const uint8_t bytes[] = {5, 6, 7, 10, 1, 2, 3, 20, 4, 5, 6};
        std::memcpy(m->data, bytes, sizeof bytes);
        std::snprintf(m->name, sizeof m->name, "Lamp");
    }
    std::vector<int> data() const {
        PersonalityMacro* now = personality_macro_at(p, 1);
        // Channel bytes plus steps times (channels + 1) equals (channels + 1) * (steps + 1) - 1.
        // For three channels and two steps that is 4 * 3 - 1 = 11 bytes.
        const size_t n = static_cast<size_t>(now->channel_count + 1) * (now->step_count + 1) - 1;
        return std::vector<int>(now->data, now->data + n);
    }
};

TEST_F(MacroShape, ChannelCountChangesKeepTimesAndValues) {
    ASSERT_EQ(set_macro_channel_count(p, m, 2), 1);
    // The third column disappears from the channel bytes and from both steps: 7, 3 and 6 go, and
    // the times 10 and 20 stay.
    EXPECT_EQ(data(), (std::vector<int>{5, 6, 10, 1, 2, 20, 4, 5}));
    m = personality_macro_at(p, 1);
    EXPECT_STREQ(m->name, "Lamp");
    ASSERT_EQ(set_macro_channel_count(p, m, 4), 1);
    // The dropped values do not return on growing. New columns are zero and are added at the end
    // of each row, so the times move from index 2 and 5 to 4 and 9.
    EXPECT_EQ(data(), (std::vector<int>{5, 6, 0, 0, 10, 1, 2, 0, 0, 20, 4, 5, 0, 0}));
}

TEST_F(MacroShape, GrowingChannelsKeepsAllValues) {
    ASSERT_EQ(set_macro_channel_count(p, m, 4), 1);
    EXPECT_EQ(data(), (std::vector<int>{5, 6, 7, 0, 10, 1, 2, 3, 0, 20, 4, 5, 6, 0}));
}

TEST_F(MacroShape, StepCountKeepsTheFirstRowsWhole) {
    ASSERT_EQ(set_macro_step_count(p, m, 4), 1);
    m = personality_macro_at(p, 1);
    EXPECT_EQ(m->step_count, 4);
    ASSERT_EQ(set_macro_step_count(p, m, 1), 1);
    // Growing to four steps and then shrinking to one must leave the first time and its values
    // unchanged.
    EXPECT_EQ(data(), (std::vector<int>{5, 6, 7, 10, 1, 2, 3}));
    EXPECT_EQ(p->macro_count, 2);
    // The first macro must link to the current block, not to one that a resize replaced.
    EXPECT_EQ(p->macros->next, personality_macro_at(p, 1));
}

TEST_F(MacroShape, ReplaceCopiesDataAndClearsTheIcon) {
    m->icon = 9;
    ASSERT_EQ(replace_personality_macro(p, m, p->macros), 1);
    EXPECT_EQ(p->macros->channel_count, 3);
    EXPECT_EQ(p->macros->icon, 0u);
    // The copy goes from m onto the first macro. With three channel bytes in front, index 3 holds
    // the time of the first step.
    EXPECT_EQ(p->macros->data[3], 10);
    EXPECT_STREQ(p->macros->name, "Lamp");
}

TEST_F(HeadTypeEdit, SlotsAndElements) {
    ASSERT_EQ(insert_multi_patch_slot(p, 0), 1);
    std::snprintf(p->slots[0].head_file, sizeof p->slots[0].head_file, "a_b");
    ASSERT_EQ(insert_multi_patch_slot(p, 1), 1);
    // A slot inserted after another starts as a copy of the one before it.
    EXPECT_STREQ(p->slots[1].head_file, "a_b");
    ASSERT_EQ(delete_multi_patch_slot(p, 0), 1);
    EXPECT_EQ(p->slot_count, 1);
    // Only slot 0 is left, so a copy to place 1 has no target and is refused.
    EXPECT_EQ(copy_multi_patch_slot(p, 0, 1), 0);

    ASSERT_EQ(resize_personality_elements(p, 3), 1);
    p->element_entries[0].x = 1.5f;
    ASSERT_EQ(copy_personality_element(p, 0, 2), 1);
    EXPECT_EQ(p->element_entries[2].x, 1.5f);
    // Resizing to no elements also releases the array, so the pointer must be null and not just
    // the count zero.
    ASSERT_EQ(resize_personality_elements(p, 0), 1);
    EXPECT_EQ(p->element_entries, nullptr);
    EXPECT_EQ(p->element_entry_count, 0);
}

TEST_F(HeadTypeEdit, AllocationFailureLeavesTheHeadTypeUnchanged) {
    // Makes the next allocation fail, which here is one the insert needs.
    fail_next_show_allocations(1);
    EXPECT_EQ(insert_personality_channel(p, 1), 0);
    EXPECT_EQ(p->channel_count, 5);
    // If references were raised before the memory was secured, this would read 2, 3, 4, 5.
    EXPECT_EQ(range_channels(), (std::vector<int>{1, 2, 3, 4}));
}

// A macro or sub-head that finds no memory says what ran out, and the head type keeps its own.
TEST_F(HeadTypeEdit, AFailedMacroOrSubHeadSaysWhatRanOutAndLeavesTheHeadType) {
    const struct {
        const char* message;
        // Plain function pointers are enough, since the lambdas capture nothing and receive the
        // head type as an argument.
        bool (*add)(Personality*);
        uint16_t (*count)(const Personality*);
    } cases[] = {
        {"Out of space for macro data", [](Personality* h) { return insert_personality_macro(h, nullptr, 1, 2) != nullptr; },
         [](const Personality* h) { return h->macro_count; }},
        {"Out of space for multi patch data", [](Personality* h) { return insert_multi_patch_slot(h, 0) == 1; },
         [](const Personality* h) { return h->slot_count; }},
    };
    for (const auto& c : cases) {
        const uint16_t before = c.count(p);
        // Cleared on each pass, so that the message found at the end comes from this failure and
        // not from the previous case.
        clear_recent_command_line_messages();
        fail_next_show_allocations(1);
        EXPECT_FALSE(c.add(p)) << c.message;
        EXPECT_EQ(c.count(p), before) << c.message;
        const auto messages = recent_command_line_messages();
        ASSERT_FALSE(messages.empty()) << c.message;
        EXPECT_EQ(messages.back().text, c.message);
        EXPECT_TRUE(messages.back().error) << c.message;
    }
}

}  // namespace
