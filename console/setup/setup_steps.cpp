// The SETUP conversation: an action asks a question and arms a step; the answer comes back on the
// command line with an Enter and the step carries the operation on.
// Before any Qt header: the head records have a member named like a Qt keyword.
#include "core/show/dimmer_curves.h"
#include "core/net/show_grab.h"
#include "core/show/channel_slots.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <strings.h>
#include <system_error>

#include "console/setup/setup_system_steps.h"
#include "console/setup/setup_import_steps.h"
#include "console/setup/setup_console_steps.h"
#include "console/setup/setup_remote_steps.h"
#include "console/setup/setup_file_steps.h"
#include "console/setup/setup_usb_save.h"
#include "console/setup/setup_views.h"
#include "console/setup/file_manager.h"
#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/icon_cache.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "core/files/extras_archive.h"
#include "core/files/held_show_load.h"
#include "core/services/file_access.h"
#include "core/files/settings_record.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"
#include "core/show/users.h"
#include "core/platform/clock.h"

bool setup_answered_yes() { return strcasecmp(command_line_text, "Y") == 0; }

void setup_safe_name(char* out, size_t size, const char* typed) {
    std::snprintf(out, size, "%s", typed);
    sanitize_file_name(out);
}

void setup_show_folder_file(char* path, const char* name, const char* ext) {
    std::snprintf(path, path_buffer_size, "%s/%s", show_dir_path(), name);
    set_file_extension_if_named(path, ext, true);
}

bool setup_typed_show_file(char* path, const char* ext) {
    setup_state.step = 0;
    close_keyboard_dialog();
    if (command_line_text[0] == 0) return false;
    char name[160];
    setup_safe_name(name, sizeof name, command_line_text);
    setup_show_folder_file(path, name, ext);
    return true;
}

namespace {

constexpr uint16_t reduced_format_bit = 0x8;

bool answered_yes() { return setup_answered_yes(); }
void clear_line() { show_message("", false); }

bool reduced_format() { return (show_file_format() & reduced_format_bit) != 0; }

// "<file name> in <folder>": the name first, so that the message line shows which file was saved
// also when the folder is long.
std::string name_then_folder(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return path;
    return std::string(slash + 1) + " in " + std::string(path, size_t(slash - path));
}

// Saves the current show to path; the current show path takes the name only once the file is
// written, so a failed save never points a later autosave at a name nobody confirmed.
int save_show_as(const char* target, bool reduced, const char* saved_format = nullptr) {
    char path[path_buffer_size];
    std::snprintf(path, sizeof path, "%s", target);
    if (reduced) add_reduced_suffix(path);
    char message[260];
    std::snprintf(message, sizeof message, "Trying to save %s.  May take some time", path);
    show_message(message, false);
    const bool closed = !recording_allowed();
    if (closed) send_window_message(setup_window_id, message_close);
    const int ok = save_show_file(data_path_utf8(path), 1);
    if (closed) post_window_message(setup_window_id, message_command, command_open);
    mark_all_windows_dirty();
    if (ok) {
        std::snprintf(current_show_name, sizeof current_show_name, "%s", path);
        if (!saved_format) saved_format = reduced ? "Show saved REDUCED FORMAT %s" : "Show saved %s";
        std::snprintf(message, sizeof message, saved_format, name_then_folder(path).c_str());
        show_message(message, false);
    } else {
        show_message("Unable to save - check Hard Drive", true);
    }
    return ok;
}

// The save of steps 66 and 26: the reduced bit holds for this save only.
void save_with_answer(const char* path, bool reduced_wanted) {
    const uint32_t format = setup_value(opt_show_file_format);
    const bool reduced = reduced_wanted && reduced_format();
    if (!reduced) set_setup_value(opt_show_file_format, format & ~reduced_format_bit);
    clear_line();
    save_show_as(path, reduced);
    set_setup_value(opt_show_file_format, format);
}

}  // namespace

