// The show model first: one of its records has a field that Qt's keywords would take.
#include "core/show/object_store.h"
#include "core/show/show_records.h"

#include "console/shell/window_layouts.h"

#include <algorithm>
#include <cstdio>

#include "console/shell/panel_modes.h"
#include "console/windows/box_factory.h"
#include "console/windows/boxs.h"
#include "console/windows/qt_box.h"
#include "console/windows/screen_table.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/net/item_sync.h"

namespace {

constexpr int max_layout = window_layout_slots - 1;
constexpr int first_window = 1, last_window = last_console_window_id;
constexpr int wing_windows[2] = {36, 37};   // only in wing mode
// A layout of more than 10 entries that holds this window is not arranged: recall_window_layout
// closes the open windows and stops there.
constexpr int layout_breaking_window = 35;
constexpr int help_window = 19;
constexpr uint16_t external_bit = 0x8000;
constexpr int message_command = 273, message_focus = 7;
constexpr uint16_t command_set_view = 307;

bool valid_layout(int n) { return n >= 0 && n <= max_layout; }

// Ids outside first_window..last_window would index past the console windows, so they are refused,
// as are windows 36 and 37 outside wing mode.
bool usable_entry(const WindowLayoutEntry& e) {
    if (e.window < first_window || e.window > last_window) return false;
    if ((e.window == wing_windows[0] || e.window == wing_windows[1]) && !panel_state.wing_mode) return false;
    return true;
}

// With two screens in use, monitors 0 and 1 pass. Monitor 0 passes even when the screen count is
// 0, because the limit is at least 1.
bool valid_monitor(int monitor) { return monitor >= 0 && monitor < std::max(1, used_screen_count()); }

int forced_window() { return setup_value(opt_force_external_window); }

void send_view(int id, uint16_t view) {
    ConsoleWindow& w = console_window_table[id];
    if (w.callbacks.windowProc) w.callbacks.windowProc(id, message_command, command_set_view, view);
    else window_set_view(id, view, 0);
}

// The stored scroll and cursor, only when both still lie inside the window's items.
void restore_position(ConsoleWindow& w, const WindowLayoutEntry& e) {
    // A window with no items fails this test for any stored value and keeps the position it has.
    if (e.cursor >= w.item_count || e.first_visible >= w.item_count) return;
    w.first_item = e.first_visible;
    w.cursor = e.cursor;
    window_scroll_to(w.id, w.cursor);
    // A window with 0 columns counts as having one. With 5 rows and first item 10 the page covers
    // items 10 to 14, so a cursor at 15 is put back on 10.
    const uint32_t shown = uint32_t(w.visible_rows) * std::max<uint32_t>(w.columns, 1);
    if (w.cursor < w.first_item || w.cursor >= w.first_item + shown) w.cursor = w.first_item;
    // The line above leaves the cursor at or after the first item, so the difference cannot fall
    // below zero. A cursor beyond the window's cells sends both back to item 0.
    if (w.cursor - w.first_item >= w.cell_count) w.cursor = w.first_item = 0;
}

// Applies one entry to its window. The order counts: w.screen is read only after the geometry
// refresh, and the stored scroll position is checked against the item count as it stands once the
// view is set.
void place_entry(const WindowLayoutEntry& e, bool front) {
    const int id = e.window;
    ConsoleWindow& w = console_window_table[id];
    w.state = uint16_t((w.state & ~external_bit) | (e.state & external_bit));
    if (id == forced_window()) {
        // The forced window ignores the monitor and shape stored in the layout: it goes to screen
        // 2 in wing mode, else to screen 1, at position 0.
        set_window_screen(id, panel_state.wing_mode ? 2 : 1);
        set_window_position(id, 0);
    } else {
        set_window_screen(id, e.monitor);
        set_window_position(id, e.shape);
    }
    refresh_window_geometry(id);
    // A window the framework had to move off a monitor it cannot use stays closed; it still takes
    // the layout's settings for when it is opened again.
    const bool closed = e.monitor != 0 && w.screen == 0;
    set_window_visible(id, closed ? 0 : 1);
    std::copy(std::begin(e.box_params), std::end(e.box_params), w.layout_params);
    std::copy(std::begin(e.box_float_params), std::end(e.box_float_params), w.layout_floats);
    send_view(id, e.view);
    restore_position(w, e);
    w.repaint_all = 1;
    mark_window_dirty(id);
    if (front) window_reraise_active = false;
    // Raising would give a closed window, whose box is on its way out, the focus.
    if (closed) return;
    if (front) {
        raise_window(id);
        post_window_message(id, message_focus);
    } else {
        raise_window(id);
    }
}

}  // namespace

