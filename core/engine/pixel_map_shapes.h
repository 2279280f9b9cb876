#pragma once
// Shapes and colour fields a pixel map draws itself, and the small colour helpers.
#include <cstdint>

#include "core/engine/pixel_map_types.h"

struct ShowBitmap;

namespace engine {

// Sets the image to columns x rows, clears it and draws shape `code`; the buffer must hold
// columns x rows pixels.
void draw_shape(PixelMapImage& image, uint16_t columns, uint16_t rows, int code);
// The bitmap cleared and given built-in pattern `pattern` (a shape code) at width x height, which
// become its size; its buffer must hold width x height pixels.
void render_pattern_bitmap(ShowBitmap& bitmap, uint16_t width, uint16_t height, int pattern);
// Each of the three low bytes times factor (0..256) >> 8.
uint32_t scale_colour(uint32_t colour, uint32_t factor);

}  // namespace engine
