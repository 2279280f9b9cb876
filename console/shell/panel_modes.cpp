/*
 * Switches the console's panel between its modes and keeps the screen layout in step. A mode
 * request settles which geometry applies, enters or leaves wing mode if needed, then turns the
 * panel size into a window area and rebuilds the panel items for it. Resizing, a console mode
 * change and the remembered start mode all go through the same switch, so it also has to cope with
 * being asked for the mode already set. The shared state is panel_state, along with the layout
 * metrics and button counts, which must be set before the screens are laid out again.
 */
#include "console/shell/panel_modes.h"

#include "console/shell/layout_buttons.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_layouts.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/panel_layout.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/screen_table.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "core/engine/control_surface.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/highlight.h"

PanelState panel_state;

namespace {

constexpr int first_wing_mode = PANEL_FULL_OSTREL, last_wing_mode = PANEL_OSTREL_PANEL;
// Replaces the panel height while the compact mode is on; the full height waits in saved_height.
constexpr int compact_height = 270;
constexpr int wing_scheme = 3;
constexpr int wing_window = 17, setup_window = 4;
// Modes 0, 2, 3, 8, 10, 12, 15 and 16 are kept for the next start.
constexpr uint32_t remembered_modes = 0x1950d;

bool wing_request(int mode) { return mode >= first_wing_mode && mode <= last_wing_mode; }

// The bank count follows the soft-button count, so one soft-button bank is as long as the row of
// buttons set here.
void set_button_counts(int layout, int soft, int encoders, int lower) {
    layout_button_count = layout;
    soft_button_count = soft;
    soft_button_bank_count = soft;
    encoder_count = encoders;
    lower_row_count = lower;
}

// Recomputes the metrics from the size they already hold, for when the layout must be renewed
// although the window area has not changed.
void refresh_area_size() {
    compute_layout_metrics(panel_metrics.panel_width, panel_metrics.panel_height);
    layout_soft_buttons();
}

void enter_wing_mode() {
    // Entering overwrites the scheme setting with the wing's own; remembered here, the operator's
    // scheme comes back when wing mode ends instead of being lost to the wing's.
    panel_state.operator_colour_scheme = uint16_t(setup_value(opt_colour_scheme));
    // Has to be set before clear_split_wing_mode below, which does nothing unless wing mode is on.
    panel_state.wing_mode = halvard_wing_mode;
    set_setup_value(opt_colour_scheme, wing_scheme);
    set_colour_scheme(wing_scheme);
    // The counts go in before relayout_screens, which recreates the soft buttons.
    set_button_counts(12, 16, 8, setup_value(opt_console_mode) == 2 ? 10 : 30);
    engine::control_surface().motor_faders = 0;
    update_screen_geometry(0);
    relayout_screens();
    if (main_window) main_window->inHalvardMode(true);
    if (!clear_split_wing_mode())
        post_command_line_message("Halvard wing cannot be used on wing 1 in Ostrel mode", true);
    mark_window_dirty(wing_window);
}

// Undoes enter_wing_mode: the operator's scheme returns to both the setting and the display, and
// the counts go back to 12 soft buttons and a lower row of 10 before the screens are rebuilt.
void leave_wing_mode() {
    panel_state.wing_mode = 0;
    set_setup_value(opt_colour_scheme, panel_state.operator_colour_scheme);
    set_colour_scheme(panel_state.operator_colour_scheme);
    set_button_counts(12, 12, 8, 10);
    engine::control_surface().motor_faders = 0;
    relayout_screens();
    if (main_window) main_window->inHalvardMode(false);
    mark_window_dirty(wing_window);
}

}  // namespace

// Returns 0 only when it has just removed a Halvard wing from wing 1, and 1 when there was nothing
// to do. A second call finds the bit gone and returns 1, so callers post their message once per
// conflict. The mask drops both Halvard bits and some others: a word of 0x0801 becomes 0x0001.
int clear_split_wing_mode() {
    constexpr uint32_t halvard_wing = 0x800, halvard_top = 0x1000, without_halvard = 0xe523;
    if (panel_state.wing_mode != halvard_wing_mode || setup_value(opt_console_mode) == 2) return 1;
    if (!(wing_setup_word[0] & halvard_wing)) return 1;
    // The Ostrel surface is wing 1: a Halvard wing (and its top part) set up there gives way.
    wing_setup_word[0] &= without_halvard;
    if (wing_setup_word[1] & halvard_top) wing_setup_word[1] &= without_halvard;
    mark_window_dirty(wing_window);
    mark_window_dirty(setup_window);
    return 0;
}

