/*
 * Sets up the PATCH window for one of its four views and refreshes its rows, filter bar and title.
 * set_patch_view copies a view's layout into the window record and leaves the row and item counts
 * at zero; draw_patch_title then counts the rows, pulls the cursor back into range and fills the
 * bar. The filter functions work from the bar as last filled and change patch_state, which the
 * next draw reads. Views are held in the low byte of the window's view field, so the code masks it
 * before comparing.
 */
#include "console/patch/patch_view.h"

#include <cstdio>
#include <cstring>

#include "console/patch/patch_buttons.h"
#include "console/patch/patch_cells.h"
#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_vis.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/net/item_sync.h"
#include "core/heads/personality_registry.h"
#include "core/programmer/patch_tests.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"

namespace {

struct ViewLayout {
    uint16_t columns;
    uint16_t default_width;
    uint16_t flagged;   // columns 0 to flagged - 1 carry the column flag
    uint16_t title_height;
    struct Width {
        int16_t column, width;
    } widths[8];
};

// Indexed by the PatchView value, so the rows must stay in that order: Channels, Heads, DMX, Vis.
const ViewLayout view_layouts[4] = {
    {13, 40, 5, 20, {{1, 160}, {2, 80}, {3, 80}, {7, 48}, {-1, 0}}},
    {18, 40, 5, 80, {{0, 160}, {1, 50}, {4, 80}, {5, 120}, {13, 80}, {14, 80}, {15, 60}, {16, 80}}},
    {10, 50, 10, 20, {{0, 160}, {2, 80}, {3, 120}, {4, 60}, {-1, 0}}},
    {19, 40, 4, 80, {{0, 160}, {1, 60}, {2, 40}, {3, 80}, {4, 120}, {5, 120}, {-1, 0}}},
};

// The Heads view's filter bar: "All", then every head type in use, at most 20 in all; the
// filter's entry is lit. A bar holding only "All" is left empty.
void fill_patch_filter_bar(ConsoleWindow& w) {
    // The count stays 0 until the bar is known to hold a head type, so a bar left empty makes
    // choose_patch_filter_tab refuse every entry in the Heads view.
    w.tab_count = 0;
    int n = 1;
    std::snprintf(w.tab_texts[0], sizeof w.tab_texts[0], "%s", "All");
    w.tab_active[0] = patch_state.personality_filter == 0;
    w.tab_flags[0] = 0;
    for (const Personality* p = personality_list; p && n < window_max_tabs; p = p->next) {
        if (p->usage_count == 0) continue;
        std::snprintf(w.tab_texts[n], sizeof w.tab_texts[n], "%.39s", p->short_name);
        w.tab_active[n] = p->id == patch_state.personality_filter;
        w.tab_flags[n] = 0;
        // choose_patch_filter_tab and step_patch_filter read the type id back from here, so a
        // click picks the type that was drawn even if the type list has changed since. Entry 0
        // stores no id; both treat it as "All" by its index.
        w.tab_icons[n] = p->id;   // the entry's head type
        ++n;
    }
    if (n > 1) w.tab_count = uint16_t(n);
}

}  // namespace

int choose_patch_filter_tab(int tab) {
    ConsoleWindow* w = console_window(patch_window_id);
    if (w && (w->view & 0xff) == patch_view_vis) return choose_patch_vis_filter(tab);
    if (!w || (w->view & 0xff) != patch_view_heads || tab < 0 || tab >= w->tab_count) return 0;
    patch_state.personality_filter = tab == 0 ? 0 : uint16_t(w->tab_icons[tab]);
    mark_window_dirty(patch_window_id);
    return 1;
}

