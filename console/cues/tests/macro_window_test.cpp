// The MACRO window through its messages: recording a key macro and replaying it on an injected
// clock, the steps of the DATA view (levels, cue stacks, retime, encoder), the MACROS list's
// operations and the automation list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/files/small_show_records.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_macros.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/clock.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/automation_list.h"
#include "core/remote/automations.h"
#include "core/show/layout_items.h"
#include "console/cues/macro_window.h"
#include "console/cues/macro_window_steps.h"
#include "console/cues/exec_grid_edit.h"
#include "console/cues/execute_window.h"
#include "core/show/programmer_seam.h"
#include "core/files/structure_records.h"
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_types.h"

namespace {

constexpr int mw = macro_window_id;

// The fixture runs the window against global state: the macro table, the recorder, the automation
// list and the platform clock. SetUp and TearDown both clear the macros and the recorder, so a
// test may leave a recording on or macros in the table without reaching the next test.
class MacroWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        platform::set_clock(&clock_);
        reset_key_macro_state();
        free_macros();
        // The first test changes this through SET TIMING; without the reset the value would carry
        // over into later tests.
        key_macro_default_timing = 0;
        register_window_type(mw, &macro_window_init);
        open_window(mw);
    }
    void TearDown() override {
        free_macros();
        reset_key_macro_state();
        while (automation_list) remove_automation(automation_list);
        // clock_ is a member and ends with the fixture, so the global pointer to it has to be
        // dropped here.
        platform::set_clock(nullptr);
        WindowHarness::TearDown();
    }
    static void free_macros() {
        // k is a reference to the table entry, so each slot is nulled as it is freed and a second
        // call, as between TearDown and the next SetUp, frees nothing twice.
        for (KeyMacro*& k : key_macro_table) free_key_macro(k), k = nullptr;
    }
    // Macro n with these steps, shown in the DATA view.
    KeyMacro* show_macro(uint16_t n, uint32_t timing, std::initializer_list<KeyMacroStep> steps) {
        // The record is made with room for exactly the given steps, and the table entry set below
        // hands it to free_macros, so a test must not free it itself.
        KeyMacro* m = new_key_macro(uint16_t(steps.size()));
        m->number = n;
        m->timing = timing;
        m->playback_row = -1;
        std::copy(steps.begin(), steps.end(), m->steps);
        key_macro_table[n] = m;
        // The chosen macro has to be set before button 201 is pressed, because that button opens
        // the DATA view on it.
        macro_window_state().chosen = n;
        press_button(mw, 201);
        return m;
    }
    // Items count from zero across the rows. In the MACROS list item 2 is macro 3; in tables an
    // item is row times columns plus column, with 7 columns in the DATA view and 9 in the
    // automation list.
    void put_cursor(uint32_t item) {
        title(mw);
        console_window(mw)->cursor = item;
    }
    // What the soft-button widget does: its press and release reach the recorder, then the
    // release is delivered to the window.
    void tap_soft_button(int button) {
        run_key_macro_step(macro_step_soft_button, uint16_t(button), uint32_t(button), 1);
        run_key_macro_step(macro_step_soft_button, uint16_t(button), uint32_t(button), 0);
        press_button(mw, button);
    }
    // A key is two events, the press with the key_press bit and the release without it, and a
    // recording keeps a step for each.
    void type_key(char c) {
        dispatch_key(key_press | uint32_t(c), 0);
        dispatch_key(uint32_t(c), 0);
    }
    // Time is absolute and stands still between calls. One tick plays the steps that have come
    // due, so a press and a release with the same time both play in a single call.
    void at_ms(uint64_t ms) {
        clock_.now_ms = ms;
        key_macro_tick();
    }
    platform::ManualClock clock_;
};

// The code field packs two values: the level in the high byte and the action in the low byte.
// Level 127 gives 0x7F00 plus the action.
KeyMacroStep level_step(uint32_t level) {
    return KeyMacroStep{0, macro_step_playback, uint16_t(level << 8 | macro_action_level), 0, 0};
}

}  // namespace

