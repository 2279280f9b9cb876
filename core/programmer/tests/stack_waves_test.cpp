// Waves made from a cue stack's steps and the attribute choices a stack offers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/stack_waves.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/programmer/tests/test_stacks.h"
#include "core/show/fx_table.h"

namespace {

class StackWaves : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {0, 4, 5});   // Int, Pan, Tilt
        for (uint32_t h = 0; h < 2; ++h) patch(1 + 10 * h, h + 1, spot);
        programmer_filter_on = false;
    }
    void TearDown() override {
        if (wave) free_fx_wave(wave);
        programmer_filter_on = false;
        ProgrammerTest::TearDown();
    }
    // Stack 7 of one step per list; each step's cue holds the (channel, level) pairs given.
    static CueStack* stack(const std::vector<std::vector<std::pair<uint32_t, uint8_t>>>& steps) {
        std::vector<uint16_t> cues;
        for (size_t i = 0; i < steps.size(); ++i) {
            const uint16_t n = uint16_t(20 + i);
            Cue* c = new_cue(n, uint32_t(steps[i].size()), 0);
            for (size_t k = 0; k < steps[i].size(); ++k)
                c->entries[k] = CueEntry{steps[i][k].first, steps[i][k].second, 0, 0};
            c->entry_count = uint32_t(steps[i].size());
            cue_table[n] = c;
            cues.push_back(n);
        }
        return put_ring_stack(7, cues);
    }
    static std::string last_message() {
        const auto list = recent_command_line_messages();
        return list.empty() ? "" : list.back().text;
    }
    uint16_t sample(uint32_t h, uint32_t a, uint32_t s) const {
        return wave->samples[(size_t(h) * wave->attribs + a) * wave->steps + s];
    }
    FxWave* wave = nullptr;
};

// Three steps over two heads with Int and Pan: two heads, two attributes, three steps, heads and
// attributes in order of first appearance, levels where the steps hold them and 0 elsewhere.
TEST_F(StackWaves, EveryStepBecomesAWaveStepEveryHeadAHeadAndEveryAttributeAnAttribute) {
    CueStack* s = stack({{{12, 200}, {11, 50}}, {{2, 90}}, {{11, 255}, {12, 10}, {3, 0}}});
    s->chase_step_ms = 1000;
    s->chase_crossfade = 0;
    s->chase_words[0] = 2;   // random repeat
    // Tilt (3) is a channel of the first head, but only in the last step: it joins as a third
    // attribute.
    wave = build_wave_from_stack(7, "mycircle-with-a-long-name", 1);
    ASSERT_NE(wave, nullptr);
    EXPECT_STREQ(wave->name, "mycircle-with-a");
    EXPECT_EQ(wave->heads, 2);
    EXPECT_EQ(wave->steps, 3);
    ASSERT_EQ(wave->attribs, 3);
    EXPECT_EQ(wave->attributes[0], 4u);
    EXPECT_EQ(wave->attributes[1], 0u);
    EXPECT_EQ(wave->attributes[2], 5u);
    EXPECT_EQ(wave->default_spread, 0);
    EXPECT_EQ(wave->default_size, 255);
    EXPECT_GT(wave->default_period, 0);
    EXPECT_EQ(wave->flags, wave_no_crossfade | wave_random_repeat) << "several attributes: not single";
    // Head 0 is the second head (channel 12 came first).
    EXPECT_EQ(sample(0, 0, 0), 200);
    EXPECT_EQ(sample(0, 1, 0), 50);
    EXPECT_EQ(sample(1, 0, 1), 90);
    EXPECT_EQ(sample(0, 1, 2), 255);
    EXPECT_EQ(sample(0, 0, 2), 10);
    EXPECT_EQ(sample(0, 1, 1), 0) << "a head a step does not hold stays 0";
    EXPECT_EQ(find_wave(wave->id), nullptr) << "the wave does not join the wave list";
}

TEST_F(StackWaves, OneAttributeOnOneHeadIsSingleWhenAskedAndSpreadsOne) {
    stack({{{2, 10}}, {{2, 20}}});
    wave = build_wave_from_stack(7, "pan", 1);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->default_spread, 1);
    EXPECT_EQ(wave->flags & wave_single_attribute, wave_single_attribute);
    free_fx_wave(wave);
    wave = build_wave_from_stack(7, "pan", 0);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->flags & wave_single_attribute, 0);
}

// While the programmer filter is on only its attributes take part.
TEST_F(StackWaves, TheProgrammerFilterLimitsTheAttributes) {
    stack({{{1, 10}, {2, 20}, {3, 30}}});
    programmer_filter_on = true;
    programmer_attribute_filter.filter = AttributeMask{};
    attribute_bit_set(5, &programmer_attribute_filter.filter);
    wave = build_wave_from_stack(7, "tilt", 0);
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(wave->attribs, 1);
    EXPECT_EQ(wave->attributes[0], 5u);
    EXPECT_EQ(sample(0, 0, 0), 30);
}

TEST_F(StackWaves, NothingIsMadeWithoutStepsANameAttributesOrRoom) {
    EXPECT_EQ(build_wave_from_stack(7, "none", 0), nullptr) << "no stack";
    stack({{{500, 10}}});   // an unpatched channel only
    EXPECT_EQ(build_wave_from_stack(7, "", 0), nullptr);
    EXPECT_EQ(build_wave_from_stack(7, "x", 0), nullptr);
    EXPECT_EQ(last_message(), "No attributes");
    clear_cue_tables();
    // 101 steps over 100 heads pass heads x steps of 10000.
    Personality* dimmer = make_type("Dim", {0});
    for (uint32_t h = 0; h < 100; ++h) patch(101 + h, 10 + h, dimmer);
    std::vector<std::vector<std::pair<uint32_t, uint8_t>>> steps(101);
    for (uint32_t h = 0; h < 100; ++h) steps[0].push_back({101 + h, 1});
    stack(steps);
    EXPECT_EQ(build_wave_from_stack(7, "big", 0), nullptr);
    EXPECT_EQ(last_message(), "Too many heads/steps");
}

TEST_F(StackWaves, TheAttributeChoicesAreTheStacksAttributesInOrderOfFirstUse) {
    stack({{{3, 1}}, {{12, 1}, {13, 1}, {500, 1}}});
    AttributeMask mask{};
    ASSERT_EQ(list_stack_attributes(7, &mask), 2);
    EXPECT_EQ(stack_attribute_choices[0].id, 5);
    EXPECT_EQ(stack_attribute_choices[1].id, 4);
    EXPECT_NE(std::string(stack_attribute_choices[0].name), "");
    AttributeMask want{};
    attribute_bit_set(4, &want);
    attribute_bit_set(5, &want);
    EXPECT_FALSE(attribute_masks_differ(&mask, &want));
    EXPECT_EQ(list_stack_attributes(8, &mask), 0);
    EXPECT_EQ(list_stack_attributes(7, nullptr), 0);
}

}  // namespace
