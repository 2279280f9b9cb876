#pragma once
// What the playback operations call in other parts of the console (windows, legends, key macros,
// step commands, multi-console sync, pages, tests, chase timing) and the console options they read.
// Each hook is installed by its owner; until then the defaults count the calls (tests read them) or,
// for the page load, do the least the playbacks need.
#include <cstdint>
#include <string>
#include <vector>

struct CueStack;
struct Cue;

// Console options read by the playback operations.
struct PlaybackOptions {
    uint16_t go_reasserts = 0;          // "Go reasserts channels": 0 All inc tracked, 1 Non tracked, 2 All no fade
    uint16_t ltp_threshold = 0;         // "Level above 0 to activate LTP", compared with levels 0-256
    uint16_t playback_sync_type = 0;    // "Playback sync type": bit 0 sync, bit 4 page
    uint16_t playback_sync_slave_mode = 0;
    uint16_t tap_to_time_buttons = 0;   // "Tap to time buttons": 1 GO, 3 S + GO, 4 S + FLASH, 5 S + PAUSE
    uint16_t stomp_playbacks = 0;       // "Stomp playbacks"
    bool fader_off_zero_reasserts = false;   // "Fader off zero reasserts channels"
    uint16_t split_crossfade = 0;       // "Split crossfade": 0 No
    uint16_t console_type = 0;          // console type word: 2 with a compact layout
    uint16_t console_mode = 0;          // "Console mode (advanced settings)"
    uint16_t fader_layout = 0;          // console-side fader-layout word of the compact console
    bool multi_console_kind8 = false;   // multi-console control of kind 8 is in use
};
extern PlaybackOptions playback_options;
// Playback sync messages go out when "Playback sync type" has bit 0 or the stack asks for them.
bool playback_sync_on(const CueStack* stack);

struct PlaybackHooks {
    // Multi-console playback sync messages.
    void (*sync_send_go)(uint16_t p);
    void (*sync_send_jump)(uint16_t p, uint16_t step);
    void (*sync_send_level)(uint16_t p, uint16_t level);
    void (*sync_send_activate)(uint16_t p, uint16_t level);
    void (*sync_send_release)(uint16_t p);
    void (*sync_mark_cue_channels)(uint16_t cue);
    // Windows and legends.
    void (*update_playback_legend)(uint16_t p);
    void (*mark_playbacks_dirty)();
    void (*mark_window_dirty)(int window);
    void (*mark_all_windows_dirty)();
    void (*refresh_stack_windows)(uint16_t p);
    void (*stack_window_end_choose)();
    void (*cue_window_end_choose)();
    void (*set_tap_flag)();
    bool (*window_open)(int window);
    // Step commands of a step (macro, bang and audio texts) and the first step's commands.
    void (*run_first_step_commands)(uint16_t p);
    void (*run_step_bang_text)(uint16_t p, uint16_t step);
    void (*run_step_macro_text)(uint16_t p, uint16_t step);
    void (*play_step_audio)(uint16_t p, uint16_t step);
    void (*stop_audio_player)(uint16_t p);
    // Key macros.
    void (*trigger_key_macro)(uint16_t macro, int mode, uint16_t p);
    void (*stop_key_macro)(uint16_t macro);
    void (*run_key_macro_step)(int key, int code, uint32_t place, uint32_t value);
    // Timecode recording of the cue stack window.
    bool (*stack_timecode_recording)(const CueStack* stack);
    void (*stop_stack_timecode_recording)(const CueStack* stack);
    void (*stack_timecode_store_step)(uint16_t p);
    // Tests of stacks and cues.
    void (*stop_stack_test)(uint16_t stack);
    void (*stop_stack_cue_test)(uint16_t stack);
    // The programmer's manual step keys of a Prog Master stack.
    void (*programmer_step_key)(int key);
    // Pages: loading a page's stack into a playback and reloading it after a release.
    void (*load_page_stack_into_playback)(uint16_t p, uint16_t page);
    void (*reload_playback_from_page)(uint16_t p, uint16_t page);
    // The control surface re-reads a playback fader.
    void (*fader_resync)(uint16_t p);
    // Rights and multi-console change tracking.
    bool (*user_may_modify)();
    bool (*check_sync_allowed)();
    void (*cue_stack_changed)(uint16_t stack);
    void (*cue_changed)(uint16_t cue);
    // Chase and FX timing of the stack's chase block and of an FX.
    void (*recalc_chase_timing)(CueStack* stack);
    // The chase block's "Direction": 1 forward, else backward.
    uint16_t (*chase_direction)(const CueStack* stack);
    void (*compute_fx_step_sizes)(Cue* cue, uint16_t fx_index, uint32_t change_mask);
    // The engine copy of a cue's FX for a playback (command 26).
    void (*post_cue_fx_to_playback)(uint16_t p, uint16_t cue);
    // The wing source settings (command 5).
    void (*post_wing_settings)(uint16_t wing, uint32_t first, uint32_t second, uint16_t a, uint16_t b);
    // The fade time of a typed level expression, in engine ticks.
    uint16_t (*parse_level_fade_time)(const char* text);
    bool (*shift_held)();
    // A physical fader was moved since start-up.
    bool (*fader_moved)();
};
PlaybackHooks& playback_hooks();
// Puts every hook back to its default and clears the recorded calls.
void reset_playback_hooks();

// What the default hooks saw, in order ("name p a b"), for tests.
std::vector<std::string>& playback_hook_calls();
