/*
 * Builds the playback window's grid and fills its cells. The callbacks set in playback_window_init
 * lead here: the title refresh runs lay_out_items, which flattens the page groups row by row into
 * state.items, then copies the grid's size to the window record. Cell texts and item lookups read
 * that same list by item number, so they follow the layout of the last title refresh. The window's
 * other handlers reach the shared state through playback_window_state.
 */
#include "console/patch/playback_window.h"

#include <cstdio>

#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_tables.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_records.h"

namespace {

PlaybackWindowState state;

constexpr uint16_t window_columns = 12;
// The painter's gap flags: a gap between the rows of two wings.
constexpr uint16_t gap_above = 0x40, gap_below = 0x80;
// These two stand only until a title refresh replaces them with the laid out size; 17 rows of 12
// columns make the 204 items.
constexpr uint16_t initial_rows = 17;
constexpr uint32_t initial_items = 204;

// Fills the last row up to a multiple of columns, so that an item number splits cleanly into row
// and column: 10 items with 12 columns gain 2 fillers, while a full or empty list gains none.
// columns must not be zero.
void pad_row(std::vector<PlaybackItem>& items, uint32_t columns) {
    while (items.size() % columns) items.push_back({playback_item_none, playback_item_none, playback_item_none});
}

void set_column_widths(ConsoleWindow& w, uint32_t columns) {
    const uint16_t width = uint16_t(panel_metrics.window_area_width / (columns ? columns : 1));
    for (int k = 0; k < window_max_columns; ++k) w.column_widths[k] = w.column_min_widths[k] = width;
    // The grid keeps this many cells per row whatever the window's width.
    w.box_columns = uint16_t(columns);
}

// The items in window order: each section's row, a wing's second section above its first, and the
// spare playbacks of a section beyond its columns in rows of their own.
void lay_out_items() {
    PlaybackWindowState& st = state;
    st.items.clear();
    st.rows = st.columns = 0;
    st.has_spare = false;
    // At least the grid of the main playbacks and a wing's twelve.
    uint32_t columns = window_columns;
    // The widest section decides the row length, and it must be known before the first item is
    // pushed because pad_row pads to it.
    for (uint16_t g = 0; g < page_group_count; ++g) {
        const uint16_t n = page_group_size(g);
        if (n > columns) columns = n;
    }
    uint32_t rows = 0, base = 0, previous_columns = 0;
    uint16_t previous_wing = 0xffff;
    for (uint16_t g = 0; g < page_group_count; ++g) {
        uint16_t first = 0, last = 0, n = 0, wing = 0;
        page_group_range(g, &first, &last, &n, &wing);
        if (first == last) continue;
        const bool same_wing = wing == previous_wing;
        // Positions run on within a wing: after a section of 6 columns the wing's next section
        // starts at 6, which playback_cell_text shows as number 7.
        base = same_wing ? base + previous_columns : 0;
        for (uint32_t c = 0; c < n; ++c) st.items.push_back({base + c, wing, uint32_t(first + c)});
        pad_row(st.items, columns);
        ++rows;
        if (same_wing && rows >= 2) {
            // The wing's upper faders show above its lower ones.
            auto row = [&](uint32_t r) { return st.items.begin() + long(r * columns); };
            // Both rows are already padded to the full column count, so the swap exchanges equal
            // lengths, and each item keeps its position and playback number.
            std::swap_ranges(row(rows - 2), row(rows - 1), row(rows - 1));
        }
        // last is inclusive. With first 20, last 43 and n 12, 23 >= 12 leaves 12 spare playbacks;
        // at 12 columns that makes 12 / 12 + 1 = 2 rows of 6, playbacks 32-37 and 38-43.
        if (uint32_t(last - first) >= n) {
            st.has_spare = true;
            if (!st.hide_spare) {
                const uint32_t spare = uint32_t(last - first + 1 - n);
                const uint32_t spare_rows = spare / columns + 1;
                const uint32_t per_row = spare / spare_rows;
                for (uint32_t r = 0; r < spare_rows; ++r) {
                    for (uint32_t k = 0; k < per_row; ++k)
                        st.items.push_back({playback_item_none, playback_item_none, first + n + r * per_row + k});
                    pad_row(st.items, columns);
                    ++rows;
                }
            }
        }
        previous_wing = wing;
        previous_columns = n;
    }
    st.rows = uint16_t(rows);
    st.columns = uint16_t(columns);
}

// The pointer goes into state.items and is good until the next lay_out_items clears the list; an
// item past the end gives null.
const PlaybackItem* item_at(uint32_t item) { return item < state.items.size() ? &state.items[item] : nullptr; }

// The stack text of line 2: its name, or "CS%i" when it has none.
void stack_text(char* out, const CueStack* s) {
    if (s->name[0]) std::snprintf(out, 40, "%.15s", s->name);
    else std::snprintf(out, 40, "CS%i", int(s->number));
}

// The state colour of an assigned stack: 7 HTP-activated, 1 active, 3 testing, else 2.
int32_t running_colour(uint32_t p) {
    // The first match wins, so a playback that is active and also under test gets 1, not 3.
    if (playback_state.flash_activated[p]) return 7;
    if (playback_state.active[p]) return 1;
    if (playback_state.test_level[p]) return 3;
    return 2;
}

}  // namespace

PlaybackWindowState& playback_window_state() { return state; }

