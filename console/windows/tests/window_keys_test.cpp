// Cursor keys on grids and tables, the scroll they cause, their notification, and views.
#include "console/windows/window_keys.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "console/windows/boxs.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int id = 22;
constexpr int press = window_key_press;
// The codes that reached the window's own procedure, in order of arrival. Keys the framework
// handles itself show up only as the 309 sent after a move.
std::vector<int> codes;

int record_code(int, int, uint16_t code, int) {
    codes.push_back(code);
    return 0;
}

class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override { codes.clear(); }
    void TearDown() override {
        // The SHIFT state is global; left down, it would turn the next test's plain moves into
        // selections.
        set_key_down(key_shift, 0);
        reset_subsystem_hooks();
        clear_window_record(id);
    }
    // Fills the record by hand, with no widget or layout pass. Rows round up, so 73 items in 10
    // columns make 8 rows with three items in the last. Scroll position, cursor and flags are left
    // as they were, so a test that loops must clear or set them itself.
    ConsoleWindow& window(uint16_t kind, uint32_t columns, uint32_t items, uint16_t visible_rows) {
        ConsoleWindow& w = *console_window(id);
        w.id = id;
        w.kind = kind;
        w.columns = columns;
        w.item_count = items;
        w.rows = (items + columns - 1) / columns;
        w.visible_rows = visible_rows;
        w.visible_columns = uint16_t(columns);
        for (uint32_t c = 0; c < columns; ++c) w.column_min_widths[c] = w.column_widths[c] = 40;
        w.callbacks.windowProc = record_code;
        return w;
    }
    // Calls the framework's handler directly, bypassing the message queue and the widget.
    static void key(int k) { window_command(id, 273, 300, press | k); }
};

TEST_F(WindowKeys, EndGoesToTheLastItemOfAGridAndTheCursorColumnOfATable) {
    struct Case {
        uint16_t kind;
        uint32_t items;
        uint32_t expected;
    } cases[] = {{0, 73, 72}, {1, 80, 77}};
    // From item 37 the grid goes to item 72, its last. The table keeps column 7 and goes to row 7,
    // item 77. Both have 8 rows with 4 visible, so the top row becomes 4 and first_item 40.
    for (const Case& c : cases) {
        ConsoleWindow& w = window(c.kind, 10, c.items, 4);
        w.cursor = 37;
        key(23);
        EXPECT_EQ(w.cursor, c.expected) << "kind " << c.kind;
        EXPECT_EQ(w.first_item, 10u * (w.rows - 4));
        clear_window_record(id);
    }
}

TEST_F(WindowKeys, KeysThatCannotMoveChangeNothingAndNotifyNothing) {
    ConsoleWindow& w = window(0, 10, 73, 4);
    w.cursor = 3;
    key(16);   // up on row 0
    key(24);   // Page Up at first_item 0 keeps the column
    EXPECT_EQ(w.cursor, 3u);
    EXPECT_EQ(w.first_item, 0u);
    w.cursor = 0;
    key(18);   // left in column 0
    EXPECT_EQ(w.cursor, 0u);
    // 309 tells the window that the cursor moved. Page Up sends it even though the cursor ends
    // where it began, while Up on row 0 and Left in column 0 send nothing.
    EXPECT_EQ(codes, (std::vector<int>{309}));   // only the Page Up was a move
}

TEST_F(WindowKeys, DownOnTheLastVisibleRowScrollsOneRow) {
    ConsoleWindow& w = window(0, 10, 73, 4);
    w.cursor = 35;   // row 3, the last visible one
    key(17);
    EXPECT_EQ(w.cursor, 45u);
    EXPECT_EQ(w.first_item, 10u);
    EXPECT_TRUE(w.flags & window_flag_refill);
    // Three moves up reach item 15 on row 1, which is now the top visible row, so nothing scrolls
    // yet. The fourth goes to row 0 and pulls the view with it.
    key(16);
    key(16);
    key(16);
    EXPECT_EQ(w.cursor, 15u);
    EXPECT_EQ(w.first_item, 10u);
    key(16);
    EXPECT_EQ(w.first_item, 0u);
}

TEST_F(WindowKeys, DownOnTheIncompleteLastRowStopsAtTheLastItem) {
    ConsoleWindow& w = window(0, 10, 73, 20);
    w.cursor = 68;
    // One row down would be item 78, past the end, so the cursor is held at item 72. With 20
    // visible rows no scrolling is involved.
    key(17);
    EXPECT_EQ(w.cursor, 72u);
}

