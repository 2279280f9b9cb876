#pragma once
// The grids of the show: user grids 1-100 and the automatic grid 100 + g of every group g.
#include <cstdint>

#include "core/show/show_records.h"

constexpr uint32_t max_user_grids = 100;
constexpr uint32_t max_grid_number = 5100;
extern Grid* grid_table[max_grid_number + 1];
