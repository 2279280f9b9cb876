// The GROUP window through its messages: group cells, recording the selection as a group,
// naming, MOVE and COPY onto empty groups, REM behind its question, touching groups and heads,
// the HEADS view in its two modes, and the park question.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/cues/tests/store_window_harness.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/gel_table.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/park.h"
#include "core/programmer/record_cues.h"
#include "core/input/command_keys.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/group_window.h"
#include "console/patch/prog_info.h"
#include "console/setup/outputs_window.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_types.h"

namespace {

constexpr int gw = group_window_id;

class GroupWindow : public StoreWindowTest {
protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
        Personality* dimmer = make_type("Dimmer", {1});
        for (uint32_t k = 0; k < 4; ++k) patch(1 + k, 1 + k, dimmer);
        allocate_programmer();
        register_window_type(gw, &group_window_init);
        open_window(gw);
    }
    void view(uint16_t v) { press_button(gw, 200 + v); }
};

TEST_F(GroupWindow, GroupCellsShowNameMembersAndSelection) {
    make_group(2, {1, 2, 3});
    std::snprintf(group_at(2)->name, sizeof group_at(2)->name, "%s", "Front");
    make_group(3, {4});
    EXPECT_EQ(item(gw, 0), "G1");
    EXPECT_EQ(item_state(gw, 0), 0);
    EXPECT_EQ(item(gw, 1), "G2|Front|3");
    EXPECT_EQ(item_state(gw, 1), 2);
    EXPECT_EQ(item(gw, 2), "G3|---|1");
    apply_mode(gw, 0, 1);   // touched: selected
    EXPECT_EQ(item_state(gw, 1), 1);
    EXPECT_EQ(count_selected_heads(), 3u);
    EXPECT_EQ(console_window(gw)->item_count, 5000u);
}

TEST_F(GroupWindow, SeveralChosenGroupsAreSelectedTogether) {
    make_group(2, {1});
    make_group(3, {2, 3});
    make_group(4, {4});
    select_head(4);
    title(gw);
    ConsoleWindow* w = console_window(gw);
    w->state |= window_selection;
    w->range_anchor = 1;
    w->range_end = 2;
    w->cursor = 2;
    press_enter(gw);
    EXPECT_EQ(count_selected_heads(), 3u);   // groups 2 and 3; head 4 no longer
    EXPECT_TRUE(group_is_selected(2));
    EXPECT_TRUE(group_is_selected(3));

    w->state &= uint16_t(~window_selection);
    type_text("-");   // "-" takes a touched group's heads out of the selection
    apply_mode(gw, 0, 2);
    EXPECT_EQ(count_selected_heads(), 1u);
    EXPECT_FALSE(group_is_selected(3));
}

TEST_F(GroupWindow, RecordSetMoveCopyAndRemove) {
    select_head(1);
    select_head(3);
    apply_mode(gw, mode_record, 4);
    ASSERT_NE(group_at(5), nullptr);
    EXPECT_EQ(group_at(5)->member_count, 2u);

    type_text("A long group name here");
    apply_mode(gw, mode_set, 4);
    EXPECT_STREQ(group_at(5)->name, "A long group na");

    copy_or_move(gw, mode_move, 4, 9);
    EXPECT_EQ(group_at(5), nullptr);
    ASSERT_NE(group_at(10), nullptr);
    copy_or_move(gw, mode_copy, 9, 10);
    ASSERT_NE(group_at(11), nullptr);
    EXPECT_EQ(group_at(11)->member_count, 2u);
    copy_or_move(gw, mode_copy, 9, 10);   // onto a recorded group: its heads are not replaced
    EXPECT_EQ(group_at(11)->member_count, 2u);
    EXPECT_EQ(message(), "Copied head data between groups");

    title(gw);
    console_window(gw)->cursor = 10;
    command_mode = mode_remove;
    press_enter(gw);
    EXPECT_NE(group_at(11), nullptr);   // the question is open
    answer(gw, "Y");
    command_mode = 0;
    EXPECT_EQ(group_at(11), nullptr);
}

