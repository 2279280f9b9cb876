/*
 * Checks how channels enter and leave the programmer without a level being typed: made active,
 * turned into hard values, removed, grabbed from input or cleared. The fixture patches four small
 * heads, and the tests compare the resulting list of programmed channels and the last command line
 * message. A derived fixture adds a hand-built programmer FX, to check that clearing and removing
 * also take channels out of it.
 */
#include <string>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/programmer/active_values.h"
#include "core/programmer/undo.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/clear_locate.h"
#include "core/show/fx_table.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/object_store.h"
#include "core/show/selection.h"

namespace {

// The attribute masks are 64 bits wide, so the 1 is widened before the shift; a plain int could
// not reach attributes from 32 up.
constexpr uint64_t bit(uint32_t a) { return uint64_t(1) << a; }

class ActiveValues : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        // This flag is a global that outlives a test, so it is reset on both sides to keep a
        // pending grab from leaking into the next one.
        input_capture_pending = false;
        patch(1, 1, make_type("Spot", {0, 4, 5}));           // 1 intensity, 2 pan, 3 tilt
        patch(10, 2, make_type("Led", {16, 17, 18}, person_rgb_mixing));
        patch(20, 3, make_type("VDim", {0}));
        patch(30, 4, make_type("Spot2", {0, 4, 5}));
        at(10).vdim_link = 20;   // set after the last patch: the patch rebuild recomputes links
    }
    void TearDown() override {
        input_capture_pending = false;
        ProgrammerTest::TearDown();
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
};

// A head's channels of one attribute type enter the programmer, from any of its channels; for
// intensity the virtual dimmer of a colour mix too.
TEST_F(ActiveValues, AHeadsChannelsOfOneTypeEnterTheProgrammer) {
    // The channel only identifies the head; the type picks which of its channels are expected.
    // Type 1 stands for intensity here, 2 for pan and tilt, 3 for the colour channels.
    struct Case {
        uint32_t channel;
        uint32_t type;
        std::vector<uint32_t> programmed;
    };
    const Case cases[] = {
        {3, 1, {1}},        // from the spot's tilt: its intensity
        {1, 2, {2, 3}},     // the spot's pan and tilt
        {11, 1, {20}},      // the LED's virtual dimmer
        {10, 3, {10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        // Each case starts from an empty programmer, since activated channels would otherwise add
        // up.
        clear_programmer(0, true);
        activate_head_channels_of_type(c.channel, c.type);
        EXPECT_EQ(programmer_channels(), c.programmed);
    }
}

TEST_F(ActiveValues, IntensityMadeActiveOnAHeadWithoutDimmerActivatesItsVirtualDimmer) {
    // The LED at 10 has only colour channels, so its intensity can only come from channel 20, its
    // link.
    select({10});
    EXPECT_EQ(make_selected_heads_active(bit(0)), 1);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{20}));
    EXPECT_EQ(last_message(), "Selected heads made active");
    // Attribute 17 is the second of the LED's three channels, hence channel 11, and it joins
    // channel 20 instead of replacing it.
    EXPECT_EQ(activate_attribute(17), 1);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{11, 20}));
    // Each is an UNDO step of its own.
    undo_programmer(false);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{20}));
}

TEST_F(ActiveValues, MakingActiveNeedsASelection) {
    // Even a mask of every attribute does nothing without a selection.
    EXPECT_EQ(make_selected_heads_active(~uint64_t(0)), 0);
    EXPECT_EQ(last_message(), "No heads selected");
    EXPECT_TRUE(programmer_channels().empty());
}

TEST_F(ActiveValues, HardValuesWithoutSelectionTouchOnlyTheProgrammersChannels) {
    set_channel_programmer_value(2, 100, nullptr);
    at(2).programmer_half = 0x8000 | 0x2001;
    at(32).programmer_half = 0x8000 | 0x2001;   // not in the programmer: left alone
    // Attribute 4 is pan, which is channel 2 on the first spot.
    EXPECT_EQ(make_selected_heads_hard_values(bit(4)), 1);
    EXPECT_EQ(at(2).programmer_half, 0);
    EXPECT_EQ(at(32).programmer_half, 0x8000 | 0x2001);
    EXPECT_EQ(last_message(), "All active heads made hard values");
    at(2).programmer_half = 0x8000 | 0x2001;
    // This selects the second spot, whose pan is channel 31, so channel 2 falls outside the
    // selection although it is in the programmer.
    select({30});
    make_attribute_hard_values(4);
    EXPECT_EQ(at(2).programmer_half, 0x8000 | 0x2001);   // not selected
    EXPECT_EQ(last_message(), "Selected heads made hard values");
}

