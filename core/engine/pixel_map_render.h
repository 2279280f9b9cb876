#pragma once
// The pixel-map renderer: once per engine step, before any channel level is computed, every
// pixel-map instance samples its source over its grid and hands each cell's colour to the cell's
// channels. Engine thread only; it may share a pass's renders with the walk helpers.
#include <cstdint>

#include "core/engine/pixel_map_types.h"

namespace engine {

struct PixelMapInstance;

// One pass over the render list of the current channel array (live or preview).
void render_pixel_maps();
void render_pixel_map_instance(PixelMapInstance& record);
// Passes of at least this many cells share their renders with the walk helpers (tests and
// benchmarks lower it).
void set_pixel_map_share_threshold(uint32_t cells);
uint32_t pixel_map_share_threshold();
// Drops every instance's working state (show load, tests); not while the engine runs.
void reset_pixel_map_renderer();

}  // namespace engine
