/*
 * Turns command messages for a window into cursor movement, scrolling and window management by
 * changing the window's shared record in place. window_command handles redraw and open itself,
 * then tries the window keys, then the cursor keys, and hands what is left to the window's own
 * procedure. window_handles_command tells which codes are taken here, so its key tests must stay
 * in step with that order. The other public functions scroll to an item, move by rows or switch
 * between saved views on the same record. Items are numbered row by row, so an item's row and
 * column are its quotient and remainder by the column count.
 */
#include "console/windows/window_keys.h"

#include <algorithm>
#include <string_view>

#include "console/windows/box_factory.h"
#include "console/windows/boxs.h"
#include "console/windows/qt_box.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_redraw.h"
#include "console/windows/window_selection.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

bool shift() { return shift_held(); }
bool ctrl() { return ctrl_held(); }
bool is_table(const ConsoleWindow& w) { return (w.kind & 0x1) != 0; }

// The window procedure: the record's callback, else the procedure of the window's own box.
void forward(ConsoleWindow& w, int message, uint16_t code, int parameter) { call_window_procedure(w.id, message, code, parameter); }

// Rows the widget shows: fewer than visible_rows when it is shorter than the client area.
uint32_t shown_rows(const ConsoleWindow& w) {
    if (w.widget_height == w.client_height || w.row_height == 0) return w.visible_rows;
    // The title and one further row are taken off: a widget 200 high with a 20 title and rows of
    // 20 gives 180 / 20 - 1 = 8. The clamp keeps a very small widget from going negative.
    const int fit = (int(w.widget_height) - int(w.title_height)) / int(w.row_height) - 1;
    return uint32_t(std::clamp(fit, 0, int(w.visible_rows)));
}

// A column the cursor skips: drawn 2 pixels or less when empty columns hide, else of no width.
bool skipped_column(const ConsoleWindow& w, uint32_t column) {
    // Columns past the width arrays count as not skipped, which also keeps the two lookups below
    // in bounds.
    if (column >= uint32_t(window_max_columns)) return false;
    if (w.flags & window_flag_hide_empty_columns) return w.column_widths[column] <= 2;
    return w.column_min_widths[column] == 0;
}

// Insert on a scrolled table: a page to the left, so the column just left of the first scrolled
// one ends the view; the cursor keeps its place among the visible columns.
void table_page_left(ConsoleWindow& w, uint32_t row, uint32_t col) {
    const uint32_t c = w.columns, frozen = w.frozen_columns;
    const uint32_t before = w.first_column;
    // Needs first_column above 0, which the caller checks. With 1 frozen column and first_column
    // 5, the first scrolled column shown is 6, so the wanted one is 5.
    const uint32_t wanted = frozen + before - 1;
    w.first_column = 0;
    window_row_layout(w.id);
    // Searches forward from 0 for the smallest scroll that shows the wanted column.
    // visible_columns is read again after each layout, so the layout call has to follow each step.
    // The second condition stops at before - 1 at the latest, so the view moves left by at least
    // one column when before is above 0.
    while (uint32_t(w.first_column) + w.visible_columns <= wanted && w.first_column + 1u < before) {
        ++w.first_column;
        window_row_layout(w.id);
    }
    if (col < frozen) return;   // frozen columns never scroll
    // The cursor moves left by as many columns as the view did: from first_column 5 to 3, a cursor
    // in column 7 lands in column 5.
    const uint32_t shift = before - w.first_column;
    const uint32_t first_shown = frozen + w.first_column, end = uint32_t(w.first_column) + w.visible_columns;
    uint32_t target = col >= shift ? col - shift : 0;
    // A target left of the scrolled part goes to column 0, and one past the right edge goes to the
    // last column in view.
    if (target < first_shown) target = 0;
    else if (end > 0 && target >= end) target = end - 1;
    w.cursor = row * c + std::min(target, c - 1);
}

