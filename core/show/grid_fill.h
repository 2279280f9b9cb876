#pragma once
// Filling grids with heads from a start cell, the automatic grid 100 + g of every group g, and
// the groups derived from a grid's cells.
#include <cstdint>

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
int build_group_grid(uint32_t group, bool rebuild);
void build_all_group_grids();
int create_grid_groups(const Grid* grid);
