/*
 * Turns pointer presses, moves and releases on a console window into cursor changes, selections
 * and commands for that window's procedure. A press places the cursor and starts the timing, a
 * move scrolls, selects or drags a fader or dial, and the release of a short, still press carries
 * out the click. The three share the held flag, press tick, drag item and cursor in the window's
 * record, plus one drag reference for all windows, so they rely on the order press, moves,
 * release. While remote display is active they hand the event to the linked console and stop.
 */
#include "console/windows/window_pointer.h"

#include <algorithm>

#include "console/windows/boxs.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_macros.h"
#include "core/input/mouse_pan_tilt.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"

namespace {

using H = SubsystemHook;

constexpr int tab_strip_bottom = 49;
// At 30 ms a tick this is 1800 ms.
constexpr uint32_t long_press_ticks = 60;
constexpr uint32_t quick_set_ms = 500;
constexpr uint32_t ms_per_tick = 30;
constexpr int enter_by_pointer = 0xC0000D;   // key 13, pressed, from the pointer
// Actions of pointer input forwarded to the linked console.
constexpr int forward_release = 0;
constexpr int forward_press = 1;
constexpr int forward_move = 2;
constexpr int forward_right_click = 4;
// The log's trace source of a release on a console window (the key-macro kind of window touches).
constexpr uint32_t trace_window_release = 9;

// The pointer's reference y for dial steps: the press, then the last step; 0 after a release.
int drag_reference_y = 0;

// Not a plain query: when the desk is locked it also puts the message on screen.
bool keyboard_locked() {
    if (!desk_locked) return false;
    show_message("Keyboard is locked", true);
    return true;
}

// The window procedure: the record's callback, else the box's operation.
void window_procedure(ConsoleWindow& w, int message, uint16_t code, int parameter) {
    call_window_procedure(w.id, message, code, parameter);
}

// Checked before item positions are worked out, because those computations divide by the column
// count.
bool has_cells(const ConsoleWindow& w) { return w.cells != nullptr && w.cell_count != 0 && w.columns != 0; }

// The cell array holds only the shown items, starting at first_item: with first_item at 20, item
// 23 is cells[3]. An item outside that stretch gives null, and the cell tests below accept null.
WindowCell* item_cell(ConsoleWindow& w, uint32_t item) {
    if (!w.cells || item < w.first_item || item - w.first_item >= w.cell_count) return nullptr;
    return &w.cells[item - w.first_item];
}

// The paint flags store the extra rows from bit 7 up, so a stored 0 means one row and a stored 2
// means three.
int span_rows(const WindowCell& c) { return ((c.paint_flags & cell_span_mask) >> 7) + 1; }
bool is_fader(const WindowCell* c) { return c && (c->cell_flags & cell_fader); }
bool is_dial(const WindowCell* c) { return c && (c->paint_flags & cell_dial); }
bool is_covered(const WindowCell* c) { return c && (c->paint_flags & cell_spanned); }

// Rows count from the bottom of the title: with a title of 40 and rows of 30, y = 105 is row 65 /
// 30 = 2. A y above the rows gives -1, as does a row height of 0.
int row_at(const ConsoleWindow& w, int y) {
    if (w.row_height == 0 || y < w.title_height) return -1;
    return (y - w.title_height) / w.row_height;
}

// The cursor's row and column in the shown rows, when the cursor is shown.
bool cursor_place(const ConsoleWindow& w, int& row, int& column) {
    if (w.cursor < w.first_item || w.columns == 0) return false;
    row = int((w.cursor - w.first_item) / w.columns);
    column = int(w.cursor % w.columns);
    return true;
}

// True when (x, y) lies in the cursor's column within the rows its spanning fader cell covers.
bool inside_spanning_fader(ConsoleWindow& w, int x, int y) {
    WindowCell* c = item_cell(w, w.cursor);
    // Only a fader that covers more than one row needs this test; for any other cell the ordinary
    // row and column lookup is enough.
    if (!is_fader(c) || !(c->paint_flags & cell_span_mask)) return false;
    int row = 0, column = 0;
    if (!cursor_place(w, row, column)) return false;
    const int r = row_at(w, y);
    return window_column_at(w, x) == column && r >= row && r < row + span_rows(*c);
}

// The item under (x, y); false when there is none. Inside the cursor's spanning fader cell the
// cursor stays.
bool target_item(ConsoleWindow& w, int x, int y, uint32_t& item) {
    if (inside_spanning_fader(w, x, y)) {
        item = w.cursor;
        return w.cursor < w.item_count;
    }
    const int column = window_column_at(w, x);
    const int row = row_at(w, y);
    if (column < 0 || row < 0 || uint32_t(column) >= w.columns) return false;
    // With 4 columns and first_item at 12, row 2 and column 1 give 12 + 8 + 1 = item 21.
    item = w.first_item + uint32_t(row) * w.columns + uint32_t(column);
    return item < w.item_count;
}

// A covered cell stands for the spanning cell one row up; false in the first shown row.
bool uncover(ConsoleWindow& w, uint32_t& item) {
    if (!is_covered(item_cell(w, item))) return true;
    // In the first shown row the spanning cell lies above the shown cells, so there is nothing to
    // step up to.
    if (item < w.first_item + w.columns) return false;
    item -= w.columns;
    return true;
}

// The level of the cursor's fader cell at client y.
int cursor_fader_level(ConsoleWindow& w, int y) {
    // Callers must have checked that the cursor's cell is a shown fader, because the cell is
    // dereferenced without a test.
    const WindowCell* c = item_cell(w, w.cursor);
    int row = 0, column = 0;
    cursor_place(w, row, column);
    const int height = w.row_height * span_rows(*c);
    // The offset counts from the top of the cursor's row over the full spanned height, so a fader
    // covering three rows uses all three as its travel.
    return fader_level_at(height, y - w.title_height - row * w.row_height);
}

// A fader drag stays on the item it started on.
bool fader_bound_elsewhere(ConsoleWindow& w, uint32_t target) {
    // The item is bound when a move first sends a level and is freed by the next press, so a drag
    // that strays into a neighbouring column cannot change that column's fader.
    return is_fader(item_cell(w, w.cursor)) && w.drag_item != no_window_item && w.drag_item != target;
}

void repaint_cell(ConsoleWindow& w, uint32_t item) {
    if (WindowCell* c = item_cell(w, item)) c->paint_flags |= cell_repaint;
}

bool passes_release_on_long_press(int id) { return id == 1 || id == 25 || id == 33 || id == 34; }
bool activates_by_enter(const ConsoleWindow& w) {
    const int id = w.id;
    return w.kind == 0 || id == 1 || id == 17 || id == 25 || id == 33 || id == 34 || is_execute_window(id);
}

// Pulls the first shown item down to the cursor when the cursor lies above it, so that subtracting
// first_item from the cursor cannot wrap around.
void common_start(ConsoleWindow& w) {
    if (w.cursor < w.first_item) w.first_item = w.cursor;
}

bool widget_wider_grid(const ConsoleWindow& w) {
    return w.kind == 0 && w.client_width != 0 && w.widget_width != 0 && w.widget_width != w.client_width;
}

// In remote display the linked console handles the pointer: x in its widget's scale.
bool forwarded(const ConsoleWindow& w, int x, int y, int action) {
    if (!call_hook(H::remote_display_active)) return false;
    // The width test guards the division. With a client width of 400 and a widget width of 800, x
    // = 100 is sent as 200; y is sent unscaled.
    if (w.client_width != 0 && (widget_wider_grid(w) || (w.tab_count && y <= tab_strip_bottom)))
        x = x * w.widget_width / w.client_width;
    call_hook(H::forward_input_to_linked_console, w.id, y, x, action);
    return true;
}

// Windows whose selection SHIFT does not extend from a pointer, and those a drag selects nothing in.
bool shift_selects(int id) { return !(id == 1 || id == 5 || id == 7 || id == 25 || id == 28 || id == 33 || id == 34); }
bool drag_selects(int id) { return id != 7 && id != 28; }

// The caller must save the old cursor and first item before moving the cursor, since the selection
// is extended from where it was.
void follow_selection(ConsoleWindow& w, uint32_t old_cursor, uint32_t old_first, bool shift, bool ctrl) {
    selection_follow_cursor(w.id, old_cursor, old_first, shift, ctrl);
    refresh_selection_marks(w.id);
}

// The bar occupies the strip just to the right of the client area, which is why x can be at or
// past client_width here.
bool in_scroll_bar(const ConsoleWindow& w, int x) {
    return x >= w.client_width && x < w.client_width + w.scroll_bar_width;
}

// The scroll bar stands for all items: y's share of the client height picks the row.
void scroll_by_bar(ConsoleWindow& w, int y) {
    // Callers make sure that there are items and columns. With 200 items in 4 columns and a client
    // height of 400, y = 100 gives 50 items, then 12 whole rows, and so item 48 when first_column
    // is 0. The 64-bit product keeps long lists from overflowing, and the next line limits the
    // result to the last item.
    const uint64_t rows_down = w.client_height ? uint64_t(y) * w.item_count / w.client_height / w.columns : 0;
    const uint64_t item = std::min<uint64_t>(w.first_column + uint64_t(w.columns) * rows_down, w.item_count - 1);
    window_scroll_to(w.id, uint32_t(item));
    // With this flag set, window_pointer_move keeps scrolling even when the pointer slides
    // sideways off the bar.
    w.flags |= window_flag_title | window_flag_scroll_drag;
    mark_window_dirty(w.id);
}

bool drag_move_on() { return command_state.drag_drop_move != 0; }

// A table's column header: the column under x becomes the cursor in row 0 and is selected down
// to the last row. False when x hits no column.
bool select_header_column(ConsoleWindow& w, int x, bool keep_anchor) {
    const int column = window_column_at(w, x);
    if (column < 0 || uint32_t(column) >= w.columns || uint32_t(column) >= w.item_count) return false;
    // The old cell must lose its cursor mark before first_item changes, because afterwards the
    // same item number may map to another cell or to none.
    if (WindowCell* old = item_cell(w, w.cursor)) {
        old->cell_flags &= ~cell_cursor;
        old->paint_flags |= cell_repaint;
    }
    // The new cursor is in row 0, so the view goes back to the top to show it.
    w.first_item = 0;
    w.cursor = uint32_t(column);
    select_cursor_column(w.id, keep_anchor);
    window_procedure(w, message_command, command_cursor_moved, 0);
    mark_window_dirty(w.id);
    return true;
}

// Dragging in the drag-and-drop move mode picks the selection up (the pressed item when there is
// none) as the source of a MOVE; the release drops it where the pointer is.
void pick_up_for_move(ConsoleWindow& w, uint32_t pressed) {
    if (!(w.state & window_selection)) {
        // An existing selection is kept as the source; only without one does the pressed item
        // become a selection of one.
        w.range_anchor = w.range_end = pressed;
        w.state |= window_selection;
    }
    // The mode is set before ENTER is pressed, so that the key takes the selection as the source
    // of the move.
    command_mode = mode_move;
    press_and_release_key(key_enter);
}

void offer_to_key_macros(int id, int parameter, bool press) {
    run_key_macro_step(macro_step_window_touch, uint16_t(id), uint32_t(parameter), press ? 1 : 0);
}

}  // namespace