void playback_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "PLAYBACKS");
    w->kind = 0;
    w->item_count = initial_items;
    w->columns = window_columns;
    w->rows = initial_rows;
    set_column_widths(*w, window_columns);
    w->row_height_nominal = w->row_height = 48;
    w->cell_frame[0] = 5;
    w->cell_frame[1] = 5;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &playback_window_title;
    c.itemText = &playback_cell_text;
    c.windowProc = &playback_window_proc;
    c.selectItem = &playback_select_item;
    c.setItem = &playback_set_item;
    c.recordItem = &playback_record_item;
    c.moveItem = &playback_move_item;
    c.copyItem = &playback_copy_item;
    c.removeItem = &playback_remove_item;
    c.mode8Item = &playback_assign_item;
    c.includeItem = &playback_include_item;
    // The reset drops the old items and view settings; hide_spare alone is carried over.
    const bool hide_spare = state.hide_spare;
    state = PlaybackWindowState{};
    state.window_page = state.source_page = current_pages[0] ? current_pages[0] : 1;
    state.hide_spare = hide_spare;
}

void playback_window_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    lay_out_items();
    w->rows = state.rows;
    w->columns = state.columns;
    w->item_count = uint32_t(state.columns) * state.rows;
    set_column_widths(*w, state.columns);
    // The new grid may be smaller, as when spare rows are hidden; if either index falls outside
    // it, both go back to the first item.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    playback_legends();
    const uint16_t page = state.window_page <= max_page_number ? state.window_page : 1;
    char title[200];
    std::snprintf(title, sizeof title, "PLAYBACKS (Page %i: %s)", int(page), page_table[page].name);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
}

void playback_cell_text(int id, uint32_t item, WindowCell* cell) {
    (void)id;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    const PlaybackItem* it = item_at(item);
    if (!it || it->playback >= uint32_t(playback_count)) {
        cell->cell_flags = uint16_t(cell->cell_flags & ~cell_drawn);
        return;
    }
    const uint32_t p = it->playback;
    const bool testing = playback_state.test_level[p] != 0;
    const bool spare = it->wing == playback_item_none;
    // Spare playbacks have no wing position, so like wing 0 they go by playback number: index 4
    // shows PB5, while position 3 of wing 2 shows W2-4.
    if (it->wing == 0 || spare) std::snprintf(cell->text1, 40, testing ? "PB%i T" : "PB%i", int(p + 1));
    else std::snprintf(cell->text1, 40, testing ? "W%i-%i T" : "W%i-%i", int(it->wing), int(it->position + 1));
    if (spare) std::snprintf(cell->text3, 40, "%s", "S");
    const PlaybackWindowState& st = state;
    const CueStack* loaded = playback_state.stack[p];
    if (st.view_all) {
        int pages = 0;
        const CueStack* lowest = nullptr;
        for (int page = 1; page <= max_page_number; ++page) {
            if (!page_table[page].stacks[p]) continue;
            if (!pages++) lowest = page_table[page].stacks[p];
        }
        if (!spare) std::snprintf(cell->text3, 40, "%i", pages);
        if (lowest) {
            stack_text(cell->text2, lowest);
            cell->colour = 2;
        }
    } else if (st.view_active) {
        if (loaded) {
            stack_text(cell->text2, loaded);
            cell->colour = running_colour(p);
            if (!spare) std::snprintf(cell->text3, 40, "P%i", int(playback_state.loaded_page[p]));
        }
    } else {
        const CueStack* s = st.window_page <= max_page_number ? page_table[st.window_page].stacks[p] : nullptr;
        if (s) {
            cell->colour = 2;
            // A stack loaded from another page does not lend its running colour to this page's
            // entry, which then stays at 2.
            if (loaded && playback_state.loaded_page[p] == st.window_page) cell->colour = running_colour(p);
            stack_text(cell->text2, s);
            if (!spare) std::snprintf(cell->text3, 40, "%i", int(s->step_count));
        }
    }
    const uint16_t level = playback_state.test_level[p];
    cell->value = level > 255 ? 255 : level;
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
    // Items are stored row by row, so the cells above and below lie one column count away. A
    // neighbour beyond the grid is null and sets no gap; both flags are cleared first because the
    // cell may bring them in already set.
    const uint32_t columns = st.columns;
    const PlaybackItem* below = columns ? item_at(item + columns) : nullptr;
    const PlaybackItem* above = columns && item >= columns ? item_at(item - columns) : nullptr;
    cell->cell_flags = uint16_t(cell->cell_flags & ~(gap_above | gap_below));
    if (below && below->wing != it->wing) cell->cell_flags = uint16_t(cell->cell_flags | gap_below);
    if (above && above->wing != it->wing) cell->cell_flags = uint16_t(cell->cell_flags | gap_above);
    if (st.view == 1) cell->cell_flags = uint16_t(cell->cell_flags | cell_fader);
    else cell->cell_flags = uint16_t(cell->cell_flags & ~cell_fader);
}

uint32_t playback_window_item_playback(uint32_t item) {
    const PlaybackItem* it = item_at(item);
    return it ? it->playback : playback_item_none;
}

int playback_window_first_item_of(uint32_t playback) {
    for (size_t k = 0; k < state.items.size(); ++k)
        if (state.items[k].playback == playback) return int(k);
    return -1;
}

// Looks at the window page's stack, not the loaded one, whatever view is shown; 0 stands for no
// playback, no such page or no stack.
int playback_window_item_stack(uint32_t item) {
    const uint32_t p = playback_window_item_playback(item);
    if (p >= uint32_t(playback_count) || state.window_page > max_page_number) return 0;
    const CueStack* s = page_table[state.window_page].stacks[p];
    return s ? int(s->number) : 0;
}