int setup_load_show(const char* path, bool keep_show_name) {
    char message[260];
    std::snprintf(message, sizeof message, "Loading show %s.  May take some time", path);
    show_message(message, false);
    // The current show's icons are packed beside it before the next show's replace them.
    const std::string current = data_path_utf8(current_show_name);
    if (current_show_name[0] && current != data_path_utf8(path)) archive_show_extras(current_show_name);
    const bool with_settings = setup_state.load_with_settings != 0;
    // A new show starts from the built-in curves and the heads folder's user curves; the show's
    // own curves replace them.
    const int ok =
        load_show_keeping_held(data_path_utf8(path), setup_state.load_with_settings, [] { init_dimmer_curves(); });
    setup_state.load_with_settings = 0;
    if (ok) {
        if (!keep_show_name) std::snprintf(current_show_name, sizeof current_show_name, "%s", path);
        clear_line();
        reinit_after_show_load(true);
        if (load_show_extras(data_path_utf8(path))) refresh_show_icons();
        rebuild_generated_icon_table();
        show_message(with_settings ? "Console settings + show loaded" : "Show loaded", false);
        return 1;
    }
    // The file did not read whole: the show held before stays, under its own name, and the
    // operator reads why; a good copy of the file is offered when it has one.
    const CommandLineMessage last = current_command_line_message();
    clear_command_line();
    reinit_after_show_load(true);
    if (!last.text.empty()) show_message(last.text.c_str(), true);
    char copy[path_buffer_size] = "";
    HookArgs find;
    find.text = path;
    find.out = copy;
    find.out_size = sizeof copy;
    find.b = 1;   // only named: the show held now stays until the operator says yes
    if (call_hook(SubsystemHook::load_good_copy_of_show, find) == 2 && copy[0]) {
        std::snprintf(offered_good_copy, sizeof offered_good_copy, "%s", copy);
        std::snprintf(offered_show_name, sizeof offered_show_name, "%s", path);
        ask_load_good_copy(copy, false);
    }
    return 0;
}

namespace {

// The target of the pending save of step 66, between the name and the reduced-format answer.
char pending_save_path[path_buffer_size];

// The file a confirmed overwrite writes: the name just confirmed, else the current show, always
// as a show file, so the question names the file the answer writes.
void overwrite_target(char (&path)[path_buffer_size]) {
    std::snprintf(path, sizeof path, "%s", setup_state.pending_show_path[0] ? setup_state.pending_show_path : current_show_name);
    set_file_extension(path, "shw", true);
}

int step_save_name() {
    if (command_line_text[0] == 0 && !setup_state.pending_show_path[0] && !current_show_name[0]) {
        // A show never saved has no file that Return could overwrite: the name is asked again.
        setup_state.step = 1;
        return open_keyboard_dialog(setup_window_id, "Enter show name", "");
    }
    if (command_line_text[0] == 0) {
        setup_state.pending_show_path[0] = 0;
        char target[path_buffer_size];
        overwrite_target(target);
        char question[260];
        std::snprintf(question, sizeof question, "Overwrite %s file?", target);
        setup_state.step = 26;
        return open_confirm_dialog(setup_window_id, question);
    }
    char name[160];
    setup_safe_name(name, sizeof name, command_line_text);
    setup_show_folder_file(pending_save_path, name, "shw");
    setup_state.step = 66;
    if (std::FILE* f = fopen_utf8(data_path_utf8(pending_save_path), "rb")) {
        std::fclose(f);
        char question[260];
        std::snprintf(question, sizeof question, "Overwrite existing %s.shw file?", name);
        setup_state.step = 26;
        // The overwrite answer saves to the name just confirmed.
        std::snprintf(setup_state.pending_show_path, sizeof setup_state.pending_show_path, "%s", pending_save_path);
        return open_confirm_dialog(setup_window_id, question);
    }
    clear_line();
    if (reduced_format())
        return open_confirm_dialog(setup_window_id, "Save in Reduced Show format (only loadable in v1.7.2.0 and above)");
    setup_state.step = 0;
    save_with_answer(pending_save_path, true);
    return 1;
}

int step_overwrite() {
    setup_state.step = 0;
    close_confirm_dialog();
    if (!answered_yes()) {
        show_message("Show NOT saved", true);
        setup_state.pending_show_path[0] = 0;
        return 1;
    }
    char path[path_buffer_size];
    overwrite_target(path);
    setup_state.pending_show_path[0] = 0;
    save_with_answer(path, true);
    return 1;
}

// The settings groups a load with the console settings can take, bit n the n-th entry.
const SelectChoice status_options[] = {
    {1u << 0, "Load DMX I/O"},  {1u << 1, "Load Wings"},        {1u << 2, "Load Remote"},
    {1u << 3, "Load Mode"},     {1u << 4, "Load Network"},      {1u << 5, "Load Media Server"},
    {1u << 6, "Load MIDI/SMPTE"}, {1u << 7, "Load Ports"},      {1u << 8, "Load Multi console"},
    {1u << 9, "Load Hardware"}, {1u << 10, "Load Keldnet"},
};

}  // namespace