// Delete on a table: a page to the right, so the last visible column becomes the first scrolled
// one; the cursor moves right as far, to the last column when every column is in view.
void table_page_right(ConsoleWindow& w, uint32_t row, uint32_t col) {
    const uint32_t c = w.columns, frozen = w.frozen_columns;
    const uint32_t last_shown = uint32_t(w.first_column) + w.visible_columns - 1;
    uint32_t moved = 0;
    // With 1 frozen column, first_column 0 and 4 visible of 10, last_shown is 3 and the loop stops
    // at first_column 2, where 1 + 2 = 3. It stops earlier once the last column is in view.
    while (frozen + w.first_column < last_shown && uint32_t(w.first_column) + w.visible_columns < c) {
        ++w.first_column;
        window_row_layout(w.id);
        ++moved;
    }
    uint32_t target = uint32_t(w.first_column) + w.visible_columns >= c && frozen + w.first_column < last_shown
                          ? c - 1
                          : col + moved;
    // A window of kind 1 whose columns still do not fit scrolls one column further. If that pushes
    // the target out on the left, the target is moved right past the frozen count.
    if (w.kind == 1 && !window_columns_fit(w.id)) {
        ++w.first_column;
        window_row_layout(w.id);
        if (target < frozen + w.first_column) target += frozen + 1;
    }
    w.cursor = row * c + std::min(target, c - 1);
}

// The cursor keys; true when the cursor or the scroll changed.
bool navigation_key(ConsoleWindow& w, int key) {
    const int id = w.id;
    const uint32_t c = w.columns;
    // With 4 columns, cursor 10 is row 2, column 2. A window without columns gives 0 for both
    // instead of dividing by zero.
    const uint32_t col = c ? w.cursor % c : 0, row = c ? w.cursor / c : 0;
    const uint32_t last = w.item_count ? w.item_count - 1 : 0;
    const uint32_t page = shown_rows(w) * c;
    switch (key) {
    case 16:
        if (row == 0) return false;
        // The cursor is on the first visible row, so the view goes up a row with it.
        if (w.cursor < w.first_item + c) {
            w.first_item = w.first_item >= c ? w.first_item - c : 0;
            w.flags |= window_flag_refill;
        }
        w.cursor -= c;
        return true;
    case 17: {
        if (row + 1 >= w.rows) return false;
        // Counted from the top of the view, to tell whether the cursor is on the last shown row
        // and the view must scroll down with it.
        const uint32_t visible_row = c && w.cursor >= w.first_item ? (w.cursor - w.first_item) / c : 0;
        if (visible_row + 1 >= shown_rows(w)) {
            w.first_item += c;
            w.flags |= window_flag_refill;
        }
        // The last row may be short: with 10 items in 4 columns, going down from item 7 gives 11,
        // which is cut to 9.
        w.cursor = std::min(w.cursor + c, last);
        return true;
    }
    case 18: {
        if (col == 0) return false;
        uint32_t target = col - 1;
        while (target > 0 && skipped_column(w, target)) --target;
        w.cursor = row * c + target;
        // The target lies left of the first scrolled column in view, so the view scrolls until the
        // target is that column. Stepping onto a frozen column scrolls all the way back to 0.
        if (is_table(w) && target < uint32_t(w.frozen_columns) + w.first_column) {
            w.first_column = target < w.frozen_columns ? 0 : uint16_t(target - w.frozen_columns);
            window_row_layout(id);
            w.flags |= window_flag_refill;
        }
        return true;
    }
    case 19:
        if (!is_table(w)) {
            // At the right edge the cursor stays but the result is true, so window_command still
            // updates the selection and sends 309.
            if (col + 1 >= uint32_t(w.visible_columns ? w.visible_columns : c)) return true;
            if (w.cursor + 1 >= w.item_count) return false;
            ++w.cursor;
            return true;
        }
        if (col + 1 >= c) return false;
        // Scrolls until the next column is in view, laying out after each step because
        // visible_columns may change with it.
        while (uint32_t(w.first_column) + w.visible_columns <= col + 1 && w.first_column + 1u < c) {
            ++w.first_column;
            window_row_layout(id);
        }
        if (col + 1 == uint32_t(w.first_column) + w.visible_columns - 1 && w.kind == 1 && !window_columns_fit(id)) {
            ++w.first_column;
            window_row_layout(id);
        }
        {
            uint32_t target = col + 1;
            // With hidden empty columns the cursor jumps over them, stopping at the last column at
            // the latest. Otherwise a next column of no width leaves the cursor where it is.
            if (w.flags & window_flag_hide_empty_columns) {
                while (target + 1 < c && skipped_column(w, target)) ++target;
            } else if (skipped_column(w, target)) {
                return true;
            }
            w.cursor = row * c + target;
        }
        w.flags |= window_flag_refill;
        return true;
    case 22:
        // A table keeps the cursor's column in the first row; other windows go to item 0. The
        // refill flag is left to window_command, which sets it when first_item changed.
        w.first_item = 0;
        w.cursor = is_table(w) ? col : 0;
        return true;
    case 23:
        // Puts the last row at the bottom: 50 rows with 20 visible in 4 columns start at item 4 *
        // 30 = 120.
        w.first_item = w.rows > w.visible_rows ? c * (w.rows - w.visible_rows) : 0;
        w.cursor = is_table(w) && w.rows ? std::min((w.rows - 1) * c + col, last) : last;
        return true;
    case 24:
        // Already at the top, so the cursor just goes to the first row in its column.
        if (w.first_item == 0) {
            w.cursor = col;
            return true;
        }
        w.first_item = w.first_item > page ? w.first_item - page : 0;
        w.cursor = w.first_item + col;
        w.flags |= window_flag_refill;
        return true;
    case 25:
        if (row + 1 >= w.rows) return false;
        // When less than a full page would follow the next one, the view goes straight to the last
        // page. With one column, 25 items and a page of 10, first_item 5 gives 25 < 26 and jumps
        // to 15, while first_item 4 pages normally to 14. The 64-bit sum cannot wrap.
        if (uint64_t(w.item_count) < uint64_t(w.first_item) + 2ull * page + 1) {
            const int64_t first = int64_t(w.rows) * c - page;
            w.first_item = uint32_t(std::max<int64_t>(first, 0));
            // Moves a page if that item exists, else to the last row in the same column; the next
            // line cuts this to the last item when that row is short.
            w.cursor = w.cursor + page <= last ? w.cursor + page : (w.rows - 1) * c + col;
            w.cursor = std::min(w.cursor, last);
        } else {
            w.first_item += page;
            w.cursor += page;
        }
        w.flags |= window_flag_refill;
        return true;
    case 216:
        if (col == 0) return false;
        if (!is_table(w) || w.first_column == 0) {
            w.cursor = row * c;
            return true;
        }
        table_page_left(w, row, col);
        w.flags |= window_flag_refill;
        return true;
    case 217:
        if (col + 1 >= c) return false;
        if (!is_table(w)) {
            w.cursor = std::min(row * c + c - 1, last);
            return true;
        }
        table_page_right(w, row, col);
        w.flags |= window_flag_refill;
        return true;
    default:
        return false;
    }
}

