/*
 * Stands in for the rest of the console while show files are tested: each recorder notes its call
 * in the global file_hook_calls, which the test reads afterwards. reset_file_hook_recorder has to
 * run first, as it empties that record and points the hooks and the tick source at the recorders.
 * A test can then set the tick, the USB path or heads_expanding in the same struct to steer the
 * answers.
 */
#include "core/files/tests/file_hook_recorder.h"

#include "core/files/show_file_hooks.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/clock.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/patching.h"

#include <cstdio>

FileHookCalls file_hook_calls;

namespace {

// One tick is 30 ms of the clock, so 3000 ms gives tick 100.
uint32_t test_tick() {
    if (file_hook_calls.tick_from_clock) return uint32_t(platform::monotonic_ms() / 30);
    return file_hook_calls.engine_tick;
}
void status(const char* show) { file_hook_calls.status_file_names.push_back(show ? show : ""); }
void settings_a() { file_hook_calls.settings_changed += 'a'; }
void settings_b() { file_hook_calls.settings_changed += 'b'; }
void console_status(bool saved) { ++(saved ? file_hook_calls.console_status_sent : file_hook_calls.failed_saves_told); }
bool expanding() { return file_hook_calls.heads_expanding; }
const char* usb() { return file_hook_calls.usb_stick_path.c_str(); }
// The hold-off is read here because it matters while the archive is being written. The callback
// runs before this returns, so a caller sees the archive as finished at once.
void extras(const char* path, const std::function<void()>& written) {
    file_hook_calls.extras_archived.push_back(path);
    file_hook_calls.holdoff_ticks_while_archiving = keepalive_holdoff_ticks();
    if (written) written();
}
int window_dirty(const HookArgs&) {
    ++file_hook_calls.windows_marked;
    return 0;
}

}  // namespace

void reset_file_hook_recorder() {
    file_hook_calls = FileHookCalls{};
    show_file_hooks = ShowFileHooks{};
    show_file_hooks.save_status_file = &status;
    show_file_hooks.settings_changed_a = &settings_a;
    show_file_hooks.settings_changed_b = &settings_b;
    show_file_hooks.send_console_status = &console_status;
    show_file_hooks.heads_library_expanding = &expanding;
    show_file_hooks.usb_stick_path = &usb;
    show_file_hooks.archive_show_extras = &extras;
    set_subsystem_hook(SubsystemHook::mark_window_dirty, &window_dirty);
    set_engine_tick_source(&test_tick, nullptr);
    start_flags = StartFlags{};
    console_role = 0;
    console_universe_count = 64;
    set_setup_value(opt_auto_backup, 0);
    set_setup_value(opt_keep_backup_archive, 0);
    set_setup_value(opt_show_file_format, 0);
    test_patch_reset(512 * 4);
}

// The difference is unsigned, so it means ticks left only until the hold-off ends: an end of 130
// at tick 100 gives 30.
uint32_t keepalive_holdoff_ticks() { return panel_hardware.keepalive_holdoff_until - current_engine_tick(); }

void test_patch_reset(uint32_t channels) {
    // Rounds up to whole universes: 513 channels give 2 universes, or 1024 channels. Slots are
    // allocated again only when that size changes, but emptied on every call.
    const uint32_t universes = (channels + 511) / 512;
    if (patch_channel_count() != universes * 512) {
        console_settings.universe_count = uint16_t(universes);
        allocate_channel_slots();
    }
    reset_channel_slots();
}

// A type is made once per id, so a later call with another channel count still patches the type as
// first made.
void test_patch_head(uint32_t start, uint16_t channels, uint16_t type_id) {
    Personality* type = find_personality_by_id(type_id);
    if (!type) {
        char name[32];
        std::snprintf(name, sizeof name, "File test %u", unsigned(type_id));
        uint16_t id = type_id;
        register_personality(name, &id, channels, true, &type);
        if (!type) return;
        std::snprintf(type->manufacturer, sizeof type->manufacturer, "Test");
        std::snprintf(type->short_name, sizeof type->short_name, "%s", name);
        for (uint16_t k = 0; k < channels; ++k) {
            type->channels[k].attribute = k == 0 ? 0 : int(4 + k);
            type->channels[k].type = k == 0 ? channel_htp : channel_ltp;
        }
        finalise_personality_channels(type);
    }
    patch_personality_at(start, start, type, "");
}
