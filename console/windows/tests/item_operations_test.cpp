// Enter on a window: which item callbacks run, in which order and onto which destinations, the
// refusals, the fan of a typed range, resumption after a confirmation, and the selection walk.
#include "console/windows/item_operations.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/windows/window_hooks.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/record_cues.h"

namespace {

// Sends Enter to apply_command_to_selection and checks which items the window callbacks were
// given. Window records, the command mode, the command line and the source window are global, so
// the fixture resets them and window() fills the record of window 20. The callbacks append to the
// lists below as they run, which makes the order of the walk checkable along with its items. Cases
// lay out the window, selection, mode and typed text before they send Enter, since that one call
// acts on them.
constexpr int id = 20;
// 0x800000 marks the key as pressed; the bare code 13 is its release and must have no effect.
constexpr uint32_t enter = 0x800000 | 13;

std::vector<std::pair<uint32_t, uint32_t>> calls;   // (item, destination)
// SetUp clears neither this list nor first_flags; a case that reads one clears it first.
std::vector<int> modes_while_copying;   // the command mode each copy saw
std::vector<double> typed_values;
int confirm_at = -1;   // item whose first call asks for a confirmation

// The callback gets the destination before the item, but the pair is stored item first, as the
// expected lists are written.
int record_pair(int, uint32_t destination, uint32_t item) {
    calls.emplace_back(item, destination);
    modes_while_copying.push_back(int(command_mode));
    return item_op_done;
}
int record_item(int, uint32_t item) {
    calls.emplace_back(item, item);
    return item_op_done;
}
// The value is read during the call because the command line holds a different number for each
// item of a typed range.
int record_value(int, uint32_t item) {
    calls.emplace_back(item, item);
    typed_values.push_back(std::atof(command_line_text));
    return item_op_done;
}
std::vector<bool> first_flags;   // window_first_item as each removal saw it
int record_first_flag(int w, uint32_t item) {
    first_flags.push_back((console_window(w)->state & window_first_item) != 0);
    return record_item(w, item);
}
// Asks once: confirm_at is cleared before returning, so the repeat call for that item is recorded.
// The asking call records nothing, which is why the item still appears a single time in calls.
int confirm_once(int w, uint32_t item) {
    if (int(item) == confirm_at) {
        confirm_at = -1;
        console_window(w)->state |= window_confirm_pending;
        return item_op_confirming;
    }
    return record_item(w, item);
}

class ItemOperations : public ::testing::Test {
protected:
    void SetUp() override {
        reset_command_state();
        calls.clear();
        typed_values.clear();
        clear_command_line();
        clear_recent_command_line_messages();
        set_operation_source_window(0);
    }
    // Clears window 20 and no other record; a case that uses another window or sets window hooks
    // cleans up itself.
    void TearDown() override {
        reset_subsystem_hooks();
        clear_window_record(id);
        clear_command_line();
        reset_command_state();
    }
    // Fills the shared record in place, leaving cursor and state as they are. Rows are rounded up:
    // 20 items in 5 columns give (20 + 4) / 5 = 4, and 21 would give 5. columns must not be 0, as
    // it divides.
    ConsoleWindow& window(uint16_t kind, uint32_t columns, uint32_t items) {
        ConsoleWindow& w = *console_window(id);
        w.id = id;
        w.kind = kind;
        w.columns = columns;
        w.item_count = items;
        w.rows = (items + columns - 1) / columns;
        w.resume_item = no_window_item;
        w.callbacks.copyItem = record_pair;
        w.callbacks.moveItem = record_pair;
        w.callbacks.removeItem = record_item;
        w.callbacks.selectItem = record_item;
        w.callbacks.setItem = record_value;
        return w;
    }
    // Both ends belong to the range, and the anchor may be the larger one. The flag is added
    // without clearing other state bits.
    static void select_range(ConsoleWindow& w, uint32_t anchor, uint32_t end) {
        w.state |= window_selection;
        w.range_anchor = anchor;
        w.range_end = end;
    }
    static std::string last_message() {
        const auto all = recent_command_line_messages();
        return all.empty() ? std::string() : all.back().text;
    }
};

TEST_F(ItemOperations, EnterWithoutSelectionOrModeSelectsTheCursorItemOnce) {
    ConsoleWindow& w = window(0, 10, 50);
    w.cursor = 17;
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{17, 17}}));
}