bool is_navigation_key(int key) {
    return (key >= 16 && key <= 19) || (key >= 22 && key <= 25) || key == 216 || key == 217;
}

// The window keys: focus, position, screen and closing.
bool window_key(ConsoleWindow& w, int key) {
    const int id = w.id;
    switch (key) {
    case 9:
    case 183:
        focus_next_window(id, !shift());
        return true;
    case 96:
    case 185:
        if (shift())
            cycle_window_screen(id);
        else
            cycle_window_position(id);
        return true;
    case 184:
        // A lone 0 on the command line acts like SHIFT here. It is used up by the key, so the line
        // and its message are cleared.
        if (shift() || std::string_view(command_line_text) == "0") {
            move_all_windows_to_main_screen();
            clear_command_line();
            clear_command_line_message();
        } else {
            cycle_window_screen(id);
        }
        return true;
    case 186:
        if (execute_grid_mode()) {
            if (auto quit = window_hooks().request_quit) quit();
        } else if (shift())
            close_all_windows();
        else
            close_window_by_key(id);
        // Read after the closing, because the current window may no longer be this one.
        set_last_activated_window(current_window_id());
        return true;
    case 187:
        set_window_position(id, 0);
        place_window(id);
        return true;
    case 188:
        restore_previous_position(id);
        return true;
    default:
        return false;
    }
}

bool is_window_key(int key) { return key == 9 || key == 183 || key == 96 || (key >= 184 && key <= 188); }