// Maps the offset from the cell's top to a level from 255 at the top to 0 at the bottom. In a tall
// cell 20 pixels at each end are dead: at height 100, offset 20 gives 255, offset 50 gives 30 *
// 255 / 60 = 127, and offset 80 gives 0.
int fader_level_at(int height, int offset) {
    if (height > 40) {
        if (offset >= height - 20) return 0;
        return std::min((height - std::max(offset, 20) - 20) * 255 / (height - 40), 255);
    }
    // Shorter than the knob travel: the whole cell is the travel.
    if (height <= 1) return offset <= 0 ? 255 : 0;
    const int u = std::clamp(offset, 0, height - 1);
    // Over the whole height, a cell 21 high gives 15 * 255 / 20 = 191 at offset 5.
    return (height - 1 - u) * 255 / (height - 1);
}

// Hidden tabs, those with bit 0 set, take no room but keep their index. With a client width of 600
// and tab 1 of 4 hidden, the three visible tabs are 100 wide each, so x = 150 is the second
// visible tab, which is index 2.
int window_tab_at(const ConsoleWindow& w, int x) {
    const int count = std::min<int>(w.tab_count, window_max_tabs);
    int visible = 0;
    for (int k = 0; k < count; ++k)
        if (!(w.tab_flags[k] & 1)) ++visible;
    if (visible == 0) return 0;
    // A tab is at most 100 wide and at least 1, which keeps the division below from dividing by
    // zero in a very narrow window.
    const int width = std::max(std::min(w.client_width / visible, 100), 1);
    const int wanted = std::max(x, 0) / width;
    int seen = 0;
    for (int k = 0; k < count; ++k) {
        if (w.tab_flags[k] & 1) continue;
        if (seen == wanted) return k;
        ++seen;
    }
    return visible;
}