TEST_F(MacroWindow, ARecordedMacroReplaysItsKeysAtTheirTimesOnTheClock) {
    // Recorded times count from the start of the recording, so this value is the zero point for
    // the times checked below.
    clock_.now_ms = 10000;
    press_button(mw, 204);   // SET TIMING: "Int Time Code"
    answer(mw, "4");
    EXPECT_EQ(key_macro_default_timing, 4u);
    put_cursor(2);
    tap_soft_button(205);
    EXPECT_EQ(title(mw), "MACRO (Recording)");
    clock_.now_ms = 11000;
    type_key('a');
    clock_.now_ms = 12500;
    type_key('b');
    clock_.now_ms = 13000;
    tap_soft_button(206);
    EXPECT_EQ(title(mw), "MACRO");
    const KeyMacro* m = key_macro(3);
    ASSERT_NE(m, nullptr);
    // Two keys with a press and a release each make four steps. The tap on button 206 also passes
    // through run_key_macro_step while the recording is on, but it leaves no step.
    ASSERT_EQ(m->step_count, 4);
    // Times are in hundredths of a second: 11000 - 10000 ms is 100, and 12500 - 10000 ms is 250
    // for the second key's press in step 2.
    EXPECT_EQ(m->steps[0].time, 100u);
    EXPECT_EQ(m->steps[2].time, 250u);
    EXPECT_EQ(cell(mw, 0, 0), "M1");
    EXPECT_EQ(cell(mw, 0, 2), "M3|(4)");

    // The command line is emptied so that the text seen from here on can only come from the
    // replay.
    set_command_line_text("");
    clock_.now_ms = 20000;
    put_cursor(2);
    press_enter(mw);   // selects the macro: it starts
    EXPECT_TRUE(key_macro(3)->run_flags & macro_running);
    // The start was at 20000 ms and the first step is due 100 hundredths later, at 21000. This is
    // one hundredth too early, so nothing may be typed yet; 22490 tests the same edge for the
    // second key.
    at_ms(20990);
    EXPECT_STREQ(command_line_text, "");
    at_ms(21000);
    EXPECT_STREQ(command_line_text, "a");
    at_ms(22490);
    EXPECT_STREQ(command_line_text, "a");
    at_ms(22500);
    EXPECT_STREQ(command_line_text, "ab");
    // The press and release of the second key were the last steps, so the tick that plays them
    // also ends the macro.
    EXPECT_FALSE(key_macro(3)->run_flags & macro_running);
}

// "Old macros" times and a level step's fade typed in seconds are kept whole past 65535 ticks.
TEST_F(MacroWindow, TypedSecondsBeyondHalfAnHourAreKeptWhole) {
    show_macro(7, macro_timing_ticks, {level_step(127)});
    // 3600 s gives 119998 ticks. A 16-bit field would keep only 119998 - 65536 = 54462, which is
    // what the two checks below would catch.
    set_cell_text(mw, 0, 1, "3600");   // Time
    set_cell_text(mw, 0, 6, "3600");   // P2, the fade
    const KeyMacro* m = key_macro(7);
    EXPECT_EQ(m->steps[0].time, 119998u);   // 3600 x 33.333, truncated
    EXPECT_EQ(m->steps[0].param, 119998u);
}

TEST_F(MacroWindow, ALevelStepsPercentCellAndItsSetAgree) {
    KeyMacro* m = show_macro(7, macro_timing_ticks, {level_step(127)});
    EXPECT_EQ(cell(mw, 0, 3), "P0 PB1");
    EXPECT_EQ(cell(mw, 0, 4), "Level");
    // The percentage is cut, not rounded: 127 x 100 / 255 is 49.8 and shows as 49.
    EXPECT_EQ(cell(mw, 0, 5), "49%");
    struct Case {
        const char* typed;
        uint32_t level;
        const char* shown;
    };
    // Typing rounds the level up so that the cut on display gives the same number back: 50% is
    // 127.5 and becomes 128, which shows 50.2 cut to 50, while 127 would show 49. Both 125 and 127
    // show as 49%, but typing 49 gives 125.
    for (const Case& c : {Case{"50", 128, "50%"}, Case{"1", 3, "1%"}, Case{"99", 253, "99%"}, Case{"100", 255, "100%"},
                          Case{"0", 0, "0%"}, Case{"49", 125, "49%"}}) {
        set_cell_text(mw, 0, 5, c.typed);
        m = key_macro(7);
        EXPECT_EQ(m->steps[0].code >> 8, c.level) << c.typed;
        // Level and action share one field, so setting the level must leave the low byte as it
        // was.
        EXPECT_EQ(m->steps[0].code & 0xff, macro_action_level) << c.typed;
        EXPECT_EQ(cell(mw, 0, 5), c.shown) << c.typed;
    }
}

