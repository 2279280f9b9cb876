/*
 * Owns the playback options and the single hook table through which playback code calls other
 * parts of the console. One macro list names the hooks; it is expanded once to check at compile
 * time that its length fits the struct, and once to find hooks that still hold their neutral
 * function.
 */
#include "core/programmer/playback_seam.h"

#include "core/programmer/playback_stack_fields.h"

PlaybackOptions playback_options;

// A null stack has no option bits, so then the console option alone decides.
bool playback_sync_on(const CueStack* s) { return (playback_options.playback_sync_type & 1) || stack_has_b(s, sb_send_state); }

PlaybackHooks& playback_hooks() {
    static PlaybackHooks hooks;
    return hooks;
}

void reset_playback_hooks() { playback_hooks() = PlaybackHooks{}; }

// A new hook needs an entry here as well as its member in PlaybackHooks; otherwise the size check
// below stops the build.
#define CORVANE_PLAYBACK_HOOK_NAMES(X)                                                              \
    X(sync_send_go) X(sync_send_jump) X(sync_send_level) X(sync_send_activate) X(sync_send_release) \
    X(sync_send_page) X(sync_send_swop_mode) X(sync_send_swop) \
    X(sync_mark_cue_channels) X(refresh_stack_windows) X(stack_window_end_choose) X(stack_window_show_playback) X(stack_window_toggle_view)                   \
    X(cue_window_end_choose) X(set_tap_flag) X(window_open)               \
    X(run_step_bang_text) X(play_step_audio) X(stop_audio_player) X(player_layer_time) X(run_real_time_automations) \
    X(stack_timecode_recording)                                                 \
    X(stop_stack_timecode_recording) X(stack_timecode_store_step) \
    X(programmer_step_key) X(mark_shown_grids_changed) X(fader_resync) X(fader_moved) \
    X(check_sync_allowed) X(cue_changed) X(palette_changed) X(send_remove_palette) X(recalc_chase_timing)                \
    X(chase_direction) X(await_command_dialog) X(await_playback_name) X(close_command_dialogs) X(open_choice_dialog) \
    X(command_source_window) X(source_window_items) X(exec_source_item) X(copy_selected_cues_to_playback) X(renumber_exec_grid_items) \
    X(exec_grid_playback_button) X(exec_grid_playback_item) X(exec_grid_item_state) X(set_zone_universes) X(zone_universes_state)

#define CORVANE_COUNT_HOOK(name) +1
// Each name expands to +1, so three names would give 0 +1 +1 +1 = 3 pointers. This holds only
// while the struct contains nothing but function pointers.
static_assert(sizeof(PlaybackHooks) == (0 CORVANE_PLAYBACK_HOOK_NAMES(CORVANE_COUNT_HOOK)) * sizeof(void (*)()),
              "every hook is in the list");
#undef CORVANE_COUNT_HOOK

void list_unconnected_programmer_hooks(std::vector<std::string>& out) {
    const PlaybackHooks& hooks = playback_hooks();
    const PlaybackHooks neutral;
#define CORVANE_LIST_NEUTRAL(name) \
    if (hooks.name == neutral.name) out.emplace_back("PlaybackHooks." #name);
    CORVANE_PLAYBACK_HOOK_NAMES(CORVANE_LIST_NEUTRAL)
#undef CORVANE_LIST_NEUTRAL
}