TEST_F(ActiveValues, RemovingAttributesKeepsToTheSelectionWhenThereIsOne) {
    // Intensity and pan of the first spot, pan and tilt of the second.
    for (uint32_t ch : {1u, 2u, 31u, 32u}) set_channel_programmer_value(ch, 50, nullptr);
    select({30});
    EXPECT_EQ(remove_attribute_from_programmer(4), 1);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{1, 2, 32}));   // only the selected pan
    EXPECT_EQ(last_message(), "Removed attributes for selected channels from programmer");
    deselect_all_heads();
    // With no selection the mask reaches all programmed channels: intensity 1 and pan 2 go, while
    // 32 stays because it is a tilt.
    EXPECT_EQ(remove_attributes_from_programmer(bit(0) | bit(4)), 1);
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{32}));
    EXPECT_EQ(last_message(), "Removed attributes from programmer");
    // An empty mask reports 0, as there is nothing to remove.
    EXPECT_EQ(remove_attributes_from_programmer(0), 0);
}

TEST_F(ActiveValues, InputGrabSkipsChannelsWithoutInput) {
    // Values and states run in parallel from channel 1, so the 90 belongs to channel 2, whose
    // state says it has no input.
    const uint8_t values[] = {200, 90, 70};
    const uint8_t states[] = {1, input_state_none, 1};
    store_captured_input(1, values, states, 3);
    select({1});
    grab_input_to_programmer();   // nothing was asked for
    EXPECT_TRUE(programmer_channels().empty());
    // The grab runs only while this is set and clears it again, so one request gives one grab.
    input_capture_pending = true;
    grab_input_to_programmer();
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(at(1).value, 200);
    EXPECT_EQ(at(3).value, 70);
    EXPECT_FALSE(input_capture_pending);
    EXPECT_EQ(last_message(), "Grabbed input to programmer");
}

TEST_F(ActiveValues, InputGrabFollowsTheAttributeFilter) {
    const uint8_t values[] = {200, 90, 70};
    const uint8_t states[] = {1, 1, 1};
    store_captured_input(1, values, states, 3);
    programmer_filter_on = true;
    programmer_attribute_filter.filter = position_attribute_mask;
    select({1});
    input_capture_pending = true;
    grab_input_to_programmer();
    // All three channels have input, but the position mask lets only pan and tilt through;
    // intensity 1 stays out.
    EXPECT_EQ(programmer_channels(), (std::vector<uint32_t>{2, 3}));
    // The filter switch is global too, and this fixture's TearDown does not reset it.
    programmer_filter_on = false;
}

// An FX of the programmer over the spot's pan and the second spot's pan.
class ProgrammerFx : public ActiveValues {
protected:
    // The FX is linked by hand from both sides: the programmer cue lists the instance, and each
    // channel carries the flag and a pointer back to it. The tests check that both sides are
    // undone together.
    void SetUp() override {
        ActiveValues::SetUp();
        fx = new_fx_instance(2, 0, 0, 0);
        ASSERT_NE(fx, nullptr);
        fx->channels[0].channel = 2;
        fx->channels[1].channel = 31;
        programmer_cue->fx_list = fx;
        programmer_cue->fx_count = 1;
        for (uint32_t ch : {2u, 31u}) {
            at(ch).programmer_fx = fx;
            at(ch).selection_flags |= prog_fx_driven;
        }
    }
    FxInstance* fx = nullptr;
};

TEST_F(ProgrammerFx, ClearingSelectedHeadsTakesOnlyThemOutOfTheProgrammerFx) {
    select({1});
    clear_programmer(clear_selected, false);
    ASSERT_EQ(programmer_cue->fx_list, fx);
    EXPECT_EQ(fx->channel_count, 1u);
    // The remaining entry has moved down to index 0, so the instance's channels stay contiguous
    // after one is taken out.
    EXPECT_EQ(fx->channels[0].channel, 31u);
    EXPECT_FALSE(at(2).selection_flags & prog_fx_driven);
    EXPECT_EQ(at(2).programmer_fx, nullptr);
    EXPECT_TRUE(at(31).selection_flags & prog_fx_driven);
    EXPECT_TRUE(programmer_fx_changed);
}

TEST_F(ProgrammerFx, RemovingAnAttributeTakesItOutOfTheProgrammerFxToo) {
    // No heads are selected, so pan leaves the programmer on both spots and the instance is left
    // with no channels.
    EXPECT_EQ(remove_attribute_from_programmer(4), 1);
    EXPECT_EQ(fx->channel_count, 0u);
    EXPECT_FALSE(at(31).selection_flags & prog_fx_driven);
}

TEST_F(ActiveValues, ClearOnAnEmptyProgrammerCancelsTheCommandState) {
    set_command_line_text("12");
    clear_programmer(0, true);   // quiet: no cancel
    EXPECT_STREQ(command_line_text, "12");
    clear_programmer(0, false);
    EXPECT_STREQ(command_line_text, "");
    EXPECT_EQ(last_message(), "Programmer cleared");
    // With channels in the programmer the typed text is the fade, not a cancel.
    set_channel_programmer_value(2, 9, nullptr);
    set_command_line_text("3.5");
    clear_programmer(0, false);
    EXPECT_TRUE(programmer_channels().empty());
}

}  // namespace
