#pragma once
// The wand remotes the console has heard from: per remote id the exec grid it works on and the
// engine tick it was last heard, and the mapping of a remote's 20-wide grid numbering onto a
// grid. GUI thread only.
#include <cstdint>

struct WandRemoteEntry {
    int32_t id;          // 0: free record
    uint16_t value;      // the exec grid chosen on the remote, 0 = none
    uint32_t last_heard; // engine tick
};
constexpr int wand_remote_count = 100;
extern WandRemoteEntry wand_remote_table[wand_remote_count];

uint16_t get_wand_remote_value(int32_t id);
// Only a remote already in the table takes the value.
void set_wand_remote_value(int32_t id, uint16_t value);
// A new remote takes the first free record, or with a full table the last one not heard in this
// tick (record 0 when all were).
void note_wand_remote_seen(int32_t id);
// Item numbers count 20 per row on the remote; on a wider grid they are moved to its rows.
uint32_t map_wand_grid_item(uint32_t grid, uint32_t item);
