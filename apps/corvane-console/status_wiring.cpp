#include "apps/corvane-console/status_wiring.h"

#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/settings_record.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_load.h"
#include "core/files/small_status_files.h"
#include "core/files/status_file.h"
#include "core/input/subsystem_hooks.h"

#include <cstdio>

namespace {

int read_console_status(const HookArgs&) { return load_startup_status(); }

int read_status_file(const HookArgs& args) {
    char show[160] = "";
    int loaded = load_status_file(show, nullptr);
    if (args.out && args.out_size) std::snprintf(args.out, args.out_size, "%s", show);
    // The start-up show load takes only the media-server settings from the show.
    show_load_state.settings_load_mask = settings_mask_show_load;
    return loaded;
}

int restore_playbacks(const HookArgs& args) {
    return load_playback_status_file("show/playbackstatus.dat", std::time_t(args.a), uint32_t(args.b), args.c);
}

int write_playbacks(const HookArgs&) { return save_playback_status_file("show/playbackstatus.dat"); }

void save_status(const char* show) { save_status_file(show, nullptr); }

}  // namespace

void connect_status_files_to_console() {
    register_status_file_records();
    register_personality_records();
    register_patch_records();
    set_subsystem_hook(SubsystemHook::read_console_status, &read_console_status);
    set_subsystem_hook(SubsystemHook::load_status_file, &read_status_file);
    set_subsystem_hook(SubsystemHook::restore_playback_status, &restore_playbacks);
    set_subsystem_hook(SubsystemHook::write_playback_status, &write_playbacks);
    show_file_hooks.save_status_file = &save_status;
    show_file_hooks.settings_changed_a = &notify_settings_changed_hook_a;
    show_file_hooks.settings_changed_b = &notify_settings_changed_hook_b;
}
