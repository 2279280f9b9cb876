#include "core/show/grid_store.h"

Grid* grid_table[max_grid_number + 1] = {};
