#pragma once
// The master faders of the front panel: 10 the grand master, 11 the sub master, 12 the crossfade
// master. Each drives the master levels its setup function names; the levels themselves live on
// the control surface (grand, programmer, preset) and in the playback tables (playback fader and
// add / swap masters). GUI thread.
#include <cstdint>

constexpr uint32_t grand_master_fader = 10, sub_master_fader = 11, crossfade_master_fader = 12;

struct MasterFaders {
    uint16_t grand_position = 255;       // fader values 0-255 as last moved
    uint16_t sub_position = 255;
    uint16_t crossfade_master_position = 0;
    uint16_t crossfade_in_level = 0;     // 0-256, the split crossfade's two halves
    uint16_t crossfade_out_level = 0;
};
extern MasterFaders master_faders;

// A master fader moved to value (0-255; 255 is full, level 256); with "Split crossfade" 1 or 2
// the input handling also sends faders 8 and 9 here, the crossfade's two halves.
void master_fader_moved(uint32_t fader, uint32_t value);
void sub_master_moved(uint32_t value);
// The setup function of a master fader changed: a grand or sub master set to "No function" goes
// to full, and the crossfade master posts the playbacks' rates again for its new function.
void master_function_changed(uint32_t fader);
// The status line's "Master=0": the grand master or the sub master stands at 0.
bool master_at_zero();
// The manual crossfade of the crossfade master as a level 0-256 (256 when it is not a manual
// crossfade master).
uint16_t crossfade_master_level();
// What the status line shows of the crossfade master by its function: the manual crossfade level,
// the rate scaler of a rate master, or the busking master's position (0-255).
int crossfade_status_value();
void reset_master_faders();
