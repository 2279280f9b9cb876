#pragma once
// A pixel map's cells into their channels: the cell modes that pick the channels and the blend
// modes that merge each value into the channel's pixel-map accumulator. Engine thread only, but
// for the parts of a shared pass.
#include <cstdint>
#include <vector>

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
// The writes of a pass shared by cells: cells of plain heads in a blend mode that reads no other
// channel write only their own channels, so parts of a grid whose channels do not meet can be
// written on several threads, each part's first writes kept apart and handed to the pass in
// order. True when `grid`'s cells in these modes are written so (its group cells excepted: the
// caller keeps grids with group cells whole).
bool plain_cells_in_parts(const PixelGridView& grid, uint16_t cell_mode, uint16_t blend_mode);
// Before any part is written: sizes the pass's accumulators.
void prepare_pixel_map_parts();
// Writes cells [first, end) of `grid`; the channels first written this pass go to `written`, in order.
void output_pixel_map_cell_part(const PixelGridView& grid, const uint32_t* layer, const uint32_t* sources,
                                uint16_t cell_mode, uint16_t blend_mode, uint32_t first, uint32_t end,
                                std::vector<uint32_t>& written);
// A run of a part's cells whose colour channels follow one another (red, green, blue of each
// cell, cell after cell) and hold no value yet this pass: the part's instances blend it in a
// block of its own, which the pass takes after the last of them. The same values and first
// writes as cell by cell, without a look-up per channel.
struct PixelMapRun {
    uint32_t first_channel = 0;   // 0 while the part is written cell by cell
    uint32_t cells = 0;
    bool written = false;
    uint16_t mix = 0;
    std::vector<uint16_t> acc;    // the red values of its cells, then the green, then the blue
};
// The red channel of cells [first, end) of `grid` when they form such a run, else 0.
uint32_t pixel_map_run_start(const PixelGridView& grid, uint32_t first, uint32_t end);
// Before a part's first instance: false, the run unused, when it is none or a channel of it
// already has a value this pass.
bool begin_pixel_map_run(PixelMapRun& run, uint32_t first_channel, uint32_t cells);
// One instance's sampled cells of the run (`layer` at its first cell) in a plain blend mode; the
// first instance's first writes go to `written`.
void blend_pixel_map_run(PixelMapRun& run, const uint32_t* layer, uint16_t blend_mode, std::vector<uint32_t>& written);
// After the part's last instance: the run's values into the pass.
void end_pixel_map_run(const PixelMapRun& run, uint16_t grid);
// Engine thread: hands channels[first, end) to the pass as written, after those written before.
void add_pixel_map_written(const std::vector<uint32_t>& channels, size_t first, size_t end);
// Writes the cells of `grid` from `layer` (red in bits 16-23); `sources` the sampled pixels. At
// most `cells` of them. Group cells take `group_layer` when given (the layer image beside a
// volume buffer).
void output_pixel_map_cells(const PixelGridView& grid, const uint32_t* layer, const uint32_t* sources,
                            uint16_t cell_mode, uint16_t blend_mode, uint32_t cells = UINT32_MAX,
                            const uint32_t* group_layer = nullptr);
// Writes the cells of a layer grid of `base` from `layer`, as head cells, where base's cell is a
// head's; a layer grid of another size gets the cells both have.
void output_pixel_map_layer_cells(const PixelGridView& base, const PixelGridView& grid, const uint32_t* layer,
                                  const uint32_t* sources, uint16_t cell_mode, uint16_t blend_mode);

}  // namespace engine