// Moves one filter along without wrapping: with four entries, a step of 1 from entry 3 gives 4 and
// is refused with 0. A filter whose type is not in the bar counts as standing on "All".
int step_patch_filter(int direction) {
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w) return 0;
    if ((w->view & 0xff) == patch_view_heads) {
        // The bar's entries are "All" and the head types in use, in list order.
        int at = 0;
        for (int k = 1; k < w->tab_count; ++k)
            if (uint16_t(w->tab_icons[k]) == patch_state.personality_filter) at = k;
        const int next = at + direction;
        if (next < 0 || next >= w->tab_count) return 0;
        patch_state.personality_filter = next == 0 ? 0 : uint16_t(w->tab_icons[next]);
    } else {
        // Reached from the Channels and DMX views too, but drawing those sets the tab count to 0,
        // so the range check then refuses the step.
        const int next = int(patch_state.vis_filter) + direction;
        if (next < 0 || next >= w->tab_count) return 0;
        patch_state.vis_filter = uint16_t(next);
    }
    update_patch_soft_buttons();
    mark_window_dirty(patch_window_id);
    return 1;
}

// In the Channels view row n is channel n + 1, while the head views look the row up. A row without
// a head leaves the test where it was, and the Vis view never moves it.
void patch_test_follow_cursor() {
    const ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return;
    const uint16_t view = w->view & 0xff;
    const uint32_t row = w->cursor / w->columns;
    if (view == patch_view_channels && patch_test_state.channel_test) move_patch_test(row + 1);
    else if ((view == patch_view_heads || view == patch_view_dmx) && patch_test_state.head_test)
        if (const uint32_t head = patch_row_head(view, row)) move_patch_test(head);
}

uint32_t patch_next_free_address() {
    if (!current_personality) return 0;
    // The stored universe is 0-based, so universe 2 starts the search at channel 1025. Without the
    // filter the search starts at channel 1.
    const uint32_t from = patch_shared.universe_filter ? uint32_t(patch_shared.filter_universe) * 512 + 1 : 1;
    return find_free_address(from, current_personality);
}

void set_patch_view(uint16_t view, bool quiet) {
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w || view > patch_view_vis) return;
    const bool simple = patch_simple_mode();
    // Simple mode overrides whichever valid view was asked for, so the code below can rely on the
    // Heads layout when simple is set.
    if (simple) view = patch_view_heads;
    const uint16_t old = w->view & 0xff;
    uint32_t show_channel = 0;
    // This must run before the new layout is copied in: the cursor's row is its item divided by
    // the old view's column count.
    if (view == patch_view_channels && old != patch_view_channels) {
        // The Channels view opens on the head under the cursor, in its universe.
        const uint32_t head =
            old == patch_view_vis ? 0 : patch_row_head(old, w->columns ? w->cursor / w->columns : 0);
        if (head) {
            // Head 600 gives universe (600 - 1) / 512 = 1, counted from 0. With no head under the
            // cursor, the filtered universe's first channel is shown instead.
            patch_shared.filter_universe = uint16_t((head - 1) / 512);
            show_channel = head;
        } else if (patch_shared.universe_filter) {
            show_channel = uint32_t(patch_shared.filter_universe) * 512 + 1;
        }
    }
    if (old != view) switch_window_view(patch_window_id, old, view);
    // Only the low byte is replaced; the upper bits of the field are kept.
    w->view = uint16_t((w->view & 0xff00) | view);
    const ViewLayout& layout = view_layouts[view];
    w->columns = layout.columns;
    w->title_height = layout.title_height;
    w->row_height_nominal = w->row_height = 18;
    for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = layout.default_width;
    for (const auto& width : layout.widths)
        if (width.column >= 0) w->column_widths[width.column] = w->column_min_widths[width.column] = uint16_t(width.width);
    // Has to follow the layout's own widths, because the Heads layout sets columns 13 to 16 itself
    // and would otherwise win.
    if (simple) {
        // The position and rotation columns; the plot columns are not shown.
        for (int k = 8; k <= 13; ++k) w->column_widths[k] = w->column_min_widths[k] = 40;
        for (int k = 14; k <= 16; ++k) w->column_widths[k] = w->column_min_widths[k] = 0;
    }
    for (int k = 0; k < window_titled_columns; ++k) w->column_flags[k] = k < layout.flagged ? 1 : 0;
    w->flags |= window_flag_column_headings | window_flag_size_to_text;
    // The Heads view's filter bar has no lamps.
    if (view == patch_view_heads) w->flags |= window_flag_tabs_without_lamps;
    else w->flags &= ~window_flag_tabs_without_lamps;
    // With this flag down patch_first_cell answers false for every cell until the flag is set
    // again.
    w->state &= ~window_first_item;
    w->item_count = w->rows = 0;
    w->repaint_all = 1;
    // The item is the first cell of the channel's row: channel 600 with 13 columns is item 13 *
    // 599 = 7787.
    if (show_channel) window_scroll_to(patch_window_id, uint32_t(layout.columns) * (show_channel - 1));
    if (!quiet) {
        update_patch_soft_buttons();
        mark_window_dirty(patch_window_id);
    }
}

