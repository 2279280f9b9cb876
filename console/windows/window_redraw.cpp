/*
 * Brings a console window's cells up to date and queues the repaints that follow. A redraw first
 * lets the window's callback or box refresh its items, then settles the scroll position and
 * cursor, and after that fills the cells, because each cell's item is first_item plus its index.
 * If the layout still holds, every refilled cell is compared with a copy of its old content and
 * differences are marked with cell_repaint; otherwise all cells are refilled and marked. The
 * invalidation step later turns those marks into widget rectangles.
 */
#include "console/windows/window_redraw.h"

#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/windows/boxs.h"
#include "console/windows/language_file.h"
#include "console/windows/remote_window_mirror.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "console/windows/window_widgets.h"
#include "core/net/remote_windows.h"
#include "core/input/setup_options.h"
#include "core/input/formatting_settings.h"
#include "core/net/remote_windows.h"
#include "core/programmer/text_helpers.h"

namespace {

constexpr int file_manager_window = 18;

// Translation comes before the case change, so the lookup sees the text as the window type wrote
// it. When the top byte of media is the file marker, text3 is left out of both steps. The file
// manager's window keeps its texts as they are.
void post_process_texts(int id, WindowCell& c) {
    if (id == file_manager_window) return;
    for (char* line : {c.text1, c.text2, c.text3}) {
        if (line == c.text3 && (c.media & 0xFF000000u) == cell_media_file_marker) continue;
        const char* translated = translate_text(line, sizeof c.text1);
        if (translated != line && std::strcmp(translated, line) != 0)
            std::snprintf(line, sizeof c.text1, "%s", translated);
    }
    if (formatting_settings.big_text_mode != 0) {
        apply_text_case_option(c.text1);
        apply_text_case_option(c.text2);
        if ((c.media & 0xFF000000u) != cell_media_file_marker) apply_text_case_option(c.text3);
    }
}

// Refills cell k for its item; items past the end leave the cell blank.
void fill_cell(ConsoleWindow& w, uint32_t k) {
    WindowCell& c = w.cells[k];
    // Only a pending repaint mark survives the refill. Layout bits such as joins and spans are
    // dropped here and have to be set again by the item's text source.
    c.paint_flags &= cell_repaint;
    const uint32_t item = w.first_item + k;
    window_cell_text(w.id, item, &c);
    // The cursor mark is set after window_cell_text, which zeroes cell_flags. In an empty window
    // the cursor is 0, so the blank first cell still carries it.
    if (item == w.cursor)
        c.cell_flags |= cell_cursor;
    else
        c.cell_flags &= ~cell_cursor;
    // The refill starts the cell afresh: the selection marks come back from the selection.
    if (item < w.item_count && item_in_selection(w, item)) c.cell_flags |= cell_selected;
    post_process_texts(w.id, c);
}

// Needs w.cells to be allocated. Clearing rebuild_cells ends the forced refill, while repaint_all
// makes the next invalidation take every cell whatever its own mark says.
void complete_refill(ConsoleWindow& w) {
    for (uint32_t k = 0; k < w.cell_count; ++k) {
        fill_cell(w, k);
        w.cells[k].snapshot_key = 0xffff;
        w.cells[k].paint_flags |= cell_repaint;
    }
    w.resend_mask |= title_resend_links();
    auto_size_columns(w.id);
    w.repaint_all = 1;
    w.rebuild_cells = 0;
    post_window_update(w.id);
}

// The rectangle the painter draws cell (row, shown column j) in, in widget coordinates.
QRect cell_rect(const ConsoleWindow& w, uint32_t row, int x, int width, uint16_t paint_flags) {
    // The span field counts the extra rows: 0 is one row, and 2 with a row_height of 16 gives a
    // rectangle 48 pixels high.
    const int span = ((paint_flags & cell_span_mask) >> 7) + 1;
    const int dx = w.band_height ? 2 : 0;
    const int top = w.band_height + w.title_height + int(row) * w.row_height;
    return QRect(x + dx, top, width, w.row_height * span);
}

}  // namespace