TEST_F(MacroWindow, ACueStackStepShowsTheStackItWasGiven) {
    // The step's number fields are all zero and it shows as CS1, the first stack.
    show_macro(7, macro_timing_ticks, {KeyMacroStep{0, macro_step_cue_stack, macro_action_go, 0, 0}});
    EXPECT_EQ(cell(mw, 0, 2), "Cue Stack");
    EXPECT_EQ(cell(mw, 0, 3), "CS1");
    set_cell_text(mw, 0, 3, "12");
    EXPECT_EQ(cell(mw, 0, 3), "CS12");
    set_cell_text(mw, 0, 3, "2001");   // not a stack: unchanged
    EXPECT_EQ(cell(mw, 0, 3), "CS12");
}

TEST_F(MacroWindow, RetimeMakesTimesRiseAndTheEncoderStopsAtZero) {
    KeyMacro* m = show_macro(4, macro_timing_ticks,
                             {KeyMacroStep{5, 256, 0, 'a', 0}, KeyMacroStep{3, 256, 0, 'a', 0},
                              KeyMacroStep{3, 256, 0, 'a', 0}, KeyMacroStep{9, 256, 0, 'a', 0}});
    // Retime goes down the list and lifts a time that is not later than the one before it to one
    // more than that. From 5, 3, 3, 9 the second becomes 6, the third is compared with that 6 and
    // becomes 7, and 9 is already later and stays.
    press_button(mw, 209);
    m = key_macro(4);
    EXPECT_EQ(m->steps[1].time, 6u);
    EXPECT_EQ(m->steps[2].time, 7u);
    EXPECT_EQ(m->steps[3].time, 9u);

    // Time cells of steps at 6 and 9 ticks turned by -8: both move by -6.
    title(mw);
    ConsoleWindow* w = console_window(mw);
    // Column 1 is the Time cell, so the range from item 8 to item 22 takes in the times of steps 1
    // to 3 and leaves out step 0.
    w->cursor = w->range_anchor = 1 * 7 + 1;
    w->range_end = 3 * 7 + 1;
    w->state |= window_selection;
    // The earliest selected time is 6, so the turn of -8 is cut to -6 for the whole range. 6, 7
    // and 9 become 0, 1 and 3, and the gaps between the steps are kept.
    turn_encoder(mw, 404, -8);
    m = key_macro(4);
    EXPECT_EQ(m->steps[1].time, 0u);
    EXPECT_EQ(m->steps[2].time, 1u);
    EXPECT_EQ(m->steps[3].time, 3u);
    // Step 0 is outside the range and keeps its time, even though it is now later than the steps
    // that follow it.
    EXPECT_EQ(m->steps[0].time, 5u);
}

TEST_F(MacroWindow, CopyAndMoveNeedAnEmptyDestinationAndNamesKeep15Characters) {
    show_macro(1, 0, {KeyMacroStep{0, 256, 0, 'a', 0}});
    show_macro(2, 0, {KeyMacroStep{0, 256, 0, 'b', 0}});
    press_button(mw, 200);
    title(mw);
    console_window(mw)->cursor = 1;
    // An item operation works with the source window and the global command_mode, so both are set
    // before the call. The mode is put back to 0 after it, so that later presses are not taken as
    // part of a COPY.
    set_operation_source_window(mw);
    command_mode = mode_copy;
    // The arguments are the source and destination items, here macro 1 onto macro 2. The result is
    // 0 when the operation is refused.
    EXPECT_EQ(window_item_operation(mw, 0, 1), 0);
    command_mode = 0;
    EXPECT_EQ(message(), "Destination macro not empty");
    EXPECT_EQ(key_macro(2)->steps[0].value, uint32_t('b'));

    command_mode = mode_copy;
    EXPECT_EQ(window_item_operation(mw, 0, 5), 1);
    command_mode = 0;
    ASSERT_NE(key_macro(6), nullptr);
    // The copy takes the number of its new place, not that of the macro it came from.
    EXPECT_EQ(key_macro(6)->number, 6);
    EXPECT_EQ(key_macro(6)->steps[0].value, uint32_t('a'));

    set_cell_text(mw, 0, 5, "A name of twenty chr");
    EXPECT_STREQ(key_macro(6)->name, "A name of twent");
    EXPECT_EQ(cell(mw, 0, 5), "M6|(1)|A name of twent");
}