// Encoder 407 names the first selected head's intensity from the percentage table.
TEST_F(GroupWindow, TheIntensityEncoderShowsTheFirstSelectedHeadsLevel) {
    patch(5, 5, make_type("Intensity", {0}));
    focus_window(gw);
    EXPECT_EQ(encoder_legend(407), "No selected|Heads|");
    select_head(5);
    ChannelSlot* head = selected_head_list.first;
    ASSERT_NE(head, nullptr);
    head->value = 255;   // at full in the programmer
    head->selection_flags |= prog_in_programmer;
    title(gw);   // selected and set elsewhere: the next title draw shows it, without a new focus
    EXPECT_EQ(encoder_legend(407), "Sel Heads|Intensity|100%");
    head->value = 0;
    head->selection_flags &= ~prog_in_programmer;
    deselect_all_heads();
}

// SET with a typed level on button 407 stores it and relabels at once: the legend names the level.
TEST_F(GroupWindow, SetOnTheIntensityButtonStoresTheTypedLevelAndRelabels) {
    patch(5, 5, make_type("Intensity", {0}));
    focus_window(gw);
    select_head(5);
    EXPECT_EQ(encoder_legend(407), "No selected|Heads|") << "not relabelled yet";
    type_text("50");
    command_mode = mode_set;
    press_button(gw, 407);
    EXPECT_EQ(channel_slot_table[5].value, 127);
    EXPECT_EQ(message(), "Stored value to attribute");
    EXPECT_EQ(command_mode, 0);
    EXPECT_EQ(encoder_legend(407), "Sel Heads|Intensity|49%") << "127 in the percentage table";
    deselect_all_heads();
}

// Button 407 and its encoder with REMOVE held take the intensity out of the programmer; with SET
// held the button makes it active; neither steps the level.
TEST_F(GroupWindow, HeldRemoveOrSetOnTheIntensityButtonActOnTheProgrammerNotTheLevel) {
    patch(5, 5, make_type("Intensity", {0}));
    focus_window(gw);
    select_head(5);
    ChannelSlot& head = channel_slot_table[5];
    const auto in_programmer = [&] { return (head.selection_flags & SEL_IN_PROGRAMMER) != 0; };
    set_channel_programmer_value(5, 255, nullptr);
    ASSERT_TRUE(in_programmer());
    set_key_down(key_remove, 1);
    press_button(gw, 407);
    set_key_down(key_remove, 0);
    EXPECT_FALSE(in_programmer()) << "REMOVE held: intensity taken out";
    EXPECT_NE(head.value, 127) << "no step";
    set_key_down(key_set, 1);
    press_button(gw, 407);
    set_key_down(key_set, 0);
    EXPECT_TRUE(in_programmer()) << "SET held: intensity made active";
    EXPECT_NE(head.value, 127);
    set_key_down(key_remove, 1);
    turn_encoder(gw, 407, 3);
    set_key_down(key_remove, 0);
    EXPECT_FALSE(in_programmer()) << "REMOVE held on the encoder";
    set_channel_programmer_value(5, 255, nullptr);
    press_button(gw, 407);   // no key held: the step again
    EXPECT_EQ(head.value, 127);
    deselect_all_heads();
}

TEST_F(GroupWindow, TheHeadsViewListsPatchedOrSelectedHeads) {
    view(1);
    EXPECT_EQ(console_window(gw)->view & 0xff, 1);
    EXPECT_EQ(console_window(gw)->frozen_columns, 1) << "the ID column stays in view";
    title(gw);
    EXPECT_EQ(console_window(gw)->item_count, 4u);
    EXPECT_EQ(item(gw, 2), "H3|Dimmer|1-003");
    apply_mode(gw, 0, 2);   // touched: the only selected head
    EXPECT_EQ(count_selected_heads(), 1u);
    EXPECT_EQ(item_state(gw, 2), 1);

    press_button(gw, 400);   // "Selected" heads
    title(gw);
    EXPECT_EQ(console_window(gw)->item_count, 1u);
    EXPECT_EQ(encoder_legend(400), "Selected|Heads|");
    EXPECT_EQ(item_state(gw, 0), 7);
    apply_mode(gw, 0, 0);   // touched: excluded
    EXPECT_EQ(item_state(gw, 0), 2);

    apply_mode(gw, mode_record, 0);   // REC does nothing in the HEADS view
    EXPECT_EQ(group_at(1), nullptr);
}