// Adds up the shown widths until x is passed. Frozen columns keep their place while the rest shift
// by first_column: with 1 frozen column of 50, first_column 3 and column 4 being 80 wide, x = 100
// falls in column 4. Left of the grid or past the last shown column the result is -1.
int window_column_at(const ConsoleWindow& w, int x) {
    if (x < 0) return -1;
    int sum = 0;
    for (int position = 0; position < w.visible_columns; ++position) {
        const int real = position < w.frozen_columns ? position : position + w.first_column;
        if (real >= window_max_columns) return -1;
        sum += w.column_widths[real];
        if (sum > x) return real;
    }
    return -1;
}

int window_pointer_press(int id, int, int, int parameter, int x, int y) {
    ConsoleWindow* pw = console_window(id);
    if (!pw) return 0;
    ConsoleWindow& w = *pw;
    common_start(w);
    // Forwarding comes before the lock test, so a locked desk still passes the pointer on to the
    // linked console.
    if (forwarded(w, x, y, forward_press)) return 1;
    set_last_activated_window(id);
    drag_reference_y = y;
    w.state |= window_pointer_held;
    // Frees the fader binding of the previous drag, and the moved flag below starts again for this
    // press.
    w.drag_item = no_window_item;
    w.pointer_moved = 0;
    w.press_tick = current_engine_tick();
    if (keyboard_locked()) return 0;
    offer_to_key_macros(id, parameter, true);
    if (y < w.title_height || !has_cells(w)) return 0;
    uint32_t target = 0;
    if (!target_item(w, x, y, target)) return 0;
    // A press on a covered cell moves to the spanning cell one row up. In the first shown row it
    // stays where it is.
    if (target >= w.first_item + w.columns && is_covered(item_cell(w, target))) target -= w.columns;
    const uint32_t old_cursor = w.cursor, old_first = w.first_item;
    w.cursor = std::max(target, w.first_item);
    const bool ctrl = ctrl_held();
    if (ctrl) toggle_item_selection(id, w.cursor);
    // In the drag-and-drop move mode the selection is left alone, because the coming drag picks it
    // up as its source.
    if (!drag_move_on()) follow_selection(w, old_cursor, old_first, shift_held() && shift_selects(id), ctrl);
    mark_window_dirty(id);
    // EXECUTE windows act on the press itself, but only with no command mode pending; the matching
    // release command is sent from window_pointer_release.
    if (is_execute_window(id) && int(command_mode) == 0) window_procedure(w, message_command, command_execute_press, 0);
    return 0;
}

