#pragma once
// A pixel map's cells into their channels: the cell modes that pick the channels and the blend
// modes that merge each value into the channel's pixel-map accumulator. Engine thread only.
#include <cstdint>

#include "core/engine/pixel_map_types.h"

namespace engine {

struct EngineChannel;

// Merges one 16-bit value into channel n's accumulator (in the channel record once the pass ends) with blend mode `mode` (above 22 acts as
// 0); `source_pixel` is what the cell sampled (modes 9 and 10), `key_colour` the sound key
// (12 to 17), `colour_channels` the cell's three colour-mix channels.
void blend_pixel_value(uint32_t channel, uint32_t value, uint16_t mode, uint16_t grid, uint32_t source_pixel = 0,
                       const uint32_t* colour_channels = nullptr);
// The pass's values into the channel records: accumulator, grid and additive marks, and each
// written channel joins the active list. The renderer calls it once at the end of a pass.
void finish_pixel_map_pass();
// The key colour of sound-driven blend modes 12 to 16 from the engine's audio levels.
void set_pixel_map_key_colour(uint16_t mode);
// The channel of `attribute` in the head of channel n (n itself when it has it); 0 when none.
uint32_t find_head_attribute_channel(uint32_t channel, uint16_t attribute);
// Writes every cell of `grid` from `layer` (red in bits 16-23); `sources` the sampled pixels.
void output_pixel_map_cells(const PixelGridView& grid, const uint32_t* layer, const uint32_t* sources,
                            uint16_t cell_mode, uint16_t blend_mode);

}  // namespace engine
