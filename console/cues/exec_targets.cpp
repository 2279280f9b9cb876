#include "console/cues/exec_targets.h"

#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/execute_window.h"

int renumber_exec_targets(uint16_t type, uint32_t from, uint32_t to) {
    for (uint32_t g = 1; g <= max_exec_grids; ++g) {
        ExecGrid* grid = exec_grid_table[g];
        if (!grid || !grid->cells) continue;
        const uint32_t cells = uint32_t(grid->rows) * grid->columns;
        bool changed = false;
        // A cell's first item is the one it stands for; the items after it stay as they are.
        for (uint32_t c = 0; c < cells; ++c)
            if (ExecGridItem* item = grid->cells[c]; item && item->kind == type && item->reference == from) {
                item->reference = to;
                changed = true;
            }
        if (changed) exec_grid_changed(g);
    }
    return 1;
}
