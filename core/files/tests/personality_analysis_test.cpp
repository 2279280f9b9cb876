// The head-type analysis on small head types built for each fault: clashes, misnamed channels,
// the DMX limits and the gobo wheel's icons.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/files/personality_analysis.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"

namespace {

// One channel of a head type under analysis. The defaults, HTP and element 0, let the tables below
// spell out type and element only where they matter.
struct Channel {
    int attribute;
    const char* name;
    uint32_t type = channel_htp;
    uint16_t element = 0;
};

// Builds head types in the global registry and remembers them in made, so that TearDown removes
// exactly those and leaves the rest of the list alone.
class PersonalityAnalysis : public ::testing::Test {
protected:
    void TearDown() override {
        for (Personality* p : made) remove_personality(p, false);
    }
    // A head type of these channels, its DMX limits fitting its channel count.
    Personality* make(const std::vector<Channel>& channels, uint32_t options = 0) {
        char name[32];
        std::snprintf(name, sizeof name, "analysed_%zu", made.size());
        uint16_t id = 0;
        Personality* p = nullptr;
        if (!register_personality(name, &id, uint16_t(channels.size()), false, &p)) return nullptr;
        for (size_t i = 0; i < channels.size(); ++i) {
            PersonalityChannel& c = p->channels[i];
            c.attribute = channels[i].attribute;
            c.type = channels[i].type;
            c.element = channels[i].element;
            std::snprintf(c.name, sizeof c.name, "%s", channels[i].name);
        }
        p->options = options;
        p->dmx_min = 1;
        // The highest start address at which the last channel still falls on 512: ten channels
        // give 503, and 503 + 9 = 512.
        p->dmx_max = uint16_t(513 - channels.size());
        finalise_personality_channels(p);
        // The name is numbered by the size of this list, so the type must be added here for the
        // next one to get a different name.
        made.push_back(p);
        return p;
    }
    uint32_t flags_of(Personality* p) {
        EXPECT_EQ(analyse_personality(p), 1);
        return p->analysis_flags;
    }
    std::vector<Personality*> made;
};

TEST_F(PersonalityAnalysis, ClashesAndMisnamedChannelsSetTheirBits) {
    // Two channels on one attribute clash unless they are a coarse and fine pair, or equally named
    // cells of a duplicate head. The name cases pair a channel name with an attribute other than
    // its own, such as a speed on 50 instead of 51.
    struct Case {
        const char* what;
        std::vector<Channel> channels;
        uint32_t options, expected;
    } cases[] = {
        {"a 16-bit pan", {{4, "Pan", channel_ltp | channel_coarse}, {4, "Pan fine", channel_ltp | channel_fine}}, 0, 0},
        {"two pans", {{4, "Pan", channel_ltp}, {4, "Pan 2", channel_ltp}}, 0, analysis_attribute_clash},
        {"a duplicate's same-named cells", {{0, "Dim", channel_htp, 1}, {0, "Dim", channel_htp, 1}}, person_duplicate, 0},
        {"a duplicate's differently named cells", {{0, "Dim", channel_htp, 1}, {0, "Dim 2", channel_htp, 1}}, person_duplicate,
         analysis_attribute_clash},
        {"an element outside a duplicate", {{0, "Dim", channel_htp, 1}}, 0, analysis_attribute_clash},
        {"speed on its own attribute", {{51, "P/T Speed", channel_ltp}}, 0, 0},
        {"speed on another attribute", {{50, "P/T Speed", channel_ltp}}, 0, analysis_position_speed},
        {"an iris elsewhere", {{20, "Iris", channel_ltp}}, 0, analysis_iris_name},
        {"an LTP dimmer", {{0, "Dimmer", channel_ltp}}, 0, analysis_dimmer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Personality* p = make(c.channels, c.options);
        ASSERT_TRUE(p);
        // The grid size bit is masked out because the table doesn't cover it. The rest is compared
        // for equality, so an unexpected extra bit fails as well.
        EXPECT_EQ(flags_of(p) & ~analysis_grid_size, c.expected);
    }
}

TEST_F(PersonalityAnalysis, TheDmxLimitsMustLeaveRoomForTheChannels) {
    struct Case {
        uint16_t channels, dmx_max;
        bool flagged;
    } cases[] = {{1, 512, false}, {10, 470, true}, {10, 400, false}, {10, 504, true}};
    // Ten channels starting at 504 would end at 513, past the universe. A highest start of 470 is
    // flagged too, although 470 + 9 = 479 fits, while 400 passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, highest start " << c.dmx_max);
        // The channels share one attribute, so other bits may be set too; the check looks at the
        // DMX bit alone.
        Personality* p = make(std::vector<Channel>(c.channels, Channel{63, "Spare"}));
        ASSERT_TRUE(p);
        p->dmx_max = c.dmx_max;
        EXPECT_EQ((flags_of(p) & analysis_dmx_values) != 0, c.flagged);
    }
}

// Nothing to analyse: no head type, or one without channels, keeps its flags.
TEST_F(PersonalityAnalysis, AHeadTypeWithoutChannelsIsLeftAlone) {
    EXPECT_EQ(analyse_personality(nullptr), 0);
    Personality* p = make({{0, "Dimmer"}});
    ASSERT_TRUE(p);
    // An arbitrary pattern that shows whether the refused analysis wrote to the flags.
    p->analysis_flags = 0x55;
    p->channel_count = 0;
    EXPECT_EQ(analyse_personality(p), 0);
    EXPECT_EQ(p->analysis_flags, 0x55u);
    // Puts the real count back before TearDown removes the head type.
    p->channel_count = 1;
}

TEST(AnalysisFlagName, IsTheLowestFaultOrTheMissingPart) {
    EXPECT_STREQ(analysis_flag_name(0), "");
    // 0x801 has bits 0 and 11 set, and the lower one gives the name. Adding 0x20000 keeps that
    // fault and appends the extra person to it.
    EXPECT_STREQ(analysis_flag_name(0x801), "Attrib Clash");
    EXPECT_STREQ(analysis_flag_name(0x20801), "Attrib Extra Person");
    EXPECT_STREQ(analysis_flag_name(0x8000000), "DMX vals");
}

TEST(AnalysisFlagCodes, ListEveryFaultWithTheExtraPersonAfterThePhysicalData) {
    EXPECT_EQ(analysis_flag_codes(0), "");
    EXPECT_EQ(analysis_flag_codes(0x20801), "ACL,ST,EP,");
    // The extra person is bit 17, below bits 24 and 25, yet its code comes last.
    EXPECT_EQ(analysis_flag_codes(0x3020000), "BS,W,EP,");
    // Bits 11 and 15 share the code ST, so it appears twice, once for each bit.
    EXPECT_EQ(analysis_flag_codes(0x8008800), "ST,ST,DMX,");
}

}  // namespace
