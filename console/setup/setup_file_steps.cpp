// SETUP's settings files, profiles, backups and the new show, as conversations: a question, the
// file chooser or a typed name, and the step that acts on the answer.
// Before any Qt header: the head records have a member named like a Qt keyword.
#include "core/show/dimmer_curves.h"
#include "core/net/show_grab.h"
#include "core/show/channel_slots.h"

#include "console/setup/setup_file_steps.h"
#include "console/setup/setup_system_steps.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <system_error>

#include "console/setup/file_manager.h"
#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "core/engine/control_surface.h"
#include "core/services/file_access.h"
#include "core/files/head_type_exchange.h"
#include "core/files/library_files.h"
#include "core/files/new_show_settings.h"
#include "core/files/settings_record.h"
#include "core/files/settings_to_engine.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_file_peek.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/status_file.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"
#include "core/show/users.h"

namespace {

constexpr const char* backup_folder = "backuparchive";

void clear_line() { show_message("", false); }

void choose_file(const char* folder, const char* filter, int flags) {
    if (auto choose = window_hooks().open_file_chooser) choose(setup_window_id, folder, filter, flags);
}

// Runs the armed step at once on a yes.
int confirm_now(int id) {
    set_command_line_text("Y");
    return run_setup_step(id, 0);
}

// A question when heads are patched, else straight on.
int ask_when_patched(int id, uint16_t step, const char* question) {
    setup_state.step = step;
    if (patched_head_count == 0) return confirm_now(id);
    return open_confirm_dialog(id, question);
}

// The confirmation of a load: on yes the next step and the file chooser, else the end.
int confirmed_then_choose(uint16_t next, const char* folder, const char* filter, int flags) {
    close_confirm_dialog();
    if (!setup_answered_yes()) {
        setup_state.step = 0;
        clear_line();
        return 1;
    }
    setup_state.step = next;
    clear_line();
    choose_file(folder, filter, flags);
    return 1;
}

int step_profile_name() {
    char path[path_buffer_size];
    if (!setup_typed_show_file(path, "mpr")) return 1;
    clear_line();
    if (save_profile_file(current_show_name, path))
        show_message("Saved profile", false);
    else
        show_message("Unable to save - check Hard Drive", true);
    return 1;
}

// A profile brings the console settings it holds (never the network services or addresses) and
// the show it names.
int step_profile_chosen() {
    setup_state.step = 0;
    // Without a profile (the start-up question answered no) only the follow-up runs.
    if (command_line_text[0] != 0) {
        char profile[path_buffer_size], show[path_buffer_size] = "";
        std::snprintf(profile, sizeof profile, "%s", command_line_text);
        setup_state.status_load_flags = settings_mask_status_options;
        if (!load_profile_settings(data_path_utf8(profile), show, uint16_t(setup_state.status_load_flags))) {
            show_message("Unable to load profile", true);
            return 1;
        }
        post_settings_to_engine();
        mark_all_windows_dirty();
        if (show[0] == 0) {
            show_message("Profile loaded", false);
        } else {
            engine::reset_all_faders();
            setup_load_show(show);
        }
    }
    force_slave_resync();
    // A start in EXECUTE that asked for a profile left the window's grid-size view to this step.
    if (setup_value(opt_run_in_execute)) call_hook(SubsystemHook::set_exec_window_grid_size_mode, 1);
    return 1;
}

// A backup is copied into the show folder under its place in the backup folder and loaded from
// there; a chosen file outside the backup folder is refused.
int step_backup_chosen() {
    namespace fs = std::filesystem;
    setup_state.step = 0;
    if (command_line_text[0] == 0) {
        show_message("Cancelled", true);
        return 1;
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(data_path_utf8(backup_folder)), ec);
    const fs::path chosen = fs::weakly_canonical(fs::path(data_path_utf8(command_line_text)), ec);
    const fs::path inside = chosen.lexically_relative(root);
    if (ec || inside.empty() || *inside.begin() == "..") {
        show_message("Not a backup file", true);
        return 1;
    }
    char target[path_buffer_size];
    std::snprintf(target, sizeof target, "%s/%s", show_dir_path(), inside.generic_string().c_str());
    fs::create_directories(fs::path(data_path_utf8(target)).parent_path(), ec);
    const std::string source = chosen.string();
    if (!copy_file_with_progress(data_path_utf8(target), source.c_str())) {
        show_message("Unable to copy backup", true);
        return 1;
    }
    setup_state.load_with_settings = 0;
    // The copy on the hard disk is loaded, whichever drive the backup was chosen on.
    forget_chosen_file();
    set_command_line_text(target);
    setup_state.step = 4;
    return run_setup_step(setup_window_id, 0);
}

int step_settings_chosen() {
    setup_state.step = 0;
    if (command_line_text[0] == 0) {
        show_message("Cancelled", true);
        return 1;
    }
    char path[path_buffer_size];
    std::snprintf(path, sizeof path, "%s", command_line_text);
    const int loaded = load_settings_file(data_path_utf8(path));
    post_settings_to_engine();
    clear_line();
    mark_all_windows_dirty();
    // The loaded settings hold the desk's lamp levels and the window layouts its buttons recall.
    update_panel_lamps();
    call_hook(SubsystemHook::update_layout_buttons);
    if (loaded) show_message("Settings loaded", false);
    force_slave_resync();
    return 1;
}

// The console's default settings are only overwritten on purpose: with SHIFT and CTRL held.
int step_settings_name() {
    char path[path_buffer_size];
    if (!setup_typed_show_file(path, "set")) return 1;
    const char* base = std::strrchr(path, '/');
    if (strcasecmp(base ? base + 1 : path, "defaults.set") == 0 && !(shift_held() && ctrl_held())) return 1;
    clear_line();
    const int saved = save_settings_file(path);
    mark_all_windows_dirty();
    if (saved)
        show_message("Settings saved", false);
    else
        show_message("Unable to save - check Hard Drive", true);
    return 1;
}

// The new show: the current one leaves memory, saved files stay on disk.
int step_new_show() {
    setup_state.step = 0;
    close_confirm_dialog();
    // The answer is on the command line, which clearing the line empties: read it first.
    const bool yes = setup_answered_yes();
    clear_line();
    if (!yes) return 1;
    // The new show has no name until it is saved: an autosave half written for the old show, a
    // later save's overwrite question and the shut-down autosave must not reach the old show's
    // files with it.
    abort_autosave();
    show_save_state.autosave_requested = false;
    setup_state.pending_show_path[0] = 0;
    // A restart before the new show is saved does not bring the old show back.
    write_status_show_name("");
    clear_show_file_tables();
    // A new show starts with the built-in curves and the heads folder's user curves.
    init_dimmer_curves();
    // The new show's own settings under a fresh backup name, then the saved defaults over them.
    load_default_settings();
    rebuild_after_show_load();
    engine::reset_all_faders();
    reinit_after_show_load(true);
    // Edits half made in other windows belonged to the old show.
    cancel_all_windows(setup_window_id);
    mark_all_windows_dirty();
    // The new show starts in the programming mode chosen next.
    return open_programming_mode_list(setup_window_id, "Select programming mode (if unsure select Normal)",
                                      setup_step_new_show_mode);
}

// The media-server demo show, once the erase of the current show is confirmed.
int step_media_demo() {
    if (!user_may_program()) {
        show_message("Not allowed at this user level", true);
        return 1;
    }
    close_confirm_dialog();
    setup_state.step = 0;
    const bool yes = setup_answered_yes();
    clear_line();
    if (yes) load_media_demo_show();
    return 1;
}

}  // namespace

