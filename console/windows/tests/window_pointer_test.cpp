// The core side of pointer input: fader levels, tabs and columns under x, dial drags, covered
// cells, long presses and the keyboard lock, driven on window records without widgets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_pointer.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_macros.h"
#include "core/input/mouse_pan_tilt.h"
#include "core/input/setup_options.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_seam.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QTemporaryDir>

namespace {

// One message as the recording window procedure received it, without the window number and the
// first argument.
struct Call {
    int message, code, parameter;
};
std::vector<Call> calls;
// Stands in for the engine clock. Tests step it by hand, so a press lasts exactly as many ticks as
// they add.
uint32_t fake_tick = 0;
uint32_t read_fake_tick() { return fake_tick; }

// Installed as the window's procedure, it notes what the pointer code sends in the order sent.
// Tests therefore judge a step by its messages and by the window record.
int record_procedure(int, int message, uint16_t code, int parameter) {
    calls.push_back({message, code, parameter});
    return 0;
}

// Keeps only the 273 messages with the given code, in their order. An empty result means that
// command was not sent, though others may have been.
std::vector<Call> commands(int code) {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.message == 273 && c.code == code) out.push_back(c);
    return out;
}

constexpr int id = 12;

// The window table, the hooks, the clock and the message queue are global, so the fixture resets
// them on both sides of a test.
class WindowPointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_window_messages();
        reset_window_manager();
        reset_subsystem_hooks();
        reset_playback_hooks();
        clear_window_record(id);
        calls.clear();
        // The clock starts above zero, so a tick taken at a press differs from the 0 that a
        // finished release leaves in press_tick.
        fake_tick = 1000;
        set_engine_tick_source(&read_fake_tick, nullptr);
    }
    void TearDown() override {
        clear_window_record(id);
        // The lock and SHIFT are global too. Releasing them here also covers a test that an ASSERT
        // ends early.
        desk_locked = false;
        set_key_down(key_shift, 0);
        reset_subsystem_hooks();
        reset_playback_hooks();
        set_engine_tick_source(nullptr, nullptr);
        clear_window_messages();
        reset_window_manager();
    }
    // A grid of columns x rows cells of 50 by row_height pixels below a title of 20.
    ConsoleWindow& grid(uint32_t columns, uint32_t rows, uint16_t row_height, uint16_t kind = 0) {
        // The reference points into the global table, so tests see directly what the pointer code
        // changes in the record.
        ConsoleWindow& w = console_window_table[id];
        w.id = id;
        w.kind = kind;
        w.columns = columns;
        w.visible_columns = uint16_t(columns);
        for (uint32_t c = 0; c < columns; ++c) w.column_widths[c] = 50;
        w.row_height = row_height;
        w.title_height = 20;
        // The client area fits the cells exactly. grid(2, 2, 40) is 100 by 100 pixels: cell 1
        // covers x 50 to 99 and y 20 to 59, and cell 2 starts at x 0, y 60.
        w.client_width = uint16_t(columns * 50);
        w.client_height = uint16_t(20 + rows * row_height);
        w.item_count = columns * rows;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_EQ(allocate_window_cells(id, columns * rows), 1);
        w.callbacks.windowProc = record_procedure;
        return w;
    }
};