TEST_F(ItemOperations, ReleasedKeyDoesNothing) {
    window(0, 10, 50);
    EXPECT_EQ(apply_command_to_selection(id, 13), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ItemOperations, RemoveOverATableRectangleRunsTheLastRowFirst) {
    // 3 x 2 selected from (row 1, column 2) back to (row 0, column 0) in a 5-column table
    ConsoleWindow& w = window(1, 5, 20);
    // The anchor is item 7 and the end item 0, so the rectangle covers columns 0 to 2 of rows 0
    // and 1. Items 3 and 4 lie between the corners in number but outside the rectangle.
    select_range(w, 1 * 5 + 2, 0);
    command_mode = uint16_t(mode_rem);
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
    std::vector<uint32_t> items;
    for (auto& c : calls) items.push_back(c.first);
    EXPECT_EQ(items, (std::vector<uint32_t>{7, 6, 5, 2, 1, 0}));
    EXPECT_FALSE(window_has_selection(id));
}

TEST_F(ItemOperations, OnlyTheFirstItemOfARangeIsToldItIsTheFirst) {
    // A range walk (no selection bits): the windows that count from the first item (a removal's
    // running total, a time set on the first step) see the flag once.
    ConsoleWindow& w = window(0, 10, 50);
    w.callbacks.removeItem = record_first_flag;
    first_flags.clear();
    select_range(w, 3, 6);
    command_mode = uint16_t(mode_rem);
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
    EXPECT_EQ(first_flags, (std::vector<bool>{true, false, false, false}));
}

TEST_F(ItemOperations, ProgressCountsEachOperationFromItsOwnFirstItem) {
    ConsoleWindow& w = window(0, 10, 500);
    auto done_messages = [] {
        std::vector<std::string> out;
        for (const auto& m : recent_command_line_messages())
            if (m.text.rfind("Done ", 0) == 0) out.push_back(m.text);
        return out;
    };
    // Two runs of 60 make 120, so a counter carried over from the first would report 100 during
    // the second. The run of 250 passes 100 and 200 and ends before 300.
    struct Case {
        uint32_t anchor, end;
        std::vector<std::string> progress;
    } cases[] = {{0, 59, {}}, {0, 59, {}}, {0, 249, {"Done 100...", "Done 200..."}}};
    for (const Case& c : cases) {
        clear_recent_command_line_messages();
        select_range(w, c.anchor, c.end);
        command_mode = uint16_t(mode_rem);
        EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
        EXPECT_EQ(done_messages(), c.progress) << c.end - c.anchor + 1 << " items";
    }
}

TEST_F(ItemOperations, CopyForwardsWithinAGridRunsBackwardsOntoTheShiftedPlaces) {
    ConsoleWindow& w = window(0, 10, 50);
    select_range(w, 2, 4);
    w.cursor = 6;
    // mode_destination_step says the source is already taken, so this Enter carries out the copy.
    command_mode = uint16_t(mode_copy | mode_destination_step);
    set_operation_source_window(id);
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
    // The shift is cursor minus anchor, 6 - 2 = 4. Going from the top down matters when the places
    // overlap: with a shift of 1, copying 2 first would overwrite 3 before it is read.
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 8}, {3, 7}, {2, 6}}));
}

TEST_F(ItemOperations, CopyBackwardsRunsForwards) {
    ConsoleWindow& w = window(0, 10, 50);
    select_range(w, 6, 8);
    w.cursor = 2;
    command_mode = uint16_t(mode_copy | mode_destination_step);
    set_operation_source_window(id);
    apply_command_to_selection(id, enter);
    // The shift is 2 - 6 = -4; towards lower places the lowest item goes first for the same
    // reason.
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{6, 2}, {7, 3}, {8, 4}}));
}

TEST_F(ItemOperations, CopyOrMoveOntoItsOwnAnchorIsRefused) {
    for (int mode : {mode_copy, mode_move}) {
        calls.clear();
        ConsoleWindow& w = window(0, 10, 50);
        select_range(w, 5, 7);
        w.cursor = 5;
        command_mode = uint16_t(mode | mode_destination_step);
        set_operation_source_window(id);
        EXPECT_EQ(apply_command_to_selection(id, enter), 0);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(last_message(), "Can't copy or move to same place");
        // The refusal also ends the operation: neither the selection nor the running flag is left
        // for the next Enter.
        EXPECT_FALSE(w.state & (window_selection | window_operation_running));
    }
}