TEST_F(MacroWindow, ReplaceAsksFirstAndRecRefusesWhileRecording) {
    show_macro(3, 0, {KeyMacroStep{0, 256, 0, 'a', 0}});
    press_button(mw, 200);
    put_cursor(2);
    press_button(mw, 205);
    // Macro 3 has a step, so REC only opens a question; nothing is recorded or replaced until it
    // is answered with Y.
    EXPECT_EQ(key_macro_recording, false);
    answer(mw, "Y");
    EXPECT_TRUE(key_macro_recording);
    ASSERT_NE(key_macro(3), nullptr);
    // The old steps are gone as soon as the answer is given, before a first key is recorded.
    EXPECT_EQ(key_macro(3)->step_count, 0);
    // Macro 5 is empty, so it is the recording in progress that refuses this REC, and no empty
    // record may be left behind in the slot. The recording stays on for TearDown to reset.
    put_cursor(4);
    press_button(mw, 205);
    EXPECT_EQ(message(), "Unable to record");
    EXPECT_EQ(key_macro(5), nullptr);
}

TEST_F(MacroWindow, TheAutomationListInsertsEditsCopiesAndRemoves) {
    press_button(mw, 202);
    // The list ends in an "End" row, which is the place to insert after the last automation. An
    // empty list shows that row alone.
    EXPECT_EQ(cell(mw, 0, 0), "End");
    press_button(mw, 205);
    EXPECT_EQ(message(), "Inserted autom");
    ASSERT_EQ(automation_count(), 1u);
    EXPECT_EQ(cell(mw, 0, 0), "None");
    EXPECT_EQ(cell(mw, 1, 0), "End");

    set_cell_text(mw, 0, 0, "13");
    EXPECT_EQ(cell(mw, 0, 0), "Tracker");
    EXPECT_EQ(cell(mw, 0, 1), "Inside");
    set_cell_text(mw, 0, 0, "");   // the next source after the last is the first
    EXPECT_EQ(cell(mw, 0, 0), "None");

    set_cell_text(mw, 0, 0, "6");
    set_cell_text(mw, 0, 1, "4");
    EXPECT_EQ(cell(mw, 0, 1), "8 Ranges");
    // The eight ranges are 256 / 8 = 32 values wide. 200 / 32 is 6, the seventh range, which
    // starts at 6 x 32 = 192 and ends at 223. The start is stored, not the typed 200.
    set_cell_text(mw, 0, 3, "200");
    EXPECT_EQ(automation_at(0)->trigger_param2, 192u);
    EXPECT_EQ(cell(mw, 0, 3), "Range 7 (192 to 223)");
    set_cell_text(mw, 0, 8, "House lights");
    // Action 30 takes a macro number in the next cell, and the number 0 stands for all macros.
    set_cell_text(mw, 0, 4, "30");
    set_cell_text(mw, 0, 5, "0");
    EXPECT_EQ(cell(mw, 0, 5), "M0 Stop all macros");

    // With nine columns, item 9 is the first cell of row 1, the "End" row at this point.
    put_cursor(9);
    press_button(mw, 205);   // a second one before the "End" row
    ASSERT_EQ(automation_count(), 2u);
    EXPECT_NE(automation_at(0)->id, automation_at(1)->id);
    set_operation_source_window(mw);
    command_mode = mode_copy;
    // Both items are in column 8, the description, so the copy carries that one field and the new
    // automation keeps its own source.
    EXPECT_EQ(window_item_operation(mw, 0 * 9 + 8, 1 * 9 + 8), 1);
    command_mode = 0;
    EXPECT_EQ(cell(mw, 1, 8), "House lights");
    EXPECT_EQ(cell(mw, 1, 0), "None");   // only the description

    command_mode = mode_remove;
    // Removing acts on the whole automation only from the first column; from another cell, here
    // column 4, it returns 0 and the list stays as it was.
    EXPECT_EQ(window_item_operation(mw, 1 * 9 + 4, 1 * 9 + 4), 0);
    EXPECT_EQ(automation_count(), 2u);
    EXPECT_EQ(window_item_operation(mw, 1 * 9, 1 * 9), 1);
    command_mode = 0;
    EXPECT_EQ(automation_count(), 1u);
    EXPECT_EQ(cell(mw, 1, 0), "End");
}