// SHIFT with open: the window comes back on a new box, from its type's initial state. A QtBox
// deletes itself once hidden, and its going takes the window out of the lists, so it is only
// shown again.
void recreate_box(ConsoleWindow& w) {
    const int id = w.id;
    Boxs* old = window_box(id);
    set_window_visible(id, 0);
    if (old && !qobject_cast<QtBox*>(old)) {
        // The record lets go of the old box before the new one is created, so the two are not
        // mixed up while the old one waits for its deferred deletion.
        set_window_widget(id, nullptr);
        old->hide();
        old->deleteLater();   // this command may be running inside it
        create_box_for_window(id);
    }
    set_window_visible(id, 1);
    w.state |= window_just_opened;
}

// Command 302: show the window (again with SHIFT) on a screen that exists, and bring it forward.
void open_window(ConsoleWindow& w) {
    const int id = w.id;
    constexpr int file_manager_window = 18;
    if (id == file_manager_window && call_hook(SubsystemHook::panel_mode) == 8)
        if (auto set_mode = window_hooks().set_panel_mode) set_mode(9);
    // Screen 0 is the main one; with no further screen a window marked off it comes back too.
    const int screens = used_screen_count();
    // A screen number at or above the count of used screens also falls back to screen 0.
    if (((w.state & window_off_main_screen) && screens <= 1) || w.screen >= screens) set_window_screen(id, 0);
    if (!(w.state & window_shown)) {
        set_window_visible(id, 1);
        w.state |= window_just_opened;
    } else if (shift()) {
        recreate_box(w);
    } else if ((w.state & window_placed) && !window_reraise_active) {
        // An already placed window gets the open command in its own procedure, except while
        // windows are being raised again.
        forward(w, message_command, command_open, 0);
    }
    set_last_activated_window(id);
    raise_window(id);
}

}  // namespace

bool window_handles_command(int id, uint16_t code, int parameter) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return false;
    if (code == 301 || code == command_open) return true;
    // A key arrives as code 300 with the press bit set in the parameter and the key number in its
    // low 16 bits.
    if (code != 300 || !(parameter & window_key_press)) return false;
    const int key = parameter & 0xFFFF;
    // Windows with kind bit 2 get the cursor keys in their own procedure, so these are not claimed
    // for them.
    return is_window_key(key) || (!(w->kind & 0x2) && is_navigation_key(key));
}

void window_command(int id, int message, uint16_t code, int parameter) {
    ConsoleWindow* wp = console_window(id);
    if (!wp) return;
    ConsoleWindow& w = *wp;
    // Restores the rule that the view does not start below the cursor, before any key handler
    // computes rows from the two.
    if (w.cursor < w.first_item) w.first_item = w.cursor;
    if (code == 301) {
        redraw_window(id, false);
        return;
    }
    if (code == command_open) {
        open_window(w);
        return;
    }
    if (code != 300 || !(parameter & window_key_press)) {
        forward(w, message, code, parameter);
        return;
    }
    const int key = parameter & 0xFFFF;
    if (window_key(w, key)) return;
    if ((w.kind & 0x2) || !is_navigation_key(key)) {
        forward(w, message, code, parameter);
        return;
    }
    // In a window with tabs these two keys are passed on as commands 315 and 316 and leave the
    // cursor alone.
    if ((key == 216 || key == 217) && w.tab_count) {
        forward(w, 273, key == 216 ? 315 : 316, 0);
        return;
    }
    // Kept from before the move, because the selection update needs both the old and the new
    // position.
    const uint32_t old_cursor = w.cursor, old_first = w.first_item;
    if (!navigation_key(w, key)) return;
    if (w.first_item != old_first) w.flags |= window_flag_refill;
    // The selection follows first, so the procedure receives 309 with cursor and selection already
    // up to date.
    selection_follow_cursor(id, old_cursor, old_first, shift(), ctrl());
    forward(w, 273, 309, 0);
    mark_window_dirty(id);
}

int window_scroll_to(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    // Treats a window without columns as having one, so the divisions below are defined.
    const uint32_t c = std::max<uint32_t>(w->columns, 1);
    if (item < w->first_item) {
        w->first_item = item / c * c;
    } else {
        const uint32_t v = shown_rows(*w);
        if (v == 0) return 0;
        // With 4 columns, 5 shown rows and first_item 8, item 28 is just below the view and
        // scrolls it one row, to 12. Item 60, in row 15, is further away and starts the view one
        // row above itself, at 56.
        if (uint64_t(item) >= uint64_t(w->first_item) + uint64_t(v) * c) {
            const uint32_t row = item / c, first_row = w->first_item / c;
            if (row == first_row + v)
                w->first_item += c;
            else
                w->first_item = row == 0 ? 0 : (row - 1) * c;
        }
    }
    w->cursor = item;
    return 1;
}