// Between the two end strips the level falls linearly and is cut to a whole number. A 60-pixel
// cell has 60 - 40 = 20 pixels of travel, so offset 30 gives (40 - 30) * 255 / 20 = 127 and offset
// 39 gives 12. At 40 pixels or less the travel is the height less one: (39 - 20) * 255 / 39 = 124.
// Offsets outside the cell clamp to 255 or 0, and heights of 1 and 0 must still give a level.
TEST(FaderLevel, TopAndBottomTwentyPixelsAreFullAndZeroWithShortCellsStillGivingALevel) {
    struct Case {
        int height, offset, level;
    };
    const Case cases[] = {
        {60, 10, 255}, {60, 30, 127}, {60, 45, 0}, {60, 20, 255}, {60, 39, 12}, {60, 40, 0},
        {100, 50, 127}, {100, 0, 255}, {100, 99, 0},
        // Cells no taller than the knob travel: the whole height is the travel.
        {40, 0, 255}, {40, 39, 0}, {40, 20, 124}, {30, 0, 255}, {30, 29, 0}, {30, 50, 0}, {30, -5, 255},
        {2, 0, 255}, {2, 1, 0}, {1, 0, 255}, {1, 3, 0}, {0, 0, 255}, {0, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fader_level_at(c.height, c.offset), c.level) << c.height << " high at " << c.offset;
}

// The result is the tab's index in the record, hidden tabs included, and not its place on screen.
// With tab 1 hidden, x 250 falls on the third visible tab, which is index 3.
TEST(TabAt, TabsShareTheWidthUpToAHundredPixelsAndSkipHiddenOnes) {
    static ConsoleWindow w{};
    w.client_width = 600;
    EXPECT_EQ(window_tab_at(w, 50), 0);  // no tabs
    w.tab_count = 4;
    w.tab_flags[1] = 1;  // hidden
    struct Case {
        int x, tab;
    };
    // Three visible tabs of 100 pixels: 0, 2, 3; beyond them the visible count.
    for (const Case& c : {Case{0, 0}, Case{99, 0}, Case{100, 2}, Case{250, 3}, Case{300, 3}, Case{590, 3}})
        EXPECT_EQ(window_tab_at(w, c.x), c.tab) << c.x;
    // The width is divided among the visible tabs only: 150 / 3 = 50, so x 120 is on the third
    // one, index 3. x 160 lies past them all and gives the visible count, also 3.
    w.client_width = 150;  // 50 each
    EXPECT_EQ(window_tab_at(w, 120), 3);
    EXPECT_EQ(window_tab_at(w, 160), 3);
    // With every tab hidden there is nothing to divide the width among, and the result is 0 as for
    // a window without tabs.
    for (int k = 0; k < 4; ++k) w.tab_flags[k] = 1;
    EXPECT_EQ(window_tab_at(w, 10), 0);
}

// Column c is 10 * (c + 1) pixels wide, so each column has its own width and a wrong starting
// column shifts the edges. Columns 4, 5 and 6 cover x 0 to 49, 50 to 109 and 110 to 179, and 180
// is the first pixel past them.
TEST(ColumnAt, FrozenColumnsStayAndTheOthersFollowTheFirstColumn) {
    static ConsoleWindow w{};
    for (int c = 0; c < 10; ++c) w.column_widths[c] = uint16_t(10 * (c + 1));
    w.visible_columns = 3;
    w.first_column = 4;
    // Without frozen columns the shown ones start at column 4 (50, 60, 70 wide).
    EXPECT_EQ(window_column_at(w, 0), 4);
    EXPECT_EQ(window_column_at(w, 49), 4);
    EXPECT_EQ(window_column_at(w, 50), 5);
    EXPECT_EQ(window_column_at(w, 179), 6);
    EXPECT_EQ(window_column_at(w, 180), -1);
    // A frozen column takes one of the three places, and the places after it still count from
    // first_column: place 1 shows column 4 + 1 = 5. Column 4 itself is then out of sight. Column 5
    // covers x 10 to 69, which puts x 79 on column 6.
    w.frozen_columns = 1;  // column 0 (10 wide), then 5 and 6
    EXPECT_EQ(window_column_at(w, 5), 0);
    EXPECT_EQ(window_column_at(w, 10), 5);
    EXPECT_EQ(window_column_at(w, 79), 6);
    EXPECT_EQ(window_column_at(w, -1), -1);
}

// Each distance is measured from the previous pointer position, not from the press. From y 40 to
// 33 is 7 up, then from 33 to 36 is 3 down, although 36 is still above the starting point.
TEST_F(WindowPointerTest, DraggingOverADialSendsUpThenDownDistances) {
    ConsoleWindow& w = grid(2, 2, 40);
    w.cells[1].paint_flags |= cell_dial;
    window_pointer_press(id, 513, 0, 0, 60, 40);
    EXPECT_EQ(w.cursor, 1u);
    window_pointer_move(id, 512, 0, 0, 60, 33);
    window_pointer_move(id, 512, 0, 0, 20, 36);  // over another cell: the dial keeps the cursor
    const std::vector<Call> up = commands(command_drag_up), down = commands(command_drag_down);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].parameter, 7);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].parameter, 3);
    EXPECT_EQ(w.cursor, 1u);
}

