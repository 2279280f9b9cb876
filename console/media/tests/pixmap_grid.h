#pragma once
// Grids for the media feed's tests: a grid of numbered heads whose channels the test chooses,
// made and freed as the show model does.
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <shared_mutex>

struct PixmapCellSpec {
    uint32_t head, first, red, green, blue, intensity;
};

// Grid n of columns x rows, its feed's options as a new grid has them (all 0).
inline Grid* make_pixmap_grid(uint16_t n, uint16_t columns, uint16_t rows) {
    Grid* g = new_grid(n, columns, rows, rows);
    GridWriteLocker lock(&grid_locks[n]);
    if (grid_table[n]) free_grid(grid_table[n]);
    grid_table[n] = g;
    return g;
}

// Puts the head into cell i and its first channel into the head lookup.
inline void set_pixmap_cell(Grid* g, uint32_t i, const PixmapCellSpec& c) {
    g->cells[i] = GridCell{c.head, {c.red, c.green, c.blue}, c.intensity, 0, 0};
    if (c.head < head_lookup_size) head_lookup_table[c.head] = c.first;
}

inline void clear_pixmap_grids() {
    clear_grid_table();
    std::memset(head_lookup_table, 0, sizeof head_lookup_table);
}