int window_item_visible(int id, uint32_t item) {
    const ConsoleWindow* w = console_window(id);
    // Adds the range check window_scroll_to does not make: an item past the end gives 0 and moves
    // nothing.
    return w && item < w->item_count ? window_scroll_to(id, item) : 0;
}

int window_scroll_with_context(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (!w || item >= w->item_count) return 0;
    const uint32_t c = std::max<uint32_t>(w->columns, 1);
    const uint32_t row = item / c, first_row = w->first_item / c;
    constexpr uint32_t context_rows = 3;
    // Near or above the top, the view starts three rows before the item: row 10 gives first row 7,
    // and rows 0 to 3 give the top. Past half of the visible rows, it starts one row before the
    // item. In between it stays still.
    if (row < first_row + context_rows)
        w->first_item = row > context_rows ? (row - context_rows) * c : 0;
    else if (uint64_t(item) > uint64_t(w->first_item) + uint64_t(c) * w->visible_rows / 2)
        w->first_item = row == 0 ? 0 : (row - 1) * c;
    w->cursor = item;
    return 1;
}

int window_move_rows(int id, int n) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 1;
    const int64_t c = w->columns;
    const int64_t page_rows = w->widget_height < w->client_height && w->row_height
                                  ? (int64_t(w->widget_height) - w->title_height) / w->row_height - 1
                                  : int64_t(w->visible_rows) - 1;
    // An n of 0 means a page, upwards with SHIFT: 20 visible rows in 4 columns move 19 * 4 = 76
    // items, so one row stays in view.
    int64_t move = n ? int64_t(n) * c : (shift() ? -1 : 1) * c * page_rows;
    const int64_t target = std::max<int64_t>(int64_t(w->cursor) + move, 0);
    if (target < int64_t(w->item_count)) {
        window_scroll_to(id, uint32_t(target));
    } else {
        // Past the end a table goes to the first column of its last row, other windows to their
        // last item. An empty window gives an end outside the range and does not scroll.
        const int64_t end = is_table(*w) ? c * (int64_t(w->rows) - 1) : int64_t(w->item_count) - 1;
        if (end >= 0 && end < int64_t(w->item_count)) window_scroll_to(id, uint32_t(end));
    }
    mark_window_dirty(id);
    return 1;
}

void switch_window_view(int id, uint32_t from, uint32_t to) {
    ConsoleWindow* w = console_window(id);
    if (!w || from >= uint32_t(window_max_views) || to >= uint32_t(window_max_views)) return;
    w->view_index = to;
    // The old view's place is saved before the new one's is loaded over the same fields; the
    // reverse order would lose it.
    w->view_first_column[from] = w->first_column;
    w->view_first_item[from] = int32_t(w->first_item);
    w->view_cursor[from] = int32_t(w->cursor);
    w->first_column = w->view_first_column[to];
    w->first_item = uint32_t(w->view_first_item[to]);
    w->cursor = uint32_t(w->view_cursor[to]);
    w->view = uint16_t((w->view & 0xFF00) | to);
    // The selection is dropped with the view change, unless an operation is running or the window
    // is flagged to keep it.
    if (!(w->state & window_operation_running) && !(w->flags & window_flag_keep_selection)) clear_selection(id);
}

int window_set_view(int id, uint16_t view, int argument) {
    ConsoleWindow* w = console_window(id);
    if (!w || view >= w->view_count) return 0;
    // The record's callback takes precedence over the box. With neither, the result is still 1, as
    // it only tells that the view number was in range.
    if (w->callbacks.setView) {
        w->callbacks.setView(id, view, argument);
        send_window_message(id, 273, 301, 0);
    } else if (Boxs* box = window_box(id)) {
        // A box that draws its view itself asks for no redraw.
        if (box->setView(view, argument)) send_window_message(id, 273, 301, 0);
    }
    return 1;
}

uint32_t current_view(int id) {
    const ConsoleWindow* w = console_window(id);
    // A result of 0 can mean the first view or no such window.
    return w ? (w->view_index & 0xFF) : 0;
}