// "Select multiple groups" on "Multiple in one go": after a programmed selection the first touch
// replaces it, and the touches after it add.
TEST_F(GroupWindow, MultipleInOneGoAddsTheGroupsTouchedAfterTheFirst) {
    make_group(1, {1});
    make_group(2, {2});
    make_group(3, {3});
    const uint16_t kept = console_settings.select_multiple_groups;
    console_settings.select_multiple_groups = 1;
    select_head(4);
    selection_state.selection_programmed = 1;
    apply_mode(gw, 0, 0);
    apply_mode(gw, 0, 1);
    apply_mode(gw, 0, 2);
    console_settings.select_multiple_groups = kept;
    EXPECT_EQ(count_selected_heads(), 3u);
    for (uint32_t ch = 1; ch <= 4; ++ch)
        EXPECT_EQ((slot_of(ch)->selection_flags & SEL_SELECTED) != 0, ch != 4) << ch;
    deselect_all_heads();
}

// In "Selected" mode a touch excludes the whole head, every channel of it, and a second touch takes
// it back.
TEST_F(GroupWindow, ASelectedHeadTouchedIsExcludedOnEveryChannel) {
    patch(20, 20, make_type("Spot", {0, 4, 5}));
    view(1);
    select_head(20);
    press_button(gw, 400);   // "Selected" heads
    title(gw);
    ASSERT_EQ(console_window(gw)->item_count, 1u);
    for (const bool excluded : {true, false}) {
        apply_mode(gw, 0, 0);
        for (uint32_t ch = 20; ch <= 22; ++ch)
            EXPECT_EQ((slot_of(ch)->selection_flags & SEL_EXCLUDED) != 0, excluded) << ch;
    }
    deselect_all_heads();
}

// A gelled Generic Dimmer shows its gel's own colour, in the HEADS view and on its group.
TEST_F(GroupWindow, AGelledDimmerShowsItsGelsColour) {
    Personality* dimmer = generic_dimmer();
    ASSERT_EQ(dimmer->id, 1);
    patch(10, 10, dimmer);
    define_gel(2080, "Primary Red", 0xFF0030);
    slot_of(10)->gel = 2080;
    make_group(2, {10});
    item(gw, 1);
    EXPECT_EQ(cell_record(gw, 1 / columns(gw), 1 % columns(gw))->media, 0xFF0030u);
    view(1);
    title(gw);
    item(gw, 4);   // the fifth patched head
    EXPECT_EQ(cell_record(gw, 4 / columns(gw), 4 % columns(gw))->media, 0xFF0030u);
    slot_of(10)->gel = 0;
    reset_gel_table();
}

