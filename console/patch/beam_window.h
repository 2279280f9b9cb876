#pragma once
// The BEAM window (window 8): the beam palettes (view 0) and the ranges of one beam attribute of
// the current head (view 1), with five pages of encoders on the beam attributes of the selected
// heads. GUI thread only.
#include <cstdint>

#include "console/patch/palette_window.h"   // the window ids

struct WindowCell;

inline constexpr uint16_t beam_view_palettes = 0, beam_view_ranges = 1;
inline constexpr uint16_t beam_encoder_pages = 5;

// Fills the record of window 8 (window_types.h).
void beam_window_init(int id);
void beam_window_title(int id);
void beam_window_set_view(int id, uint16_t view, int quiet);
int beam_window_proc(int id, int message, uint16_t code, int parameter);
void beam_window_cell(int id, uint32_t item, WindowCell* cell);
int beam_window_select_item(int id, uint32_t item);
// The BEAM key pressed again: the next encoder page.
void beam_key_repeat();
// The attribute encoder button 400-407 drives on the shown page (palette_no_encoder for none).
uint32_t beam_encoder_attribute(int id, int encoder);
