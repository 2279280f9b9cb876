/*
 * Copies programming from selected heads to typed heads, to a group's members or inside a stored
 * cue, and checks how values are translated when source and target are different head types. The
 * selection holds the sources; the targets come from the command line, a group number or the copy
 * destination in command_state. The fixture's three head types share one channel order, so a
 * channel's offset from its head's start is the same on source and target.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "core/heads/builtin_heads.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/console_options.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/cue_table.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/object_store.h"
#include "core/input/status_line.h"

namespace {

class CopyHeads : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        copy_heads_option = 0;
        cmy = make_type("Cmy", {0, 16, 17, 18, 6, 4});            // 1-6: 5 wheel, 6 pan
        rgb = make_type("Rgb", {0, 16, 17, 18, 6, 4}, person_rgb_mixing);   // 10-15
        other = make_type("Other", {0, 16, 17, 18, 6, 4});        // 20-25, plain wheel
        cmy->pan_range = 540;
        rgb->pan_range = 360;
        // Colour slots are matched by the fourth number, not by the name: "Red" and "Deep red"
        // share 0x6000005, while the third type has no range with it.
        give_test_ranges(cmy, 4, {{0, 9, 0x1000, 0, "Open"}, {10, 19, 0x1000, 0x6000005, "Red"}});
        give_test_ranges(rgb, 4, {{0, 9, 0x1000, 0, "Open"}, {20, 29, 0x1000, 0x6000007, "Blue"},
                              {30, 39, 0x1000, 0x6000005, "Deep red"}});
        give_test_ranges(other, 4, {{0, 9, 0x1000, 0, "Open"}, {10, 49, 0x1000, 0x6000009, "Green"}});
        patch(1, 1, cmy);
        patch(10, 2, rgb);
        patch(20, 3, other);
        patch(30, 4, cmy);
        patch(40, 5, rgb);
        patch(50, 6, cmy);
    }
    void TearDown() override {
        copy_heads_option = 0;
        programmer_filter_on = false;
        ProgrammerTest::TearDown();
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    Personality* cmy = nullptr;
    Personality* rgb = nullptr;
    Personality* other = nullptr;
};

TEST_F(CopyHeads, ValuesAreTranslatedBetweenHeadTypes) {
    struct Case {
        uint32_t from, to;
        uint8_t value, expected;
    } cases[] = {
        {2, 11, 200, 55},    // cyan on a CMY head is 255 - red on an RGB head
        {11, 2, 55, 200},
        {2, 32, 200, 200},   // same type: unchanged
        {5, 14, 15, 34},     // the red slot lies elsewhere on the other wheel: counted from its top
        {5, 14, 10, 39},
        {5, 14, 19, 30},
        {5, 14, 3, 3},       // Open to Open: equal bounds keep the value
        {5, 24, 15, 15},     // no red on that wheel: the raw value
        {6, 15, 192, 224},   // 540 to 360 degrees: the same angle from the centre
        {6, 15, 0, 0},       // clamped
    };
    // Red slot: 15 is 5 above the bottom of 10-19, and 5 below the top of 30-39 is 34. Pan: 192 is
    // 64 above the centre 128, 64 x 540 / 360 = 96, and 128 + 96 = 224; from 0 the same sum gives
    // -64, which is held at 0.
    for (const Case& c : cases)
        EXPECT_EQ(translate_head_value(c.from, c.to, c.value), c.expected) << c.from << "->" << c.to;
}

// Iris ranges of two kinds keep a value's place from the bottom, unlike matched ranges.
TEST_F(CopyHeads, AnIrisKeepsItsPlaceFromTheBottomOfTheRange) {
    Personality* narrow = make_type("Narrow", {0, 3});
    Personality* wide = make_type("Wide", {0, 3});
    give_test_ranges(narrow, 1, {{0, 99, 0x3000, 0, "Iris"}});
    give_test_ranges(wide, 1, {{50, 149, 0x4000, 0, "Iris"}});
    patch(60, 7, narrow);
    patch(70, 8, wide);
    // The iris is the second channel of each head, hence 61 and 71. 49 above the bottom of 0-99
    // gives 50 + 49 = 99; counting down from 149 would give 100.
    EXPECT_EQ(translate_head_value(61, 71, 49), 99);
    EXPECT_EQ(translate_head_value(61, 71, 0), 50);
}

TEST_F(CopyHeads, AHeadCopiedToTypedHeadsCarriesItsTranslatedProgramming) {
    set_channel_programmer_value(1, 255, nullptr);
    set_channel_programmer_value(2, 200, nullptr);
    at(2).fade_time = 33;
    at(2).selection_flags |= prog_own_times;
    select({1});
    // The typed 2 is a head number, so the copy goes to the head that starts at channel 10.
    set_command_line_text("2");
    EXPECT_EQ(copy_selected_heads_to_typed_heads(), 1);
    EXPECT_EQ(last_message(), "Copied head data");
    EXPECT_EQ(at(10).value, 255);
    EXPECT_EQ(at(11).value, 55);
    EXPECT_EQ(at(11).fade_time, 33);
    EXPECT_TRUE(at(11).selection_flags & prog_own_times);
    EXPECT_TRUE(at(11).selection_flags & prog_in_programmer);
    EXPECT_FALSE(at(12).selection_flags & prog_in_programmer);   // not programmed on the source
    EXPECT_TRUE(programmer_update_pending);
}

TEST_F(CopyHeads, SourcesAreTakenInTurnOverAGroupsMembers) {
    set_channel_programmer_value(1, 11, nullptr);
    set_channel_programmer_value(30, 22, nullptr);
    Group* g = new_group(7, 5);
    const uint32_t members[] = {10, 20, 40, 50, 1};
    for (uint32_t i = 0; i < 5; ++i) g->members[i] = members[i];
    group_table[7] = g;
    // Selection order is the source order: member i takes source i mod 2. Channel 1 is last in the
    // group and a source itself; its turn falls on its own value, 11.
    select({1, 30});
    EXPECT_EQ(copy_selected_heads_to_group(7), 1);
    const uint8_t expected[] = {11, 22, 11, 22, 11};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(at(members[i]).value, expected[i]) << members[i];
    EXPECT_EQ(copy_selected_heads_to_group(8), 0);
    EXPECT_EQ(last_message(), "Invalid group");
}

TEST_F(CopyHeads, WithProgOnlyAnUnprogrammedSourceCopiesNothing) {
    set_setup_value(157, 1);   // "Copy heads": "Prog only"
    take_console_options();
    EXPECT_EQ(copy_heads_option, 1);
    select({1});
    set_command_line_text("2");
    copy_selected_heads_to_typed_heads();
    EXPECT_TRUE(programmer_channels().empty());
    // This restores the stored setup; TearDown sets copy_heads_option back to 0.
    reset_setup_values();
}

TEST_F(CopyHeads, TheAttributeFilterLimitsWhatIsCopied) {
    set_channel_programmer_value(1, 255, nullptr);
    set_channel_programmer_value(6, 90, nullptr);
    programmer_filter_on = true;
    programmer_attribute_filter.filter = position_attribute_mask;
    // Offset 5 is the pan on both heads, so channel 6 goes to 35; the intensity is programmed too
    // but lies outside the position mask.
    copy_head_values(1, 30);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{1, 6, 35}));
    EXPECT_EQ(at(35).value, 90);
}

TEST_F(CopyHeads, NothingSelectedIsAnError) {
    set_command_line_text("2");
    // The return value is 1 even though nothing was copied, so the message is what tells the
    // outcome.
    EXPECT_EQ(copy_selected_heads_to_typed_heads(), 1);
    EXPECT_EQ(last_message(), "No source heads selected");
    EXPECT_TRUE(programmer_channels().empty());
}

}  // namespace

namespace {

int cue_value(uint16_t number, uint32_t channel) {
    const Cue* c = cue_table[number];
    // A null cue ends the loop before entry_count is read, and so gives -1 just as a channel
    // without an entry does.
    for (uint32_t i = 0; c && i < c->entry_count; ++i)
        if (c->entries[i].channel == channel) return c->entries[i].level;
    return -1;
}

}  // namespace

// Heads copied inside a cue: an RGB head dimmed by its virtual dimmer takes the source's
// intensity there, and gives its virtual dimmer to a head with an intensity channel.
TEST_F(CopyHeads, CopyingHeadsInACueCarriesIntensityToAndFromAVirtualDimmer) {
    // Both parts have head number 7, which is what ties the dimmer at 70 to the RGB head at 60.
    patch(60, 7, generic_rgb());
    patch(70, 7, generic_dimmer());   // head 7's virtual dimmer
    ASSERT_EQ(head_virtual_dimmer_channel(60), 70u);
    struct Case {
        uint32_t source_head, source_channel;
        const char* typed;
        uint32_t target_channel;
    } cases[] = {
        {1, 1, "7", 70},    // head 1's intensity onto head 7's virtual dimmer
        {60, 70, "4", 30},  // head 7's virtual dimmer onto head 4's intensity
    };
    for (const Case& c : cases) {
        Cue* cue = new_cue(1, 1, 0);
        ASSERT_NE(cue, nullptr);
        cue->entries[0] = CueEntry{c.source_channel, 150, 0, 0};
        cue->entry_count = 1;
        cue_table[1] = cue;
        deselect_all_heads();
        select_head(c.source_head);
        // copy_heads_in_cue takes its targets from command_state, not from the command line; with
        // the groups flag false the text is read as head numbers.
        std::snprintf(command_state.copy_destination_text, sizeof command_state.copy_destination_text, "%s", c.typed);
        command_state.copy_destination_groups = false;
        EXPECT_EQ(copy_heads_in_cue(1), 1) << c.typed;
        EXPECT_EQ(cue_value(1, c.target_channel), 150) << c.typed;
        // Freed through the table, so nothing depends on the local pointer still being the stored
        // cue after the copy; the null then keeps a freed pointer out of the table.
        free_cue(cue_table[1]);
        cue_table[1] = nullptr;
    }
    command_state.copy_destination_text[0] = 0;
    deselect_all_heads();
}