// y 55 is 35 pixels below the title, so it falls in row 1, and x 70 in column 1: item 1 * 2 + 1 =
// 3. That cell is covered by item 1 above it, which must take the cursor in its place.
TEST_F(WindowPointerTest, PressingACoveredCellPutsTheCursorOnTheSpanningCell) {
    ConsoleWindow& w = grid(2, 3, 30);
    w.cells[1].paint_flags |= 0x80;  // two rows
    w.cells[3].paint_flags |= cell_spanned;
    window_pointer_press(id, 513, 0, 0, 70, 20 + 30 + 5);
    EXPECT_EQ(w.cursor, 1u);
    EXPECT_EQ(last_activated_window_id(), id);
    EXPECT_NE(w.state & window_pointer_held, 0);
}

TEST_F(WindowPointerTest, PressesBeyondTheItemsOrColumnsMoveNoCursor) {
    ConsoleWindow& w = grid(2, 2, 30);
    // The fourth cell stays allocated but no longer has an item, so the cell under the pointer is
    // not enough to accept a press.
    w.item_count = 3;
    w.cursor = 0;
    window_pointer_press(id, 513, 0, 0, 70, 20 + 30 + 5);  // item 3 does not exist
    EXPECT_EQ(w.cursor, 0u);
    window_pointer_press(id, 513, 0, 0, 130, 25);  // right of the last column
    EXPECT_EQ(w.cursor, 0u);
    // The press still counts as held although it chose nothing.
    EXPECT_NE(w.state & window_pointer_held, 0);
}

TEST_F(WindowPointerTest, ALongPressOnAGridItemDoesNotActivateItExceptOnExecuteWindows) {
    ConsoleWindow& w = grid(2, 2, 30);
    window_pointer_press(id, 513, 0, 0, 10, 25);
    // 61 ticks is the shortest long press and 60, used below, the longest short one. The two
    // together fix the limit.
    fake_tick += 61;
    window_pointer_release(id, 514, 0, 0, 10, 25);
    EXPECT_TRUE(commands(command_key).empty());
    // A short press activates with Enter from the pointer.
    window_pointer_press(id, 513, 0, 0, 10, 25);
    fake_tick += 60;
    window_pointer_release(id, 514, 0, 0, 10, 25);
    ASSERT_EQ(commands(command_key).size(), 1u);
    // 0xC0000D is 0x800000 + 0x400000 + 13, so a receiver has to mask the upper bits to get the
    // key code 13.
    EXPECT_EQ(commands(command_key)[0].parameter, 0xC0000D);
    // A release clears the press time, so it cannot be counted towards a later press.
    EXPECT_EQ(w.press_tick, 0u);
}

// A release that gets past the long-press step leaves its trace line: source 9, the window and
// the pointer's y * 65536 + x.
TEST_F(WindowPointerTest, AReleaseIsTracedInTheLog) {
    // The directory is deleted with this object, so the log is closed and the data folder set back
    // before the test ends.
    QTemporaryDir folder;
    set_data_folder(folder.path());
    set_log_options(true, false);
    ASSERT_TRUE(open_console_log(1796634302, nullptr));
    grid(2, 2, 30);
    // The packed position is 0x0019000a, with y 25 = 0x19 in the upper half and x 10 = 0x0a in the
    // lower. The same digits appear in the expected log line.
    const int at = 25 * 65536 + 10;
    window_pointer_press(id, 513, 0, at, 10, 25);
    fake_tick += 61;
    window_pointer_release(id, 514, 0, at, 10, 25);   // a long press: no trace
    // No ticks pass between this press and its release, so it is a short one and reaches the
    // trace.
    window_pointer_press(id, 513, 0, at, 10, 25);
    window_pointer_release(id, 514, 0, at, 10, 25);
    // The file is read while the log is still open, so the lines have to be written out first.
    flush_console_log();
    std::ifstream in(folder.path().toStdString() + "/" + log_file_name());
    std::stringstream text;
    text << in.rdbuf();
    close_console_log();
    set_data_folder(QString());
    const std::string line = ",0009,000c,0019000a,00000000,";
    const std::string all = text.str();
    // The line must occur exactly once, for the short press and not for the long one. If the first
    // search fails, npos + 1 wraps to 0 and the second simply searches from the start again.
    const size_t first = all.find(line);
    EXPECT_NE(first, std::string::npos) << all;
    EXPECT_EQ(all.find(line, first + 1), std::string::npos) << all;
}