int choose_status_options(int id) {
    setup_state.status_load_flags = settings_mask_status_options;
    setup_state.step_stamp = current_engine_tick();
    return open_select_dialog(id, "Select status options, then press DONE", status_options, int(std::size(status_options)),
                              0, &setup_state.status_load_flags, nullptr);
}

namespace {

// The load confirmed: the file chooser, then the status options when the settings come too.
int step_load_confirmed() {
    if (!answered_yes()) {
        setup_state.step = 0;
        setup_state.load_with_settings = 0;
        clear_line();
        return 1;
    }
    clear_line();
    setup_state.status_load_flags = settings_mask_show_load;
    setup_state.step = setup_state.load_with_settings ? 49 : 4;
    if (auto choose = window_hooks().open_file_chooser) choose(setup_window_id, show_dir_path(), ".s", 0x110);
    return 1;
}

int step_load_settings_chosen() {
    close_select_dialog();
    if (command_line_text[0] == 0) {
        show_message("Cancelled", false);
        setup_state.step = 0;
        setup_state.load_with_settings = 0;
        return 1;
    }
    std::snprintf(setup_state.pending_show_path, sizeof setup_state.pending_show_path, "%s", command_line_text);
    setup_state.step = 4;
    return choose_status_options(setup_window_id);
}

int step_load() {
    setup_state.step = 0;
    const bool with_settings = setup_state.load_with_settings && setup_state.pending_show_path[0];
    close_select_dialog();
    if (!with_settings && command_line_text[0] == 0) {
        show_message("Cancelled", true);
        setup_state.load_with_settings = 0;
        return 1;
    }
    char path[path_buffer_size];
    std::snprintf(path, sizeof path, "%s", with_settings ? setup_state.pending_show_path : command_line_text);
    setup_state.pending_show_path[0] = 0;
    // The show's settings record applies only the groups chosen; an ordinary load takes the
    // media servers alone.
    show_load_state.settings_load_mask = uint16_t(with_settings ? setup_state.status_load_flags : settings_mask_show_load);
    // A show from the removable drive is only a visitor until it has a name on the hard disk.
    const bool from_usb = get_chosen_file(nullptr) != 0;
    const int loaded = setup_load_show(path, from_usb);
    show_load_state.settings_load_mask = settings_mask_show_load;
    if (loaded && from_usb) {
        setup_state.step = setup_step_save_to_hard_disk;
        setup_state.step_stamp = current_engine_tick();
        open_keyboard_dialog(setup_window_id, "Enter name to save show to hard disk?", "");
    } else if (loaded) {
        // The linked slaves and visualisers check their copy against the new show.
        force_slave_resync();
    }
    return 1;
}

// The show just loaded from the drive is saved into the show folder under the typed name, else
// under the name it had on the drive.
int step_save_to_hard_disk() {
    setup_state.step = 0;
    close_keyboard_dialog();
    char name[160] = "";
    if (command_line_text[0]) {
        setup_safe_name(name, sizeof name, command_line_text);
    } else {
        char chosen[160];
        if (!get_chosen_file(chosen)) return 1;
        const std::string stem = std::filesystem::path(chosen).stem().string();
        setup_safe_name(name, sizeof name, stem.c_str());
    }
    if (!name[0]) {
        setup_state.step = 26;
        return open_confirm_dialog(setup_window_id, "Overwrite existing .shw file?");
    }
    char path[path_buffer_size];
    setup_show_folder_file(path, name, "shw");
    clear_line();
    if (save_show_as(path, reduced_format(), "Show saved to hard drive %s")) force_slave_resync();
    return 1;
}

int step_universe_count() {
    close_keyboard_dialog();
    setup_state.step = 0;
    const long n = std::atol(command_line_text);
    char message[80];
    if (n < 4 || n > console_universe_count) {
        std::snprintf(message, sizeof message, "Universe must be between 4 and %i", console_universe_count);
        show_message(message, true);
        return 1;
    }
    if (last_patched_channel() > uint32_t(n) * 512 + 1) {
        show_message("Channels patched above requested number of universes", true);
        return 1;
    }
    settings_record_state.configured_universes = uint32_t(n);
    shutdown_reset = true;
    shutdown_console(1, 10);
    return 1;
}

int step_user_chosen() {
    setup_state.step = 0;
    if (command_line_text[0] == 0) {
        show_message("Cancelled", true);
        return 1;
    }
    const long n = std::atol(command_line_text);
    clear_line();
    // Only a user of the list: a number typed for an unused entry changes nothing.
    if (n >= 1 && n <= 9 && (user_table[n].rights & 0xff) == 0) return 1;
    if (n == 0 || (n >= 1 && n <= 9 && !user_has_password(uint16_t(n)))) {
        set_current_user(uint32_t(n));
        mark_all_windows_dirty();
        setup_soft_buttons(setup_window_id);
    } else if (n >= 1 && n <= 9) {
        setup_state.login_user = uint16_t(n);
        setup_state.step = 68;
        open_keyboard_dialog(setup_window_id, "Enter password", "");
    }
    return 1;
}

int step_password() {
    setup_state.step = 0;
    if (command_line_text[0] == 0) return 1;
    const uint16_t user = setup_state.login_user;
    setup_state.login_user = 0;
    // Compared as salted hashes; the typed text leaves the command line either way.
    const bool matches = check_user_password(user, command_line_text);
    set_command_line_text("");
    if (!matches) {
        show_message("Incorrect password", true);
        return 1;
    }
    set_current_user(user);
    show_message("Changed user", false);
    mark_all_windows_dirty();
    setup_soft_buttons(setup_window_id);
    return 1;
}

int step_shutdown() {
    close_confirm_dialog();
    const bool yes = answered_yes();
    setup_state.step = 0;
    clear_line();
    // Answered either way, a power-fail countdown is over: yes shuts down now, no keeps running.
    delayed_shutdown_tick = 0;
    // A declined reset leaves no restart behind for a later stop.
    if (yes) shutdown_console(1, 1);
    else shutdown_reset = false;
    return 1;
}

// Before a software change the start script moves into the init folder, on console hardware,
// where it exists; a file move, no shell.
void move_start_script() {
    namespace fs = std::filesystem;
    const fs::path script = "/etc/corvanesw/voskstartup";
    std::error_code ec;
    if (!fs::exists(script, ec)) return;
    fs::rename(script, fs::path("/etc/init.d") / script.filename(), ec);
}

int step_change_software() {
    close_confirm_dialog();
    const bool yes = answered_yes();
    setup_state.step = 0;
    clear_line();
    if (!yes) {
        shutdown_reset = false;
        return 1;
    }
    if (std::FILE* f = fopen_utf8(data_path_utf8("upgradesoftware"), "wb")) std::fclose(f);
    move_start_script();
    shutdown_console(1, 8);
    return 1;
}

// A copy at the typed path, with the show extension; the current show keeps its own name.
// Without a path there is no file to write, and nothing happens.
int step_save_copy() {
    setup_state.step = 0;
    close_keyboard_dialog();
    if (command_line_text[0] == 0) return 1;
    char path[path_buffer_size];
    // A path the show path cannot hold whole would be cut into the name of another file.
    if (std::strlen(command_line_text) + std::strlen(".shw") >= sizeof path) {
        show_message("Unable to save", true);
        return 1;
    }
    std::snprintf(path, sizeof path, "%s", command_line_text);
    set_file_extension(path, "shw", true);
    clear_line();
    save_show_with_message(data_path_utf8(path));
    return 1;
}

int step_idle(int id, int key_flags) {
    if (!(command_mode & mode_active_mask)) command_mode |= mode_set;
    apply_command_to_selection(id, uint32_t(key_flags ? key_flags : window_key_press | 13));
    mark_window_dirty(id);
    return 1;
}

}  // namespace

