#pragma once
// The engine's small enumerations as DMX gives them, with the names the log and the HUD show.

enum PlayMode { ONCE = 0, ONCE_BLACK = 1, LOOP_MODE = 2, BOUNCE = 3, FIRST_FRAME = 4, LAST_FRAME = 5, PAUSE = 6, NEXT_FRAME = 7 };

const char* play_mode_name(int mode);
// 0 to 7 as they are, anything else Loop.
int play_mode_from_dmx(unsigned value);
// Modes 0 to 3 advance frames.
bool play_mode_runs(int mode);

const char* loop_mode_name(int mode);        // 0 Loop, 1 Stop, 2 Bounce
int loop_mode_from_byte(unsigned value);      // above 2 gives 0
const char* mirror_mode_name(unsigned code);   // by the low four bits
unsigned mirror_mode_from_value(unsigned value);
// The placement matrix flips x for a horizontal flip (bit 0) and y for a vertical one (bit 1).
bool mirror_h_flip(unsigned mode);
bool mirror_v_flip(unsigned mode);
const char* scroll_direction_name(int direction);
int scroll_direction_from_dmx(unsigned value);   // above 6 gives 0
int reverse_scroll_direction(int direction);
const char* colour_fx_name(int fx);
int colour_fx_from_dmx(unsigned value);          // above 9 gives 0
const char* scale_mode_name(int mode);     // 0 Fill Scrn .. 3 Fill X&Y, 4 to 11 Layer 1 to 8
int scale_mode_from_dmx(unsigned value);     // above 11 gives 0
int scale_mode_layer(int mode);              // the layer a mode fits the picture to, 9999 for none
const char* blend_mode_name(int mode);       // 0 Normal .. 3 Max Colour
int blend_mode_from_dmx(unsigned value);     // 0 to 4 as they are, above gives 0
const char* physical_fx_name(int fx);
int physical_fx_from_dmx(unsigned value);        // above 5 gives 0
