// Selections: counting, enumeration of runs, rectangles and picks, CTRL picks, the selection that
// follows the cursor, and picks on a window whose item count grew after the bits were made.
#include "console/windows/window_selection.h"

#include <vector>

#include <gtest/gtest.h>

#include "console/windows/window_records.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int id = 21;

class WindowSelection : public ::testing::Test {
protected:
    // The tests share one record, so the hooks and the record are reset after each of them; a
    // cursor, state bit or pick left behind would show up in the next test.
    void TearDown() override {
        reset_subsystem_hooks();
        clear_window_record(id);
    }
    ConsoleWindow& window(uint16_t kind, uint32_t columns, uint32_t items) {
        ConsoleWindow& w = *console_window(id);
        w.kind = kind;
        w.columns = columns;
        w.item_count = items;
        // Rounds up, so a part-filled last row counts: 25 items in 10 columns make 3 rows. The
        // column count must not be zero.
        w.rows = (items + columns - 1) / columns;
        return w;
    }
    static std::vector<uint32_t> enumerate() {
        std::vector<uint32_t> out;
        uint32_t item = 0;
        // The third argument is the ordinal within the selection, not an item number; the first
        // false ends the list.
        for (uint32_t n = 0; window_item_range(id, &item, n); ++n) out.push_back(item);
        return out;
    }
};

TEST_F(WindowSelection, TableRangeEnumeratesItsRectangleRowByRow) {
    ConsoleWindow& w = window(1, 6, 60);
    w.state |= window_selection;
    // Item 19 is row 3, column 1 and item 10 is row 1, column 4, so rows and columns have to be
    // put in order separately. Rows 1 to 3 by columns 1 to 4 give 12 items.
    w.range_anchor = 3 * 6 + 1;
    w.range_end = 1 * 6 + 4;
    EXPECT_EQ(enumerate(), (std::vector<uint32_t>{7, 8, 9, 10, 13, 14, 15, 16, 19, 20, 21, 22}));
    EXPECT_EQ(selection_count(id), 12u);
}

TEST_F(WindowSelection, GridRangeIsARunCutAtTheItemCount) {
    ConsoleWindow& w = window(0, 10, 25);
    w.state |= window_selection;
    // The anchor lies past the last item, 24, and after the end, so the run 22 to 27 is both
    // turned round and cut.
    w.range_anchor = 27;
    w.range_end = 22;
    EXPECT_EQ(enumerate(), (std::vector<uint32_t>{22, 23, 24}));
}

TEST_F(WindowSelection, WithoutSelectionOnlyTheCursorIsEnumerated) {
    ConsoleWindow& w = window(0, 10, 25);
    w.cursor = 9;
    EXPECT_EQ(enumerate(), (std::vector<uint32_t>{9}));
    EXPECT_EQ(selection_count(id), 0u);
}

TEST_F(WindowSelection, CtrlPicksToggleAndMoveTheEnds) {
    ConsoleWindow& w = window(0, 10, 100);
    EXPECT_EQ(toggle_item_selection(id, 40), 1);
    EXPECT_EQ(toggle_item_selection(id, 5), 1);
    EXPECT_EQ(toggle_item_selection(id, 70), 1);
    EXPECT_EQ(enumerate(), (std::vector<uint32_t>{5, 40, 70}));
    // The ends are the lowest and highest picks, whatever the order of picking.
    EXPECT_EQ(w.range_anchor, 5u);
    EXPECT_EQ(w.range_end, 70u);
    EXPECT_EQ(toggle_item_selection(id, 5), 1);   // picked again: dropped
    EXPECT_EQ(w.range_anchor, 40u);
    EXPECT_EQ(toggle_item_selection(id, 70), 1);
    EXPECT_EQ(w.range_end, 40u);
    EXPECT_EQ(toggle_item_selection(id, 100), 0);   // no such item
    EXPECT_EQ(toggle_item_selection(id, 40), 1);
    EXPECT_FALSE(window_has_selection(id));
    EXPECT_EQ(w.selection_bits, nullptr);
}

TEST_F(WindowSelection, GrownItemCountReadsOnlyTheBitsHeld) {
    ConsoleWindow& w = window(0, 10, 8);
    ASSERT_EQ(toggle_item_selection(id, 3), 1);
    // Item 4000 now passes a check against the item count alone, yet lies outside the bits made
    // for 8 items.
    w.item_count = 5000;   // the window grew; the bits did not
    EXPECT_EQ(selection_count(id), 1u);
    EXPECT_EQ(toggle_item_selection(id, 4000), 0);
    EXPECT_FALSE(selection_bit_set(w, 4000));
    EXPECT_EQ(enumerate(), (std::vector<uint32_t>{3}));
    w.range_end = 4999;
    EXPECT_EQ(bits_cover_range(id), 0);
}

TEST_F(WindowSelection, ShiftMoveStartsARangeAndAPlainMoveDropsIt) {
    ConsoleWindow& w = window(0, 10, 100);
    w.cursor = 13;
    // The second argument is the item the cursor came from, which becomes the anchor.
    EXPECT_EQ(selection_follow_cursor(id, 12, 0, true, false), 0);
    EXPECT_TRUE(window_has_selection(id));
    EXPECT_EQ(w.range_anchor, 12u);
    EXPECT_EQ(w.range_end, 13u);
    EXPECT_TRUE(w.flags & window_flag_range_by_move);
    w.cursor = 33;
    EXPECT_EQ(selection_follow_cursor(id, 13, 0, true, false), 1);
    EXPECT_EQ(w.range_end, 33u);
    // Both ends count: 12 to 33 is 22 items.
    EXPECT_EQ(selection_count(id), 22u);
    EXPECT_EQ(selection_follow_cursor(id, 33, 0, false, true), 1);   // CTRL keeps it
    EXPECT_TRUE(window_has_selection(id));
    EXPECT_EQ(selection_follow_cursor(id, 33, 0, false, false), 1);
    EXPECT_FALSE(window_has_selection(id));
}

TEST_F(WindowSelection, CtrlPicksFormingARunAreAccepted) {
    window(1, 5, 20);
    for (uint32_t i : {6u, 7u, 8u}) toggle_item_selection(id, i);
    EXPECT_EQ(bits_cover_range(id), 1);
    // Once accepted as a run, the picks no longer need their bits.
    EXPECT_EQ(console_window(id)->selection_bits, nullptr);
}

}  // namespace