TEST_F(ItemOperations, CopyingHeadsTakesTheItemUnderTheCursorAsItsDestinationAtOnce) {
    // Keypad "+" held at COPY, or the record options' "copy heads": no second Enter is asked for,
    // and the item is no "same place" either.
    for (const bool by_record_option : {false, true}) {
        calls.clear();
        reset_command_state();
        clear_recent_command_line_messages();
        ConsoleWindow& w = window(0, 10, 50);
        w.cursor = 5;
        if (by_record_option)
            record_channel_option = 6;
        else
            command_state.copy_kind = 6;
        command_mode = uint16_t(mode_copy);
        EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
        EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 5}})) << by_record_option;
        EXPECT_NE(last_message(), "Select destination");
        EXPECT_NE(last_message(), "Can't copy or move to same place");
        EXPECT_EQ(command_mode & mode_copy, 0);
        // Set back here so the option cannot reach a later case.
        record_channel_option = 0;
    }
}

TEST_F(ItemOperations, TypedRangeFansAcrossTheSelectedItems) {
    ConsoleWindow& w = window(1, 1, 20);   // five rows of one column
    select_range(w, 3, 7);
    command_mode = uint16_t(mode_set);
    set_command_line_text("10>20");
    apply_command_to_selection(id, enter);
    ASSERT_EQ(typed_values.size(), 5u);
    // Five items have four steps between them, so each step is (20 - 10) / 4 = 2.5.
    const double expected[] = {10, 12.5, 15, 17.5, 20};
    for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(typed_values[i], expected[i]);
}

