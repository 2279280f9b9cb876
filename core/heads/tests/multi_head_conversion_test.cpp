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

namespace {

class MultiHeadConversion : public ::testing::Test {
protected:
    std::vector<Personality*> made;
    void SetUp() override { clear_recent_command_line_messages(); }
    void TearDown() override {
        for (Personality* p : made) free_personality(p);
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
            p->channels[k++].attribute = attribute;
        }
        p->options = person_duplicate;
        return p;
    }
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
    p->ranges[0].channel = 1, p->ranges[0].low = 0, p->ranges[0].high = 9;
    std::snprintf(p->ranges[0].name, sizeof p->ranges[0].name, "Open");
    p->ranges[1].channel = 1, p->ranges[1].low = 10, p->ranges[1].high = 19;
    std::snprintf(p->ranges[1].name, sizeof p->ranges[1].name, "Red");
    recount_channel_ranges(p);

    ASSERT_EQ(convert_multi_to_duplicate(p), 1);
    ASSERT_EQ(p->channel_count, 12);
    EXPECT_EQ(p->options & (person_repeat | person_duplicate), person_duplicate);
    const int attributes[] = {0, 6, 16};
    for (uint16_t j = 0; j < 12; ++j) {
        EXPECT_EQ(p->channels[j].element, j / 3 + 1) << j;
        EXPECT_EQ(p->channels[j].attribute, attributes[j % 3]) << j;
        // Every element's colour channel names its values.
        EXPECT_EQ(p->channels[j].range_count, j % 3 == 1 ? 2 : 0) << j;
    }
    EXPECT_STREQ(p->ranges[p->channels[10].first_range + 1].name, "Red");

    ASSERT_EQ(convert_duplicate_to_multi(p), 1);
    EXPECT_EQ(p->channel_count, 3);
    EXPECT_EQ(p->part_channels, 3);
    EXPECT_EQ(p->element_count, 4);
    EXPECT_EQ(p->options & (person_repeat | person_duplicate), person_repeat);
    EXPECT_EQ(p->range_count, 2);
    EXPECT_EQ(p->channels[1].range_count, 2);
    for (uint16_t j = 0; j < 3; ++j) EXPECT_EQ(p->channels[j].element, 0) << j;
}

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
    for (const Case& c : cases) {
        Personality* p = duplicated(c.channels);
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
