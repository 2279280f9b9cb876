/*
 * Keeps each window's selection in one of two forms and answers questions about it. The
 * window_selection state bit says whether there is a selection; when selection_bits exists it
 * holds the picked items and takes precedence, otherwise range_anchor and range_end describe a
 * range. In a table the range is read as rows and columns through division by the column count, in
 * a grid as a plain run. Changes to the selection and the marks on the cells are separate steps,
 * so functions that alter the range also mark cells, ask for a refill, or leave the marks to a
 * later one.
 */
#include "console/windows/window_selection.h"

#include <algorithm>
#include <cstdlib>

#include "console/windows/window_messages.h"
#include "core/input/command_keys.h"
#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int destination_step = 0x200;

// Bit 0 of kind separates tables from grids, so other bits may be set beside it.
bool is_table(const ConsoleWindow& w) { return (w.kind & 0x1) != 0; }

void unmark_cells(ConsoleWindow& w) {
    for (uint32_t k = 0; k < w.cell_count; ++k) {
        w.cells[k].cell_flags &= ~cell_selected;
        w.cells[k].paint_flags |= cell_repaint;
    }
}

void free_bits(ConsoleWindow& w) {
    std::free(w.selection_bits);
    w.selection_bits = nullptr;
    w.selection_bit_count = 0;
}

void mark_cell_of(ConsoleWindow& w, uint32_t item) {
    // Without this test the unsigned subtraction would wrap for an item above the view.
    if (item < w.first_item) return;
    const uint32_t k = item - w.first_item;
    if (k >= w.cell_count) return;
    w.cells[k].cell_flags |= cell_selected;
    w.cells[k].paint_flags |= cell_repaint;
}

}  // namespace

bool selection_bit_set(const ConsoleWindow& w, uint32_t item) {
    return w.selection_bits && item < w.selection_bit_count && (w.selection_bits[item / 32] >> (item % 32) & 1u);
}

// The old set goes first, so after a failed allocation the window has no bits at all. One spare
// word is added: 100 items take 4 + 1 words, or 160 bits, and an empty list still gets 32.
int new_selection_bits(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    free_bits(*w);
    const uint32_t words = (w->item_count + 31) / 32 + 1;
    w->selection_bits = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
    if (!w->selection_bits) return 0;
    w->selection_bit_count = words * 32;
    return 1;
}

int clear_selection(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    // The bits are freed even when no selection is active, in which case the answer is 0 and the
    // cells stay untouched.
    free_bits(*w);
    if (!(w->state & window_selection)) return 0;
    w->state &= ~window_selection;
    unmark_cells(*w);
    mark_window_dirty(id);
    return 1;
}

// Changes the bits and the range ends but not the cell marks. With items 3, 7 and 12 picked,
// dropping 3 moves the anchor to 7, and dropping 12 moves the end to 7.
int deselect_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (!w || !selection_bit_set(*w, item)) return 0;
    w->selection_bits[item / 32] &= ~(1u << (item % 32));
    const uint32_t limit = std::min(w->item_count, w->selection_bit_count);
    // The limit doubles as "none found", because no valid item can equal it.
    uint32_t first = limit, last = limit;
    for (uint32_t i = 0; i < limit; ++i) {
        if (!selection_bit_set(*w, i)) continue;
        if (first == limit) first = i;
        last = i;
    }
    // The last pick is gone, so the window returns to having no selection instead of keeping an
    // empty set.
    if (first == limit) {
        free_bits(*w);
        w->state &= ~window_selection;
        return 1;
    }
    if (item == w->range_anchor) {
        uint32_t next = item + 1;
        while (next < limit && !selection_bit_set(*w, next)) ++next;
        // With nothing picked above, the anchor falls back to the lowest pick left; the end below
        // falls back to the highest in the same way.
        w->range_anchor = next < limit ? next : first;
    }
    if (item == w->range_end) {
        uint32_t previous = item;
        while (previous > 0 && !selection_bit_set(*w, previous - 1)) --previous;
        w->range_end = previous > 0 ? previous - 1 : last;
    }
    return 1;
}