int setup_save_profile_action(int id) {
    setup_state.step = setup_step_profile_name;
    return open_keyboard_dialog(id, "Enter profile name", "");
}

int setup_load_profile_action(int id) {
    if (!user_may_program()) return 1;
    setup_state.load_with_settings = 0;
    return ask_when_patched(id, setup_step_profile_confirmed, "Load will modify current show.  Is this ok?");
}

int ask_select_new_profile() {
    send_window_message(setup_window_id, message_command, command_open, 0);
    setup_state.step = setup_step_select_profile;
    return open_confirm_dialog(setup_window_id, "Select new profile?");
}

int ask_load_good_copy(const char* copy, bool last_show) {
    send_window_message(setup_window_id, message_command, command_open, 0);
    setup_state.step = setup_step_good_copy;
    char question[200];
    std::snprintf(question, sizeof question, last_show ? "Last show file damaged - load its copy %s?"
                                                       : "Show file damaged - load its copy %s?", copy);
    return open_confirm_dialog(setup_window_id, question);
}

int load_show_via_setup(const char* path) {
    show_message("Loading show - may take some time", false);
    // An ordinary show load of this path, whatever settings load SETUP was in the middle of.
    setup_state.load_with_settings = 0;
    // Not the file the chooser last took, wherever that one was.
    forget_chosen_file();
    set_command_line_text(path);
    setup_state.step = 4;
    return continue_setup_step();
}

