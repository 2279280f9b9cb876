#pragma once
// CLEAR empties the programmer, wholly or for the selected heads, and resets the selection-side
// state that belongs to programming; LOCATE puts heads into the programmer at their locate
// values. Both store an undo snapshot first.
#include <cstdint>

// clear_programmer mode bits: whole programmer released in the engine, selected heads only, and
// whole programmer released with the heads put to their default values.
constexpr int clear_release_all = 1, clear_selected = 2, clear_to_defaults = 4;

// Locate filter toggles: while any is on, only the chosen attribute types are located.
struct LocateFilters {
    bool locate_filter_int = false, locate_filter_pos = false, locate_filter_col = false, locate_filter_beam = false;
};
extern LocateFilters locate_filters;
// "Unused chans return to defaults": 0 Heads without Intensity only, 1 Yes, all heads, 2 No.
extern uint16_t unused_channels_return_to_defaults;

// quiet: no message and no fade from the command line.
void clear_programmer(int mode, bool quiet);
int passes_locate_filter(uint32_t channel, bool include_intensity);
void locate_head_channels(uint32_t first_channel, bool include_intensity);
void locate_head(uint32_t channel, bool include_intensity);
void locate_selected_heads(bool include_intensity);
