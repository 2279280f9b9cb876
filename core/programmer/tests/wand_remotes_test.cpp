/*
 * Tests the table that remembers wand remotes by id, with a value and the engine tick each was
 * last heard, and the mapping of wand item numbers onto exec grids. The table and the tick are
 * globals, so the fixture empties the one and sets the other to 100 before each test.
 */
#include <gtest/gtest.h>

#include "core/engine/engine_clock.h"
#include "core/files/structure_records.h"
#include "core/programmer/wand_remotes.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"

namespace {

class WandRemotes : public ::testing::Test {
protected:
    void SetUp() override {
        for (WandRemoteEntry& r : wand_remote_table) r = WandRemoteEntry{};
        engine::engine_tick = 100;
    }
    void TearDown() override {
        // The last test puts grids into the global table, which must not outlive it.
        clear_exec_grids();
        engine::engine_tick = 0;
    }
};

TEST_F(WandRemotes, ARemoteHeardFirstTakesTheFirstFreeRecordWithValueZero) {
    note_wand_remote_seen(7);
    wand_remote_table[1].id = 9;   // a record in use after a free one
    note_wand_remote_seen(11);
    EXPECT_EQ(wand_remote_table[0].id, 7);
    EXPECT_EQ(wand_remote_table[2].id, 11);
    EXPECT_EQ(wand_remote_table[2].value, 0);
    EXPECT_EQ(wand_remote_table[2].last_heard, 100u);
}

TEST_F(WandRemotes, ValuesAreKeptPerKnownRemoteOnly) {
    note_wand_remote_seen(7);
    set_wand_remote_value(7, 12);
    set_wand_remote_value(8, 13);   // not known: nothing stored
    EXPECT_EQ(get_wand_remote_value(7), 12);
    EXPECT_EQ(get_wand_remote_value(8), 0);
    EXPECT_EQ(get_wand_remote_value(0), 0);   // free records are not remote 0
    engine::engine_tick = 140;
    // Hearing a known remote again renews only its tick; the value 12 stays.
    note_wand_remote_seen(7);
    EXPECT_EQ(wand_remote_table[0].last_heard, 140u);
    EXPECT_EQ(get_wand_remote_value(7), 12);
}

TEST_F(WandRemotes, AFullTableGivesTheLastRecordNotHeardInThisTick) {
    // Every record is in use and stamped with the current tick, 100. Ids run one ahead of the
    // index, so record 40 holds id 41.
    for (int i = 0; i < wand_remote_count; ++i) wand_remote_table[i] = WandRemoteEntry{i + 1, 5, 100};
    wand_remote_table[40].last_heard = 99;
    wand_remote_table[70].last_heard = 98;
    note_wand_remote_seen(500);
    // Record 70 is further down the table than 40 and its tick is older; its new owner starts from
    // value 0, not the old 5.
    EXPECT_EQ(wand_remote_table[70].id, 500);
    EXPECT_EQ(wand_remote_table[70].value, 0);
    EXPECT_EQ(wand_remote_table[40].id, 41);
    // All heard in this tick: record 0 gives way.
    for (WandRemoteEntry& r : wand_remote_table) r.last_heard = 100;
    note_wand_remote_seen(501);
    EXPECT_EQ(wand_remote_table[0].id, 501);
}

TEST_F(WandRemotes, GridItemsMoveOntoGridsWiderThanTwenty) {
    exec_grid_table[3] = new_exec_grid(3, 4, 24);
    exec_grid_table[4] = new_exec_grid(4, 4, 16);
    // Items are numbered as if rows were 20 wide: 45 = 2 * 20 + 5, which on 24 columns becomes 2 *
    // 24 + 5 = 53. Narrower grids and row 0 keep their number.
    EXPECT_EQ(map_wand_grid_item(3, 45), 53u);   // row 2, column 5
    EXPECT_EQ(map_wand_grid_item(4, 45), 45u);
    EXPECT_EQ(map_wand_grid_item(5, 45), 45u);   // no grid
    EXPECT_EQ(map_wand_grid_item(3, 7), 7u);
}

}  // namespace
