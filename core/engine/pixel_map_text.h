#pragma once
// Text a pixel map draws itself with the show's font pictures: one line of text, and clocks and
// countdowns. A missing font is asked for (at most once per retry interval) and nothing is drawn.
#include <cstdint>

#include "core/engine/pixel_map_types.h"

namespace engine {

// Font pictures: 95 glyphs (characters 32 to 126) side by side.
constexpr uint32_t font_small5 = 2045, font_small = 2046, font_arial = 2047, font_courier = 2048;

// One line into an image the caller cleared; 0 when the font is missing (it is then requested).
int draw_font_text(PixelMapImage& image, uint16_t columns, uint16_t rows, uint32_t font, const char* text);
// Sets the image to columns x rows, clears it and draws the clock text of `code`; `start` is when
// the clock was selected (countdowns), `now` the wall time, both in seconds.
void draw_date_time(PixelMapImage& image, uint16_t columns, uint16_t rows, uint16_t code, int64_t start, int64_t now);
// The clock text of code at now (exposed for the table of codes).
void clock_text(char* out, uint32_t size, uint16_t code, int64_t start, int64_t now);

}  // namespace engine
