#pragma once
// The renderer's working record of one pixel-map instance, beside the engine's slot record, the
// scratch images of a render and the state the instances of a pass share. The engine thread owns
// them; while it shares a pass with the walk helpers, each instance's record and a scratch set
// belong to the thread rendering it.
#include <cstdint>
#include <vector>

#include "core/engine/pixel_map_types.h"
#include "core/engine/pixel_map_volume.h"

namespace engine {

// One step's control parameters of an instance, from its head's channels or its FX.
struct PixelMapParams {
    uint16_t intensity = 0, tint[3] = {128, 128, 128};
    uint16_t x_pos = 32768, y_pos = 32768, x_zoom = 32768, y_zoom = 32768, rotation = 0, rotation_speed = 0;
    uint16_t tiling = 0, bank = 0, number = 0, text_a = 0, text_b = 0;
    uint8_t text_flags[2] = {0, 0}, text_speed[2] = {0, 0};
    uint16_t blend = 0, cell_mode = 0, grid = 0, strobe = 0, border = 0;
    uint16_t effect = 0, p1 = 128, p2 = 0, p3 = 0, effect_mode = 2, movie_speed = 128, colour_mode = 0, volume_mode = 0;
    VolumeParams volume;
};

struct PixelMapWork {
    int16_t last_tiling = -1;
    uint32_t rotation_tick = 0, strobe_tick = 0;
    uint16_t angle = 0;
    int16_t last_shape = -1;
    uint32_t current_picture = 0;
    uint32_t last_media_id = 0;         // the media item whose icon the thumbnail picture holds
    int16_t last_bank = -1;
    uint16_t strobe_dark = 0;
    uint32_t frame_counter = 0;
    uint32_t media_ms = 0;              // time into the shown frame of a GIF or movie, ms x 128
    uint16_t streaming_half = 0;        // the half of a buffered movie shown last (0 first, 1 second)
    uint16_t last_effect = 0;
    uint16_t step = 0, step2 = 0;       // effect counters, 0 when the effect number changes
    uint8_t effect_state[100] = {};
    uint16_t playback_rate = 256, channel_rate = 256, extra_rate = 256;
    uint32_t cycle_ms = 0;
    int32_t sine_table[256] = {}, cosine_table[256] = {};
    bool tables_built = false;
    uint32_t gif_shown = 0;             // the GIF picture drawn into image A, 0 = none open
    int64_t clock_start = 0;            // wall seconds when the clock source was selected
    PixelMapImage a, b;
    std::vector<uint32_t> a_pixels, b_pixels;
    uint16_t preview_rows = 0, preview_columns = 0;
    uint32_t preview[60 * 40] = {};
    VolumeState volume;
    // The two scrolling texts: last step tick, scroll position, and what was last drawn.
    uint32_t text_tick[2] = {0, 0};
    uint16_t text_position[2] = {0, 0};
    uint16_t text_number[2] = {0, 0};
    uint32_t text_generation[2] = {0, 0};
    int16_t text_flags[2] = {-1, -1};
    bool text_shown = false;   // image A holds the texts of the last step
    // A render shared with the walk helpers leaves its sampled grid and source pixels here; the
    // engine thread writes them to the channels in list order.
    std::vector<uint32_t> drawn_layer, drawn_sources;
};

// The images one instance's render works in, sized once for the engine's universe capacity x 512
// pixels. Each thread that renders keeps its own set.
struct PixelMapScratch {
    std::vector<uint32_t> layer;         // the sampled grid, red in bits 16-23
    std::vector<uint32_t> cell_source;   // the source pixel each cell sampled
    std::vector<uint32_t> crossfade_pixels;       // behind crossfade_image
    std::vector<uint32_t> scaled_source_pixels;   // behind scaled_source_image
    std::vector<int32_t> column_vector, row_vector;   // the source vector of each tile column and row
    std::vector<uint16_t> preview_column;
    uint32_t capacity = 0;
    // The views an effect hands back into the images above.
    PixelMapImage scaled_source_image;   // a source smaller than its grid, scaled up
    PixelMapImage crossfade_image;       // step and movie crossfades are written here
};

// The state of one pass that the instances share, in list order.
struct PixelMapShared {
    uint32_t key_colour = 0x0000ff;
    uint32_t capacity = 0;
    std::vector<uint32_t> capture[2];    // flat images captured for volumes this pass
    uint16_t capture_grid[2] = {0, 0};   // the grid each holds; 0 = none this pass
    bool volume_mark = false;            // an instance captured on a volume grid
    std::vector<uint32_t> volume;        // the volume image of the instance being written
};

PixelMapShared& pixel_map_shared();
// The calling thread's scratch images, sized for the pass.
PixelMapScratch& pixel_map_scratch();
// The working record of a live or preview slot record.
PixelMapWork& pixel_map_work(const struct PixelMapInstance& record);

}  // namespace engine
