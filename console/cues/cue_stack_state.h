#pragma once
// The CUE STACK windows (14, and 26 titled "CUE STACK INFO"): one state record each, the stack
// each shows (the selected playback's, or the stack it is locked to) and its view.
#include <cstdint>

#include "core/heads/attributes.h"
#include "core/programmer/tap_tempo.h"

struct CueStack;

inline constexpr int cue_stack_window_id = 14;
inline constexpr int cue_stack_info_window_id = 26;
inline constexpr uint16_t cue_list_columns = 20;

enum CueStackView : uint16_t { cue_view_list = 0, cue_view_options = 1, cue_view_defaults = 2, cue_view_timecode = 3 };

struct CueStackWindowState {
    uint16_t view = cue_view_list;
    uint16_t pending = 0;
    CueStack* shown = nullptr;
    uint16_t playback = 0;
    uint32_t locked = 0;
    uint16_t chosen = 0;   // the lock came from a choose command
    uint16_t locked_stack = 0;
    TapTempo taps{};
    int32_t source_offset = 0;        // row corrections during one MOVE or COPY run
    int32_t destination_offset = 0;
    uint16_t options_page = 0;
    uint16_t column_mode = 0;   // 0 Default, 1 Info, 2 Macro, 3 Track, 4 Media
    uint16_t track = 0;         // the timecode view's track, 0-9
    uint16_t display_current = 0;   // redraws keep the stack's current step in view
    uint16_t speed_attribute = 0;   // the chase fade encoder 404 turns: Position, Colour, Beam, Int in, Int out
    const CueStack* last_drawn = nullptr;   // the shown stack at the last redraw
    bool run_was_timecode = false;   // a Wait SET over several steps began on a timecode step
    // Timecode record mode (window 14): the steps from record_first to record_last take the
    // timecode at which the playback runs them; record_next is the first still to come.
    bool tc_record = false;
    uint16_t record_first = 0, record_last = 0, record_next = 0;
    uint32_t last_timecode = 0;      // the time typed last for encoder button 407 ("*" reuses it)
    // MAKE FX: the name typed for the wave, the attributes ticked in "Select attributes" and, once
    // some were ticked, the mask the wave is limited to.
    char fx_name[160] = {};
    uint32_t fx_attribute_bits[2] = {};
    AttributeMask fx_attributes{};
    bool fx_attributes_chosen = false;
    uint32_t import_choice = 0;   // the "Import Cue" choices ticked
};

// The window's record after refreshing the stack it shows; window 26 has its own, every other
// id shares window 14's.
CueStackWindowState& cue_stack_window_state(int id);
// Locks the window to stack n (1-2000). 0 when there is no such stack.
int cue_stack_window_show_stack(int id, uint32_t n);
// The column kind of list column c in the column mode; -1 for c of 20 or more.
int cue_stack_column_kind(uint16_t mode, uint32_t column);
inline constexpr int cue_column_wait = 3, cue_column_delay = 5, cue_column_fade = 6;
// Both records back to their start (tests, a new show).
void reset_cue_stack_windows();