TEST_F(WindowKeys, ShiftMovesSelectAndAPlainMoveDropsTheSelection) {
    ConsoleWindow& w = window(0, 10, 73, 8);
    w.cursor = 12;
    set_key_down(key_shift, 1);
    // Right and then Down take the cursor from 12 to 13 to 23. The anchor stays where the first
    // shifted move started, and only the end follows.
    key(19);
    key(17);
    EXPECT_TRUE(window_has_selection(id));
    EXPECT_EQ(w.range_anchor, 12u);
    EXPECT_EQ(w.range_end, 23u);
    set_key_down(key_shift, 0);
    key(16);
    EXPECT_FALSE(window_has_selection(id));
}

TEST_F(WindowKeys, TableLeftSkipsColumnsOfNoWidth) {
    ConsoleWindow& w = window(1, 6, 60, 8);
    // Only the minimum widths are zeroed; column_widths stay at 40. Left from column 4 passes
    // columns 3 and 2 and stops at column 1, so the minimum width decides what is skipped.
    w.column_min_widths[2] = w.column_min_widths[3] = 0;
    w.cursor = 6 + 4;
    key(18);
    EXPECT_EQ(w.cursor, 6u + 1);
}

TEST_F(WindowKeys, OtherKeysAndCodesGoToTheWindow) {
    window(0, 10, 73, 8);
    window_command(id, 273, 300, press | 'A');
    window_command(id, 273, 304, 128);
    // 17 with the press bit would move the cursor down. Without it the code is passed on to the
    // window as an ordinary 300.
    window_command(id, 273, 300, 17);   // a release
    EXPECT_EQ(codes, (std::vector<int>{300, 304, 300}));
}

TEST_F(WindowKeys, ViewsKeepTheirOwnScrollAndIgnoreSlotsPastFifteen) {
    ConsoleWindow& w = window(0, 10, 73, 4);
    w.cursor = 44;
    w.first_item = 40;
    // Slots run from 0 to 15, so 16 is refused as a whole: neither the cursor nor the current view
    // changes.
    switch_window_view(id, 3, 16);
    EXPECT_EQ(w.cursor, 44u);
    EXPECT_EQ(current_view(id), 0u);
    switch_window_view(id, 0, 2);
    EXPECT_EQ(w.cursor, 0u);
    EXPECT_EQ(current_view(id), 2u);
    // Slot 2 had no saved position and started at item 0; going back to slot 0 restores both the
    // cursor and the scroll it was left with.
    switch_window_view(id, 2, 0);
    EXPECT_EQ(w.cursor, 44u);
    EXPECT_EQ(w.first_item, 40u);
}

TEST_F(WindowKeys, ScrollToBringsAFarItemToTheSecondRow) {
    ConsoleWindow& w = window(0, 10, 200, 5);
    EXPECT_EQ(window_scroll_to(id, 50), 1);   // the row just below: one row
    EXPECT_EQ(w.first_item, 10u);
    // Item 150 is on row 15, far below the visible rows 1 to 5. Row 14 becomes the top, leaving
    // one row of context above it. Item 3 is on row 0, where there is nothing above to keep.
    EXPECT_EQ(window_scroll_to(id, 150), 1);
    EXPECT_EQ(w.first_item, 140u);
    EXPECT_EQ(window_scroll_to(id, 3), 1);
    EXPECT_EQ(w.first_item, 0u);
    // Items run from 0 to 199, so 200 is the first number past the end.
    EXPECT_EQ(window_item_visible(id, 200), 0);
}

TEST_F(WindowKeys, AWindowsBoxHandsCursorKeysToTheFrameworkAndOtherKeysToTheWindow) {
    widget_test_application();
    clear_window_messages();
    reset_window_manager();
    auto* host = new PanelHost(800, 600);
    clear_window_record(id);
    set_window_widget(id, new Boxs(host, id));
    ConsoleWindow& w = window(0, 10, 73, 4);
    w.cursor = 37;
    send_window_message(id, 273, 300, press | 23);
    EXPECT_EQ(w.cursor, 72u);
    send_window_message(id, 273, 300, press | 'A');
    // End was used up by the framework and reached the window only as a move notice, while 'A'
    // arrived as the key message itself.
    EXPECT_EQ(codes, (std::vector<int>{309, 300}));
    delete host;
    clear_window_messages();
    reset_window_manager();
}

