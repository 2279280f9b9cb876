#pragma once
// The POSITION window (window 10): the position palettes, the encoders on pan, tilt and the other
// position attributes of the selected heads, and FLIP and MIRROR. GUI thread only.
#include <cstdint>

#include "console/patch/palette_window.h"   // the window ids

// Fills the record of window 10 (window_types.h).
void position_window_init(int id);
void position_window_title(int id);
int position_window_proc(int id, int message, uint16_t code, int parameter);
// The attribute encoder button 400-407 drives now (palette_no_encoder for none).
uint32_t position_encoder_attribute(int id, int encoder);