// The lock must hold in each of the three steps on its own. A refused press or release returns 0,
// but a refused move returns 1.
TEST_F(WindowPointerTest, ALockedKeyboardRefusesEveryPointerStep) {
    ConsoleWindow& w = grid(2, 2, 30);
    // Cell 0 is a fader and the cursor is put on item 3, so a step that got through would show as
    // a level command or a moved cursor.
    w.cells[0].cell_flags |= cell_fader;
    desk_locked = true;
    clear_recent_command_line_messages();
    w.cursor = 3;
    EXPECT_EQ(window_pointer_press(id, 513, 0, 0, 10, 25), 0);
    EXPECT_EQ(window_pointer_move(id, 512, 0, 0, 10, 25), 1);
    EXPECT_EQ(window_pointer_release(id, 514, 0, 0, 10, 25), 0);
    EXPECT_EQ(w.cursor, 3u);
    EXPECT_TRUE(calls.empty());
    const std::vector<CommandLineMessage> shown = recent_command_line_messages();
    // One message for each refused step. This count needs the list emptied above.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Keyboard is locked");
    EXPECT_TRUE(shown[0].error);
}

// The press is at offset 30 of the cell and sends no level itself. The move to offset 10 is in the
// top strip and sends 255. The move onto item 1 would give level 0 at offset 45, so a single 255
// shows that it was refused.
TEST_F(WindowPointerTest, AFaderDragStaysOnTheItemItStartedOn) {
    ConsoleWindow& w = grid(2, 1, 60);
    w.cells[0].cell_flags |= cell_fader;
    w.cells[1].cell_flags |= cell_fader;
    window_pointer_press(id, 513, 0, 0, 10, 20 + 30);
    window_pointer_move(id, 512, 0, 0, 10, 20 + 10);
    window_pointer_move(id, 512, 0, 0, 60, 20 + 45);  // onto the other fader: refused
    EXPECT_EQ(w.cursor, 0u);
    const std::vector<Call> levels = commands(command_cell_level);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].parameter, 255);
}

TEST_F(WindowPointerTest, ARightClickIsForwardedToTheLinkedConsole) {
    // The hook lambda captures nothing, so it can only reach a vector with static storage. That
    // vector outlives the test and is emptied before use.
    static std::vector<HookArgs> forwarded;
    forwarded.clear();
    set_subsystem_hook(SubsystemHook::forward_input_to_linked_console, [](const HookArgs& a) {
        forwarded.push_back(a);
        return 0;
    });
    grid(2, 1, 30);
    // The call takes x before y, while the hook receives y in b and x in c. Action 4 marks the
    // right click; the press, move and release of the next test send 1, 2 and 0.
    EXPECT_EQ(forward_window_right_click(id, 513, 0, 40 << 16 | 30, 30, 40), 1);
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].a, id);
    EXPECT_EQ(forwarded[0].b, 40);
    EXPECT_EQ(forwarded[0].c, 30);
    EXPECT_EQ(forwarded[0].d, 4);
}

// The sent x is x * widget width / client width: 30 * 200 / 100 = 60. With equal widths it stays
// 30. For a table with tabs y 49 is still in the strip and scales, while y 50 is below it and does
// not. y is passed on as it is.
TEST_F(WindowPointerTest, InRemoteDisplayTheLinkedConsoleGetsThePointerInItsWidgetsScale) {
    static std::vector<HookArgs> forwarded;
    set_subsystem_hook(SubsystemHook::remote_display_active, [](const HookArgs&) { return 1; });
    set_subsystem_hook(SubsystemHook::forward_input_to_linked_console, [](const HookArgs& a) {
        forwarded.push_back(a);
        return 0;
    });
    struct Case {
        uint16_t kind, widget_width, tabs;
        int y, x_sent;
    };
    // A 100-pixel client shown in a 200-pixel widget: grids scale, tables only in their tab strip.
    const Case cases[] = {{0, 200, 0, 80, 60}, {0, 100, 0, 80, 30}, {1, 200, 0, 80, 30},
                          {1, 200, 2, 49, 60}, {1, 200, 2, 50, 30}};
    for (const Case& c : cases) {
        ConsoleWindow& w = grid(2, 2, 30, c.kind);
        w.client_width = 100;
        w.widget_width = c.widget_width;
        w.tab_count = c.tabs;
        w.cursor = 3;
        forwarded.clear();
        calls.clear();
        EXPECT_EQ(window_pointer_press(id, 513, 0, 0, 30, c.y), 1);
        EXPECT_EQ(window_pointer_move(id, 512, 0, 0, 30, c.y), 1);
        EXPECT_EQ(window_pointer_release(id, 514, 0, 0, 30, c.y), 1);
        ASSERT_EQ(forwarded.size(), 3u);
        const int actions[] = {1, 2, 0};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(forwarded[k].a, id);
            EXPECT_EQ(forwarded[k].b, c.y);
            EXPECT_EQ(forwarded[k].c, c.x_sent) << c.kind << " " << c.widget_width << " " << c.y;
            EXPECT_EQ(forwarded[k].d, actions[k]);
        }
        // The linked console alone acts on the input: here the cursor stays, no command is sent
        // and no press is held.
        EXPECT_EQ(w.cursor, 3u);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(w.state & window_pointer_held, 0);
        // The next case fills the same record and allocates its cells again, so it has to start
        // from an empty one.
        clear_window_record(id);
    }
}