// An item past the end is no failure: the cell is blanked and the answer is still 1. paint_flags
// and snapshot_key are left alone, so a caller that reuses a cell must reset those itself.
int window_cell_text(int id, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(id);
    if (!w || !cell) return 0;
    cell->value = 0;
    std::memset(cell->text1, 0, sizeof cell->text1);
    std::memset(cell->text2, 0, sizeof cell->text2);
    std::memset(cell->text3, 0, sizeof cell->text3);
    cell->cell_flags = 0;
    cell->media = 0;
    cell->colour = 0;
    if (item >= w->item_count) return 1;
    if (w->callbacks.itemText)
        w->callbacks.itemText(id, item, cell);
    else if (Boxs* box = window_box(id))
        box->itemText(int(item), *cell);
    return 1;
}

int redraw_window(int id, bool full) {
    ConsoleWindow* window = console_window(id);
    if (!window) return 0;
    ConsoleWindow& w = *window;
    // A mirrored window holds what the worked console sent: only painted, never refilled here.
    if (window_is_mirrored(id)) {
        post_window_update(id);
        return 1;
    }
    // invalidate_window_cells repaints every cell while this bit is clear, so it is set before any
    // path that compares cells.
    w.state |= window_redrawn;
    if (full) w.rebuild_cells = 1;
    const uint32_t scroll_bars = setup_value(opt_scroll_bars);
    // A changed scroll bar option alters the room left for cells, so the window is placed again
    // and the comparison path is ruled out for this redraw.
    if (scroll_bars != w.scroll_bar_option) {
        set_window_position(id, w.position);
        place_window(id);
        w.rebuild_cells = 1;
        w.scroll_bar_option = uint16_t(scroll_bars);
    }
    // The message is saved before the items are refreshed, as that step may rewrite it; the
    // comparison further down decides whether the title needs a repaint.
    char old_message[sizeof w.message];
    std::memcpy(old_message, w.message, sizeof old_message);

    if (w.callbacks.refreshItems) {
        w.callbacks.refreshItems(id);
        window_row_layout(id);
    } else if (Boxs* box = window_box(id)) {
        if (box->refreshItems()) window_row_layout(id);
    }
    // A scroll request is used once. It is dropped even when its item lies past the end, so it
    // cannot fire later when the list has grown.
    if (w.scroll_target != no_window_item) {
        if (w.scroll_target < w.item_count) window_scroll_to(id, w.scroll_target);
        w.scroll_target = no_window_item;
    }
    // The item count may have shrunk during the refresh; a cursor left outside the list sends both
    // cursor and view back to the start.
    if (w.cursor >= w.item_count) w.first_item = w.cursor = 0;
    keep_scroll_in_range(id);
    const uint64_t shown = uint64_t(w.visible_rows) * w.columns;
    // The drawn range is half open and stops at the list's end: first_item 90 with 24 cells shown
    // and 100 items gives 90 to 100.
    w.drawn_first = w.first_item;
    w.drawn_end = uint32_t(std::min<uint64_t>(uint64_t(w.first_item) + shown, w.item_count));
    w.drawn_count = w.item_count;
    if (w.item_count == 0 && w.kind == 2) {
        w.state &= ~window_redrawn;
        post_window_update(id);
        return 1;
    }
    const bool message_changed = std::strcmp(old_message, w.message) != 0;
    // Comparing in place is only valid while the cells still belong to the same layout: same item
    // count as at the last rebuild, and no refill asked for by a flag or by rebuild_cells.
    if (w.cells && w.item_count == w.rebuilt_count && (w.state & window_cells_refreshable) &&
        !(w.flags & window_flag_refill) && w.rebuild_cells == 0) {
        const uint32_t n = uint32_t(std::min<uint64_t>(w.cell_count, shown));
        int changes = 0;
        for (uint32_t k = 0; k < n; ++k) {
            // A full copy is needed because fill_cell overwrites the cell in place. As fill_cell
            // keeps cell_repaint, a mark still pending does not count as a difference by itself.
            const WindowCell before = w.cells[k];
            fill_cell(w, k);
            WindowCell& c = w.cells[k];
            if (std::memcmp(&before, &c, sizeof c) != 0) {
                c.paint_flags |= cell_repaint;
                c.snapshot_key = 0xffff;
                // An unchanged cell still waiting for its repaint counts too, otherwise the early
                // return below would leave it stale on the screen.
                ++changes;
            } else if (before.paint_flags & cell_repaint) {
                ++changes;
            }
        }
        w.resend_mask |= title_resend_links();
        // A nonzero result falls through to the complete refill, since new column widths move the
        // cells that follow.
        if (!auto_size_columns(id)) {
            if (changes == 0 && !(w.flags & window_flag_title) && !message_changed) return 1;
            if (window_is_shown(id)) invalidate_window_cells(w, message_changed);
            return 1;
        }
    }
    if (w.cells) complete_refill(w);
    else {
        w.rebuild_cells = 0;
        w.repaint_all = 1;
        post_window_update(id);
    }
    return 1;
}

