/*
 * Works out where each console window lies and moves its widget there. A position code goes
 * through set_window_position to compute_window_geometry, which divides the main area or a
 * monitor's area with split_by_position and stores the sizes in the record; place_window then
 * applies them to the widget, so it has to come second. A change of screen goes through
 * allowed_screen and apply_window_screen, which sets the state bits that both of those steps read.
 * Codes 9 to 16 are stacks whose windows share a half, so changing one can resize its neighbours.
 */
#include "console/windows/window_geometry.h"

#include <QWidget>
#include <cstring>

#include "console/windows/colour_schemes.h"
#include "console/windows/panel_layout.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/remote_window_mirror.h"
#include "console/windows/screen_table.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int execute_window_id = 27;
constexpr int help_window_id = 19;
constexpr int box_column_width = 66;
constexpr int frame_title_height = 22;

// "Scroll bars": normal, none or wide.
uint16_t scroll_bar_width_option() {
    switch (setup_value(opt_scroll_bars)) {
    case 1: return 0;
    case 2: return 20;
    default: return 10;
    }
}

// A fixed number of boxs is one of 10, 12, ... 20; anything else is "Default".
int fixed_boxs(uint32_t option) {
    const uint32_t value = setup_value(option);
    // An odd or out-of-range value such as 13 or 22 gives 0, which leaves the choice of columns to
    // the caller.
    return (value >= 10 && value <= 20 && value % 2 == 0) ? int(value) : 0;
}

// The window the "Force window on external monitor" option keeps there, 0 for none.
int forced_window() {
    const uint32_t value = setup_value(opt_force_external_window);
    // The same option also holds the column choices from 0x8000 up that external_box_columns
    // reads, so only the listed window numbers count here.
    switch (value) {
    case 5: case 25: case 26: case 27: case 30: case 38: return int(value);
    default: return 0;
    }
}

int reserved_monitor_screen() { return halvard_layout_active() ? 2 : 1; }
// The built-in screens of the panel; screens past them are external monitors.
int panel_screen_count() { return halvard_layout_active() ? 2 : 1; }

int external_box_columns(const ConsoleWindow& w) {
    const uint32_t force = setup_value(opt_force_external_window);
    const int standard = panel_metrics.default_columns;
    // Positions past 2 are half as wide as the area, hence half the columns.
    if (force == 0x8000) return w.position > 2 ? standard / 2 : standard;
    if (force == 0x8001) return standard;
    // Steps of two from 12: 0x8003 gives 14 and 0x8006 gives 20.
    if (force >= 0x8002 && force <= 0x8006) return 12 + 2 * int(force - 0x8002);
    return w.client_width / box_column_width;
}

// Shown windows (or those a layout recall is about to show) of one screen with a code in the
// stack of first_code; the window itself counts with its own code.
void stack_usage(const ConsoleWindow& window, int first_code, bool used[4]) {
    for (int i = 0; i < 4; ++i) used[i] = false;
    // The window's position must lie within the four codes of this stack, or the index leaves the
    // array; stack_rule checks that before it calls.
    used[window.position - first_code] = true;
    for (int id = 1; id <= last_console_window_id; ++id) {
        const ConsoleWindow& other = console_window_table[id];
        if (&other == &window) continue;
        if (!(other.state & (window_shown | window_in_recalled_layout))) continue;
        if (other.screen != window.screen) continue;
        if (other.position >= first_code && other.position < first_code + 4) used[other.position - first_code] = true;
    }
}

// A code the window does not hold, or no window at all, gets a fixed quarter: code 11 in a height
// of 800 gets 200, starting at 400. The window's own code shares the height among the codes in
// use: with 9 and 11 taken, the window at 11 gets the lower half.
void stack_rule(const ConsoleWindow* window, WindowRect& r, int code, int first_code) {
    if (!window || window->position != code) {
        r.height /= 4;
        r.y += (code - first_code) * r.height;
        return;
    }
    bool used[4];
    stack_usage(*window, first_code, used);
    int n = 0, k = 0;
    for (int i = 0; i < 4; ++i) {
        if (!used[i]) continue;
        // Counts codes, not windows, so two windows on the same code share one slot.
        ++n;
        if (first_code + i < code) ++k;
    }
    if (n > 1) {
        r.height /= n;
        r.y += k * r.height;
    }
}

