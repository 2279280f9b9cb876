// The SETUP actions 0x40000-0x40048: a view change, a setting changed at once, or the first
// question of a conversation with its step armed.
// Before any Qt header: the head records have a member named like a Qt keyword.
#include "core/show/channel_slots.h"

#include <cstdio>
#include <cstring>

#include "console/setup/setup_usb_save.h"
#include "console/media/capture_link.h"
#include "console/media/media_thread.h"
#include "core/input/panel_devices.h"
#include "console/setup/file_manager.h"
#include "console/setup/setup_import_steps.h"
#include "console/setup/setup_console_steps.h"
#include "console/setup/setup_remote_steps.h"
#include "console/setup/setup_file_steps.h"
#include "core/files/head_type_exchange.h"
#include "console/setup/setup_system_steps.h"
#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/screen_table.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/services/file_access.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/power_services.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/core_startup.h"
#include "core/net/setup_follow_ups.h"
#include "core/services/data_paths.h"
#include "core/show/users.h"

namespace {

// Runs whatever step setup_state.step holds with a zero argument, so the caller sets the step
// first.
int run_now(int id) { return run_setup_step(id, 0); }
// Answers a confirmation without showing it: the command line gets "Y" and the armed step runs at
// once. setup_state.step must already hold the step that the dialog would have been opened for.
int confirm_now(int id) {
    set_command_line_text("Y");
    return run_now(id);
}

// Arms step 1, then opens the keyboard for a show name. With an empty command line, a of 0 and a
// next name available, the keyboard starts with that name and the prompt shows the current one; in
// every other case it starts empty.
int save_show_action(int id, int a) {
    setup_state.step = 1;
    char proposed[160];
    // The tests run left to right, so next_show_file_name is not asked when text is already typed
    // or a is nonzero.
    if (command_line_text[0] == 0 && a == 0 && next_show_file_name(proposed, sizeof proposed)) {
        set_command_line_text(proposed);
        char prompt[260];
        std::snprintf(prompt, sizeof prompt, "Auto increment show (was %s)", current_show_name);
        return open_keyboard_dialog(id, prompt, proposed);
    }
    return open_keyboard_dialog(id, "Enter show name, return overwrites", "");
}

// Builds the user list from slots 1 to 9 and arms step 67 for the answer. Each choice carries its
// slot number as its value, and 0 stands for "Default". With users 2 and 5 usable and neither
// having user_super, the list is 2, 5, Default.
int select_user_action(int id) {
    begin_select_choices();
    bool any = false, all_heads = false;
    for (uint16_t n = 1; n <= 9; ++n) {
        const UserProfile& u = user_table[n];
        // The low byte of the rights decides whether a slot is usable. A slot with bits set only
        // above that byte is left out, even if it has a name.
        if ((u.rights & 0xff) == 0) continue;
        char name[40];
        if (u.name[0])
            std::snprintf(name, sizeof name, "%.15s", u.name);
        else
            std::snprintf(name, sizeof name, "User %i", int(n));
        add_select_choice(name, n, current_user == n);
        any = true;
        // One listed user with user_super is enough to take "Default" off the list.
        if (u.rights & user_super) all_heads = true;
    }
    // With no usable slot there is nothing to choose, so no dialog opens and no step is armed.
    // User 0 gets the hint to create users; a session still on another number falls back to user
    // 0, and the windows and buttons are redrawn for it.
    if (!any) {
        if (current_user == 0) {
            show_message("Create some valid Users in Setup, View System, View Wings, View Users", true);
        } else {
            set_current_user(0);
            mark_all_windows_dirty();
            setup_soft_buttons(id);
        }
        return 1;
    }
    if (!all_heads) add_select_choice("Default", 0, current_user == 0);
    setup_state.step = 67;
    return open_select_dialog_current(id, "Select user", nullptr);
}

// Shows, settings and profiles read or write head types: not while the library is expanding.
bool needs_head_library(uint32_t code) {
    // A new action that touches head types has to be added here, since a code not listed runs
    // without waiting.
    switch (code) {
    case 0x40011: case 0x40013: case 0x40014: case 0x40015: case 0x40016: case 0x40018: case 0x40019:
    case 0x4001E: case 0x4001F: case 0x40023: case 0x40024: case 0x4002A: case 0x40043: case 0x40045:
    case 0x40047: return true;
    default: return false;
    }
}

}  // namespace