int toggle_item_selection(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    // The first pick starts an empty set and a new range at this item. A range selected earlier is
    // not carried over into the bits.
    if (!w->selection_bits) {
        if (!new_selection_bits(id)) return 0;
        w->range_anchor = w->range_end = item;
    }
    if (item >= w->item_count || item >= w->selection_bit_count) return 0;
    if (selection_bit_set(*w, item)) return deselect_item(id, item);
    w->selection_bits[item / 32] |= 1u << (item % 32);
    // Anchor and end are kept as the lowest and highest pick, the span that bits_cover_range later
    // tests for gaps.
    w->range_anchor = std::min(w->range_anchor, item);
    w->range_end = std::max(w->range_end, item);
    w->state |= window_selection;
    return 1;
}

// Picks 4, 5 and 6 with the ends at 4 and 6 have no gap, so the range alone can stand for them. A
// single gap returns 0 and keeps the bits.
int bits_cover_range(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w || !w->selection_bits) return 0;
    const uint32_t lo = std::min(w->range_anchor, w->range_end), hi = std::max(w->range_anchor, w->range_end);
    for (uint32_t i = lo; i <= hi; ++i)
        if (!selection_bit_set(*w, i)) return 0;
    free_bits(*w);
    return 1;
}

// Both ends count, so a grid range from 5 to 9 gives 5. In a table with 10 columns, 21 to 43 spans
// 3 columns and 3 rows and gives 9.
uint32_t selection_count(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    if (w->selection_bits) {
        uint32_t n = 0;
        const uint32_t limit = std::min(w->item_count, w->selection_bit_count);
        for (uint32_t i = 0; i < limit; ++i) n += selection_bit_set(*w, i) ? 1 : 0;
        return n;
    }
    if (!(w->state & window_selection)) return 0;
    if (!is_table(*w) || w->columns == 0)
        return (w->range_anchor > w->range_end ? w->range_anchor - w->range_end : w->range_end - w->range_anchor) + 1;
    const int64_t c = w->columns;
    // Signed 64-bit values are used because the end may lie left of or above the anchor, where an
    // unsigned difference would wrap.
    const int64_t dc = std::llabs(int64_t(w->range_anchor % c) - int64_t(w->range_end % c));
    const int64_t dr = std::llabs(int64_t(w->range_anchor / c) - int64_t(w->range_end / c));
    return uint32_t((dc + 1) * (dr + 1));
}

int chosen_window_items(int id, uint32_t* out, int room) {
    const ConsoleWindow* w = console_window(id);
    if (!w || !out || room <= 0) return 0;
    if (!(w->state & window_selection)) {
        if (w->range_anchor >= w->item_count) return 0;
        out[0] = w->range_anchor;
        return 1;
    }
    const uint32_t n = selection_count(id);
    int count = 0;
    // A range can reach past the end of the list; such positions answer 0 and take no place in
    // out.
    for (uint32_t k = 0; k < n && count < room; ++k)
        if (window_item_range(id, &out[count], k)) ++count;
    return count;
}

int window_item_range(int id, uint32_t* out, uint32_t n) {
    ConsoleWindow* w = console_window(id);
    if (!w || !out) return 0;
    // The state bit records whether the latest request was for the first item, and it changes even
    // when the request then finds nothing. Callers therefore alter the window just by asking.
    if (n == 0)
        w->state |= window_first_item;
    else
        w->state &= ~window_first_item;
    if (!(w->state & window_selection)) {
        if (n != 0) return 0;
        *out = w->cursor;
        return 1;
    }
    if (w->selection_bits) {
        const uint32_t limit = std::min(w->item_count, w->selection_bit_count);
        for (uint32_t i = 0; i < limit; ++i) {
            if (!selection_bit_set(*w, i)) continue;
            // n counts down over the picked items, so every call scans from the start of the list.
            if (n-- == 0) {
                *out = i;
                return 1;
            }
        }
        return 0;
    }
    const uint32_t lo = std::min(w->range_anchor, w->range_end), hi = std::max(w->range_anchor, w->range_end);
    if (!is_table(*w) || w->columns == 0) {
        // The sum is taken in 64 bits so that a large n cannot wrap back into the range.
        const uint64_t item = uint64_t(lo) + n;
        if (item >= w->item_count || item > hi) return 0;
        *out = uint32_t(item);
        return 1;
    }
    const uint32_t c = w->columns;
    const uint32_t left = std::min(lo % c, hi % c), right = std::max(lo % c, hi % c);
    const uint32_t width = right - left + 1;
    // Row-major position inside the rectangle: with 10 columns and a range from 21 to 43, width is
    // 3, and n = 4 lands in row 2 + 1, column 1 + 1, which is item 32.
    const uint64_t item = uint64_t(lo / c + n / width) * c + left + n % width;
    if (item >= w->item_count || item > uint64_t(hi / c) * c + right) return 0;
    *out = uint32_t(item);
    return 1;
}

