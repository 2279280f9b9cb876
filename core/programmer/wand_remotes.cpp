/*
 * Every access scans a fixed table by id, so a remote has a value only once note_wand_remote_seen
 * has given it a record; until then reads give 0 and writes are dropped.
 */
#include "core/programmer/wand_remotes.h"

#include "core/engine/engine_clock.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"

WandRemoteEntry wand_remote_table[wand_remote_count];

namespace {

WandRemoteEntry* find_remote(int32_t id) {
    // Id 0 marks a free record, so without this test a lookup of 0 would return an unused one.
    if (id == 0) return nullptr;
    for (WandRemoteEntry& r : wand_remote_table)
        if (r.id == id) return &r;
    return nullptr;
}

constexpr uint32_t remote_row_width = 20;

}  // namespace

uint16_t get_wand_remote_value(int32_t id) {
    const WandRemoteEntry* r = find_remote(id);
    return r ? r->value : 0;
}

void set_wand_remote_value(int32_t id, uint16_t value) {
    if (WandRemoteEntry* r = find_remote(id)) r->value = value;
}

void note_wand_remote_seen(int32_t id) {
    if (id == 0) return;
    const uint32_t now = engine::engine_tick.load();
    if (WandRemoteEntry* r = find_remote(id)) {
        r->last_heard = now;
        return;
    }
    WandRemoteEntry* target = nullptr;
    for (WandRemoteEntry& r : wand_remote_table)
        if (r.id == 0) {
            target = &r;
            break;
        }
    if (!target) {
        target = &wand_remote_table[0];
        for (WandRemoteEntry& r : wand_remote_table)
            if (r.last_heard < now) target = &r;
    }
    *target = WandRemoteEntry{id, 0, now};
}

// With 24 columns, item 45 is in the remote's row 2 and becomes 45 + 4 * 2 = 53, column 5 of the
// grid's row 2. An unknown or narrower grid leaves the number as it is.
uint32_t map_wand_grid_item(uint32_t grid, uint32_t item) {
    if (grid > max_exec_grids || !exec_grid_table[grid]) return item;
    const uint32_t columns = exec_grid_table[grid]->columns;
    if (columns <= remote_row_width) return item;
    return item + (columns - remote_row_width) * (item / remote_row_width);
}