// The list is found row by row from the last automation found; one freed elsewhere (another
// console removed it, a show load) is never reached through the remembered entry.
TEST_F(MacroWindow, AutomationsAreFoundFromTheLastOneAndNeverThroughAFreedOne) {
    press_button(mw, 202);
    for (int k = 0; k < 3; ++k) {
        // k x 9 is the "End" row at each turn, so the three automations are added one behind the
        // other.
        put_cursor(uint32_t(k) * 9);
        press_button(mw, 205);
    }
    ASSERT_EQ(automation_count(), 3u);
    Automation* first = automation_list;
    Automation* second = first->next;
    Automation* third = second->next;
    EXPECT_EQ(automation_at(0), first);
    EXPECT_EQ(automation_at(1), second);
    EXPECT_EQ(macro_window_state().automation_cache_entry, second);
    EXPECT_EQ(macro_window_state().automation_cache_position, 1);
    EXPECT_EQ(automation_at(2), third);
    EXPECT_EQ(automation_at(1), second);   // backwards: from the head
    // One inserted ahead of the remembered one moves it on a place.
    ASSERT_EQ(automation_at(2), third);
    // The list is now first, inserted, second, third. The window has just remembered third at
    // place 2, so using that place unchanged would return third where second now stands.
    Automation* inserted = insert_automation(1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(automation_at(2), second);
    EXPECT_EQ(automation_at(3), third);
    ASSERT_EQ(remove_automation_record(inserted), 1);
    // The remembered one goes away without the window knowing.
    ASSERT_EQ(remove_automation_record(second), 1);
    EXPECT_EQ(automation_at(1), third);
    EXPECT_EQ(automation_at(2), nullptr);
    // REM forgets the remembered one.
    automation_at(1);
    command_mode = mode_remove;
    // Row 1 is third, which the lookup just before made the remembered entry. Removing it through
    // the window must clear that entry, or the next lookup would start from freed memory.
    EXPECT_EQ(window_item_operation(mw, 1 * 9, 1 * 9), 1);
    command_mode = 0;
    EXPECT_EQ(macro_window_state().automation_cache_entry, nullptr);
    EXPECT_EQ(automation_at(1), nullptr);
    EXPECT_EQ(automation_at(0), first);
}

// An exec action names its page and the item as the EXECUTE window shows it.
TEST_F(MacroWindow, AnExecActionNamesItsPageAndItem) {
    resize_exec_grid(1, 2, 1);
    std::snprintf(exec_grid_table[1]->name, sizeof exec_grid_table[1]->name, "%s", "Busk");
    add_exec_item(1, 1, exec_colour_palette, 0, "Blue", 0);
    press_button(mw, 202);
    press_button(mw, 205);
    // Action 50 uses the two cells after it for the page and the item.
    set_cell_text(mw, 0, 4, "50");
    set_cell_text(mw, 0, 5, "1");
    set_cell_text(mw, 0, 6, "1");
    EXPECT_EQ(cell(mw, 0, 5), "EP1 Busk");
    EXPECT_EQ(cell(mw, 0, 6), "E1 Blue");
    // An item number outside the grid is still accepted and is shown without a name.
    set_cell_text(mw, 0, 6, "5");   // past the grid
    EXPECT_EQ(cell(mw, 0, 6), "E5");
    clear_exec_grids();
}

TEST_F(MacroWindow, TheInbuiltMacroDialogListsEightyNineMacros) {
    put_cursor(9);
    press_button(mw, 203);
    ASSERT_EQ(select_dialog_state.count, 89);
    EXPECT_STREQ(select_dialog_state.choices[0].text, "Set");
    EXPECT_STREQ(select_dialog_state.choices[88].text, "FBCK");
    // The answer is the value of a choice, not its place among the 89 entries.
    answer(mw, "4112");   // "Locate"
    EXPECT_EQ(message(), "Created macro");
    ASSERT_NE(key_macro(10), nullptr);
    EXPECT_STREQ(key_macro(10)->name, "Locate");
    // The cursor is still on item 9, whose slot now holds macro 10, so the second press is refused
    // instead of replacing it.
    press_button(mw, 203);
    EXPECT_EQ(message(), "Macro already assigned");
}

// Encoder 400 names the record option on the next redraw after the dialog's answer, a number
// no entry names as itself.
TEST_F(MacroWindow, TheRecordOptionLegendFollowsTheAnswer) {
    press_button(mw, 200);
    // "0" follows "1", so "Keys" has to come from the answer and cannot be a legend left standing
    // from before the first dialog.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"1", "Functions"}, {"0", "Keys"}, {"2", "Cv Keys"}, {"7", "7"}};
    for (const auto& c : cases) {
        press_button(mw, 400);
        ASSERT_EQ(select_dialog_state.count, 3) << c.typed;
        answer(mw, c.typed);
        title(mw);
        EXPECT_STREQ(encoder_legend_texts(400).lines[1], "Rec Options") << c.typed;
        EXPECT_STREQ(encoder_legend_texts(400).lines[2], c.shown) << c.typed;
    }
}

TEST_F(MacroWindow, AConsoleKeysDigitChangesWithItsPartnerStep) {
    // This bit in a step's value marks a press; the same value without it is the release. The rest
    // holds the key.
    constexpr uint32_t press = 0x800000;
    KeyMacro* m = show_macro(8, 0,
                             {KeyMacroStep{0, 256, 0, press | '1', 0}, KeyMacroStep{1, 256, 0, '1', 0},
                              KeyMacroStep{2, 256, 0, press | '2', 0}, KeyMacroStep{3, 256, 0, '2', 0}});
    // Steps 0 and 1 are the press and release of one key. If only one of them changed, the macro
    // would press one digit and release another, so both become 5 and the press keeps its bit.
    set_cell_text(mw, 0, 3, "5");
    m = key_macro(8);
    EXPECT_EQ(m->steps[0].value, press | '5');
    EXPECT_EQ(m->steps[1].value, uint32_t('5'));
    set_cell_text(mw, 3, 3, "7");   // a release takes its press along
    EXPECT_EQ(m->steps[2].value, press | '7');
    EXPECT_EQ(m->steps[3].value, uint32_t('7'));
    set_cell_text(mw, 3, 3, "x");   // not a digit: unchanged
    EXPECT_EQ(m->steps[3].value, uint32_t('7'));
}

TEST_F(MacroWindow, SlashMovesAnExternalTimecodeRangeToTheCurrentTimecode) {
    // The hook stands in for the timecode input and reports 1000, which is 10 seconds in
    // hundredths.
    set_subsystem_hook(SubsystemHook::published_timecode, [](const HookArgs&) { return 1000; });
    KeyMacro* m = show_macro(9, macro_timing_timecode,
                             {KeyMacroStep{100, 256, 0, 'a', 0}, KeyMacroStep{300, 256, 0, 'b', 0}});
    title(mw);
    ConsoleWindow* w = console_window(mw);
    w->cursor = w->range_anchor = 0 * 7 + 1;
    w->range_end = 1 * 7 + 1;
    w->state |= window_selection;
    // With SET, "/" moves the range so that its first step lies on the current timecode: 100
    // becomes 1000, a shift of 900, and 300 becomes 1200. The distance of 200 between the two
    // steps stays.
    type_text("/");
    command_mode = mode_set;
    press_enter(mw);
    command_mode = 0;
    m = key_macro(9);
    EXPECT_EQ(m->steps[0].time, 1000u);
    EXPECT_EQ(m->steps[1].time, 1200u);
    EXPECT_EQ(cell(mw, 0, 1), "0/00/10.00");
}

TEST_F(MacroWindow, WithRecordingNotAllowedOnlyViewsLampsAndHeadMacrosAct) {
    // The setting is global, so the test switches it off again at its end.
    console_settings.programming_disabled = true;
    press_button(mw, 201);
    EXPECT_EQ(button_label(203), " ");
    EXPECT_EQ(macro_window_state().view, macro_view_data);
    press_button(mw, 200);
    EXPECT_EQ(macro_window_state().view, macro_view_macros);
    press_button(mw, 205);
    EXPECT_EQ(message(), "Change of macro data not allowed - recording disabled");
    EXPECT_FALSE(key_macro_recording);
    // Button 209 depends on the view: in the MACROS view it asks for lamp on, in the DATA view it
    // retimes. Being a head macro, it still acts while recording is disabled.
    press_button(mw, 209);
    EXPECT_EQ(macro_window_state().pending, macro_pending_lamp_on);
    console_settings.programming_disabled = false;
}

TEST_F(MacroWindow, MovingABlockOfTwoStepsPlacesItAtTheCursor) {
    show_macro(6, 0,
               {KeyMacroStep{0, 256, 0, '0', 0}, KeyMacroStep{1, 256, 0, '1', 0}, KeyMacroStep{2, 256, 0, '2', 0},
                KeyMacroStep{3, 256, 0, '3', 0}, KeyMacroStep{4, 256, 0, '4', 0}, KeyMacroStep{5, 256, 0, '5', 0}});
    title(mw);
    ConsoleWindow* w = console_window(mw);
    w->cursor = w->range_anchor = 0;
    w->range_end = 1 * 7;
    w->state |= window_selection;
    set_operation_source_window(mw);
    command_mode = mode_move;
    // The operation is called once for each selected step, with row 3 as the destination both
    // times. The first step of the block ends in row 3 and the second right behind it, which gives
    // 2, 3, 4, 0, 1, 5.
    for (uint32_t item : {0u, 7u}) window_item_operation(mw, item, 3 * 7);
    command_mode = 0;
    std::string order;
    for (uint32_t i = 0; i < 6; ++i) order += char(key_macro(6)->steps[i].value);
    EXPECT_EQ(order, "234015");
}

TEST_F(MacroWindow, TheInfoTextNamesTheCursorsMacroAndItsKey) {
    KeyMacro* m = show_macro(2, 0, {KeyMacroStep{0, 256, 0, 'a', 0}, KeyMacroStep{1, 256, 0, 'a', 0}});
    m->trigger_kind = macro_step_pc_key;
    m->trigger_code = 'K';
    press_button(mw, 200);
    put_cursor(1);
    // put_cursor writes the cursor field directly, so the message that reports a cursor move has
    // to be sent by hand for the info text to be built anew.
    post_window_message(mw, message_command, command_cursor_moved, 0);
    deliver();
    title(mw);
    EXPECT_STREQ(console_window(mw)->message, "MACRO 2 programmed 2 steps, assigned to K");
    put_cursor(3);
    post_window_message(mw, message_command, command_cursor_moved, 0);
    deliver();
    title(mw);
    EXPECT_STREQ(console_window(mw)->message, "MACRO 4 unused");
}

// What the AUTOM view's trigger cells set is what the triggers test: an automation edited there
// (running macro 7) fires from the input its cells name and not from another.
TEST_F(MacroWindow, AnAutomationEditedInItsCellsFiresFromTheInputTheCellsName) {
    KeyMacro* m = new_key_macro(1);
    m->number = 7;
    m->timing = macro_timing_ticks;
    m->playback_row = -1;
    // The step's time is about 30000 seconds away, so a triggered macro goes on running and its
    // flag shows whether the automation fired.
    m->steps[0] = KeyMacroStep{1000000, macro_step_playback, uint16_t(127 << 8 | macro_action_level), 0, 0};
    key_macro_table[7] = m;
    // 0x91 is a MIDI note-on whose low four bits, 1, mean the second channel. The two messages
    // differ in the note alone.
    const uint8_t note_60[3] = {0x91, 60, 100}, note_61[3] = {0x91, 61, 100};
    struct Case {
        const char* what;
        std::vector<const char*> trigger_cells;   // Type, P1, P2, P3
        std::function<void()> other, named;
    };
    // Each case pairs an input that is close but must not fire with the one its cells name. For
    // the Scene Setter both are the same button, counted from zero in the call, so 2 is the button
    // 3 of the cell; only press and release differ.
    const std::vector<Case> cases = {
        {"MIDI note 60 on channel 2", {"2", "0", "60", "2"}, [&] { midi_note_automations(2, note_61, 3); },
         [&] { midi_note_automations(2, note_60, 3); }},
        {"Scene Setter button 3 released", {"11", "1", "3", ""}, [] { scene_setter_automations(2, true); },
         [] { scene_setter_automations(2, false); }},
        {"Remote off", {"5", "1", "", ""}, [] { remote_input_automations(1); }, [] { remote_input_automations(0); }},
        {"Timecode from 10 s for 5 s", {"4", "10", "+5", ""},
         [] {
             // 900 is 9 s, just before the window from 10 s to 15 s that "10" and "+5" describe;
             // 1200 is 12 s and lies inside it.
             engine::timecode_value = 900;
             check_automation_triggers();
         },
         [] {
             engine::timecode_value = 1200;
             check_automation_triggers();
         }},
    };
    press_button(mw, 202);
    for (const Case& c : cases) {
        put_cursor(0);
        press_button(mw, 205);
        ASSERT_EQ(automation_count(), 1u) << c.what;
        // Cells given as "" are passed over because setting an empty text is itself an edit: in
        // the Type cell it moves on to the next source.
        for (uint32_t column = 0; column < c.trigger_cells.size(); ++column)
            if (c.trigger_cells[column][0]) set_cell_text(mw, 0, column, c.trigger_cells[column]);
        set_cell_text(mw, 0, 4, "30");
        set_cell_text(mw, 0, 5, "7");
        c.other();
        EXPECT_FALSE(m->run_flags & macro_running) << c.what << " fired from another input";
        c.named();
        EXPECT_TRUE(m->run_flags & macro_running) << c.what << " did not fire";
        // The macro is stopped and the automation removed so that the next case starts with a
        // macro that is not running and an empty list.
        stop_key_macro(7);
        remove_automation(automation_list);
    }
    engine::timecode_value = 0;
}

TEST_F(MacroWindow, ATrackerAutomationChoosesItsObjectAmongTheLayoutsTrussPipeWallAndFormObjects) {
    const uint32_t truss = create_layout_object(kind_truss, 0, "Front truss");
    create_layout_object(kind_room, 0, "Hall");   // not a tracked kind
    const uint32_t wall = create_layout_object(kind_wall, 0, "");
    press_button(mw, 202);
    press_button(mw, 205);
    set_cell_text(mw, 0, 0, "13");
    // The wall's id is written straight into the automation, so the dialog has to find it in the
    // list and offer it as the current choice.
    automation_at(0)->trigger_param2 = wall;
    int kind = 0, count = 0, choice = -1;
    char prompt[200] = "";
    const SelectChoice* list = nullptr;
    ASSERT_EQ(automation_prompt(&kind, prompt, &list, &count, &choice, 0 * 9 + 3), 1);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(prompt, "Enter value");
    // The room is left out, while the wall is listed although its name is empty.
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list[0].text, "Front truss");
    EXPECT_EQ(uint32_t(list[0].value), truss);
    EXPECT_EQ(uint32_t(list[1].value), wall);   // the list the PATCH window's VIS view offers
    // The choice is a place in the list, not an id: the wall is the second entry.
    EXPECT_EQ(choice, 1);
    clear_layout_items();
}

