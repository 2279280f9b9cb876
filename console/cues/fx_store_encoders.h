#pragma once
// The FX window's encoders: size, offset, crossfade and speed of the selected heads' programmer
// FX, their legends, and the offset button that steps by tens.
#include <cstdint>

// Legends of encoders 403, 404, 406 and 407 for the window.
void fx_encoder_legend(int id);
// A turn of encoder 403, 404, 406 or 407 by steps; 0 for other encoders.
int fx_encoder_turned(int id, int encoder, int32_t steps);
// Button 404: the offset to the next ten up (down with SHIFT), or the typed value in SET mode.
int fx_offset_button(int id);