// Calls to update only queue regions; Qt paints them later from the event loop. Without a widget
// the function returns early and the marks stay in the cells.
void invalidate_window_cells(ConsoleWindow& w, bool title_too) {
    QWidget* widget = window_widget(w.id);
    if (!widget) return;
    const uint32_t columns = laid_out_columns(w.columns);
    if (w.cells && w.item_count && w.visible_rows && w.first_column < w.cell_count) {
        const bool every_cell = w.repaint_all || !(w.state & window_redrawn);
        for (uint32_t r = 0; r < w.visible_rows && w.first_column + uint64_t(r) * columns < w.cell_count; ++r) {
            int x = 0;
            for (int j = 0; j < w.visible_columns; ++j) {
                // Frozen columns keep their place and the rest are shifted by first_column: with 2
                // frozen and first_column 3, shown column 1 is column 1, but shown column 2 is
                // column 5.
                const uint32_t column =
                    (w.frozen_columns != 0 && j < w.frozen_columns) ? uint32_t(j) : uint32_t(j) + w.first_column;
                if (column >= columns) break;
                const uint64_t index = uint64_t(r) * columns + column;
                if (index >= w.cell_count) break;
                WindowCell& first = w.cells[index];
                int width = w.column_widths[column];
                bool wanted = every_cell || (first.paint_flags & cell_repaint);
                // Joined cells are repainted as one rectangle, marked on the cell that starts the run.
                uint64_t last = index;
                // The run's followers hand their marks to its first cell. With joined widths 40,
                // 30 and 30 and a change in the third cell, the first is marked and one rectangle
                // 100 wide is updated. Advancing j here keeps the outer loop from visiting the
                // followers again.
                while ((w.cells[last].paint_flags & cell_joined) && j + 1 < w.visible_columns) {
                    const uint32_t next_column = (w.frozen_columns != 0 && j + 1 < w.frozen_columns)
                                                     ? uint32_t(j + 1)
                                                     : uint32_t(j + 1) + w.first_column;
                    const uint64_t next = uint64_t(r) * columns + next_column;
                    if (next_column >= columns || next >= w.cell_count) break;
                    width += w.column_widths[next_column];
                    if (w.cells[next].paint_flags & cell_repaint) wanted = true;
                    w.cells[next].paint_flags &= ~cell_repaint;
                    last = next;
                    ++j;
                }
                if (wanted) first.paint_flags |= cell_repaint;
                if (wanted) widget->update(cell_rect(w, r, x, width, first.paint_flags));
                x += width;
            }
        }
    }
    if (title_too || (w.flags & window_flag_title)) {
        // A QRect built from two points includes both corners, hence the 1 taken off each side.
        widget->update(QRect(QPoint(0, 0), QPoint(w.client_width - 1, w.band_height + w.title_height - 1)));
        // The bar sits right of the cells, which start 2 pixels in on a window with a band.
        const int dx = w.band_height ? 2 : 0;
        if (w.scroll_bar_width)
            widget->update(QRect(dx + w.client_width, w.band_height, w.scroll_bar_width, w.client_height));
    }
}

int post_window_update(int id) {
    if (!window_is_shown(id)) return 0;
    post_window_message(id, message_update);
    return 1;
}

void refresh_windows_after_command_line() {
    for (int id = 1; id <= last_console_window_id; ++id) {
        const ConsoleWindow& w = console_window_table[id];
        if (!(w.flags & window_flag_keep_selection)) post_window_update(id);
    }
}
