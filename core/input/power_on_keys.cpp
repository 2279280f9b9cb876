/*
 * Turns key events into help requests or service actions and tells the caller whether the key was
 * consumed. Help is looked at first, then releases owed to an earlier chord, then the chords
 * themselves. A press that a chord takes is remembered in taken_by_chord, which links it to its
 * later release. The extra panel buttons go a separate way, straight to the setup window or the
 * test show.
 */
#include "core/input/power_on_keys.h"

#include <bitset>
#include <cstdio>

#include "core/services/file_access.h"
#include "core/input/base_task.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_hardware_hooks.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"

namespace {

using H = SubsystemHook;

constexpr uint32_t key_patch = 211, key_exec = 229;
constexpr int help_window = 19, setup_view_command = 303, shutdown_from_keys = 13;

// Keys whose press a chord took: their release is taken too, so that it does not reach the key's
// own function (REMOVE would start its command mode).
std::bitset<key_code_count> taken_by_chord;

// Addresses are kept with their first byte lowest.
constexpr uint32_t ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

void quit(bool restart) {
    // Written before the call, so the flag already holds this choice when the shutdown starts.
    shutdown_reset = restart;
    shutdown_console(1, shutdown_from_keys);
}

// The network address moves into net.0.0.x, keeping x; the gateway moves only with the 10 net.
void set_address(uint32_t net) {
    // The last octet sits in the top byte: an address ending in 57 gives x = 57, and the new one
    // ends in 57 too.
    const uint32_t x = setup_value(opt_ip_address) >> 24;
    set_setup_value(opt_ip_address, ipv4(net, 0, 0, x));
    set_setup_value(opt_subnet_mask, ipv4(255, 0, 0, 0));
    if (net == 10) set_setup_value(opt_gateway_address, ipv4(10, 0, 0, 1));
    // The values are all stored before these notices go out, so a listener that reads them finds
    // the complete new set.
    call_hook(H::engine_post_settings);
    notify_settings_changed_hook_a();
    notify_settings_changed_hook_b();
    char text[48];
    std::snprintf(text, sizeof text, "Set IP address %u.0.0.%u", unsigned(net), unsigned(x));
    show_message(text, false);
    call_hook(H::mark_window_dirty, window_setup);
}

// The current show again from its .shw file; the name is kept only when the load succeeds.
void reload_show() {
    char path[path_buffer_size];
    // A copy, because the extension is changed in place and current_show_name must keep its old
    // text if the load fails.
    std::snprintf(path, sizeof path, "%s", current_show_name);
    if (set_file_extension_if_named(path, "shw", true) <= 0) {
        show_message("No show file to reload", true);
        return;
    }
    call_hook(H::reset_all_faders);
    const int loaded = call_hook_text(H::load_show_file, path, 0);
    if (loaded) std::snprintf(current_show_name, sizeof current_show_name, "%s", path);
    // Runs after a failed load as well; the faders have been reset by then in either case.
    reinit_after_show_load(true);
    if (loaded) show_message("Reloaded show file from .shw", false);
    else show_message("Show file not reloaded from .shw", true);
}

int service_chord(uint32_t code) {
    switch (code) {
    case key_backspace:
        call_hook(H::reset_touch_monitors);
        show_message("Reset USB touch monitors", false);
        return 1;
    case '1': set_address(10); return 1;
    case '2': set_address(2); return 1;
    case key_clear: quit(true); return 1;
    case key_update: call_hook(H::request_software_update, 1); return 1;
    case key_remove: {
        // The option stores 0 for enabled and 1 for disabled, so was_on is true when touch was
        // disabled: a stored 1 becomes 0 and "Enabled touch" is reported.
        const bool was_on = setup_value(opt_touch_screen) != 0;
        set_setup_value(opt_touch_screen, was_on ? 0 : 1);
        show_message(was_on ? "Enabled touch" : "Disabled touch", false);
        return 1;
    }
    case key_record: report_no_product(); return 1;
    case key_blind: reload_show(); return 1;
    case key_patch: call_hook(H::request_head_library_update); return 1;
    case key_exec: call_hook(H::toggle_panel_screen_offset); return 1;
    case key_dbo: quit(false); return 1;
    default: return 0;
    }
}

}  // namespace

int handle_power_on_combination(uint32_t code, uint32_t state) {
    const bool help_held = key_held(key_help);
    const bool left_and_right = key_held(key_left) && key_held(key_right);
    if (help_held || call_hook(H::help_mode_on)) {
        if (code != key_help) {
            // Help opens on the release; the press is swallowed without effect.
            if (!state) {
                call_hook(H::show_help_for_key, help_window, int(code));
                if (help_held) input_state.window_hold_active = false;
            }
            return 1;
        }
        // HELP itself goes on to its own function, unless LEFT and RIGHT are held too; then the
        // chord checks below see it.
        if (!left_and_right) return 0;
    }
    // Keeps the code inside the bitset, whose operator[] does not check its index.
    if (code >= key_code_count) return 0;
    // Depends on the press that was taken, not on the keys held now, so letting go of LEFT before
    // the chord key still swallows this release.
    if (!state && taken_by_chord[code]) {
        taken_by_chord[code] = false;
        return 1;
    }
    int taken = 0;
    if (left_and_right && key_held(key_down_arrow) && state) {
        taken = service_chord(code);
    } else if (code == key_dbo && state && ctrl_held()) {
        quit(false);
        taken = 1;
    }
    if (taken) taken_by_chord[code] = true;
    return taken;
}

void handle_panel_extra_key(uint32_t index, uint32_t state) {
    // While this panel works another console its extra buttons are not this console's either.
    if (!state || board_test_active || remote_control_active) return;
    if (index == 301 || index == 302) {
        call_hook(H::set_window_view, window_setup, 0);
        call_hook(H::post_window_message, window_setup, message_command, command_open);
        call_hook(H::post_window_message, window_setup, message_command, setup_view_command, index == 301 ? 208 : 204);
    } else if (index == 303) {
        call_hook(H::create_test_show);
    }
}