int window_pointer_move(int id, int message, int, int parameter, int x, int y) {
    ConsoleWindow* pw = console_window(id);
    if (!pw) return 0;
    ConsoleWindow& w = *pw;
    common_start(w);
    if (forwarded(w, x, y, forward_move)) return 1;
    if (keyboard_locked()) return 1;
    // While the mouse is steering pan and tilt, the move belongs to that and the window ignores
    // it.
    if (poll_mouse_pan_tilt()) return 0;
    // Moves without a button held change nothing here.
    if (!(w.state & window_pointer_held)) return 0;
    if (in_scroll_bar(w, x) || (w.flags & window_flag_scroll_drag)) {
        if (w.item_count && w.columns && y >= 0)
            scroll_by_bar(w, y);
        else if (w.kind & 0x2)
            window_procedure(w, message, 0, parameter);
        return 1;
    }
    if (y <= w.title_height) {
        if (!has_cells(w)) return 0;
        if (w.tab_count && y <= tab_strip_bottom) {
            window_procedure(w, message_command, command_column_header, window_tab_at(w, x));
        } else {
            // The anchor is kept, so dragging along the header extends the selection from the
            // column where it began.
            if (w.kind == 1) select_header_column(w, x, true);
            window_procedure(w, message, 0, parameter);
        }
        return 0;
    }
    if (y >= w.client_height || !has_cells(w)) return 0;
    uint32_t target = 0;
    if (!target_item(w, x, y, target)) return 0;
    // A dial keeps the cursor for the whole drag, so the pointer may leave its cell while turning
    // it. Otherwise the cursor changes only when the pointer reaches a different item.
    if (is_dial(item_cell(w, w.cursor)) || target == w.cursor) {
        if (is_covered(item_cell(w, w.cursor))) {
            if (w.cursor < w.first_item + w.columns) return 0;
            w.cursor -= w.columns;
        }
    } else {
        if (fader_bound_elsewhere(w, target)) return 0;
        if (!uncover(w, target)) return 0;
        // Makes the release count as the end of a drag, however short the press was.
        w.pointer_moved = 1;
        const uint32_t old_cursor = w.cursor, old_first = w.first_item;
        w.cursor = target;
        if (drag_selects(id)) {
            // The pick-up happens once: when the command has reached its destination step, further
            // moves only extend the selection.
            if (drag_move_on() && !(int(command_mode) & mode_destination_step))
                pick_up_for_move(w, old_cursor);
            else
                follow_selection(w, old_cursor, old_first, true, ctrl_held());
        }
        window_procedure(w, message_command, command_cursor_moved, 0);
        mark_window_dirty(id);
    }
    // Read again here because the cursor may have moved above, and this cell decides between fader
    // and dial.
    WindowCell* c = item_cell(w, w.cursor);
    if (is_fader(c)) {
        window_procedure(w, message_command, command_cell_level, cursor_fader_level(w, y));
        // Binds the drag to this fader from the first level sent.
        w.drag_item = w.cursor;
    } else if (is_dial(c)) {
        if (y > drag_reference_y) window_procedure(w, message_command, command_drag_down, y - drag_reference_y);
        if (y < drag_reference_y) window_procedure(w, message_command, command_drag_up, drag_reference_y - y);
        // The reference follows the pointer, so each move sends only the new distance: from 100 to
        // 107 sends a drag down of 7, and a return to 105 then sends a drag up of 2.
        drag_reference_y = y;
    }
    return 0;
}