// Only the press and the release become macro steps, with 1 and 0 as the last value. The two moves
// in between leave none.
TEST_F(WindowPointerTest, PressAndReleaseAreOfferedToKeyMacrosAndPanTiltTakesTheMoves) {
    // A key macro recording takes what the window offers.
    reset_key_macro_state();
    ASSERT_EQ(start_key_macro_recording(60, 0, -1, 0), 1);
    ConsoleWindow& w = grid(2, 2, 30);
    w.cells[0].cell_flags |= cell_fader;
    window_pointer_press(id, 513, 0, 25 << 16 | 10, 10, 25);
    set_setup_value(37, 1);   // "Enable mouse to control pan/tilt", held by a window
    start_mouse_pan_tilt(uint16_t(id));
    // The cell under the pointer is a fader, so this move would send a level if pan/tilt did not
    // take it. The same move after the switch-off sends one.
    window_pointer_move(id, 512, 0, 0, 10, 30);
    EXPECT_TRUE(commands(command_cell_level).empty());
    start_mouse_pan_tilt(0);
    set_setup_value(37, 0);
    window_pointer_move(id, 512, 0, 0, 10, 30);
    EXPECT_EQ(commands(command_cell_level).size(), 1u);
    window_pointer_release(id, 514, 0, 25 << 16 | 10, 10, 25);
    // The steps are copied out before the macro is freed, so the comparison at the end does not
    // read released memory.
    std::vector<std::vector<uint32_t>> steps;
    for (uint32_t i = 0; i < key_macro_table[60]->step_count; ++i) {
        const KeyMacroStep& s = key_macro_table[60]->steps[i];
        steps.push_back({s.kind, s.code, s.value, s.param});
    }
    free_key_macro(key_macro_table[60]);
    // The table slot is emptied by hand, so that nothing finds the freed macro through it.
    key_macro_table[60] = nullptr;
    reset_key_macro_state();
    const std::vector<std::vector<uint32_t>> expected = {{9, uint32_t(id), 25 << 16 | 10, 1},
                                                         {9, uint32_t(id), 25 << 16 | 10, 0}};
    EXPECT_EQ(steps, expected);
}

