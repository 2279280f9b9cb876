#pragma once
// A pixel-map grid of a console show file, for the advanced layout of a screen's DMX output: the
// show is read with the console's own show reader into the core tables, the grid's usable cells
// are taken out, and the show is erased again.
#include <cstdint>
#include <vector>

namespace ScreenCapture {

// One grid cell that names a patched head. Positions are into the engine's buffer (channel - 1,
// then moved down to the grid's lowest universe); -1 where the cell has no such channel.
struct GridPixel {
    int column = 0, row = 0;
    int head_position = 0;
    int red = -1, green = -1, blue = -1, intensity = -1;
    int channel_count = 0;
    std::vector<uint8_t> channel_defaults;
};

enum class ShowGridResult { Loaded, CouldNotLoad, GridOutOfRange, NoSuchGrid };

struct ShowGrid {
    int width = 0, height = 0;
    int universes = 0;
    std::vector<GridPixel> pixels;
};

// Reads grid `grid_number` of the show at path (UTF-8) into grid. Not thread-safe: one caller at a
// time (the DMX thread).
ShowGridResult read_show_grid(const char* path, int grid_number, ShowGrid& grid);

}  // namespace ScreenCapture