// Carries out one action for window id. Actions that need an answer put their step in
// setup_state.step before the dialog opens, because that step is what the answer is handled by. An
// unknown code does nothing and returns 1, as do the actions that are finished at once.
int execute_setup_action(int id, uint32_t code, int a, int b) {
    // The seven view codes map straight to view numbers: 0x40003 gives view 3. They come before
    // the library check, so views can be changed while it expands.
    if (code >= 0x40000 && code <= 0x40006) {
        setup_set_view(id, uint16_t(code - 0x40000));
        setup_soft_buttons(id);
        mark_window_dirty(id);
        return 1;
    }
    // This stands before the switch so that a held-back action leaves setup_state.step and the
    // other flags untouched.
    if (needs_head_library(code) && wait_for_head_expansion(id)) return 1;
    switch (code) {
    case 0x40010:
        if (!user_may_program()) return 1;
        // With a of 0 the warning comes first, under step 45. A nonzero a skips it and goes
        // straight to the number entry, under step 19.
        if (a == 0) {
            setup_state.step = 45;
            return open_confirm_dialog(id, "Change number of universes - this will reset console.  Is this ok?");
        }
        setup_state.step = 19;
        set_keyboard_dialog_keypad();
        return open_keyboard_dialog(id, "Change number of universes", "");
    case 0x40011: return save_show_action(id, a);
    case 0x40012: return setup_multi_console_control_action(id);
    case 0x40029: return setup_firmware_upgrade_action(id);
    case 0x40035: return setup_prog_mode_action(id);
    case 0x4003C: return setup_firmware_check_action(id);
    case 0x40013: return setup_save_profile_action(id);
    case 0x40014: return setup_save_to_usb_action(id);
    case 0x4001D: return setup_session_log_action(a != 0);
    case 0x4001C:
        // The flag lights PROG / REM ADDR; no remote panel protocol carries the mode here.
        setup_state.remote_address_mode = setup_state.remote_address_mode ? 0 : 1;
        show_message(setup_state.remote_address_mode ? "Setting remote panels into address mode"
                                                     : "Setting remote panels into normal mode",
                     false);
        setup_soft_buttons(id);
        return 1;
    case 0x4002E:
        // The link's pass connects again while the link is wanted.
        capture_close();
        request_capture_link_reopen();
        show_message("Restarted visualiser link", false);
        return 1;
    // RESET SERVERS: every media-server link closed; the thread starts again when next woken.
    case 0x40030: media_thread_reset(); return 1;
    case 0x4002F:
        reset_front_panel(false);
        show_message("Reset wings", false);
        return 1;
    case 0x40038: return setup_serial_number_action(id);
    case 0x4003A: return setup_timecode_simulation_action(id);
    case 0x4003B: return setup_timecode_action(id);
    case 0x40016: return setup_save_settings_action(id);
    case 0x40017: return setup_zones_action(id);
    case 0x4001A: return setup_take_control_action(id);
    case 0x4001B: return setup_remote_control_action(id);
    case 0x40042: return setup_multiwin_client_action(id);
    case 0x40021: return setup_release_control_action(id);
    case 0x40027: return setup_resync_action(id);
    case 0x4002D: return setup_inhibit_outputs_action(id);
    case 0x40041: return setup_training_action(id);
    case 0x40020: set_board_test(true); return 1;
    case 0x40025:
        update_screen_geometry(1);
        mark_window_dirty(id);
        show_message("Reloaded Multiwindow data", false);
        return 1;
    case 0x40026:
        setup_state.watchdog_off = !setup_state.watchdog_off;
        show_message(setup_state.watchdog_off ? "Watchdogs disabled" : "Watchdogs enabled", false);
        setup_soft_buttons(id);
        return 1;
    case 0x40040:
    case 0x40022:
    case 0x40028: {
        // A caller may name the server itself; else the row under the cursor.
        if (a != 0 && code != 0x40028) {
            if (b < 0) return 1;
            return code == 0x40040 ? media_check_server_action(uint32_t(b)) : media_get_thumbs_action(uint32_t(b));
        }
        const ConsoleWindow* w = console_window(id);
        // A zero column count would divide by zero below, and the cursor stands for a media server
        // only while the media view is showing.
        if (!w || !w->columns || setup_state.current_view != setup_view_media) return 1;
        // The cursor counts cells across the rows: with 4 columns, cursor 9 is row 2.
        const uint32_t row = w->cursor / w->columns;
        if (code == 0x40040) return media_check_server_action(row);
        return code == 0x40022 ? media_get_thumbs_action(row) : media_erase_thumbs_action(row);
    }
    case 0x4002B: return calibrate_touchscreen_command();
    case 0x4002C:
        call_hook(SubsystemHook::reset_touch_monitors);
        show_message("Reset USB touch monitors", false);
        return 1;
    case 0x40036:
    case 0x40037:
    case 0x40039: return setup_text_entry_action(id, code);
    case 0x4003D:
        show_message("", false);
        // The chooser is an optional hook; when none is set, nothing opens.
        if (auto choose = window_hooks().open_file_chooser) choose(id, show_dir_path(), "", 2);
        return 1;
    case 0x4003E: post_window_message(35, message_command, command_open, 0); return 1;
    case 0x40019: return setup_load_settings_action(id);
    case 0x4001E: return setup_load_backup_action(id);
    case 0x40024: return setup_new_show_action(id);
    case 0x4002A: return setup_load_profile_action(id);
    case 0x40015: return setup_export_action(id);
    case 0x40018: return setup_import_action(id);
    case 0x4001F:
        if (!user_may_program()) return 1;
        // This load and 0x40023 share step 3, so the flag tells them apart and must be written
        // each time, or the value from an earlier load would remain.
        setup_state.load_with_settings = 0;
        setup_state.step = a == 1 ? setup_step_media_demo : 3;   // a = 1: the media-server demo show
        // The head editor's unsaved changes go with the show.
        if (patched_head_count == 0 && !head_type_edited) return confirm_now(id);
        return open_confirm_dialog(id, head_type_edited ? "Load will erase current show, and lose Head Editor changes.  Is this ok?"
                                                        : "Load will erase current show from memory.  Is this ok?");
    case 0x40023:
        if (!user_may_program()) return 1;
        setup_state.load_with_settings = 1;
        setup_state.step = 3;
        return open_confirm_dialog(id, "Load console settings and show.  Erase current show from memory.  Is this ok?");
    case 0x40033:
        // A multi-window client's QUIT leaves the console it shows; a program started as one ends.
        if (console_role == 3) {
            stop_remote_control();
            if (start_flags.multi_window) shutdown_console(1, 4);
            return 1;
        }
        // A hidden diagnostic word typed before QUIT runs instead of the quit.
        if (run_diagnostic_word()) return 1;
        setup_state.step = 5;
        // Written on every QUIT, so a true left by a cancelled 0x40032 or 0x4003F does not turn a
        // plain quit into a reset.
        shutdown_reset = shift_held();
        // Tested before the file below, so a reset with shift held always asks, even where plain
        // quits do not.
        if (shutdown_reset) return open_confirm_dialog(id, "Reset desk?");
        // The file's presence is what counts; nothing is read from it. It is closed before the
        // step runs.
        if (std::FILE* f = fopen_utf8(data_path_utf8("quitnoconfirm"), "rb")) {
            std::fclose(f);
            return confirm_now(id);
        }
        return open_confirm_dialog(id, "Stop show and shutdown desk?");
    case 0x40032:
        shutdown_reset = true;
        setup_state.step = 47;
        return open_confirm_dialog(id, "Quit console and change software?");
    case 0x40034: {
        const uint32_t programming = setup_option_id("Programming");
        // enabled is the new state, not the present one. From Programming 0 this sets Programming
        // to 1 and auto backup to 0; from any other value it sets Programming to 0 and auto backup
        // to 1, so the two stay opposite.
        const bool enabled = setup_value(programming) == 0;
        set_setup_value(programming, enabled ? 1 : 0);
        set_setup_value(opt_auto_backup, enabled ? 0 : 1);
        mark_window_dirty(id);
        return 1;
    }
    case 0x4003F:
        // Uses the same step 5 as QUIT; shutdown_reset set to true is what makes it a reset.
        shutdown_reset = true;
        setup_state.step = 5;
        return open_confirm_dialog(id, "Change needs a restart.  Reset desk?");
    case 0x40043:
        // No question is asked: step 64 is armed and run in the same call.
        setup_state.step = 64;
        return run_now(id);
    // The newest stable (0) or beta (2) software from the report server.
    case 0x40044: return call_hook(SubsystemHook::request_software_update, 0);
    case 0x40046: return call_hook(SubsystemHook::request_software_update, 2);
    case 0x40045: return call_hook(SubsystemHook::request_head_library_update);
    case 0x40047: return start_recreate_index_job();
    case 0x40048: return select_user_action(id);
    default: return 1;
    }
}

// For callers without a window id: the setup window is told to open first, then the action runs
// against it, so its dialogs and redraws belong to that window.
int run_setup_action(uint32_t code, int a, int b) {
    send_window_message(setup_window_id, message_command, command_open, 0);
    return execute_setup_action(setup_window_id, code, a, b);
}
