#pragma once
// The console shell's state the show data model reads: the setup options it consults, the key
// lamps, the key macros and the status text. A lamp change goes on to the panel through the
// shell's set_key_lamp hook.
#include <cstdint>

// The typed command line is the shell's (command_line_text, set_command_line_text).
#include "core/input/status_line.h"

struct ConsoleSettings {
    uint16_t universe_count = 1;             // channels = universes x 512
    uint16_t select_multiple_groups = 0;     // 0 "No", 1 "Multiple in one go", 2 "Multiple always"
    uint16_t highlight_mode = 0;
    uint16_t timecode_frame_type = 0;        // 0 EBU 25, 1 SMPTE 30, 2 NTSC 30, 3 Film 24
    uint16_t programming_disabled = 0;       // "Programming": 0 "Enabled", 1 "Disabled"
    uint16_t modifications_disabled = 0;     // "Modifications"
    bool heads_moved_aside_unpatched = false;
    bool select_heads_on_keypad_intensity = false;
    uint16_t crossfade_master_function = 0;  // 3 "Busking Rate Master"
    uint8_t crossfade_master_level = 0;
    uint16_t visualiser = 0;                 // bit 0: insert patched heads into the 3D layout
    bool theatre_patch_syntax = false;       // "Keypad syntax - Theatre Patch"
    // The desk controls the panel lamps do not hold (levels 0-127); saved with the settings record.
    uint16_t desk_lcd_contrast = 0;          // the all-wings LCD contrast
    uint16_t desk_volume = 63;
    uint16_t desk_muted = 0;
    // The on-screen panel mode the next start comes back to; 0 none. Kept by the status file.
    uint16_t remembered_panel_mode = 0;
};
extern ConsoleSettings console_settings;

// The developer display flag the panel traffic monitor's service buttons switch.
extern bool developer_display_flag;
void toggle_developer_flag();

// Named apart from the output layer's universe limit so both headers can meet in one file.
constexpr uint32_t show_max_universes = 200;
constexpr uint32_t max_channel_count = show_max_universes * 512;

inline uint32_t console_channel_count() {
    const uint32_t u = console_settings.universe_count;
    return (u == 0 ? 1 : (u > show_max_universes ? show_max_universes : u)) * 512;
}

// Front-panel key lamps the selection drives: the state each lamp was last given (0 off), which
// the panel is sent through the shell's set_key_lamp hook. A lamp is numbered by its key's
// position on the front panel (0-70), not by the key's code: SINGLE (code 179) sits at 67,
// ODD/EVEN (178) at 68, HIGHLIGHT (215) at 64.
constexpr int lamp_single = 67;
constexpr int lamp_odd_even = 68;
constexpr int lamp_highlight = 64;
void set_key_lamp(int lamp, int state);
int key_lamp_state(int lamp);

// The key macros 1-500 of the show.
struct KeyMacro;
constexpr uint32_t max_key_macros = 500;
extern KeyMacro* key_macro_table[max_key_macros + 1];
// A copy of key macro n under a free number (40-500, else 1-39); 0 when none is free.
uint32_t copy_key_macro(uint32_t n);
// The shell's status text buffer.
extern char status_text_buffer[128];