bool item_in_selection(const ConsoleWindow& w, uint32_t item) {
    if (!(w.state & window_selection)) return false;
    if (w.selection_bits) return selection_bit_set(w, item);
    const uint32_t lo = std::min(w.range_anchor, w.range_end), hi = std::max(w.range_anchor, w.range_end);
    if (item < lo || item > hi) return false;
    if (!is_table(w) || w.columns == 0) return true;
    const uint32_t c = w.columns;
    const uint32_t left = std::min(lo % c, hi % c), right = std::max(lo % c, hi % c);
    return item % c >= left && item % c <= right;
}

// Only adds missing marks and never removes one. After a range has shrunk or moved, unmark_cells
// or a refill has to come first.
void refresh_selection_marks(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    for (uint32_t k = 0; k < w->cell_count; ++k)
        if (item_in_selection(*w, w->first_item + k) && !(w->cells[k].cell_flags & cell_selected))
            mark_cell_of(*w, w->first_item + k);
}

int select_cursor_column(int id, bool keep_anchor) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0 || w->item_count == 0) return 0;
    const uint32_t c = w->columns;
    if (!keep_anchor || !(w->state & window_selection)) {
        free_bits(*w);
        w->range_anchor = w->cursor;
    }
    const uint32_t last_row = (w->item_count - 1) / c;
    uint32_t end = last_row * c + w->cursor % c;
    // With 25 items in 10 columns and the cursor in column 7, the last row would give 27, which
    // does not exist, so the end moves up a row to 17.
    if (end >= w->item_count) end = end >= c ? end - c : w->item_count - 1;   // a short last row
    w->range_end = end;
    w->state |= window_selection;
    unmark_cells(*w);
    refresh_selection_marks(id);
    w->selection_tick = current_engine_tick();
    return 1;
}

// Called after the cursor has moved, with its old position and the old first item. Shift starts or
// extends a range, ctrl leaves the selection as it is, and a plain move drops it.
int selection_follow_cursor(int id, uint32_t old_cursor, uint32_t old_first_item, bool shift, bool ctrl) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    // Outside the destination step of a command no operation can be pending on this window, so the
    // bit is cleared before the branches below test it.
    if (!(int(command_mode) & destination_step)) w->state &= ~window_operation_running;
    if (shift) {
        if (w->state & window_operation_running) return 0;
        w->selection_tick = current_engine_tick();
        if (w->state & window_selection) {
            w->range_end = w->cursor;
            refresh_selection_marks(id);
            return 1;
        }
        w->state |= window_selection;
        // The range starts where the cursor stood before the move, so that item is part of it.
        w->range_anchor = old_cursor;
        w->range_end = w->cursor;
        const uint32_t gap = old_cursor > w->cursor ? old_cursor - w->cursor : w->cursor - old_cursor;
        if (gap == 1)
            w->flags |= window_flag_range_by_move;
        else
            w->flags &= ~window_flag_range_by_move;
        // In an unscrolled view the cells still show the same items and can be marked directly.
        // After scrolling they belong to other items, so the refill flag sends redraw_window down
        // its complete path.
        if (w->first_item == old_first_item) {
            mark_cell_of(*w, old_cursor);
            mark_cell_of(*w, w->cursor);
            return 0;
        }
        w->flags |= window_flag_refill;
        return 1;
    }
    if (ctrl) {
        w->selection_tick = current_engine_tick();
        return 1;
    }
    // The selection must be set and no operation running; a plain move while one is running keeps
    // the selected source items.
    if ((w->state & (window_selection | window_operation_running)) != window_selection) return 0;
    free_bits(*w);
    w->state &= ~window_selection;
    for (uint32_t k = 0; k < w->cell_count; ++k) {
        w->cells[k].cell_flags &= ~cell_selected;
        w->cells[k].paint_flags |= cell_repaint;
        w->cells[k].snapshot_key = 0xffff;
    }
    w->flags |= window_flag_refill;
    return 1;
}