int run_setup_step(int id, int key_flags) {
    switch (setup_state.step) {
    case 0: return step_idle(id, key_flags);
    case 1: return step_save_name();
    case 3: return step_load_confirmed();
    case 4: return step_load();
    case setup_step_save_to_hard_disk: return step_save_to_hard_disk();
    case setup_step_import_mode:
    case setup_step_import_file:
    case setup_step_export_name:
    case setup_step_import_run:
    case setup_step_palette_options:
    case setup_step_import_heads: return run_setup_import_step(id);
    case 49: return step_load_settings_chosen();
    case 5: return step_shutdown();
    case 19: return step_universe_count();
    case 26: return step_overwrite();
    case 45:
        setup_state.step = 0;
        if (!answered_yes()) {
            show_message("Not confirmed", true);
            return 1;
        }
        clear_line();
        setup_state.step = 19;
        {
            char prompt[80];
            std::snprintf(prompt, sizeof prompt, "Change number of universes, maximum %i", console_universe_count);
            set_keyboard_dialog_keypad();
            open_keyboard_dialog(setup_window_id, prompt, "");
        }
        return 1;
    case 47: return step_change_software();
    case setup_step_erase_thumbs: {
        const ConsoleWindow* w = console_window(id);
        return media_erase_thumbs_answered(w && w->columns ? w->cursor / w->columns : UINT32_MAX);
    }
    case 64: return step_save_copy();
    case setup_step_usb_name:
    case setup_step_usb_save: return run_setup_usb_step(id);
    case setup_step_show_outcome: return show_outcome_answered();
    case setup_step_serial_number:
    case setup_step_timecode: return run_setup_console_step(id);
    case 55: return welcome_choice_answered();
    case 56:
        close_select_dialog();
        setup_state.step = 0;
        return 1;
    case 66:
        setup_state.step = 0;
        close_confirm_dialog();
        save_with_answer(pending_save_path, answered_yes());
        return 1;
    case setup_step_new_show:
    case setup_step_settings_confirmed:
    case setup_step_settings_chosen:
    case setup_step_settings_name:
    case setup_step_backup_confirmed:
    case setup_step_backup_chosen:
    case setup_step_profile_name:
    case setup_step_profile_confirmed:
    case setup_step_profile_chosen:
    case setup_step_select_profile:
    case setup_step_good_copy:
    case setup_step_media_demo: return run_setup_file_step(id);
    case setup_step_touch_calibration:
    case setup_step_host_name:
    case setup_step_zones_chosen:
    case setup_step_zone_action:
    case setup_step_take_control:
    case setup_step_release_control:
    case setup_step_takeover_snapshot:
    case setup_step_takeover_all:
    case setup_step_grab_confirmed:
    case setup_step_grab_console:
    case setup_step_grab_run:
    case setup_step_training: return run_setup_console_step(id);
    case setup_step_remote_confirm:
    case setup_step_remote_chosen:
    case setup_step_remote_wing_confirm: return run_setup_remote_step(id);
    case setup_step_new_show_mode:
    case setup_step_console_mode:
    case setup_step_prog_mode_confirm:
    case setup_step_control_choice:
    case setup_step_control_zones:
    case setup_step_control_universes:
    case setup_step_control_universe:
    case setup_step_firmware_file: return run_setup_system_step(id);
    case 67: return step_user_chosen();
    case 68: return step_password();
    default: return 1;
    }
}

int continue_setup_step() { return run_setup_step(setup_window_id, 0); }