// The height picks a row, and the cursor goes to the first item of that row. y 100 of 200 is row
// 25 of 50, item 50; y 199 is row 49, item 98. Working in items instead would give 99 there. Past
// the end the cursor stops at the last item, 99.
TEST_F(WindowPointerTest, TheScrollBarPutsTheCursorAtTheShareOfTheItemsAndKeepsTheDragUntilRelease) {
    ConsoleWindow& w = grid(2, 50, 20);   // 100 items, 50 rows; a scroll bar right of 100 pixels
    w.client_height = 200;
    w.visible_rows = 9;
    w.widget_height = 200;
    w.scroll_bar_width = 10;
    window_pointer_press(id, 513, 0, 0, 10, 25);
    EXPECT_EQ(window_pointer_move(id, 512, 0, 0, 105, 100), 1);
    EXPECT_EQ(w.cursor, 50u);
    EXPECT_LE(w.first_item, 50u);
    EXPECT_GT(w.first_item + 9 * 2, 50u);   // scrolled into view
    EXPECT_NE(w.flags & window_flag_scroll_drag, 0);
    EXPECT_EQ(window_pointer_move(id, 512, 0, 0, 20, 199), 1);   // dragging on left of the bar
    EXPECT_EQ(w.cursor, 98u);
    EXPECT_EQ(window_pointer_move(id, 512, 0, 0, 20, 400), 1);   // below the bar: the last row
    EXPECT_EQ(w.cursor, 99u);
    // The release also places the cursor: y 40 is row 10, item 20. It ends the scroll drag and not
    // a click, so item 0, where the press began, is not activated.
    EXPECT_EQ(window_pointer_release(id, 514, 0, 0, 105, 40), 1);
    EXPECT_EQ(w.cursor, 20u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WindowPointerTest, DraggingOrShiftPressingSelectsFromTheOldCursorExceptWhereTheWindowSaysNot) {
    struct Case {
        int window;
        bool shift, drag;
        bool selected;
    };
    // A drag selects except on windows 7 and 28; SHIFT with a press also, except on 1, 5, 7, ...
    const Case cases[] = {{12, false, true, true}, {7, false, true, false}, {12, true, false, true},
                          {5, true, false, false}, {12, false, false, false}};
    for (const Case& c : cases) {
        // TearDown clears window 12 only, so the records of windows 5 and 7 are cleared within the
        // loop.
        clear_window_record(c.window);
        ConsoleWindow& w = console_window_table[c.window];
        w.id = uint16_t(c.window);
        w.columns = 4;
        w.visible_columns = 4;
        for (int k = 0; k < 4; ++k) w.column_widths[k] = 50;
        w.row_height = 30;
        w.client_width = 200;
        w.client_height = 200;
        w.item_count = 8;
        ASSERT_EQ(allocate_window_cells(c.window, 8), 1);
        w.callbacks.windowProc = record_procedure;
        // SHIFT may still be down from the case before, and this first click has to be a plain
        // one.
        set_key_down(key_shift, 0);
        // This click sets the old cursor, item 0, from which a selection would start. There is no
        // title here, so y 5 is in the first row.
        window_pointer_press(c.window, 513, 0, 0, 10, 5);
        window_pointer_release(c.window, 514, 0, 0, 10, 5);
        if (c.shift) set_key_down(key_shift, 1);
        // A drag presses on item 0 again and then moves to x 160, column 3. The other cases press
        // on item 3 at once. Either way the cursor ends on 3, and a selection covers items 0 to 3.
        window_pointer_press(c.window, 513, 0, 0, c.drag ? 10 : 160, 5);
        if (c.drag) window_pointer_move(c.window, 512, 0, 0, 160, 5);
        EXPECT_EQ(w.cursor, 3u) << c.window;
        EXPECT_EQ(window_has_selection(c.window) != 0, c.selected) << c.window;
        if (c.selected) {
            for (uint32_t item = 0; item < 4; ++item) EXPECT_TRUE(item_in_selection(w, item)) << item;
            EXPECT_FALSE(item_in_selection(w, 4));
        }
        clear_window_record(c.window);
    }
}

}  // namespace

TEST_F(WindowPointerTest, AnItemChosenFromOutsideTakesTheCursorScrollsIntoViewAndIsEnteredAsAClick) {
    ConsoleWindow& w = grid(4, 3, 30);
    w.state |= window_shown;
    // Only the 12 shown cells are allocated, so item 25 has no cell until the window scrolls.
    w.item_count = 40;   // ten rows, three of them shown
    w.visible_rows = 3;
    w.widget_height = w.client_height;
    // Window ids start at 1 and the dirty flags at 0, hence id - 1.
    window_dirty_flags[id - 1] = 0;
    w.range_anchor = 1;  // a selection left from before goes
    w.state |= window_selection;
    ASSERT_EQ(select_window_item(id, 25), 1);
    EXPECT_EQ(w.cursor, 25u);
    EXPECT_LE(w.first_item, 25u);
    EXPECT_GT(w.first_item + 12, 25u);
    EXPECT_FALSE(w.state & window_selection);
    // Exactly two commands go out: 300 with the key code 13 and bit 0x800000, and 309.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(commands(300).size(), 1u);
    EXPECT_EQ(commands(300)[0].parameter & 0xffff, 13);
    EXPECT_TRUE(commands(300)[0].parameter & 0x800000);
    EXPECT_EQ(commands(309).size(), 1u);
    EXPECT_EQ(window_dirty_flags[id - 1], 1);

    // Past the items, or for an id that is no console window, nothing is chosen.
    calls.clear();
    // The items run from 0 to 39, so 40 is the first number refused. A refusal sends nothing and
    // leaves the cursor on 25.
    EXPECT_EQ(select_window_item(id, 40), 0);
    EXPECT_EQ(select_window_item(0, 1), 0);
    EXPECT_EQ(select_window_item(43, 1), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(w.cursor, 25u);
}
