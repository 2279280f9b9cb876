#pragma once
// The COLOUR window (window 9): the colour palettes (view 0), the gel lists of the head library
// with a colour strip above them (views 1-3 and 5-7), and the ranges of one colour attribute of
// the current head (view 4). The encoders drive the selected heads' colour attributes in one of
// four colour modes. GUI thread only.
#include <cstdint>

#include "console/patch/palette_window.h"   // the window ids

class QPainter;
struct WindowCell;

enum ColourView : uint16_t {
    colour_view_palettes = 0, colour_view_std = 1, colour_view_lee = 2, colour_view_rosco = 3,
    colour_view_ranges = 4, colour_view_extended = 5, colour_view_gam = 6, colour_view_apollo = 7,
};
inline constexpr uint16_t colour_view_count = 5;   // the record's view count
inline constexpr uint16_t colour_view_end = 8;     // one past the last view the window shows
enum ColourMode : uint16_t { colour_mode_norm = 0, colour_mode_cmy = 1, colour_mode_rgb = 2, colour_mode_hsi = 3 };
inline constexpr int colour_strip_height = 40;

struct ColourWindowState {
    uint16_t mode = colour_mode_norm;
    uint16_t last_gel_view = colour_view_std;
    bool mode_question = false;
    // The gel iterator: the ordinal and gel number of the last gel found.
    int32_t last_ordinal = -1;
    uint32_t last_gel = 0;
};
ColourWindowState& colour_window_state();

// Fills the record of window 9 (window_types.h).
void colour_window_init(int id);
void colour_window_title(int id);
void colour_window_set_view(int id, uint16_t view, int quiet);
int colour_window_proc(int id, int message, uint16_t code, int parameter);
void colour_window_cell(int id, uint32_t item, WindowCell* cell);
int colour_window_select_item(int id, uint32_t item);
// The COLOUR key pressed again: between the palettes and the last gel list.
void colour_key_repeat();
// The picture behind the gel lists: the hue strip, or the hue-by-saturation field in EXTENDED. 1.
int colour_window_background(int id, QPainter* painter);

// Gel lists.
bool colour_gel_view(uint16_t view);
uint32_t colour_gel_count(uint16_t view);
// The gel number of item n of a gel view; -1 for none.
int32_t colour_gel_of_item(uint16_t view, uint32_t item);
void colour_gel_cell(int id, uint32_t item, WindowCell* cell);
// The selected heads take the gel's colour with the typed times, and "Set COL %i" is shown.
int select_colour_gel(int id, uint32_t item);
// The item a typed number names in the shown list; -1 for none.
int colour_typed_item(int id, const char* text);
// A pointer over the strip (x, y in the window): the selected heads take its colour. 0 outside.
int colour_strip_pointer(int id, int x, int y);
// "Set colour mode": the question and its answer (the typed choice number).
void ask_colour_mode(int id);
void answer_colour_mode(int id);
// The attribute encoder button 400-407 drives on the shown page (palette_no_encoder for none).
uint32_t colour_encoder_attribute(int id, int encoder);
// The encoder legend of a colour attribute in the colour mode; false for the common legend.
bool colour_mode_legend(int id, int encoder, uint32_t attribute);
// The turn of a colour attribute in the colour mode; false for the common turn.
bool colour_mode_turn(int id, uint32_t attribute, int32_t steps);
