#pragma once
// What the playbacks and the engine push call in parts of the console above them or not built yet
// (windows, legends, step commands, media, multi-console sync, control surface, stack
// tests, the stack's chase block, FX step sizes), and the console options
// they read. Each hook starts at a neutral function that does nothing and gives the neutral result;
// the program's wiring installs the real one where its owner exists. Never set a hook to null.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CueStack;
struct Cue;
struct TimedTriggerWindow;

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
    void (*sync_send_go)(uint16_t p) = [](uint16_t) {};
    void (*sync_send_jump)(uint16_t p, uint16_t step) = [](uint16_t, uint16_t) {};
    void (*sync_send_level)(uint16_t p, uint16_t level) = [](uint16_t, uint16_t) {};
    void (*sync_send_activate)(uint16_t p, uint16_t level) = [](uint16_t, uint16_t) {};
    void (*sync_send_release)(uint16_t p) = [](uint16_t) {};
    // The main playbacks' page.
    void (*sync_send_page)(uint16_t page) = [](uint16_t) {};
    // The swap state under "Playback sync type" "Swap & DBO": the mode (any swop on) and one playback's.
    void (*sync_send_swop_mode)(bool on) = [](bool) {};
    void (*sync_send_swop)(uint16_t p, bool on) = [](uint16_t, bool) {};
    void (*sync_mark_cue_channels)(uint16_t cue) = [](uint16_t) {};
    // Windows and legends (the window marks and key macro triggers are the shell's own hooks,
    // core/input/subsystem_hooks.h).
    void (*refresh_stack_windows)(uint16_t p) = [](uint16_t) {};
    void (*stack_window_end_choose)() = [] {};
    // A double S press: the cue stack window shows the playback's stack, and a further double
    // press switches its view (toggle 1) between the step list and the options.
    void (*stack_window_show_playback)(uint16_t p) = [](uint16_t) {};
    void (*stack_window_toggle_view)(uint16_t toggle) = [](uint16_t) {};
    void (*cue_window_end_choose)() = [] {};
    void (*set_tap_flag)() = [] {};
    bool (*window_open)(int window) = [](int) { return false; };
    // Step commands of a step (macro, bang and audio texts) and the first step's commands.
    void (*run_step_bang_text)(uint16_t p, uint16_t step) = [](uint16_t, uint16_t) {};
    void (*play_step_audio)(uint16_t p, uint16_t step) = [](uint16_t, uint16_t) {};
    void (*stop_audio_player)(uint16_t p) = [](uint16_t) {};
    // The time of the embedded media player's layer 0-7, hundredths of a second into its medium,
    // that a GO waiting on media watches; 0 without a player.
    uint32_t (*player_layer_time)(uint8_t layer) = [](uint8_t) -> uint32_t { return 0; };
    // The real-time automations whose time lies in the window of a trigger pass.
    void (*run_real_time_automations)(const TimedTriggerWindow& window) = [](const TimedTriggerWindow&) {};
    // Timecode recording of the cue stack window.
    bool (*stack_timecode_recording)(const CueStack* stack) = [](const CueStack*) { return false; };
    void (*stop_stack_timecode_recording)(const CueStack* stack) = [](const CueStack*) {};
    void (*stack_timecode_store_step)(uint16_t p) = [](uint16_t) {};
    // The programmer's manual step keys of a Prog Master stack.
    void (*programmer_step_key)(int key) = [](int) {};
    // The programmer marks the grids the grid views show as changed (the show model marks the
    // data windows, show_link_seam.h).
    void (*mark_shown_grids_changed)() = [] {};
    // The control surface re-reads a playback fader.
    void (*fader_resync)(uint16_t p) = [](uint16_t) {};
    // A physical fader was moved since start-up.
    bool (*fader_moved)() = [] { return false; };
    // Multi-console: a slave that is not synchronised may not act; the change note of a cue (a
    // stack's goes through the show model's, show_link_seam.h).
    bool (*check_sync_allowed)() = [] { return true; };
    void (*cue_changed)(uint16_t cue) = [](uint16_t) {};
    // The change note of a palette (its id, also when the palette is gone) and the removal of one.
    int (*palette_changed)(uint16_t id) = [](uint16_t) { return 0; };
    void (*send_remove_palette)(uint16_t id) = [](uint16_t) {};
    // The stack's chase block: its derived times and its "Direction" (1 forward, else backward).
    void (*recalc_chase_timing)(CueStack* stack) = [](CueStack*) {};
    uint16_t (*chase_direction)(const CueStack* stack) = [](const CueStack*) -> uint16_t { return 1; };
    // A playback command's question (a confirmation or a choice of the global window): the shell
    // waits for its answer and then presses p's select button again, on a yes only or (always)
    // whatever the answer; close takes the questions and that wait away.
    void (*await_command_dialog)(uint16_t p, bool always) = [](uint16_t, bool) {};
    void (*close_command_dialogs)() = [] {};
    // SET on a playback with nothing typed: the shell's keyboard answer names playback_being_named.
    void (*await_playback_name)() = [] {};
    // A single choice; the answer is the chosen index typed on the command line.
    void (*open_choice_dialog)(const char* title, const char* const* choices, int count) =
        [](const char*, const char* const*, int) {};
    // COPY, MOVE and assign from a window item: the window the source was chosen in (0 none) and
    // its chosen items (0-based, at most room; the count).
    int (*command_source_window)() = [] { return 0; };
    int (*source_window_items)(int window, uint32_t* items, int room) = [](int, uint32_t*, int) { return 0; };
    // The item COPY or MOVE chose in an EXECUTE window (27, 39, 40): 1 with its kind (1 a cue stack,
    // 2 a cue, 0 another item) and, for those two, its 1-based number; 0 for an empty cell.
    int (*exec_source_item)(int window, uint32_t* kind, uint32_t* number) = [](int, uint32_t*, uint32_t*) { return 0; };
    // COPY from the CUE STACK window onto a playback of a page: 1 done.
    int (*copy_selected_cues_to_playback)(uint16_t page, uint16_t p) = [](uint16_t, uint16_t) { return 0; };
    // Execute-grid items of a kind (a palette kind among them) aimed at item `from` (0-based) now
    // aim at `to`.
    void (*renumber_exec_grid_items)(uint16_t kind, uint32_t from, uint32_t to) = [](uint16_t, uint32_t, uint32_t) {};
    // A main playback's GO (8) or PAUSE (9) runs exec grid 1's item p of the first row or of the
    // second; 1 when the item exists.
    int (*exec_grid_playback_button)(uint16_t p, uint16_t key, bool pressed) = [](uint16_t, uint16_t, bool) { return 0; };
    // That item for the legend: its index in the grid, name and state (1 active); -1 without
    // grid 1, 0 for an empty or missing item, 1 for an item.
    int (*exec_grid_playback_item)(uint16_t p, uint16_t key, char* name, size_t size, int* state, uint32_t* index) =
        [](uint16_t, uint16_t, char*, size_t, int*, uint32_t*) { return -1; };
    // The state of item `index` (0-based) of exec grid `grid` as the EXECUTE view draws it: 1 active,
    // another value for other states; 0 for an empty or missing item.
    int (*exec_grid_item_state)(uint16_t grid, uint32_t index) = [](uint16_t, uint32_t) { return 0; };
    // SETUP's DMX zones: operation 0 enables, 1 disables the universes of the zones in the mask.
    void (*set_zone_universes)(int operation, uint32_t zone_mask) = [](int, uint32_t) {};
    // 1 when some universe has its zone in the mask and all such universes are as the operation
    // leaves them (0 output enabled, 1 disabled, 2 hot takeover set, 3 cleared).
    int (*zone_universes_state)(int operation, uint32_t zone_mask) = [](int, uint32_t) { return 0; };
};
PlaybackHooks& playback_hooks();
// Puts every hook back to its neutral function.
void reset_playback_hooks();
// Appends "PlaybackHooks.<member>" for every hook still at its neutral function.
void list_unconnected_programmer_hooks(std::vector<std::string>& out);
