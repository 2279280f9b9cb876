// Readers on other threads take a grid's read lock while the GUI thread resizes, sorts, grows,
// moves and deletes grids; run under ThreadSanitizer this shows that no record or array is freed
// while a reader holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/grid_store.h"
#include "core/show/patching.h"

namespace {

// The lock is held until the function returns, and the table entry is read after it is taken; a
// pointer fetched earlier could name a record that the other thread has since freed. An empty slot
// counts as 0.
uint64_t read_grid(uint32_t n) {
    GridReadLocker lock(&grid_locks[n]);
    const Grid* g = grid_table[n];
    if (!g) return 0;
    uint64_t sum = g->width + g->height;
    for (uint32_t i = 0; i < uint32_t(g->width) * g->height; ++i) sum += g->cells[i].head + g->cells[i].intensity;
    if (g->positions) sum += static_cast<uint64_t>(g->positions[0].x);
    return sum;
}

TEST(GridLocks, ReadersNeverSeeAFreedGrid) {
    console_settings.universe_count = 1;
    clear_personality_list();
    ASSERT_TRUE(allocate_channel_slots());
    for (uint32_t n = 1; n <= 8; ++n) patch_personality_at(n, n, generic_dimmer(), "Dimmer");
    rebuild_patch_indexes();

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                uint64_t sum = 0;
                for (uint32_t n = 1; n <= 3; ++n) sum += read_grid(n);
                // sum & 0 is 0, so a pass counts as one while its sum is still used.
                reads.fetch_add(1 + (sum & 0), std::memory_order_relaxed);
            }
        });
    for (int round = 0; round < 300; ++round) {
        // Sizes run through 1 to 4 columns and 1 to 3 rows, so the cell array keeps changing:
        // round 5 gives 2 x 3.
        const uint16_t w = static_cast<uint16_t>(1 + round % 4), h = static_cast<uint16_t>(1 + round % 3);
        resize_grid(1, w, h);
        for (uint32_t i = 0; i < uint32_t(w) * h; ++i) set_grid_cell(grid_table[1], i, 1 + i % 8, 0, 0, 0, 0);
        if (spread_grid_cell_positions(1)) grid_table[1]->positions[0].x = float(round);
        sort_grid_cells_by_position(1, round % 2 == 0);
        grow_grid_rows(1, static_cast<uint32_t>(round % 5));
        // Grid 1 is copied to 2 and then moved on to 3, so slot 2 ends each round empty, and slot
        // 3 does so every seventh round.
        copy_grid(1, 2);
        move_grid(2, 3);
        if (round % 7 == 0) delete_grid(3);
        refresh_all_grids();
    }
    // The flag must be set before the joins, or the readers would loop for ever. The tables are
    // cleared once they have ended.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_GT(reads.load(), 0u);
    clear_grid_table();
    clear_personality_list();
}

}  // namespace