// Every other shown window of the screen in a stack shares the half again.
void replace_stacked_windows(const ConsoleWindow& window) {
    for (int id = 1; id <= last_console_window_id; ++id) {
        const ConsoleWindow& other = console_window_table[id];
        if (other.id == 0 || &other == &window || !(other.state & window_shown)) continue;
        // Codes up to 8 do not depend on other windows, so those windows keep their geometry.
        if (other.screen != window.screen || other.position <= 8) continue;
        // Calls the geometry directly rather than set_window_position, which would start another
        // round over the stacks and overwrite previous_position.
        compute_window_geometry(id, false);
        place_window(id);
    }
}

// A monitor's area from its corner: its window's content when the main window keeps one for it.
WindowRect monitor_area(int monitor) {
    if (const QWidget* container = monitor_container(monitor)) return {0, 0, container->width(), container->height()};
    return {0, 0, screen_table[monitor].width, screen_table[monitor].height};
}

int16_t s16(int v) { return int16_t(v); }
// A negative size becomes 0; converted unclamped, -5 would turn into 65531.
uint16_t u16(int v) { return uint16_t(v < 0 ? 0 : v); }

}  // namespace

WindowRect main_window_area() {
    const PanelMetrics& m = panel_metrics;
    return {m.origin_x + m.left_encoder_width, m.origin_y + m.window_top, m.window_area_width, m.window_area_height};
}

int monitor_for_screen(int screen) {
    int counted = 0;
    for (int i = 0; i < screen_table_size; ++i) {
        // Screens number only the monitors that are both fitted and enabled: if just entries 0 and
        // 2 are, screen 1 is entry 2. A screen past the last of them falls back to entry 0.
        if ((screen_table[i].flags & (monitor_fitted | monitor_enabled)) != (monitor_fitted | monitor_enabled)) continue;
        if (counted == screen) return i;
        ++counted;
    }
    return 0;
}

// Code 0, like any code without a case, leaves the area whole. The sizes are halved before the
// offsets are added, so an offset is the halved size; a height of 601 gives two halves of 300 and
// leaves a pixel row over.
WindowRect split_by_position(const ConsoleWindow* window, WindowRect r, int code) {
    switch (code) {
    case 1: r.height /= 2; break;
    case 2: r.height /= 2; r.y += r.height; break;
    case 3: r.width /= 2; break;
    case 4: r.width /= 2; r.x += r.width; break;
    case 5: r.width /= 2; r.height /= 2; break;
    case 6: r.width /= 2; r.height /= 2; r.x += r.width; break;
    case 7: r.width /= 2; r.height /= 2; r.y += r.height; break;
    case 8: r.width /= 2; r.height /= 2; r.x += r.width; r.y += r.height; break;
    default:
        if (code >= 9 && code <= 12) {
            r.width /= 2;
            stack_rule(window, r, code, 9);
        } else if (code >= 13 && code <= 16) {
            r.width /= 2;
            r.x += r.width;
            stack_rule(window, r, code, 13);
        }
        break;
    }
    return r;
}

