#include "console/cues/exec_targets.h"

#include "core/net/item_sync.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"

void renumber_exec_targets(uint16_t type, uint32_t from, uint32_t to) {
    for (uint32_t g = 1; g <= max_exec_grids; ++g) {
        ExecGrid* grid = exec_grid_table[g];
        if (!grid || !grid->cells) continue;
        const uint32_t cells = uint32_t(grid->rows) * grid->columns;
        bool changed = false;
        for (uint32_t c = 0; c < cells; ++c)
            for (ExecGridItem* item = grid->cells[c]; item; item = item->next)
                if (item->kind == type && item->reference == from) {
                    item->reference = to;
                    changed = true;
                }
        if (changed) sync_exec_grid_changed(g);
    }
}