TEST_F(WindowKeys, OpenShowsAHiddenWindowAndForwardsOnlyToAPlacedShownOne) {
    widget_test_application();
    clear_window_messages();
    reset_window_manager();
    auto* host = new PanelHost(800, 600);
    host->show();
    clear_window_record(id);
    set_window_widget(id, new Boxs(host, id));
    ConsoleWindow& w = window(0, 4, 8, 2);
    w.screen = 3;   // a screen that does not exist
    send_window_message(id, 273, 302, 0);
    EXPECT_TRUE(window_is_shown(id));
    EXPECT_EQ(w.screen, 0);
    EXPECT_NE(w.state & window_just_opened, 0);
    EXPECT_EQ(current_window_id(), id);
    EXPECT_EQ(last_activated_window_id(), id);
    // The open that shows a hidden window is not passed on to its procedure; only the state bit
    // tells of it.
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), 302) == codes.end());
    // Shown and placed: the window hears the open itself.
    codes.clear();
    // Cleared by hand so that the check below can tell whether the second open sets it again.
    w.state &= ~window_just_opened;
    send_window_message(id, 273, 302, 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 302), 1);
    EXPECT_EQ(w.state & window_just_opened, 0);
    // With SHIFT it comes back on a new box, its record started again.
    codes.clear();
    // A marker value: finding 0 afterwards shows that the record was started again.
    w.cursor = 5;
    // A QPointer turns null when its object is deleted, so it can show when the old box is really
    // gone.
    QPointer<QWidget> old = window_widget(id);
    set_key_down(key_shift, 1);
    send_window_message(id, 273, 302, 0);
    EXPECT_TRUE(window_is_shown(id));
    EXPECT_NE(w.state & window_just_opened, 0);
    EXPECT_TRUE(codes.empty());
    ASSERT_NE(window_widget(id), nullptr);
    EXPECT_NE(window_widget(id), old.data());
    EXPECT_EQ(w.cursor, 0u);
    // Qt holds back deleteLater until an event loop runs, and this test has none, so the deletion
    // is carried out here. The checks after it make sure that the old box's end does not hide or
    // deselect the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(window_is_shown(id));
    EXPECT_EQ(current_window_id(), id);
    delete window_widget(id);
    delete host;
    clear_window_messages();
    reset_window_manager();
}

TEST_F(WindowKeys, ScrollWithContextKeepsThreeRowsAboveOrBringsAFarItemToTheSecondRow) {
    struct Case {
        uint32_t first, item, new_first;
        int result;
    };
    // Ten columns, four visible rows.
    const Case cases[] = {
        {50, 61, 30, 1},   // near the top: its row becomes the fourth
        {50, 12, 0, 1},    // in the first four rows: from the top
        {0, 25, 0, 1},     // within three rows of the top already
        {0, 85, 70, 1},    // past the middle: the second row
        {0, 35, 20, 1},
        {30, 61, 50, 1},   // three rows down and past the middle
        {30, 100, 30, 0},  // beyond the items
    };
    // Item 61 is on row 6. From top row 5 it is near the top, so three rows are kept above it and
    // first_item becomes 30. From top row 3 it is further down, so one row is kept and first_item
    // becomes 50. Item 100 is past the last item, so the call returns 0 and moves neither scroll
    // nor cursor.
    for (const Case& c : cases) {
        ConsoleWindow& w = window(0, 10, 100, 4);
        w.first_item = c.first;
        w.cursor = 0;
        EXPECT_EQ(window_scroll_with_context(id, c.item), c.result) << c.item;
        EXPECT_EQ(w.first_item, c.new_first) << c.first << " " << c.item;
        EXPECT_EQ(w.cursor, c.result ? c.item : 0u) << c.item;
    }
}

TEST_F(WindowKeys, OpeningTheFileManagerInPanelModeEightSwitchesToNine) {
    // Static, because a lambda without captures can use static locals but not ordinary ones. The
    // list is cleared because it outlives a run of the test.
    static std::vector<int> modes;
    modes.clear();
    window_hooks().set_panel_mode = [](int mode) { modes.push_back(mode); };
    static int panel_mode = 8;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode; });
    for (int window : {18, 17}) {
        clear_window_record(window);
        console_window_table[window].id = uint16_t(window);
        window_command(window, 273, 302, 0);
        clear_window_record(window);
    }
    panel_mode = 7;
    window_command(18, 273, 302, 0);
    clear_window_record(18);
    // Two windows were opened in mode 8 but only one 9 was recorded, so just one of them asks for
    // the switch. Opening window 18 in mode 7 adds nothing.
    EXPECT_EQ(modes, (std::vector<int>{9}));
    // TearDown resets only the subsystem hooks, so the window hooks have to be put back here.
    reset_window_hooks();
}

}  // namespace