int window_pointer_release(int id, int message, int, int parameter, int x, int y) {
    ConsoleWindow* pw = console_window(id);
    if (!pw) return 0;
    ConsoleWindow& w = *pw;
    common_start(w);
    if (forwarded(w, x, y, forward_release)) return 1;
    drag_reference_y = 0;
    set_last_activated_window(id);
    w.state &= ~window_pointer_held;
    w.flags &= ~(window_flag_scroll_drag | window_flag_panning);
    const uint32_t now = current_engine_tick();
    // A press tick of 0 means no press is being timed. The unsigned difference stays correct when
    // the tick counter wraps.
    if (w.press_tick && (now - w.press_tick > long_press_ticks || w.pointer_moved)) {
        w.press_tick = 0;
        if (w.item_count == 0) return 0;
        repaint_cell(w, w.cursor);
        if (passes_release_on_long_press(id)) window_procedure(w, message, 0, parameter);
        // A long press or a drag normally ends here without a click. The code goes on for a press
        // held still on an EXECUTE window, which still needs its release command, and for the
        // drag-and-drop move mode, where the release is the drop.
        if ((w.pointer_moved || !is_execute_window(id)) && !drag_move_on()) {
            mark_window_dirty(id);
            return 0;
        }
    }
    w.press_tick = 0;
    log_trace(trace_window_release, uint32_t(id), uint32_t(parameter), 0);
    if (keyboard_locked()) return 0;
    offer_to_key_macros(id, parameter, false);
    if (!has_cells(w)) {
        window_procedure(w, message, 0, parameter);
        return 0;
    }
    if (in_scroll_bar(w, x)) {
        if (w.item_count && y <= 0x7FFF)
            scroll_by_bar(w, y);
        else if (w.kind & 0x2)
            window_procedure(w, message, 0, parameter);
        return 1;
    }
    if (y <= w.title_height) {
        if (w.tab_count && y <= tab_strip_bottom) {
            window_procedure(w, message_command, command_column_header, window_tab_at(w, x));
        } else {
            // Unlike a header drag, a click keeps the old anchor only while SHIFT is held.
            if (w.kind == 1) select_header_column(w, x, shift_held());
            window_procedure(w, message, 0, parameter);
        }
        return 0;
    }
    uint32_t target = 0;
    // The release does nothing outside the items, on a covered cell in the first shown row, or
    // away from the fader the drag is bound to.
    if (!target_item(w, x, y, target) || !uncover(w, target) || fader_bound_elsewhere(w, target)) return 0;
    const uint32_t old_cursor = w.cursor, old_first = w.first_item;
    w.cursor = target;
    const bool ctrl = ctrl_held();
    if (!drag_move_on()) follow_selection(w, old_cursor, old_first, shift_held() && shift_selects(id), ctrl);
    // With CTRL held the press has already toggled the item, so the release must not activate it
    // as well.
    if (!ctrl) {
        call_hook(H::close_keyboard_dialog);
        // Saved before ENTER is sent, because the key can change the command mode and the EXECUTE
        // release below depends on the mode at the click.
        const int mode = int(command_mode);
        if (is_fader(item_cell(w, target))) {
            // With SHIFT or a pending command the fader is treated as an item to pick; otherwise
            // the click sets its level from the height of the pointer.
            if (shift_held() || mode)
                window_procedure(w, message_command, command_key, enter_by_pointer);
            else
                window_procedure(w, message_command, command_cell_level, cursor_fader_level(w, y));
        } else if (activates_by_enter(w) || mode) {
            window_procedure(w, message_command, command_key, enter_by_pointer);
            if (is_execute_window(id) && !mode) window_procedure(w, message_command, command_execute_release, 0);
        } else if (w.click_tick && w.click_item == target && (now - w.click_tick) * ms_per_tick < quick_set_ms) {
            // Reached by a second release on the same item in under 500 ms: 16 ticks are 480 ms
            // and count, 17 ticks are 510 ms and do not.
            quick_set_current_item();
        }
        window_procedure(w, message_command, command_cursor_moved, 0);
    }
    repaint_cell(w, target);
    mark_window_dirty(id);
    // Kept for the next release to compare with. Releases that returned earlier, such as a long
    // press, do not count as a first click.
    w.click_tick = now;
    w.click_item = target;
    return 0;
}