void compute_main_area_geometry(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const WindowRect area = main_window_area();
    // The panel layout has not run (or left no room): nothing to divide.
    if (area.width <= 1 || area.height <= 1) {
        w->height = w->width = 1;
        w->client_width = w->client_height = 1;
        w->widget_width = 1;
        return;
    }
    const WindowRect r = split_by_position(w, area, w->position);
    w->x = s16(r.x);
    w->y = s16(r.y);
    w->width = s16(r.width);
    w->height = s16(r.height);
    // With the normal scroll bar, a width of 800 leaves 800 - 10 - 5 = 785.
    w->client_width = u16(r.width - w->scroll_bar_width - 5);
    const int frame = scheme_flat_style ? 1 : 3;
    w->client_height = u16(r.height - w->top_inset - w->band_height - frame);
    // Showing another console's windows, the widgets keep the size that console gives them.
    if (!call_hook(SubsystemHook::remote_display_active)) {
        w->widget_width = u16(r.width);
        w->widget_height = u16(r.height);
    }

    if (id == 28) {
        // The first width past the limit, 852, still divides to 12, so the count does not jump
        // there.
        w->box_columns = w->client_width > 851 ? w->client_width / box_column_width : 12;
        return;
    }
    int columns = halvard_layout_active() ? 20 : w->nominal_columns;
    // The fixed number replaces even the 20 of the Halvard layout, but only for windows whose
    // nominal count is the panel's default. A fixed 16 becomes 8 at positions past 2.
    if (w->nominal_columns == panel_metrics.default_columns && fixed_boxs(opt_screen1_fixed_boxs))
        columns = fixed_boxs(opt_screen1_fixed_boxs);
    if (w->position > 2) columns /= 2;
    w->box_columns = u16(columns);
}

void compute_window_geometry(int id, bool keep_position) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    w->scroll_bar_width = scroll_bar_width_option();
    w->top_inset = 0;

    // A temporary window is laid out in the main area even while its off-screen bit is set;
    // place_window makes the same distinction.
    if ((w->state & window_off_main_screen) && !(w->state & window_temporary)) {
        const int monitor = monitor_for_screen(w->screen);
        const ScreenEntry& entry = screen_table[monitor];
        // When the monitor does not qualify, the record keeps its earlier sizes, yet the repaint
        // mark and the layout steps at the end still follow.
        if (monitor <= 3 && (entry.flags & 0x1) && !(entry.flags & 0x8)) {
            const WindowRect r = split_by_position(w, monitor_area(monitor), w->position);
            w->frame_width = u16(r.width);
            w->frame_height = u16(r.height);
            // Without the flag x and y stay as they were; place_window does not rely on them for a
            // monitor it can attach to, as it divides the area again itself.
            if (keep_position) {
                w->x = s16(r.x);
                w->y = s16(r.y);
            }
            w->width = s16(w->frame_width);
            w->height = s16(w->frame_height);
            w->client_width = u16(w->frame_width - w->scroll_bar_width);
            if (w->band_height) {
                w->client_width = u16(w->client_width - 5);
                w->client_height = u16(w->frame_height - w->top_inset - w->band_height - 3);
            } else {
                // Without a band the title's height comes off instead, and place_window takes the
                // same 22 pixels off the widget: a frame of 600 leaves 578. The two must stay in
                // step.
                w->client_height = u16(w->frame_height - w->top_inset - frame_title_height);
            }
            if (halvard_layout_active() && monitor == 1) {
                int columns = fixed_boxs(opt_screen2_fixed_boxs);
                if (!columns) columns = 20;
                w->box_columns = u16(w->position > 2 ? columns / 2 : columns);
            } else {
                w->box_columns = u16(external_box_columns(*w));
            }
        }
    } else {
        compute_main_area_geometry(id);
    }
    w->repaint_all = 1;
    window_row_layout(id);
    recompute_quadrants();
}

void place_window(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    // An unplaced window keeps its corner but gets no size.
    if (!(w->state & window_placed)) {
        place_widget(id, w->x, w->y, 0, 0);
    } else if (execute_grid_mode() && id == execute_window_id) {
        place_widget(id, 0, 0, w->width, w->height);
    } else if (!(w->state & window_off_main_screen) || (w->state & window_temporary)) {
        // Attached first, because the coordinates that follow count from the main window.
        attach_window_widget(id, false, 0);
        place_widget(id, w->x, w->y, w->width, w->height);
    } else {
        const int monitor = monitor_for_screen(w->screen);
        const ScreenEntry& entry = screen_table[monitor];
        // The attach is tried only for a usable monitor, and its failure leads on to the branches
        // below.
        if (monitor <= 3 && (entry.flags & 0x1) && attach_window_widget(id, true, monitor)) {
            const WindowRect r = split_by_position(w, monitor_area(monitor), w->position);
            place_widget(id, r.x, r.y, r.width, r.height - (w->band_height ? 0 : frame_title_height));
        } else if (w->flags & window_flag_external_monitor) {
            place_widget(id, 0, 0, 1, 1);
        } else {
            // The monitor went away: off-screen until the window moves elsewhere.
            place_widget(id, w->x, -40, 0, 0);
        }
    }
    w->resend_mask = 0xFFFF;
}

