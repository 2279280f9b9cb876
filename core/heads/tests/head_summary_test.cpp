/*
 * Checks the two short texts that describe a head type, one built from a mode's channel count,
 * element count and feature bits, the other from the head's own channels, together with the step
 * that derives those bits from channel order. Most checks register a head type, give it raw
 * attribute numbers, finalise it and patch it at channel 1. The registry and the channel slots are
 * global, so both are emptied around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/heads/builtin_heads.h"
#include "core/heads/head_summary.h"
#include "core/heads/personality_registry.h"
#include "core/heads/tests/test_channel_attributes.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/patching.h"

namespace {

class HeadSummary : public ::testing::Test {
protected:
    void SetUp() override {
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
    }
    void TearDown() override {
        reset_channel_slots();
        clear_personality_list();
    }
    // A head type of the given channel attributes, patched at channel 1 with the head's text.
    static Personality* patched(std::initializer_list<int> attributes, const char* maker, const char* name,
                                const char* text, uint32_t options = 0) {
        uint16_t id = 0;
        Personality* p = nullptr;
        // The new type comes back through p and the registry owns it, so tests never free it. The
        // id is not needed here. A null p is passed on to the caller, which asserts on it before
        // use.
        register_personality(name, &id, static_cast<uint16_t>(attributes.size()), false, &p);
        if (!p) return nullptr;
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", maker);
        std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
        p->options = options;
        // The attributes go in before finalising and patching, so that both work on the full
        // channel list.
        set_test_channel_attributes(p, attributes);
        finalise_personality_channels(p);
        patch_personality_at(1, 1, p, text);
        return p;
    }
    static std::string summary(uint16_t channels, uint16_t elements, uint32_t features) {
        char out[500];
        head_mode_summary(channels, elements, features, out, sizeof out);
        // Returned as a std::string so that EXPECT_EQ compares the characters and not two
        // pointers.
        return out;
    }
};

// Zero elements leave the element part out. The split bit alone reads "Pos 16bit Split", but
// together with the plain 16-bit bit it reads "Pos 16bit". In the same way RGBA hides RGB, and the
// three vector bits together shrink to one "Vect".
TEST_F(HeadSummary, ModeSummariesNameTheirFeaturesWithoutATrailingComma) {
    struct Case {
        uint16_t channels, elements;
        uint32_t features;
        const char* text;
    } cases[] = {
        {12, 0, 0, "12 chans"},
        {16, 0, head_feature_position_16bit_split | head_feature_position_16bit, "16 chans, Pos 16bit"},
        {16, 0, head_feature_position_16bit_split, "16 chans, Pos 16bit Split"},
        {40, 8, head_feature_rgb | head_feature_rgba, "40 chans,  8 elements,  RGBA"},
        {20, 0, head_feature_position_vector | head_feature_colour_vector | head_feature_beam_vector, "20 chans, Vect"},
        {20, 0, head_feature_colour_vector | head_feature_intensity_16bit, "20 chans, Col Vect, Int 16bit"},
    };
    for (const Case& c : cases) EXPECT_EQ(summary(c.channels, c.elements, c.features), c.text);
}

TEST_F(HeadSummary, FeaturesAndTheAttributeSummaryFollowTheChannels) {
    // Intensity with fine, pan and tilt with their fine channels right after them, RGBW mixing.
    Personality* p = patched({0, 64, 4, 68, 5, 69, 16, 17, 18, 6, 8}, "Acme", "Wash", "", person_rgb_mixing | person_white_mix);
    ASSERT_NE(p, nullptr);
    // A fine channel's attribute here is its coarse one plus 64: 0 and 64, 4 and 68, 5 and 69.
    const uint32_t f = head_mode_features(p);
    EXPECT_EQ(f, head_feature_rgb | head_feature_rgbaw | head_feature_position_16bit_split |
                     head_feature_position_16bit | head_feature_intensity_16bit);
    char out[64];
    ASSERT_EQ(head_attribute_summary(p, out, sizeof out), 1);
    EXPECT_STREQ(out, "I16PT16C1RGBWG1");
    // The options and element count are read when the summary is made. With the mixing options
    // gone, the same channels 16, 17 and 18 read CMY instead of RGB, and four elements add ",4E".
    p->options = 0;
    p->element_count = 4;
    head_attribute_summary(p, out, sizeof out);
    EXPECT_STREQ(out, "I16PT16C1CMYG1,4E");
    // A null head returns 0 and still writes the buffer, which held the previous summary until
    // now.
    EXPECT_EQ(head_attribute_summary(nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(HeadSummary, FineChannelsRightAfterTheirCoarseOnesArePlainSixteenBit) {
    Personality* p = patched({4, 68, 5, 69}, "Acme", "Spot", "");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(head_mode_features(p), head_feature_position_16bit_split | head_feature_position_16bit);
    // The second head has the same name and the same patch channel, so the first leaves both the
    // registry and the slots beforehand. p must not be used from here on.
    clear_personality_list();
    reset_channel_slots();
    Personality* split = patched({4, 5, 68, 69}, "Acme", "Spot", "");
    ASSERT_NE(split, nullptr);
    // Fine channel 68 now sits two places after its coarse 4, so only the split bit is set. Both
    // bits together mean that the fine channels directly follow.
    EXPECT_EQ(head_mode_features(split), head_feature_position_16bit_split);
}

}  // namespace