// Walks the window chain twice with the same test, once to size the layout and once to fill it.
// Mask 5, binary 101, takes the shown windows on monitors 0 and 2.
WindowLayout* capture_window_layout(int layout, uint16_t mask) {
    auto taken = [mask](const ConsoleWindow& w) {
        return (w.state & window_shown) && (mask == 0 || (w.screen < 16 && ((mask >> w.screen) & 1)));
    };
    int n = 0;
    for (const ConsoleWindow* w = console_window(current_window_id()); w; w = w->next) n += taken(*w);
    WindowLayout* l = new_window_layout(uint16_t(layout), uint16_t(n), 0);
    if (!l) return nullptr;
    l->monitor_mask = mask;
    int i = 0;
    for (const ConsoleWindow* w = console_window(current_window_id()); w && i < n; w = w->next) {
        if (!taken(*w)) continue;
        WindowLayoutEntry& e = l->entries[i++];
        e.window = w->id;
        e.state = w->state;
        e.shape = w->position;
        e.monitor = w->screen;
        e.view = uint16_t(w->view);
        e.first_visible = uint16_t(w->first_item);
        e.cursor = uint16_t(w->cursor);
        std::copy(std::begin(w->layout_params), std::end(w->layout_params), e.box_params);
        std::copy(std::begin(w->layout_floats), std::end(w->layout_floats), e.box_float_params);
    }
    return l;
}

namespace {

int record_layout(int layout, uint16_t mask, bool named_from_command_line) {
    if (!valid_layout(layout)) return 0;
    char name[16] = "";
    if (WindowLayout* old = window_layout_table[layout]) {
        // The name lives in the layout that is freed next, so it is copied out first.
        std::snprintf(name, sizeof name, "%s", old->name);
        free_window_layout(old);
        window_layout_table[layout] = nullptr;
    }
    WindowLayout* l = capture_window_layout(layout, mask);
    if (!l) return 0;
    // A name typed before recording names the layout.
    if (named_from_command_line && command_line_text[0]) {
        // Cuts the typed text itself at 15 characters, which with the terminator fills the name
        // buffer. An empty command line leaves the old name, or no name in a new slot.
        command_line_text[15] = 0;
        std::snprintf(name, sizeof name, "%s", command_line_text);
    }
    std::snprintf(l->name, sizeof l->name, "%s", name);
    window_layout_table[layout] = l;
    // Layout 0 is this screen's own, taken at every save: the other consoles keep theirs.
    if (layout != 0) view_changed(uint32_t(layout));
    return 1;
}

}  // namespace

int record_window_layout(int layout, uint16_t mask) { return record_layout(layout, mask, true); }

// Passes mask 0, so shown windows are taken whatever their monitor. With HELP open it returns
// early and the earlier layout 0 stays in the table.
int record_layout_for_show_save() {
    // While HELP is open the screen is arranged for it, not by the operator.
    if (window_is_shown(help_window)) return 0;
    // A save may come while the operator types: the typed text stays as it is.
    return record_layout(0, 0, false);
}

// Works in passes: open windows are closed with their boxes kept, each usable entry gets its
// screen, position and a box if it has none, the entries are placed and raised, and boxes still
// hidden at the end are deleted. Keeping the boxes lets a window that was already open reuse its
// own.
void recall_window_layout(int layout) {
    if (!valid_layout(layout)) return;
    // The desk controls and the layout buttons show their own faces again.
    for (int id = 400; id <= 407; ++id) {
        clear_soft_button_override(id);
        clear_encoder_override(id);
    }
    for (int id = 200; id <= 219; ++id) clear_soft_button_override(id);
    const WindowLayout* l = window_layout_table[layout];
    // A stored layout without windows leaves the open windows alone, unlike an empty slot, which
    // goes on to close them.
    if (l && l->entry_count == 0) return;
    for (int id = first_window; id <= last_window; ++id) {
        if (id == forced_window() || !window_widget(id)) continue;
        const ConsoleWindow& w = console_window_table[id];
        // A layout taken with a mask closes only windows on its own monitors: with mask 2, a
        // window on monitor 0 stays open.
        if (l && l->monitor_mask && !(w.screen < 16 && ((l->monitor_mask >> w.screen) & 1))) continue;
        set_window_visible(id, 0x100);   // closed, its box kept for the recall
    }
    if (!l) return;
    for (int i = 0; i < l->entry_count; ++i)
        if (l->entry_count > 10 && l->entries[i].window == layout_breaking_window) return;
    for (int i = 0; i < l->entry_count; ++i) {
        const WindowLayoutEntry& e = l->entries[i];
        if (!usable_entry(e)) continue;
        ConsoleWindow& w = console_window_table[e.window];
        w.screen = e.monitor;
        w.position = e.shape;
        if (!window_widget(e.window)) create_box_for_window(e.window);
        if (valid_monitor(e.monitor)) w.state |= window_in_recalled_layout;
    }
    window_reraise_active = true;
    // Last to first, so the layout's first window ends in front with the focus.
    for (int i = l->entry_count - 1; i >= 0; --i) {
        const WindowLayoutEntry& e = l->entries[i];
        if (!usable_entry(e) || !valid_monitor(e.monitor)) continue;
        place_entry(e, i == 0);
    }
    // place_entry clears the flag only for entry 0. If that entry was skipped, this line is what
    // clears it.
    window_reraise_active = false;
    // Boxes kept by the close above whose windows were not shown again are deleted here.
    for (int id = first_window; id <= last_window; ++id) {
        auto* box = qobject_cast<QtBox*>(window_box(id));
        if (box && !box->isVisible()) box->requestDelete(0);
    }
}

