#pragma once
// Filling grids with heads from a start cell, the automatic grid 100 + g of every group g, and
// the groups derived from a grid's cells.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/heads/personality.h"

#include "core/show/show_records.h"

struct ChannelSlot;

constexpr uint16_t insert_downwards = 0x1;
constexpr uint16_t insert_duplicate_layout = 0x4;
constexpr uint16_t insert_parts_in_grids = 0x100;

struct GridInsertRequest {
    Grid* grid;
    uint32_t cell;
    uint16_t flags;
    uint16_t rotation;
};

int insert_heads_into_grid(GridInsertRequest* request);
int insert_head_into_grid(Grid* grid, ChannelSlot* head, uint32_t* cell, uint16_t flags, uint16_t rotation,
                          uint32_t element);
void rotate_element_layout(uint16_t* width, uint16_t* height, uint16_t* code, uint16_t degrees);
// The element grid of a head type: width, height, wiring code and the number of elements.
struct ElementLayout {
    uint16_t width, height, code;
    uint32_t count;
};
ElementLayout element_layout_of(const Personality* p);
// The cells (column, row) of a layout in wiring order, element 0 first.
std::vector<std::pair<uint32_t, uint32_t>> element_wiring_order(uint16_t width, uint16_t height, uint16_t code);
int insert_multi_element_head(Grid* grid, ChannelSlot* head, uint32_t* cell, uint16_t flags, uint16_t rotation);
int insert_duplicate_element_head(Grid* grid, ChannelSlot* head, uint32_t* cell, uint16_t flags, uint16_t rotation);
int fill_grid_tile_pattern(Grid* grid);
// Spreads one head's elements around its anchor cell (grids with the expansion switch).
int expand_grid_element_cells(Grid* grid, uint32_t cell, uint32_t head_channel, uint32_t first_element_channel);
int build_group_grid(uint32_t group, bool rebuild);
void build_all_group_grids();
// The engine gets a copy of every group a grid of groups shows (each once), so the grid's cells
// play them: of one grid, or of every grid after a show load. 1.
int post_group_grid(const Grid* grid);
int post_all_group_grids();
int create_grid_groups(const Grid* grid);
// One group per multi-element head in the grid, named by the head, of its element sub-heads.
int create_multi_head_groups(const Grid* grid);