// A table of 40-pixel columns in a client area that shows five of them at a time.
class WindowTableKeys : public WindowKeys {
protected:
    // Makes six rows, of which (100 - 20) / 20 = 4 are visible. Five 40-pixel columns fit into 210
    // pixels and a sixth does not. The layout runs last because it works from the fields set above
    // it.
    ConsoleWindow& table(uint32_t columns, uint16_t frozen) {
        ConsoleWindow& w = window(1, columns, columns * 6, 4);
        w.client_width = 210;
        w.client_height = 100;
        w.title_height = 20;
        w.row_height_nominal = 20;
        w.frozen_columns = frozen;
        window_row_layout(id);
        return w;
    }
};

TEST_F(WindowTableKeys, InsertOnAScrolledTablePagesLeftKeepingTheCursorsPlace) {
    struct Case {
        const char* what;
        uint16_t frozen, first_column;
        uint32_t column, new_first_column, new_column;
    } cases[] = {
        {"back to the first columns", 0, 5, 7, 0, 2},
        {"a page short of them, past a frozen column", 1, 5, 8, 1, 4},
        {"in column 0 nothing moves", 1, 5, 0, 5, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        ConsoleWindow& w = table(10, t.frozen);
        w.first_column = t.first_column;
        // The visible columns depend on first_column, so the layout is repeated before the key. In
        // the second case columns 0 and 6 to 9 are shown, with the cursor third among the scrolled
        // ones. Paging left by four shows 2 to 5, and the third of those is column 4.
        window_row_layout(id);
        w.cursor = 2 * 10 + t.column;
        key(216);
        EXPECT_EQ(w.first_column, t.new_first_column);
        EXPECT_EQ(w.cursor, 2 * 10 + (t.column == 0 ? 0 : t.new_column));
        clear_window_record(id);
    }
}

TEST_F(WindowTableKeys, DeletePagesRightOrGoesToTheLastColumnOfATableThatFits) {
    ConsoleWindow& w = table(10, 0);
    w.cursor = 10 + 1;
    key(217);
    // The last visible column (4) went by; the columns from there still did not fit: one more.
    EXPECT_EQ(w.first_column, 5);
    EXPECT_EQ(w.cursor, 10u + 5);
    EXPECT_EQ(codes, (std::vector<int>{309}));
    // The second table uses the same record, so the scroll and cursor of the first must not carry
    // over.
    clear_window_record(id);

    // Four columns take 160 of the 210 pixels, so there is nothing to scroll and the cursor goes
    // to column 3 of row 1, item 7.
    ConsoleWindow& fits = table(4, 0);
    fits.cursor = 4 + 1;
    key(217);
    EXPECT_EQ(fits.first_column, 0);
    EXPECT_EQ(fits.cursor, 4u + 3);
}

int box_view = -1;
// A box that notes the view it is asked for and gives a fixed answer. box_view at -1 means that
// setView was not called.
class ViewBox : public Boxs {
public:
    ViewBox(QWidget* parent, int id, int answer) : Boxs(parent, id), answer(answer) {}
    int setView(uint16_t view, int) override {
        box_view = view;
        return answer;
    }
    int answer;
};

TEST_F(WindowKeys, AViewWithoutACallbackGoesToTheBoxWhichSaysWhetherToRedraw) {
    widget_test_application();
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        clear_window_messages();
        QWidget host;
        clear_window_record(id);
        set_window_widget(id, new ViewBox(&host, id, answer));
        ConsoleWindow& w = window(0, 4, 8, 2);
        // window() installs record_code, so the procedure is removed again to make the request
        // fall through to the box.
        w.callbacks.windowProc = nullptr;
        w.view_count = 3;
        box_view = -1;
        // With three views the valid numbers are 0 to 2, so 3 is turned down before the box hears
        // of it. View 2 returns 1 whatever the box answers; the answer decides only whether the
        // window is marked as redrawn.
        EXPECT_EQ(window_set_view(id, 3, 0), 0);
        EXPECT_EQ(box_view, -1);
        EXPECT_EQ(window_set_view(id, 2, 0), 1);
        EXPECT_EQ(box_view, 2);
        EXPECT_EQ((w.state & window_redrawn) != 0, answer != 0);
        // host leaves scope at the end of this pass and takes its child box with it, so the box is
        // unregistered first.
        set_window_widget(id, nullptr);
    }
    clear_window_messages();
}