int set_window_position(int id, int code) {
    ConsoleWindow* w = console_window(id);
    if (!w || code < 0 || code > 16) return 0;
    if (id == execute_window_id && execute_grid_mode()) return 0;
    const int old = w->position;
    // A window leaving position 0 keeps the older entry, so going from 3 to 0 still lets
    // restore_previous_position return to 3.
    if (old != 0) w->previous_position = uint16_t(old);
    w->position = uint16_t(code);
    compute_window_geometry(id, false);
    // Joining, leaving or moving within a stack changes the neighbours' shares. The new code is
    // already stored, so their count includes it. The window's own widget is not moved here;
    // callers follow with place_window.
    if (code != old && (code > 8 || old > 8)) replace_stacked_windows(*w);
    return 1;
}

int set_current_window_position(int code) {
    const int id = current_window_id();
    if (!console_window(id)) return 0;
    set_window_position(id, code);
    place_window(id);
    focus_window(id);
    mark_all_windows_dirty();
    return 1;
}

void cycle_window_position(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const int last = halvard_layout_active() ? 16 : 8;
    int code = w->position;
    if (shift_held())
        code = code == 0 ? last : code - 1;
    else
        code = code >= last ? 0 : code + 1;
    set_window_position(id, code);
    place_window(id);
}

void restore_previous_position(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->previous_position == 0) return;
    // The call records the position being left, so a second restore goes back again: at 3 with 5
    // remembered, the window goes to 5 and remembers 3.
    set_window_position(id, w->previous_position);
    place_window(id);
}

void reapply_window_position(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    compute_window_geometry(id, false);
    place_window(id);
}

void enlarge_window_temporarily(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    // Kept apart from previous_position, which later moves overwrite, and saved before the code
    // becomes 0.
    w->saved_position = w->position;
    set_window_position(id, 0);
    place_window(id);
}

void restore_window_size(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    set_window_position(id, w->saved_position);
    place_window(id);
    focus_window(id);
}

// Switching on asks for the lower half for the other windows and the upper half for the help
// window. Switching off asks for the whole area for each of them, not for the position it had
// before.
void split_for_help(int flag) {
    const bool on = flag != 0;
    for (int id = 1; id <= last_console_window_id; ++id) {
        if (id == help_window_id) continue;
        set_window_position(id, on ? 2 : 0);
        place_window(id);
    }
    set_window_position(help_window_id, on ? 1 : 0);
    place_window(help_window_id);
}

namespace {

// The forced-window rules and the wrap to the main screen.
int allowed_screen(int id, int screen) {
    // With window 27 forced and the reserved screen being 1, window 27 goes to 1 whatever was
    // asked, and another window asking for 1 is passed on to 2.
    const int forced = forced_window();
    if (forced) {
        if (id == forced)
            screen = reserved_monitor_screen();
        else if (screen == reserved_monitor_screen())
            ++screen;
    }
    // Comes last so that it also catches a screen pushed up by the rule above: with two screens in
    // use, 2 wraps to 0.
    if (screen < 0 || screen >= used_screen_count()) screen = 0;
    return screen;
}

}  // namespace

int set_window_screen(int id, int screen) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 1;
    update_screen_geometry(0);
    const uint16_t old_screen = w->screen;
    w->screen = uint16_t(allowed_screen(id, screen));
    apply_window_screen(id);
    // The banks on the screens it left and joined serve other windows now.
    if (w->screen != old_screen && id == current_window_id()) refresh_window_focus();
    return 1;
}

