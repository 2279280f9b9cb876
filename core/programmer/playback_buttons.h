#pragma once
// The buttons of a playback fader (FLASH, SWAP, S, GO, PAUSE, next and previous step) turned into
// the playback operations by the stack's options, the console options and the keys held (SHIFT,
// the S button of the same playback). GUI thread.
#include <cstdint>

// Button function codes of a fader slot.
enum : uint16_t {
    button_code_flash = 1,
    button_code_swap = 2,
    button_code_select = 3,
    button_code_go = 8,
    button_code_pause = 9,
    button_code_next_step = 10,
    button_code_previous_step = 11,
    button_code_flash_or_swap = 12,   // swaps while the add/swap mode is on
};

void handle_playback_button(uint16_t p, uint16_t function, bool pressed);
// A playback's swop (solo) on or off; under "Playback sync type" "Swap & DBO" the swap messages
// follow (the mode goes off with the last swop).
void set_playback_swop(uint16_t p, bool on);
// PAUSE under "Pause swaps": a flash that swaps while held.
int playback_swap_button(uint16_t p, bool pressed);
// S pressed twice within half a second opens the cue stack window on the playback's stack (with
// SHIFT the cue window).
void open_stack_window_on_double_select(uint16_t p);
// Base task: S held longer than 15 ticks links the cue stack window (the cue window for a stack of
// one step) to the playback until S is let go; then the playback selected before is again.
void open_stack_window_on_long_select();
// While the CUE window a long S press opened over another window for the selected playback's cue
// is up: it goes, the other window is back and the playback selected before is again; 1. Else 0.
int return_from_cue_window();
// The first button of a loaded playback's slot flashes (12) or, with "Flash always swaps", swaps (2).
void refresh_playback_button_mode(uint16_t p);
void refresh_playback_button_modes();