// STOP MACRO stops the cursor's macro; with SHIFT every running macro.
TEST_F(MacroWindow, StopMacroStopsTheCursorsMacroAndWithShiftEveryMacro) {
    for (uint16_t n : {3, 5}) {
        KeyMacro* m = new_key_macro(1);
        m->number = n;
        m->timing = 1;   // engine ticks: the step waits for its time, so the macro keeps running
        m->playback_row = -1;
        m->steps[0] = KeyMacroStep{100000, 256, 0, 'a', 0};
        key_macro_table[n] = m;
    }
    auto running = [](uint16_t n) { return (key_macro(n)->run_flags & macro_running) != 0; };
    // It is used twice; the second time macro 5 is still running from the first, and both must be
    // running afterwards.
    auto start_both = [&] {
        for (uint16_t n : {3, 5}) trigger_key_macro(n, false, -1);
        ASSERT_TRUE(running(3) && running(5));
    };
    start_both();
    put_cursor(2);   // macro 3
    macro_soft_buttons(mw);
    EXPECT_EQ(button_label(206), "STOP MACRO");
    press_button(mw, 206);
    EXPECT_EQ(message(), "Macro stopped");
    EXPECT_FALSE(running(3));
    EXPECT_TRUE(running(5));

    start_both();
    // Shift is held in the global key state, so it is released right after the press.
    set_key_down(key_shift, 1);
    press_button(mw, 206);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "All macros stopped");
    EXPECT_FALSE(running(3));
    EXPECT_FALSE(running(5));
}