// Maps a mode and the panel size to the area left for the console windows, without touching shared
// state. For the normal mode at 1280 by 768 the left edge is 40, the top 15, the width 1280 - 370
// = 910 and the height the fixed 575.
PanelArea window_area_for_mode(int mode, int W, int H) {
    PanelArea a;
    auto side = [&] { return W >= 1140 ? 40 : 20; };
    auto normal_width = [&](int wide_margin) {
        // The first two steps meet without a jump: up to 639 the width is 416, and at 640 it is
        // 640 - 224 = 416. Only panels wider than 1140 use the caller's margin.
        return W <= 639 ? 416 : W <= 1000 ? W - 224 : W <= 1140 ? 800 : W - wide_margin;
    };
    switch (mode) {
        case PANEL_NORMAL:
        case PANEL_TOUCH2:
            a.left = side();
            a.top = H >= 550 ? 15 : 0;
            a.width = normal_width(370);
            // The top offset is taken off so that the bottom edge stays put. At 479 the height is
            // 312, and at 480 it is 480 - 168 = 312 again, since the top is 0 below 550.
            a.height = H <= 479 ? 312 - a.top : H <= 749 ? H - 168 - a.top : H <= 819 ? 575 : H - 260 - a.top;
            break;
        case PANEL_COMPACT: a = {35, 0, W - 440, 65}; break;
        case PANEL_TOUCH:
        case PANEL_TOUCH_REMOTE:
            a.left = side();
            a.top = mode == PANEL_TOUCH_REMOTE ? 86 : 136;
            a.width = normal_width(340);
            a.height = mode == PANEL_TOUCH_REMOTE ? H - 100 : H - 150;
            break;
        case PANEL_PELLAM: a = {0, 25, W - 4, H - 29}; break;
        case PANEL_HIDDEN: a = {0, 0, 800, 600}; break;
        case PANEL_PLAYBACK_ROLE: a = {80, 60, W - 160, H - 64}; break;
        case PANEL_SIMPLE: a = {110, H >= 701 ? 390 : 220, W - 370, 105}; break;
        case PANEL_SIMPLE_WINDOW: a = {0, 0, W - 5, H - 5}; break;
        case PANEL_WAND: a = {0, 0, 0, 0}; break;
        case PANEL_FULL:
            a.left = 80;
            a.top = H >= 550 ? 10 : 0;
            a.width = W - 390;
            a.height = H >= 550 ? H - 230 : H >= 480 ? H - 220 : 312;
            break;
        case PANEL_FULL_OSTREL:
        case PANEL_OSTREL_PANEL: a = {0, 0, W, H - 260}; break;
        case PANEL_OSTREL: a = {0, 0, W, H}; break;
        default: a.keep_size = true; break;   // 4 (the framework's own size), 5, 13, 14, above 18
    }
    return a;
}

void place_window_area(int mode) {
    PanelState& p = panel_state;
    // The full size is saved only on the way into compact mode and restored only on the way out.
    // Staying in compact must not save again, or the 270 height would overwrite the real one. A
    // 1280 by 768 panel becomes 1280 by 270, giving an area of 840 by 65.
    if (p.previous_mode == PANEL_COMPACT && mode != PANEL_COMPACT) {
        p.width = p.saved_width;
        p.height = p.saved_height;
    } else if (mode == PANEL_COMPACT && p.previous_mode != PANEL_COMPACT) {
        p.saved_width = p.width;
        p.saved_height = p.height;
        p.height = compact_height;
    }
    const PanelArea a = window_area_for_mode(mode, p.width, p.height);
    panel_metrics.origin_x = uint16_t(a.left);
    panel_metrics.origin_y = uint16_t(a.top);
    // Metrics are recomputed only for a changed size, but the soft buttons are laid out
    // regardless, because the origin may have moved.
    if (!a.keep_size && mode != PANEL_FULL_SCREEN_WINDOW &&
        (a.width != panel_metrics.panel_width || a.height != panel_metrics.panel_height))
        compute_layout_metrics(a.width, a.height);
    layout_soft_buttons();
}