// A number typed in the HEADS view selects that head, or that group when the GROUP key came first.
TEST_F(GroupWindow, ATypedNumberInTheHeadsViewIsAGroupAfterTheGroupKey) {
    make_group(2, {1, 4});
    view(1);
    struct Case {
        uint32_t pending;
        std::vector<int> states;   // heads 1 to 4: 1 selected, 2 not
    } cases[] = {{0, {2, 1, 2, 2}}, {key_group, {1, 2, 2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        deselect_all_heads();
        input_state.pending_key_word = c.pending;
        type_text("2");
        press_enter(gw);
        input_state.pending_key_word = 0;
        title(gw);
        for (uint32_t h = 0; h < 4; ++h) EXPECT_EQ(item_state(gw, h), c.states[h]) << h + 1;
    }
}

// COPY under the copy-heads record option: Enter on a group with heads selected names that
// group's heads as the destination and asks for the item; without a selection it selects the
// group's heads as the source and asks for the destination heads.
TEST_F(GroupWindow, CopyHeadsTakesTheCursorGroupAsDestinationOrSource) {
    make_group(3, {2, 4});
    view(0);
    title(gw);
    struct Case {
        bool heads_selected;
        const char* message;
        const char* destination;
        std::vector<int> states;   // heads 1 to 4 in the HEADS view: 1 selected, 2 not
    } cases[] = {{true, "Select item to copy heads in", "3", {1, 2, 2, 2}},
                 {false, "Select destination heads", "", {2, 1, 2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heads_selected);
        deselect_all_heads();
        if (c.heads_selected) select_head(1);
        command_state = CommandState{};
        record_channel_option = 6;   // RECORD OPTIONS: COPY HEADS
        command_mode = mode_copy;
        console_window(gw)->cursor = 2;
        press_enter(gw);
        EXPECT_EQ(message(), c.message);
        EXPECT_STREQ(command_state.copy_destination_text, c.destination);
        EXPECT_EQ(command_state.copy_destination_groups, c.heads_selected);
        command_mode = 0;
        record_channel_option = 0;
        view(1);
        title(gw);
        for (uint32_t h = 0; h < 4; ++h) EXPECT_EQ(item_state(gw, h), c.states[h]) << h + 1;
        view(0);
        title(gw);
    }
    command_state = CommandState{};
}

// In a command, a number typed after the GROUP key brings that group into view before the
// operation; the number is used up.
TEST_F(GroupWindow, ANumberTypedAfterTheGroupKeyInACommandScrollsToThatGroup) {
    view(0);
    title(gw);
    ConsoleWindow* w = console_window(gw);
    ASSERT_GT(w->item_count, 200u);
    ASSERT_EQ(w->first_item, 0u);
    input_state.pending_key_word = key_group;
    command_mode = mode_set;
    type_text("200");
    press_enter(gw);
    input_state.pending_key_word = 0;
    command_mode = 0;
    EXPECT_LE(w->first_item, 199u);
    EXPECT_GT(w->first_item, 100u);
    EXPECT_STREQ(command_line_text, "");
}

// In the encoder modes that keep position, colour and beam on the encoders, focusing GROUP over
// the COLOUR window's buttons relabels the soft buttons but leaves the encoders with COLOUR;
// SHIFT held, or another encoder mode, and GROUP takes them.
TEST_F(GroupWindow, TheEncoderModesThatKeepColourLeaveTheEncodersWithTheColourWindow) {
    struct Case {
        uint32_t mode;
        bool shift;
        int owner;   // the soft-button owner after the focus
    } cases[] = {{1, false, 9}, {3, false, 9}, {1, true, gw}, {0, false, gw}, {2, false, gw}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " shift " << c.shift);
        set_setup_value(opt_encoder_mode, c.mode);
        soft_button_owner_window = 9;
        key_down[key_shift] = c.shift;
        group_window_proc(gw, message_focus, 0, 0);
        key_down[key_shift] = 0;
        EXPECT_EQ(soft_button_owner_window, c.owner);
        EXPECT_EQ(button_label(209), "DESELECT ALL");
    }
    set_setup_value(opt_encoder_mode, 0);
}

TEST_F(GroupWindow, ParkAsksAndTakesOnlyYes) {
    select_head(2);
    press_button(gw, 211);
    answer(gw, "x");
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_FALSE(slot_of(2)->selection_flags & prog_parked);
    press_button(gw, 211);
    answer(gw, "y");
    EXPECT_TRUE(slot_of(2)->selection_flags & prog_parked);
    EXPECT_EQ(button_label(211), "PARK ");
    EXPECT_EQ(button_label(211, true), "UNPARK ");
}

// VIEW GRID opens the OUTPUTS window on the automatic grid of the group under the cursor (group
// g's grid is 100 + g); in the HEADS view the button is blank and does nothing.
TEST_F(GroupWindow, ViewGridOpensTheOutputsWindowOnTheCursorGroupsGrid) {
    OutputsWindowState& outputs = outputs_window_state(outputs_window_id);
    outputs.grid_number = 1;
    make_group(5, {1, 2});
    title(gw);
    console_window(gw)->cursor = 4;
    press_button(gw, 208);
    EXPECT_EQ(outputs.grid_number, 105);
    view(1);
    outputs.grid_number = 1;
    press_button(gw, 208);
    EXPECT_EQ(outputs.grid_number, 1);
}

TEST_F(GroupWindow, FxButtonsNeedSelectedHeadsAndAGroupFxASelectedGroup) {
    ProgInfoState& prog = prog_info_state_of(prog_window_id);
    prog = ProgInfoState{};
    press_button(gw, 206);
    EXPECT_EQ(message(), "No heads selected");
    select_head(1);
    press_button(gw, 207);
    EXPECT_EQ(message(), "No group selected");
    EXPECT_EQ(prog.groups_add, 0);
    make_group(2, {1, 2});
    apply_mode(gw, 0, 1);
    press_button(gw, 207);
    EXPECT_EQ(prog.groups_add, 1);
    prog = ProgInfoState{};
}

}  // namespace

namespace {

TEST_F(GroupWindow, CopyOntoARecordedGroupCopiesTheProgrammingOfTheSourceHeads) {
    make_group(2, {1});
    make_group(3, {2});
    set_channel_programmer_value(1, 200, static_cast<const ProgrammerTimes*>(nullptr));
    copy_or_move(gw, mode_copy, 1, 2);
    EXPECT_EQ(message(), "Copied head data between groups");
    EXPECT_EQ(slot_of(2)->value, 200);
    EXPECT_EQ(group_at(3)->member_count, 1u);
}

}  // namespace

namespace {

TEST_F(GroupWindow, TheOrderButtonStepsTheSelectionOrder) {
    for (uint32_t ch : {1u, 2u, 3u, 4u}) select_head(ch);
    post_window_message(gw, message_focus);
    deliver();
    EXPECT_EQ(encoder_legend(404), "Selection|Normal|");
    press_button(gw, 404);
    EXPECT_EQ(encoder_legend(404), "Selection|Reversed|");
    EXPECT_EQ(nth_selected_head(0)->channel, 4u);
    press_button(gw, 404);
    EXPECT_EQ(encoder_legend(404), "Selection|Into centre|");
    EXPECT_EQ(nth_selected_head(1)->channel, 4u);   // 1, 4, 2, 3
    press_button(gw, 404);
    press_button(gw, 404);
    EXPECT_EQ(encoder_legend(404), "Selection|Normal|");
    EXPECT_EQ(nth_selected_head(0)->channel, 1u);
}

}  // namespace

namespace {

TEST_F(GroupWindow, LocateWithShiftOrCtrlRunsTheLampAndResetMacros) {
    static std::string macro;
    set_subsystem_hook(SubsystemHook::run_key_macro, [](const HookArgs& a) {
        macro = a.text ? a.text : "";
        return 1;
    });
    struct Case {
        bool shift, ctrl;
        const char* macro;
    };
    for (const Case& c : {Case{true, false, "Lamp On"}, Case{true, true, "Lamp off"}, Case{false, true, "Reset"}}) {
        macro.clear();
        key_down[key_shift] = c.shift;
        key_down[key_ctrl] = c.ctrl;
        press_button(gw, 205);
        EXPECT_EQ(macro, c.macro);
    }
    key_down[key_shift] = key_down[key_ctrl] = 0;
    set_subsystem_hook(SubsystemHook::run_key_macro, nullptr);
}

}  // namespace

namespace {

// A head's third text: its address, with M or E for the main or another part of a multi-part
// head, or V or U (virtual channels or not) for a replaceable head.
TEST_F(GroupWindow, TheHeadsViewMarksPartsAndReplaceableHeads) {
    view(1);
    struct Case {
        uint32_t flags;
        bool virtual_type;
        const char* cell;
    } cases[] = {{0, false, "H2|Dimmer|1-002"},
                 {patch_multipart | patch_main_part, false, "H2|Dimmer|1-002M"},
                 {patch_multipart, false, "H2|Dimmer|1-002E"},
                 {patch_no_output, false, "H2|Dimmer|U"},
                 {patch_no_output, true, "H2|Dimmer|V"}};
    ChannelSlot& head = channel_slot_table[2];
    const uint32_t kept = head.patch_flags, kept_options = head.personality->options;
    for (const Case& c : cases) {
        head.patch_flags = kept | c.flags;
        head.personality->options = c.virtual_type ? (kept_options | person_virtual_channels) : kept_options;
        title(gw);
        EXPECT_EQ(item(gw, 1), c.cell) << c.cell;
    }
    head.patch_flags = kept;
    head.personality->options = kept_options;
}

}  // namespace
