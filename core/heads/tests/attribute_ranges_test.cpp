/*
 * Checks how a level on a patched channel is matched to the ranges of its head type: names,
 * midpoints for stepping, dependencies on another channel, and the rules for channels without
 * ranges. The fixture's patched() builds a head type from short lists, finalises it and patches it
 * at channel 1, so channel index k of the head answers at output channel k + 1. Tests then write
 * levels into channel_slot_table and query by output channel, or query the head type directly by
 * index.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/show/attribute_ranges.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/heads/personality_memory.h"
#include "core/show/patching.h"

namespace {

struct R {
    uint16_t channel;
    uint8_t low, high;
    const char* name;
    bool dependent = false;
    uint8_t dep_channel = 0, dep_value = 0;
    uint16_t type_code = 0;
};

class Ranges : public ::testing::Test {
protected:
    void SetUp() override {
        console_settings.universe_count = 1;
        // The list is emptied before each test, since registering a known name would return the
        // old record.
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
    }
    void TearDown() override { clear_personality_list(); }

    // A head type of the given channel attributes and ranges, patched at channel 1.
    static Personality* patched(std::initializer_list<int> attributes, std::initializer_list<R> ranges,
                                const char* maker = "Test", const char* name = "Ranged") {
        uint16_t id = 0;
        Personality* p = nullptr;
        register_personality(name, &id, static_cast<uint16_t>(attributes.size()), false, &p);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", maker);
        std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
        int k = 0;
        for (int a : attributes) p->channels[k++].attribute = a;
        if (ranges.size()) {
            p->ranges = new_attribute_ranges(static_cast<uint16_t>(ranges.size()));
            p->range_count = static_cast<uint16_t>(ranges.size());
            int i = 0;
            for (const R& r : ranges) {
                AttributeRange& a = p->ranges[i];
                a.channel = r.channel;
                a.low = r.low;
                a.high = r.high;
                std::snprintf(a.name, sizeof a.name, "%s", r.name);
                // The dependency bit 0x02 shares the byte with the high byte of type_code, so
                // 0x3000 is stored as 0x30.
                a.range_flags = static_cast<uint8_t>((r.dependent ? 0x02 : 0) | (r.type_code >> 8));
                a.dep_channel = r.dep_channel;
                a.dep_value = r.dep_value;
                PersonalityChannel& c = p->channels[r.channel];
                // Ranges of one channel must stand together in the list, as a channel only knows
                // its first index and a count.
                if (c.range_count == 0) c.first_range = static_cast<uint16_t>(i);
                ++c.range_count;
                ++i;
            }
        }
        finalise_personality_channels(p);
        patch_personality_at(1, 1, p, name);
        return p;
    }
};

// Stepping lands on the midpoint of the target range, rounded down: 10 to 255 gives 132 and 0 to 9
// gives 4. Forward from the last range returns to the first; backward from the first keeps the
// value.
TEST_F(Ranges, StepForwardWrapsBackwardDoesNot) {
    patched({2}, {{0, 0, 9, "Open"}, {0, 10, 255, "Closed"}});
    EXPECT_EQ(next_range_value(1, 5), 132);
    EXPECT_EQ(next_range_value(1, 200), 4);
    EXPECT_EQ(previous_range_value(1, 200), 4);
    EXPECT_EQ(previous_range_value(1, 5), 5);
    int32_t v = -1;
    EXPECT_STREQ(channel_range_name(1, 12, &v, false), "Closed");
    EXPECT_EQ(channel_range_position(1, 12), 1);
    EXPECT_EQ(channel_range_count(1), 2);
}

TEST_F(Ranges, GapRuleStepsToTheNeighbours) {
    patched({8}, {{0, 10, 19, "A"}, {0, 30, 39, "B"}});
    // 25 lies between the ranges, so the step goes to A, whose midpoint (10 + 19) / 2 is 14.
    EXPECT_EQ(previous_range_value(1, 25), 14);
}

// Without ranges the value cycles 0, 255, 128 and back to 0, and in the reverse order backward.
// With the slow encoder flag it moves by one and wraps at both ends.
TEST_F(Ranges, NoRangeCycles) {
    patched({12, 13}, {});
    struct Case { uint8_t from; uint16_t next, previous; };
    for (const Case& c : {Case{0, 255, 128}, Case{255, 128, 0}, Case{128, 0, 255}}) {
        EXPECT_EQ(next_range_value(1, c.from), c.next) << int(c.from);
        EXPECT_EQ(previous_range_value(1, c.from), c.previous) << int(c.from);
    }
    channel_slot_table[2].patch_flags |= channel_slow_encoder;
    EXPECT_EQ(next_range_value(2, 255), 0);
    EXPECT_EQ(next_range_value(2, 7), 8);
    EXPECT_EQ(previous_range_value(2, 0), 255);
}

TEST_F(Ranges, DependentRangesAndTheFallback) {
    // Channel 0 gobo, channel 1 prism: "Off" 0-63, "A" 64-127, "B" 192-255.
    patched({8, 14}, {{0, 0, 127, "Plain", true, 1, 0},
                      {0, 128, 255, "Prismed", true, 1, 200},
                      {1, 0, 63, "Off"},
                      {1, 64, 127, "A"},
                      {1, 192, 255, "B"}});
    // Slot 2 is head channel 1. Level 10 and the wanted value 0 both lie in Off, so Plain applies
    // and Prismed does not.
    channel_slot_table[2].value = 10;
    EXPECT_STREQ(channel_range_name(1, 50, nullptr, false), "Plain");
    int applies = -1;
    channel_range_entry(1, 1, &applies);
    EXPECT_EQ(applies, 0);
    channel_slot_table[2].value = 150;  // neither dependency holds
    EXPECT_STREQ(channel_range_name(1, 50, nullptr, false), "Plain");  // fallback: its decider starts at 0
    EXPECT_STREQ(channel_range_name(1, 200, nullptr, false), "");
    channel_slot_table[2].value = 220;
    EXPECT_STREQ(channel_range_name(1, 200, nullptr, false), "Prismed");
    EXPECT_EQ(next_range_value(1, 200), 191);  // only "Prismed" applies: the step stays in it
}

TEST_F(Ranges, DefaultLevelEntries) {
    patched({0}, {});
    int applies = 0;
    const AttributeRange* r = channel_range_entry(1, 0, &applies);
    EXPECT_STREQ(r->name, "0%");
    EXPECT_EQ(applies, 1);
    r = channel_range_entry(1, 20, &applies);
    EXPECT_STREQ(r->name, "100%");
    EXPECT_EQ(r->low, 255);
    EXPECT_EQ(default_level_ranges[1].low, 1);
    EXPECT_EQ(default_level_ranges[1].high, 19);
    EXPECT_EQ(default_level_ranges[2].low, 26);
}

TEST_F(Ranges, VovezudChannelHasNoOwnRange) {
    Personality* p = patched({8}, {{0, 0, 255, "vovezud"}});
    EXPECT_EQ(find_attribute_range(p, 0, 10), nullptr);
    EXPECT_EQ(channel_range_count(1), 0);   // its list comes from the media server, here none
    EXPECT_EQ(next_range_value(1, 10), 10);
}

// The second channel selects the bank. Bank 0 turns value 5 into 5 - 49152 = -49147 and bank 1
// into 5 - 32768; in the cases from 128 on, bank minus 128 goes into the top byte, so 130 gives 2
// there.
TEST_F(Ranges, BitmapGoboBanks) {
    patched({8, 9}, {}, "Generic", "Bitmap");
    struct Case { uint8_t bank, value; int32_t expected; };
    for (const Case& c : {Case{0, 5, -49147}, Case{1, 5, 5 - 32768}, Case{9, 1, 0}, Case{128, 7, 7}, Case{130, 7, (2 << 24) | 7}}) {
        channel_slot_table[2].value = c.bank;
        int32_t v = 0;
        channel_range_name(1, c.value, &v, false);
        EXPECT_EQ(v, c.expected) << int(c.bank) << "/" << int(c.value);
    }
}

// Type names depend on the attribute: 0x3000 has one for attribute 2 and none for 8. For attribute
// 8 both 0xf000 and 0xb000 step to 0.
TEST(RangeTypes, NamesAndStepping) {
    const char* text = nullptr;
    EXPECT_EQ(range_type_name(2, 0x3000, &text), 1);
    EXPECT_STREQ(text, "Strobe S>F");
    EXPECT_EQ(range_type_name(8, 0x3000, &text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(range_type_name(0, 0x1000, &text), 0);
    EXPECT_EQ(range_type_name(8, 0x4000, &text), 1);
    EXPECT_EQ(next_range_type(8, 0x1000), 0x8000);
    EXPECT_EQ(next_range_type(8, 0xf000), 0x0000);
    EXPECT_EQ(next_range_type(8, 0xb000), 0);
    int rows = 0;
    range_type_table(40, &rows);
    EXPECT_EQ(rows, 5);
}

TEST_F(Ranges, PersonalityLevelLookups) {
    Personality* p = patched({6}, {{0, 0, 31, "White"}, {0, 32, 63, "Red"}});
    p->ranges[1].value = 0x6000001;
    int32_t v = 0;
    EXPECT_STREQ(personality_range_name(p, 0, 40, &v), "Red");
    EXPECT_EQ(v, 0x6000001);
    EXPECT_EQ(personality_next_range_midpoint(p, 0, 40), 15);
    // A level outside the ranges comes back unchanged, while a null head type gives 0 and not the
    // level passed in.
    EXPECT_EQ(personality_next_range_midpoint(p, 0, 100), 100);
    EXPECT_EQ(personality_next_range_midpoint(nullptr, 0, 128), 0);
}

}  // namespace
