#pragma once
// What the show files use of the patch, the console shell, the engine and the programmer, in one
// place until those subsystems provide it. Each hook has a default that records its calls, so
// tests can read them; the owners replace the pointers at start-up.
#include <cstdint>
#include <string>
#include <vector>

struct ShowPatchHooks {
    uint32_t (*channel_count)();
    // Head type id of the channel's head, 0 when the channel is not patched.
    uint16_t (*personality_id)(uint32_t channel);
    uint16_t (*head_offset)(uint32_t channel);
    // The head type numbers its channels by element and this channel's element is 2 or more.
    bool (*later_element_channel)(uint32_t channel);
    bool (*channel_selected)(uint32_t channel);
    uint32_t (*last_patched_channel)();
};
extern ShowPatchHooks show_patch_hooks;

// The default patch behind show_patch_hooks: a channel count and heads placed on it.
void seam_patch_reset(uint32_t channel_count);
void seam_patch_head(uint32_t start, uint16_t channels, uint16_t personality_id);

struct FxInstance;

// What the reduced cue record asks of the programmer: per-channel speed, crossfade, size and offset
// of an FX instance computed from its own parameters.
struct ShowProgrammerHooks {
    void (*compute_fx_step_sizes)(FxInstance* fx, uint32_t parameter_mask);
};
extern ShowProgrammerHooks show_programmer_hooks;

struct ShowConsoleHooks {
    uint32_t (*engine_tick)();
    bool (*playback_start_mode)();
    bool (*heads_library_expanding)();
    uint16_t (*client_role)();
    const char* (*usb_stick_path)();
    const char* (*console_serial)();
    int (*console_universe_count)();
    // Rewrites the status file naming show (empty: none).
    void (*save_status_file)(const char* show);
    void (*send_console_status)();
    void (*mark_window_dirty)(int window);
    void (*set_activity_holdoff)(int seconds);
    // Builds every derived table after a load, in the fixed order of the show data model.
    void (*rebuild_after_load)();
    // Packs the icons the show uses beside a copy saved for the operator.
    void (*archive_show_extras)(const char* path);
};
extern ShowConsoleHooks show_console_hooks;

// Settings the save reads ("Auto backup", "Keep a backup archive", "Show file format").
struct ShowSaveSettings {
    uint16_t auto_backup = 0;          // 0 No, 1 On changes, 2 Always
    uint16_t keep_backup_archive = 0;  // 0 No, 1 Yes
    uint16_t show_file_format = 0;     // 8 reduced, 2 high-resolution FX times
};
extern ShowSaveSettings show_save_settings;

// What the recording defaults saw.
struct ShowSeamCalls {
    std::vector<std::string> status_file_names;
    uint32_t rebuilds = 0;
    uint32_t fx_step_sizes_computed = 0;
    std::vector<std::string> extras_archived;
    uint32_t console_status_sent = 0;
    uint32_t windows_marked = 0;
    std::vector<int> holdoffs;
    bool playback_start_mode = false;
    bool heads_expanding = false;
    uint16_t client_role = 0;
    std::string usb_stick_path;
    int universe_count = 64;
    uint32_t engine_tick = 0;   // used when tick_from_clock is false
    bool tick_from_clock = true;
};
extern ShowSeamCalls show_seam_calls;
void reset_show_file_seams();