int set_current_window_screen(int screen) {
    const int id = current_window_id();
    if (!console_window(id)) return 0;
    return set_window_screen(id, screen);
}

int cycle_window_screen(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    update_screen_geometry(0);
    if (w->screen == 0 && used_screen_count() <= 1) {
        show_message("Enable external monitors in Setup, View System, View Monitors", true);
        return 0;
    }
    int screen = w->screen + 1;
    const char* typed = command_line_text;
    // Just a single digit counts, numbered from 1: a typed 3 means screen 2 and is then cleared.
    // Other text stays on the command line and the window goes to the next screen.
    if (typed[0] >= '1' && typed[0] <= '4' && typed[1] == '\0') {
        screen = typed[0] - '1';
        clear_command_line();
    }
    w->screen = uint16_t(allowed_screen(id, screen));
    apply_window_screen(id);
    return 1;
}

void move_all_windows_to_main_screen() {
    for (int id = 1; id <= last_console_window_id; ++id) {
        console_window_table[id].screen = 0;
        apply_window_screen(id);
    }
}

void apply_window_screen(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const int forced = forced_window();
    // Screens written to the record without allowed_screen are caught here, and go to the main
    // screen rather than to the next one.
    if (forced && forced != id && w->screen == reserved_monitor_screen()) w->screen = 0;
    // The legends are blank until the windows load them again for their new screens.
    clear_all_soft_buttons();

    if (w->screen != 0) {
        w->state |= window_off_main_screen;
        // In the Halvard layout screen 1 is off the main screen yet still built in, so it gets the
        // state bit without the external flag; otherwise screen 1 is already external.
        if (w->screen < panel_screen_count())
            w->flags &= uint16_t(~window_flag_external_monitor);
        else
            w->flags |= window_flag_external_monitor;
        refresh_window_geometry(id);
    } else {
        w->flags &= uint16_t(~window_flag_external_monitor);
        // Only a window coming back needs its widget attached to the main window again. The bit is
        // cleared first, since the geometry and the placing both choose their branch by it.
        if (w->state & window_off_main_screen) {
            w->state &= uint16_t(~window_off_main_screen);
            attach_window_widget(id, false, 0);
            refresh_window_geometry(id);
            if (w->state & window_shown) show_window_widget(id, true);
        }
    }
    if (w->position > 8) replace_stacked_windows(*w);

    mark_external_windows_for_resend(false);
    if (w->cells)
        for (uint32_t i = 0; i < w->cell_count; ++i) w->cells[i].snapshot_key = 0xFFFF;
    w->resend_mask = 0xFFFF;
    update_window_soft_buttons();
    update_all_window_widgets();
}

int refresh_window_geometry(int id) {
    if (!console_window(id)) return 1;
    compute_window_geometry(id, false);
    place_window(id);
    invalidate_window(id);
    return 1;
}

int front_window_on_monitor(int monitor, bool external) {
    if (monitor < 0 || monitor > 7) return 0;
    // The walk starts at the current window and follows next, so the first match is the one
    // nearest the front. The number is compared with the record's screen, not with an index into
    // screen_table.
    for (const ConsoleWindow* w = console_window(current_window_id()); w; w = w->next) {
        if (!(w->state & window_placed) || w->screen != monitor) continue;
        if (((w->flags & window_flag_external_monitor) != 0) == external) return w->id;
    }
    return 0;
}

int window_of_other_encoder_bank() {
    const SoftButton* second = soft_button_widget(700);
    const SoftButton* main_bank = soft_button_widget(400);
    if (!second || !main_bank) return 0;
    const int owner = second->encoderFaces[face_normal].window;
    // If the second bank already serves the current window, the other one is the main bank. The
    // result is 0 when either button does not exist.
    return owner != current_window_id() ? owner : main_bank->encoderFaces[face_normal].window;
}