TEST_F(ItemOperations, ConfirmationStopsAndTheNextEnterResumesAtThatItem) {
    ConsoleWindow& w = window(0, 10, 50);
    w.callbacks.selectItem = confirm_once;
    select_range(w, 10, 14);
    confirm_at = 12;
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_confirming);
    EXPECT_EQ(w.resume_item, 12u);
    // Nothing is selected again before this Enter: the kept range and resume_item carry the walk
    // on. Item 12 is called again but 10 and 11 are not, so calls holds the five items once each
    // over both runs.
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
    std::vector<uint32_t> items;
    for (auto& c : calls) items.push_back(c.first);
    EXPECT_EQ(items, (std::vector<uint32_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(w.resume_item, no_window_item);
}

TEST_F(ItemOperations, MoveOfCtrlPicksThatAreNotARangeIsRefused) {
    ConsoleWindow& w = window(1, 5, 20);
    // Items 2 and 4 share a row with 3 missing between them, so no anchor and end can describe the
    // picks.
    toggle_item_selection(id, 2);
    toggle_item_selection(id, 4);
    command_mode = uint16_t(mode_move | mode_destination_step);
    EXPECT_EQ(apply_command_to_selection(id, enter), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(last_message(), "Operation not allowed on CTRL selected items");
    (void)w;
}

TEST_F(ItemOperations, FirstCopyEnterOnlyTakesTheSource) {
    ConsoleWindow& w = window(0, 10, 50);
    w.cursor = 4;
    command_mode = uint16_t(mode_copy);
    // item_op_done comes back although no callback ran, so the result alone does not tell that
    // anything was copied.
    EXPECT_EQ(apply_command_to_selection(id, enter), item_op_done);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(operation_source_window(), id);
    EXPECT_EQ(w.range_anchor, 4u);
    EXPECT_TRUE(w.state & window_operation_running);
    EXPECT_EQ(last_message(), "Select destination");
}

TEST_F(ItemOperations, TypedDestinationWithoutASourceIsASyntaxError) {
    window(1, 5, 20);
    command_mode = uint16_t(mode_copy);
    set_command_line_text("@6");
    EXPECT_EQ(apply_command_to_selection(id, enter), 0);
    EXPECT_EQ(last_message(), "Incorrect syntax");
    EXPECT_STREQ(command_line_text, "");
}

TEST_F(ItemOperations, LongTypedRangeStaysInTheCommandLine) {
    ConsoleWindow& w = window(1, 1, 20);
    select_range(w, 0, 4);
    command_mode = uint16_t(mode_set);
    // The ends have 500 and 498 digits, beyond the largest double of about 1.8e308. The command
    // line must still fit its buffer with the terminator, and the five items are still called.
    std::string text(999, '9');
    text[500] = '>';
    set_command_line_text(text.c_str());
    apply_command_to_selection(id, enter);
    EXPECT_LT(std::strlen(command_line_text), size_t(command_line_capacity));
    EXPECT_EQ(calls.size(), 5u);
}

TEST_F(ItemOperations, TypedCueIdsOnTheCueStackWindowPickTheirRowsAndGoStraightToTheDestination) {
    constexpr int stack = 14;
    // Cue ids 1 to 8 stand on rows 0 to 7.
    window_hooks().find_cue_stack_row = [](float cue, uint32_t* row, int) {
        if (cue < 1 || cue > 8) return 0;
        *row = uint32_t(cue) - 1;
        return 1;
    };
    struct Case {
        const char* typed;
        std::vector<std::pair<uint32_t, uint32_t>> calls;
        const char* error;
    };
    // With 3 columns a row starts at item row * 3. For 2>4@7, cue 2 is row 1 and item 3, and cue 7
    // is row 6 and item 18, so the first copy goes from 3 to 18.
    const Case cases[] = {
        {"2>4@7", {{3, 18}, {6, 21}, {9, 24}}, nullptr},   // rows 1-3 onto rows 6-8, in order
        {"2@7", {{3, 18}}, nullptr},
        {"2>9@7", {{3, 18}}, nullptr},                        // an unknown end: the first cue alone
        {"9@7", {}, "Cue Ids not found"},
        {"2@9", {}, "Cue Ids not found"},
        {"@7", {}, "Incorrect syntax"},
        {"1e300@7", {}, "Cue Ids not found"},   // beyond any float
    };
    for (const Case& c : cases) {
        clear_window_record(stack);
        ConsoleWindow& w = *console_window(stack);
        w.id = stack;
        w.kind = 1;
        w.columns = 3;
        w.item_count = 30;
        w.rows = 10;
        w.visible_rows = 10;
        w.resume_item = no_window_item;
        w.callbacks.copyItem = record_pair;
        calls.clear();
        modes_while_copying.clear();
        clear_recent_command_line_messages();
        set_operation_source_window(0);
        command_mode = uint16_t(mode_copy);
        set_command_line_text(c.typed);
        apply_command_to_selection(stack, enter);
        EXPECT_EQ(calls, c.calls) << c.typed;
        EXPECT_STREQ(command_line_text, "") << c.typed;
        if (c.error) {
            EXPECT_EQ(last_message(), c.error) << c.typed;
        } else {
            // The mode was set without the destination step; seeing both bits during the copies
            // shows that one Enter took the source and the destination.
            EXPECT_EQ(modes_while_copying, std::vector<int>(c.calls.size(), mode_copy | mode_destination_step)) << c.typed;
            EXPECT_EQ(command_mode, 0) << c.typed;   // done: the mode is cleared
            EXPECT_EQ(w.cursor, 18u) << c.typed;
        }
    }
    // A full command line of digits is read within its buffer and names no cue.
    std::string typed(command_line_capacity - 1, '9');
    typed[500] = '@';
    set_command_line_text(typed.c_str());
    calls.clear();
    set_operation_source_window(0);
    command_mode = uint16_t(mode_copy);
    apply_command_to_selection(stack, enter);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(last_message(), "Cue Ids not found");
    clear_window_record(stack);
    reset_window_hooks();
}

TEST_F(ItemOperations, ThePatchCopyingWithinThePatchCopiesInPlace) {
    constexpr int patch = 3;
    // Static so that the lambda can read it without a capture while the loop changes it.
    static int copy_mode = 0;
    window_hooks().patch_copy_check = [] { return copy_mode; };
    for (int mode : {0, 1}) {
        clear_window_record(patch);
        ConsoleWindow& w = *console_window(patch);
        w.id = patch;
        w.kind = 1;
        w.columns = 1;
        w.item_count = 20;
        w.rows = 20;
        w.resume_item = no_window_item;
        w.callbacks.copyItem = record_pair;
        select_range(w, 4, 5);
        w.cursor = 4;
        calls.clear();
        copy_mode = mode;
        command_mode = uint16_t(mode_copy | mode_destination_step);
        set_operation_source_window(patch);
        apply_command_to_selection(patch, enter);
        // With the hook at 0 the patch follows the same-place rule; at 1 its items may be copied
        // onto themselves.
        if (mode == 0) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(last_message(), "Can't copy or move to same place");
        } else {
            EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 4}, {5, 5}}));
        }
    }
    clear_window_record(patch);
    reset_window_hooks();
}

}  // namespace