int load_settings_via_setup(const char* path) {
    set_command_line_text(path);
    setup_state.step = setup_step_settings_chosen;
    return continue_setup_step();
}

int setup_load_backup_action(int id) {
    setup_state.load_with_settings = 0;
    // The head editor's unsaved changes go with the show: always asked then.
    if (head_type_edited) {
        setup_state.step = setup_step_backup_confirmed;
        return open_confirm_dialog(id, "Load will erase current show, and lose Head Editor changes?");
    }
    return ask_when_patched(id, setup_step_backup_confirmed, "Load will erase current show from memory?");
}

int setup_load_settings_action(int id) {
    if (!user_may_program()) return 1;
    return ask_when_patched(id, setup_step_settings_confirmed, "Load will modify current settings.  Is this ok?");
}

int setup_save_settings_action(int id) {
    if (!user_may_program()) return 1;
    setup_state.step = setup_step_settings_name;
    return open_keyboard_dialog(id, "Enter settings file name", "");
}

int setup_new_show_action(int id) {
    if (!user_may_program()) return 1;
    setup_state.load_with_settings = 0;
    setup_state.step = setup_step_new_show;
    return open_confirm_dialog(id, head_type_edited ? "Erase current show from memory, and lose Head Editor changes?"
                                                    : "Erase current show from memory (saved shows remain on disk) ?");
}

int run_setup_file_step(int) {
    switch (setup_state.step) {
    case setup_step_new_show: return step_new_show();
    case setup_step_settings_confirmed:
        return confirmed_then_choose(setup_step_settings_chosen, show_dir_path(), ".set", 0x110);
    case setup_step_settings_chosen: return step_settings_chosen();
    case setup_step_settings_name: return step_settings_name();
    case setup_step_backup_confirmed:
        return confirmed_then_choose(setup_step_backup_chosen, data_path_utf8(backup_folder), ".s", 0x8);
    case setup_step_backup_chosen: return step_backup_chosen();
    case setup_step_profile_name: return step_profile_name();
    case setup_step_profile_confirmed:
        return confirmed_then_choose(setup_step_profile_chosen, show_dir_path(), ".mpr", 0x10);
    case setup_step_profile_chosen: return step_profile_chosen();
    case setup_step_select_profile:
        if (setup_answered_yes()) return confirmed_then_choose(setup_step_profile_chosen, show_dir_path(), ".mpr", 0x10);
        // Not yes: the profile choice ends as one left without a choice.
        close_confirm_dialog();
        clear_line();
        set_command_line_text("");
        setup_state.step = setup_step_profile_chosen;
        return step_profile_chosen();
    case setup_step_good_copy: {
        const bool yes = setup_answered_yes();
        close_confirm_dialog();
        clear_line();
        set_command_line_text("");
        setup_state.step = 0;
        if (!yes) {
            // The damaged show stays named by the status files; the next start asks again.
            offered_good_copy[0] = 0;
            show_message("Not confirmed", true);
            return 1;
        }
        if (take_offered_good_copy())
            force_slave_resync();
        else
            show_message("Could not load last show file", true);
        return 1;
    }
    case setup_step_media_demo: return step_media_demo();
    default: return 0;
    }
}