void remove_window_layout(int layout) {
    if (!valid_layout(layout) || !window_layout_table[layout]) return;
    send_remove_view(uint32_t(layout));
    free_window_layout(window_layout_table[layout]);
    window_layout_table[layout] = nullptr;
}

// Moves the pointer, not a copy, so the layout's number has to change along with its slot. Linked
// consoles are sent a removal of the old number, then a change of the new one. Moving a layout
// onto itself fails, as the destination check comes first.
int move_window_layout(int from, int to) {
    if (!valid_layout(from) || !valid_layout(to)) return 0;
    if (window_layout_table[to]) {
        post_command_line_message("Destination layout present", true);
        return 0;
    }
    if (!window_layout_table[from]) {
        post_command_line_message("Source layout not present", true);
        return 0;
    }
    WindowLayout* l = window_layout_table[from];
    send_remove_view(uint32_t(from));
    window_layout_table[from] = nullptr;
    l->number = uint16_t(to);
    window_layout_table[to] = l;
    view_changed(uint32_t(to));
    return 1;
}

// A number outside the table is treated like an empty slot. Null text gives an empty name.
int name_window_layout(int layout, const char* text) {
    WindowLayout* l = valid_layout(layout) ? window_layout_table[layout] : nullptr;
    // The layout may have gone meanwhile, removed by a linked console.
    if (!l) {
        post_command_line_message("Layout not present", true);
        return 0;
    }
    std::snprintf(l->name, sizeof l->name, "%.15s", text ? text : "");
    view_changed(uint32_t(layout));   // the name travels with the layout
    return 1;
}

// The layout gets count entries, but only the first five at most are filled from the arrays. A bad
// number or a negative count returns before the slot is touched.
int set_default_window_layout(int layout, int count, const char* name, const uint16_t windows[5],
                              const uint16_t shapes[5], const uint16_t monitors[5]) {
    if (!valid_layout(layout) || count < 0) return 0;
    // A fixed layout is the console's own: replacing one is not news for linked consoles.
    if (window_layout_table[layout]) {
        free_window_layout(window_layout_table[layout]);
        window_layout_table[layout] = nullptr;
    }
    WindowLayout* l = new_window_layout(uint16_t(layout), uint16_t(count), 0);
    if (!l) return 0;
    for (int i = 0; i < std::min(count, 5); ++i) {
        l->entries[i].window = windows[i];
        l->entries[i].shape = shapes[i];
        l->entries[i].monitor = monitors[i];
    }
    std::snprintf(l->name, sizeof l->name, "%.15s", name ? name : "");
    window_layout_table[layout] = l;
    return 1;
}

void new_show_layouts() {
    if (!panel_state.wing_mode) return;
    // Recall raises the entries last to first: windows 14, 8, 9, 10 and then 5, which ends in
    // front. Window 14 goes to monitor 1 with shape 0, the others to monitor 0.
    const uint16_t palette_windows[5] = {5, 10, 9, 8, 14}, palette_shapes[5] = {5, 6, 7, 8, 0},
                   palette_monitors[5] = {0, 0, 0, 0, 1};
    set_default_window_layout(1, 5, "Palettes", palette_windows, palette_shapes, palette_monitors);
    const uint16_t execute_windows[5] = {27, 39}, execute_shapes[5] = {}, execute_monitors[5] = {0, 1};
    set_default_window_layout(2, 2, "Execute", execute_windows, execute_shapes, execute_monitors);
}
