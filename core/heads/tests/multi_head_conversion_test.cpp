/*
 * Checks the conversion of a multi-element head, which describes one element and a repeat count,
 * into a duplicated head that spells out each element's channels, and the conversion back. Heads
 * are built by hand, converted in place and compared channel by channel, including ranges and
 * presets. Where base channels are combined with a separate companion type, the way back creates a
 * new companion and passes it to a save hook. Refusals return 0 and are recognised by the newest
 * command line message, so the message list is cleared before each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/heads/multi_head_conversion.h"
#include "core/heads/personality_edit.h"
#include "core/heads/tests/test_channel_attributes.h"
#include "core/input/command_line_messages.h"
#include "core/heads/personality_memory.h"
#include "core/heads/personality_registry.h"
#include "core/heads/heads_hooks.h"

namespace {

// Heads made by the helpers belong to the fixture through made and are freed one by one in
// TearDown. Companion types belong to the registry and must not be put into made, or they would be
// released twice. The save hook is global, so TearDown unsets it for the tests that follow.
class MultiHeadConversion : public ::testing::Test {
protected:
    std::vector<Personality*> made;
    void SetUp() override { clear_recent_command_line_messages(); }
    void TearDown() override {
        for (Personality* p : made) free_personality(p);
        heads_hooks().save_companion_head_file = nullptr;
        clear_personality_list();   // the companion types, which live in the registry
    }
    Personality* head(std::initializer_list<int> attributes, uint32_t options) {
        Personality* p = new_personality(static_cast<uint16_t>(attributes.size()));
        made.push_back(p);
        p->channels = new_personality_channels(p->channel_count);
        set_test_channel_attributes(p, attributes);
        p->options = options;
        return p;
    }
    // A duplicated head from (element, attribute) pairs.
    Personality* duplicated(std::initializer_list<std::pair<int, int>> channels) {
        Personality* p = new_personality(static_cast<uint16_t>(channels.size()));
        made.push_back(p);
        p->channels = new_personality_channels(p->channel_count);
        int k = 0;
        for (auto [element, attribute] : channels) {
            p->channels[k].element = static_cast<uint16_t>(element);
            // The index moves on only in this second write, so that the element and the attribute
            // of a pair land on the same channel.
            p->channels[k++].attribute = attribute;
        }
        p->options = person_duplicate;
        return p;
    }
    // Looks at the newest message only, and gives an empty string when there is none or when it is
    // not an error.
    static std::string last_error() {
        const auto m = recent_command_line_messages();
        return m.empty() || !m.back().error ? std::string() : m.back().text;
    }
};

TEST_F(MultiHeadConversion, RepeatedElementsWriteOutAndComeBackWithTheirRanges) {
    Personality* p = head({0, 6, 16}, person_repeat);
    p->element_count = 4;
    p->range_count = 2;
    p->ranges = new_attribute_ranges(2);
    // Both ranges sit on channel 1, the colour channel with attribute 6, and cover values 0 to 9
    // and 10 to 19.
    p->ranges[0].channel = 1, p->ranges[0].low = 0, p->ranges[0].high = 9;
    std::snprintf(p->ranges[0].name, sizeof p->ranges[0].name, "Open");
    p->ranges[1].channel = 1, p->ranges[1].low = 10, p->ranges[1].high = 19;
    std::snprintf(p->ranges[1].name, sizeof p->ranges[1].name, "Red");
    // Refreshes each channel's first_range and range_count, which must agree with the range list
    // after it was filled by hand.
    recount_channel_ranges(p);

    ASSERT_EQ(convert_multi_to_duplicate(p), 1);
    // Three channels times four elements.
    ASSERT_EQ(p->channel_count, 12);
    EXPECT_EQ(p->options & (person_repeat | person_duplicate), person_duplicate);
    const int attributes[] = {0, 6, 16};
    for (uint16_t j = 0; j < 12; ++j) {
        // Elements count from 1 and their channels lie together: channel 7 gives 7 / 3 + 1 = 3,
        // and 7 % 3 = 1 makes it that element's colour channel.
        EXPECT_EQ(p->channels[j].element, j / 3 + 1) << j;
        EXPECT_EQ(p->channels[j].attribute, attributes[j % 3]) << j;
        // Every element's colour channel names its values.
        EXPECT_EQ(p->channels[j].range_count, j % 3 == 1 ? 2 : 0) << j;
    }
    // Channel 10 is the colour channel of element 4. Its first range is "Open", so the one after
    // it must be "Red".
    EXPECT_STREQ(p->ranges[p->channels[10].first_range + 1].name, "Red");

    ASSERT_EQ(convert_duplicate_to_multi(p), 1);
    EXPECT_EQ(p->channel_count, 3);
    EXPECT_EQ(p->part_channels, 3);
    EXPECT_EQ(p->element_count, 4);
    EXPECT_EQ(p->options & (person_repeat | person_duplicate), person_repeat);
    // The four copies of the range pair fold back into the single pair on channel 1.
    EXPECT_EQ(p->range_count, 2);
    EXPECT_EQ(p->channels[1].range_count, 2);
    for (uint16_t j = 0; j < 3; ++j) EXPECT_EQ(p->channels[j].element, 0) << j;
}

// The hook lambda captures nothing, so it hands the companion to the test through this variable.
// Each pass of the loop resets it, so a pointer left by the previous layout cannot satisfy the
// check.
Personality* saved_companion = nullptr;

// Base channels (intensity, pan) with a three-channel companion type (red, green, blue) of three
// elements: written out as a duplicated head with the companion's range and preset on element 1,
// and back again with a new companion type of element 1's channels, saved as a head file.
TEST_F(MultiHeadConversion, BaseChannelsWithACompanionTypeWriteOutAndComeBackWithANewCompanion) {
    struct Case {
        uint32_t kind;
        std::vector<int> attributes;   // of the duplicated head
        uint16_t first_element;        // its first element channel
        uint16_t pan;                  // its pan channel
    };
    // With the elements after the base, channels 0 and 1 are intensity and pan and the elements
    // fill 2 to 10. With the elements before it, they fill 0 to 8 and the base moves to 9 and 10.
    const Case cases[] = {
        {person_elements_after, {0, 4, 16, 17, 18, 16, 17, 18, 16, 17, 18}, 2, 1},
        {person_elements_before, {16, 17, 18, 16, 17, 18, 16, 17, 18, 0, 4}, 0, 10},
    };
    // Only records the head type and returns 1, so no file is written.
    heads_hooks().save_companion_head_file = [](Personality* p) {
        saved_companion = p;
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        saved_companion = nullptr;
        Personality* p = head({0, 4}, c.kind);
        std::snprintf(p->file_name, sizeof p->file_name, "Acme_Bar_8ch");
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
        std::snprintf(p->short_name, sizeof p->short_name, "Bar");
        std::snprintf(p->mode, sizeof p->mode, "8ch");
        // part_channels is the channel count of one element and has to match the three-channel
        // companion registered below.
        p->element_count = 3, p->part_channels = 3;
        p->range_count = 1;
        p->ranges = new_attribute_ranges(1);
        p->ranges[0].channel = 1, p->ranges[0].low = 0, p->ranges[0].high = 9;
        std::snprintf(p->ranges[0].name, sizeof p->ranges[0].name, "Home");
        recount_channel_ranges(p);
        // other_part is not set yet, so the conversion has no companion to copy from. It refuses
        // and leaves the two base channels alone.
        EXPECT_EQ(convert_multi_to_duplicate(p), 0);
        EXPECT_EQ(last_error(), "Extra person not loaded");
        EXPECT_EQ(p->channel_count, 2);

        uint16_t id = 0;
        Personality* cell = nullptr;
        // Registered instead of built with head(), so the registry owns the companion.
        ASSERT_TRUE(register_personality("Acme_Bar_cell", &id, 3, false, &cell));
        set_test_channel_attributes(cell, {16, 17, 18});
        cell->range_count = 1;
        cell->ranges = new_attribute_ranges(1);
        cell->ranges[0].channel = 0, cell->ranges[0].low = 250, cell->ranges[0].high = 255;
        std::snprintf(cell->ranges[0].name, sizeof cell->ranges[0].name, "Full");
        recount_channel_ranges(cell);
        PersonalityPreset* white = insert_personality_preset(cell, nullptr, 3);
        ASSERT_NE(white, nullptr);
        // Each entry pairs a channel of the companion, counted from 0, with the value 255.
        for (uint16_t k = 0; k < 3; ++k) white->entries[k] = {k, 255};
        std::snprintf(white->name, sizeof white->name, "White");
        p->other_part = cell;

        ASSERT_EQ(convert_multi_to_duplicate(p), 1);
        ASSERT_EQ(p->channel_count, c.attributes.size());
        for (uint16_t j = 0; j < p->channel_count; ++j) {
            EXPECT_EQ(p->channels[j].attribute, c.attributes[j]) << j;
            const bool element = j >= c.first_element && j < c.first_element + 9;
            // In the layout with the elements after the base, channel 5 gives (5 - 2) / 3 + 1 = 2.
            // Base channels keep element 0.
            EXPECT_EQ(p->channels[j].element, element ? (j - c.first_element) / 3 + 1 : 0) << j;
        }
        // The layout bit must go when the duplicate bit comes, since the mask covers both and only
        // the duplicate bit may remain.
        EXPECT_EQ(p->options & (c.kind | person_duplicate), person_duplicate);
        // The companion's channels are now written into the head itself, so the link to it is
        // dropped.
        EXPECT_EQ(p->other_part, nullptr);
        ASSERT_EQ(p->channels[c.first_element].range_count, 1);
        EXPECT_STREQ(p->ranges[p->channels[c.first_element].first_range].name, "Full");
        ASSERT_EQ(p->channels[c.pan].range_count, 1);
        EXPECT_STREQ(p->ranges[p->channels[c.pan].first_range].name, "Home");
        ASSERT_EQ(p->preset_count, 1);
        // The companion's channel 0 has been shifted to where element 1 starts, which is 2 or 0
        // depending on the layout.
        EXPECT_EQ(p->presets->entries[0].channel, c.first_element);

        ASSERT_EQ(convert_duplicate_to_multi(p), 1) << last_error();
        EXPECT_EQ(p->channel_count, 2);
        EXPECT_EQ(p->channels[0].attribute, 0);
        EXPECT_EQ(p->channels[1].attribute, 4);
        // The layout is worked out again from the position of the element channels, and must be
        // the one the head started with.
        EXPECT_EQ(p->options & (person_elements_before | person_elements_after | person_duplicate), c.kind);
        EXPECT_EQ(p->part_channels, 3);
        EXPECT_EQ(p->element_count, 3);
        EXPECT_EQ(p->channels[1].range_count, 1) << "the base keeps its own ranges";
        // The preset concerned element channels only, so it moves to the new companion and the
        // base has none left.
        EXPECT_EQ(p->preset_count, 0);
        const Personality* x = p->other_part;
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(saved_companion, x);
        // The companion's mode is the head's own mode "8ch" with "-mx" added, and other_mode holds
        // the same text so that the two can be matched.
        EXPECT_STREQ(x->mode, "8ch-mx");
        EXPECT_STREQ(p->other_mode, "8ch-mx");
        EXPECT_STREQ(x->manufacturer, "Acme");
        ASSERT_EQ(x->channel_count, 3);
        for (uint16_t j = 0; j < 3; ++j) {
            EXPECT_EQ(x->channels[j].attribute, 16 + j) << j;
            // Inside the companion the channels are ordinary ones again, without an element
            // number.
            EXPECT_EQ(x->channels[j].element, 0) << j;
        }
        ASSERT_EQ(x->channels[0].range_count, 1);
        EXPECT_STREQ(x->ranges[x->channels[0].first_range].name, "Full");
        ASSERT_EQ(x->preset_count, 1);
        EXPECT_STREQ(x->presets->name, "White");
        // Preset channels count from the companion's own first channel again, so the third entry
        // is 2 in both layouts.
        EXPECT_EQ(x->presets->entries[2].channel, 2u);
        // p lives on until TearDown, so its link is cleared before the companion is taken out of
        // the registry.
        p->other_part = nullptr;
        remove_personality(saved_companion, false);
    }
}

// A refusal sets the command line's message, which the line repaints at its next check and
// keeps highlighted from the refusal on.
TEST_F(MultiHeadConversion, RefusalsSetTheCommandLineMessage) {
    Personality* plain = head({0, 6}, 0);
    // Taking the request also clears it, so the true result at the end can only come from the
    // refusal.
    take_command_line_repaint_request();
    EXPECT_EQ(convert_multi_to_duplicate(plain), 0);
    const CommandLineMessage m = current_command_line_message();
    EXPECT_EQ(m.text, "Personality not a multi element head");
    EXPECT_TRUE(m.error);
    EXPECT_NE(m.error_expiry, 0u);
    EXPECT_TRUE(take_command_line_repaint_request());
}

// A repeated-elements head without channels has nothing to write out: it becomes a duplicated
// head without a word.
TEST_F(MultiHeadConversion, AnEmptyRepeatedHeadBecomesAnEmptyDuplicatedHead) {
    Personality* p = head({}, person_repeat);
    p->element_count = 4;
    EXPECT_EQ(convert_multi_to_duplicate(p), 1);
    EXPECT_EQ(p->options & (person_repeat | person_duplicate), person_duplicate);
    EXPECT_EQ(p->channel_count, 0);
    // SetUp emptied the list, so an empty list here means that the conversion itself reported
    // nothing.
    EXPECT_TRUE(recent_command_line_messages().empty());
}

// Each refusal must return 0, leave its own message and change nothing. The plain head has neither
// the repeat nor the duplicate option, so it is refused in both directions. The head with
// usage_count 1 would qualify by its options and is refused only because it is in use.
TEST_F(MultiHeadConversion, UnsoundHeadsAreRefusedAndLeftAsTheyWere) {
    Personality* plain = head({0, 6}, 0);
    EXPECT_EQ(convert_multi_to_duplicate(plain), 0);
    EXPECT_EQ(last_error(), "Personality not a multi element head");
    EXPECT_EQ(convert_duplicate_to_multi(plain), 0);
    EXPECT_EQ(last_error(), "Personality not a duplicated head");
    Personality* patched = head({0}, person_repeat);
    patched->usage_count = 1;
    EXPECT_EQ(convert_multi_to_duplicate(patched), 0);
    EXPECT_EQ(last_error(), "Unable to convert - patched heads");
    EXPECT_EQ(patched->channel_count, 1);

    struct Case {
        // Pairs are element and attribute. The braces that initialise the array also keep these
        // lists alive as long as cases itself; a Case filled by later assignment would be left
        // with a dangling list.
        std::initializer_list<std::pair<int, int>> channels;
        const char* error;
    } const cases[] = {
        {{{0, 0}, {1, 6}, {2, 6}, {0, 2}}, "Can't convert to multi head - non dup element after main"},
        {{{1, 6}, {0, 2}, {2, 6}}, "Can't convert to multi head - non dup element after main"},
        {{{2, 6}, {3, 6}}, "Can't convert to multi head - incorrect dup elements"},
        {{{1, 6}, {1, 16}, {2, 6}, {2, 17}}, "Can't convert to multi head - dup elements mismatch"},
        {{{1, 6}, {3, 6}}, "Can't convert to multi head - dup elements mismatch"},
        {{{0, 0}, {0, 2}}, "Can't convert to multi head - no dup elements"},
        {{{1, 6}, {1, 16}}, "Can't convert to multi head - no repeating elements"},
        {{{1, 6}, {1, 16}, {2, 6}, {2, 16}, {3, 6}}, "Can't convert to multi head - wrong number of repeated heads"},
        {{{1, 6}, {1, 16}, {1, 17}, {2, 6}, {2, 16}, {2, 17}, {3, 6}, {3, 16}},
         "Can't convert to multi head - wrong number of repeated heads"},
    };
    // The rows break one rule each. Base channels may stand on one side of the elements only, not
    // on both and not between them. Numbering must start at 1 and rise without gaps, with the same
    // attributes in each element. At least two elements are needed, and the last must be complete:
    // five channels at two per element leave one over, and eight at three per element are one
    // short.
    for (const Case& c : cases) {
        Personality* p = duplicated(c.channels);
        // Copies the pairs before the attempt, so that a conversion which rewrites some channels
        // and then refuses is caught.
        std::vector<std::pair<int, int>> before;
        for (uint16_t j = 0; j < p->channel_count; ++j) before.emplace_back(p->channels[j].element, p->channels[j].attribute);
        EXPECT_EQ(convert_duplicate_to_multi(p), 0) << c.error;
        EXPECT_EQ(last_error(), c.error);
        std::vector<std::pair<int, int>> after;
        for (uint16_t j = 0; j < p->channel_count; ++j) after.emplace_back(p->channels[j].element, p->channels[j].attribute);
        EXPECT_EQ(after, before) << c.error;
        EXPECT_EQ(p->options, person_duplicate);
    }
}

}  // namespace