// Keeps two modes apart: panel_state.mode holds what was requested, while g is the mode whose
// geometry is drawn, which the start flags can override. With the wand flag set, a request for the
// normal mode is stored as such but drawn as PANEL_WAND.
void set_panel_mode(int requested) {
    PanelState& p = panel_state;
    p.previous_mode = p.mode;
    p.mode = uint16_t(requested);
    const bool was_wing = p.wing_mode != 0;
    int g = requested;
    if (start_flags.wand) {
        g = PANEL_WAND;
    } else if (start_flags.playback_start_mode) {
        g = requested == PANEL_PELLAM ? PANEL_PELLAM : PANEL_PLAYBACK_ROLE;
    } else if (wing_request(requested)) {
        if (was_wing) {
            // Already in wing mode, so only the setting is put back to the wing's scheme. Running
            // enter_wing_mode again would save that scheme as the operator's.
            set_setup_value(opt_colour_scheme, wing_scheme);
            if (requested != p.previous_mode) {
                relayout_screens();
                refresh_area_size();
                mark_window_dirty(wing_window);
            }
        } else {
            enter_wing_mode();
        }
    }
    // Tests g, not the request, so wing mode also ends when a start flag overrides a wing request.
    // It must run before the area is placed, because it changes the button counts.
    if (was_wing && !wing_request(g)) leave_wing_mode();

    place_window_area(g);
    build_panel_items(g);

    // The main window is resized only when wing mode has switched on or off, while the two Halvard
    // windows are placed again on a change of geometry mode too.
    const bool wing_changed = (p.wing_mode != 0) != was_wing;
    if (wing_changed || g != p.last_geometry_mode) {
        if (wing_changed && main_window) {
            if (p.wing_mode) main_window->setGeometry(0, 0, 1920, 1050);
            else main_window->setGeometry(10, 35, 1280, 768);
        }
        // The playback screen goes with the wing modes that leave the panel's full screen.
        if (main_window) main_window->placeHalvardPlaybackWindow(p.wing_mode && g != PANEL_FULL_OSTREL);
        if (main_window) main_window->placeHalvardWingWindow(panel_module_present());
        p.last_geometry_mode = uint16_t(g);
    }
    // A repeated request still places the area and rebuilds the items, but stops before the
    // repaint and before the mode is remembered.
    if (requested == p.previous_mode) return;
    repaint_panel();
    refresh_programmer_key_lamps();
    redraw_all_windows();
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    if (g >= 0 && g < 32 && (remembered_modes >> g) & 1) console_settings.remembered_panel_mode = uint16_t(g);
}

void apply_console_mode_to_panel() {
    PanelState& p = panel_state;
    if (p.wing_mode) {
        set_button_counts(12, 16, 8, setup_value(opt_console_mode) == 2 ? 10 : 30);
        // Outside "Ostrel as Cv223" the Ostrel surface is wing 1 again: a Halvard wing set up
        // there gives way now, not at the next entry into the mode.
        if (!clear_split_wing_mode())
            post_command_line_message("Halvard wing cannot be used on wing 1 in Ostrel mode", true);
        mark_window_dirty(wing_window);
    }
    // Asking for the current mode takes the early return in set_panel_mode, so the repaint has to
    // be called here.
    set_panel_mode(p.mode);
    repaint_panel();
}

// Rebuilds the soft buttons from scratch and closes the windows, so callers set new button counts
// first. The result is always 1.
int relayout_screens() {
    destroy_soft_buttons();
    create_soft_buttons();
    update_layout_buttons();
    layout_soft_buttons();
    close_all_windows();
    return 1;
}

int get_panel_mode() { return panel_state.mode; }

void apply_remembered_panel_mode() {
    if (panel_state.remembered_mode_applied) return;
    // Set before the checks, so the first call uses up the one chance even when the kept mode is
    // refused.
    panel_state.remembered_mode_applied = true;
    const uint16_t mode = console_settings.remembered_panel_mode;
    // The compact mode has no control of its own: a kept 1 is the only way to it. The modes the
    // framework sets and leaves itself (4, 6, 9) and the free numbers are not taken from a file.
    const uint32_t applied = remembered_modes | 1u << PANEL_COMPACT;
    // Zero needs no switch, and the limit of 32 protects the shift. A kept 10 passes, while a kept
    // 5 is refused because its bit is clear.
    if (mode == 0 || mode >= 32 || !((applied >> mode) & 1)) return;
    if (panel_state.wing_mode || panel_state.mode == PANEL_FULL_SCREEN_WINDOW) return;
    set_panel_mode(mode);
}

void resize_panel(int width, int height) {
    panel_state.width = uint16_t(width);
    panel_state.height = uint16_t(height);
    set_panel_mode(panel_state.mode);
}

void reset_panel() {
    // The saved compact size, the operator's scheme and the applied flag go back to their defaults
    // together.
    panel_state = PanelState{};
    clear_panel_items();
    reset_panel_values();
}

void select_ostrel_panel_mode(int mode) {
    if (main_window) main_window->closeVis();
    // Only a player there is: a console started with "stdostrel.txt" gets here before its media
    // server's automatic start, and hiding nothing would clear the saved started flag.
    if (main_window && (main_window->isMPRunning() || window_is_shown(37))) main_window->HideMP();
    set_panel_mode(mode);
    // The second pass is a repeated request: it places the area and builds the items again with
    // wing mode already settled, without another repaint.
    if (mode != first_wing_mode) set_panel_mode(mode);
}

int set_panel_ostrel_panel() {
    select_ostrel_panel_mode(last_wing_mode);
    return 0;
}

int platform_display_hook() { return 0; }