int forward_window_right_click(int id, int, int, int, int x, int y) {
    const ConsoleWindow* w = console_window(id);
    // Only x is scaled, by the same rule as for forwarded presses in a window whose widget and
    // client widths differ.
    if (w && widget_wider_grid(*w)) x = x * w->widget_width / w->client_width;
    call_hook(H::forward_input_to_linked_console, id, y, x, forward_right_click);
    return 1;
}

int select_window_item(int id, uint32_t item) {
    if (id < 1 || id > last_console_window_id) return 0;
    // A closed window is opened first: its items exist only once it has laid itself out.
    if (const ConsoleWindow* shut = console_window(id); !shut || !(shut->state & window_shown))
        send_window_message(id, message_command, command_open, 0);
    ConsoleWindow* w = console_window(id);
    // Tested again after the open command, since the window may still not be shown, and the item
    // must exist in the list as it is now laid out.
    if (!w || !(w->state & window_shown) || item >= w->item_count) return 0;
    clear_selection(id);
    window_item_visible(id, item);
    // Goes on as a click does: ENTER first, then the notice that the cursor moved, then the
    // repaint.
    window_procedure(*w, message_command, command_key, enter_by_pointer);
    window_procedure(*w, message_command, command_cursor_moved, 0);
    repaint_cell(*w, item);
    mark_window_dirty(id);
    return 1;
}