// The first case that holds wins: a console that may not change the patch says so in any view, and
// the Vis view's title comes before the chosen head type's. For that type the next free address is
// added, 1025 showing as "free 3-001"; when there is none, that part stays blank.
void format_patch_title(char* out, unsigned size) {
    ConsoleWindow* w = console_window(patch_window_id);
    const uint16_t view = w ? (w->view & 0xff) : 0;
    if (!not_following_master()) {
        std::snprintf(out, size, "%s", "PATCH (SLAVE MODE - NO CHANGES)");
    } else if (!recording_allowed()) {
        std::snprintf(out, size, "%s", "PATCH (NO RECORD)");
    } else if (view == patch_view_vis) {
        const bool none = patch_state.vis_filter == vis_selected_heads && !selected_head_list.first;
        std::snprintf(out, size, "%s", none ? "PATCH (No heads selected)" : "PATCH");
    } else if (Personality* p = current_personality) {
        char free_text[32] = "";
        if (const uint32_t at = patch_next_free_address())
            std::snprintf(free_text, sizeof free_text, "free %i-%03d", int((at - 1) / 512 + 1), int((at - 1) % 512 + 1));
        std::snprintf(out, size, "PATCH (%s %s %s %s [%s])", p->manufacturer, p->short_name, p->mode, free_text,
                      personality_file_name(p));
    } else {
        std::snprintf(out, size, "%s", "PATCH");
    }
}

void draw_patch_title() {
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w) return;
    w->flags &= ~window_flag_message_band;
    const uint16_t view = w->view & 0xff;
    uint32_t rows = 0;
    if (view == patch_view_channels) {
        rows = patch_channel_count();
        // In the Channels view the universe follows the cursor: row 600 gives 600 / 512 = 1. The
        // other views leave the value alone, since there it is the filter's setting.
        if (w->columns) patch_shared.filter_universe = uint16_t(w->cursor / w->columns / 512);
    } else if (view == patch_view_vis) {
        rows = patch_vis_row_count();
    } else {
        // A filter on a type that has gone or has no heads left falls back to "All". This comes
        // before the count, which would otherwise use the outdated filter and could leave the list
        // empty.
        if (patch_state.personality_filter) {
            const Personality* p = find_personality_by_id(patch_state.personality_filter);
            if (!p || p->usage_count == 0) patch_state.personality_filter = 0;
        }
        rows = patch_row_count(view);
    }
    w->rows = rows;
    w->item_count = rows * w->columns;
    // Filters and patch changes can shorten the list. With 10 rows of 18 columns the last item is
    // 179, so a cursor or first item at 180 sends both to the top; an empty list does the same.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    if (view == patch_view_heads) fill_patch_filter_bar(*w);
    else if (view == patch_view_vis) draw_patch_vis(*w, rows);
    else w->tab_count = 0;
    // The legends follow the filters, while the window owns the encoders.
    if (soft_button_owner_window == patch_window_id) update_patch_encoder_legends();
    write_patch_column_titles(view);
    char title[200];
    format_patch_title(title, sizeof title);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(patch_window_id, title);
}
