/*
 * Checks the grid records themselves: how a cell gets its head, intensity and colour channels from
 * the patch, and how grids are resized, grown, copied, moved, sorted and refreshed. Tests patch
 * heads, make a grid and call the store by grid number or by pointer. Calls that rebuild the
 * storage may replace the record, so the pointer is fetched from grid_table again after them.
 * Number 105 is the automatic grid of group 5.
 */
#include "core/show/tests/show_fixture.h"

#include <algorithm>
#include <span>

#include "core/show/grid_store.h"

namespace {

class Grids : public ShowTest {
protected:
    // Clears the grids so that none is left for the next test, then lets the base class finish.
    void TearDown() override {
        clear_grid_table();
        ShowTest::TearDown();
    }
    // The returned pointer holds until the grid's record is replaced, as a resize or added rows
    // may do.
    static Grid* grid(uint32_t n, uint16_t w, uint16_t h) {
        EXPECT_EQ(resize_grid(n, w, h), 1);
        return grid_table[n];
    }
};

TEST_F(Grids, CellsResolveColourAndIntensityChannels) {
    Personality* rgbi = make_type("RGBI", {0, 16, 17, 18});
    Personality* rgb = make_type("RGB", {16, 17, 18});
    Personality* gb = make_type("GB", {17, 18});
    Personality* wheel = make_type("Wheel", {6});
    patch(1, 1, rgbi);
    patch(10, 2, rgb);
    patch(20, 3, gb);
    patch(30, 4, wheel);
    Grid* g = grid(1, 4, 1);
    ASSERT_EQ(set_grid_cell(g, 0, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(g->cells[0].intensity, 1u);
    // The head starts at channel 1 with its intensity, so its first colour is channel 2 and its
    // third is channel 4.
    EXPECT_EQ(g->cells[0].colour[0], 2u);
    EXPECT_EQ(g->cells[0].colour[2], 4u);
    ASSERT_EQ(set_grid_cell(g, 1, 2, 0, 0, 0, 0), 1);
    EXPECT_EQ(g->cells[1].intensity, 0u);  // no intensity, no virtual dimmer
    EXPECT_TRUE(g->cells[1].flags & cell_used);
    // The RGB head has no intensity of its own. Once a virtual dimmer is linked, the cell takes
    // the link, here 300, as its intensity.
    at(10).vdim_link = 300;
    ASSERT_EQ(set_grid_cell_from_channel(g, 1, 10, 0, false, 0), 1);
    EXPECT_EQ(g->cells[1].intensity, 300u);
    at(10).vdim_link = 0;
    ASSERT_EQ(set_grid_cell(g, 2, 3, 0, 0, 0, 0), 1);
    // Lacking both intensity and red, the cell falls back to the head's first channel, 20, and
    // marks this with cell_base_intensity.
    EXPECT_EQ(g->cells[2].intensity, 20u);
    EXPECT_TRUE(g->cells[2].flags & cell_base_intensity);
    ASSERT_EQ(set_grid_cell(g, 3, 4, 0, 0, 0, 0), 1);
    EXPECT_EQ(g->cells[3].colour[0], 30u);
    EXPECT_TRUE(g->cells[3].flags & cell_wheel_colour);
    EXPECT_FALSE(g->flags & grid_generated);
}

TEST_F(Grids, VirtualDimmersAndUnknownHeadsAreNotPlaced) {
    patch(1, 1, generic_dimmer());
    // This flag marks channel 1 as a virtual dimmer, which is refused even though a head is
    // patched there.
    at(1).selection_flags |= SEL_VDIM_ENTRY;
    Grid* g = grid(1, 2, 1);
    EXPECT_EQ(set_grid_cell_from_channel(g, 0, 1, 0, false, 0), 0);
    EXPECT_EQ(set_grid_cell(g, 1, 77, 0, 0, 0, 0), 0);
    EXPECT_EQ(set_grid_cell_from_channel(g, 0, 200, 0, false, 0), 0);  // unpatched
}

// A colour head shares its number with the one-channel dimmer that drives it; the dimmer may lie
// on a lower channel, yet the number names the colour head in a grid.
TEST_F(Grids, AHeadNumberSharedWithItsVirtualDimmerNamesTheHead) {
    Personality* rgb = make_type("RGB", {16, 17, 18});
    patch(1, 5, generic_dimmer());
    patch(10, 5, rgb);
    // Patching the second head 5 links it to the dimmer at channel 1, and the intensity checked
    // below rests on that link.
    ASSERT_EQ(at(10).vdim_link, 1u);
    Grid* g = grid(1, 1, 1);
    ASSERT_EQ(set_grid_cell(g, 0, 5, 0, 0, 0, 0), 1);
    EXPECT_TRUE(g->cells[0].flags & cell_used);
    EXPECT_EQ(g->cells[0].colour[0], 10u);
    EXPECT_EQ(g->cells[0].intensity, 1u);   // the dimmer drives the head's colour
    refresh_all_grids();
    EXPECT_EQ(g->cells[0].colour[0], 10u);
}

TEST_F(Grids, AutomaticGridsTakeOnlyGroupMembers) {
    patch(1, 1, generic_dimmer());
    patch(2, 2, generic_dimmer());
    make_group(5, {1});
    Grid* g = grid(105, 2, 1);
    // The group's one member is channel 1, so channel 2 is refused although it is patched.
    EXPECT_EQ(set_grid_cell_from_channel(g, 0, 1, 0, false, 0), 1);
    EXPECT_EQ(set_grid_cell_from_channel(g, 1, 2, 0, false, 0), 0);
    EXPECT_STREQ(status_text_buffer, "Channel not in group");
}

// The grid editor's spare rows list what is not yet in the grid: the selected heads for a user
// grid, the group's members for its automatic grid, the other groups for a grid of groups.
TEST_F(Grids, UnplacedHeadsAndGroupsWaitBelowTheGrid) {
    for (uint32_t n = 1; n <= 4; ++n) patch(n, n, generic_dimmer());
    Grid* g = grid(1, 2, 1);
    ASSERT_EQ(set_grid_cell(g, 0, 1, 0, 0, 0, 0), 1);
    ASSERT_EQ(add_unplaced_to_grid(1), 1);
    EXPECT_EQ(grid_table[1]->capacity_rows, 1);  // nothing selected, nothing listed
    // One of these three is left to list, so 1 / 2 + 1 = 1 spare row joins the single real row.
    for (uint32_t ch : {4u, 1u, 3u}) select_head(ch);
    at(3).selection_flags |= SEL_EXCLUDED;
    ASSERT_EQ(add_unplaced_to_grid(1), 1);
    g = grid_table[1];
    ASSERT_EQ(g->capacity_rows, 2);
    EXPECT_EQ(g->cells[2].head, 4u);  // head 1 is placed already, head 3 excluded
    EXPECT_EQ(g->cells[2].intensity, 4u);
    EXPECT_FALSE(g->cells[3].flags & cell_used);
    // Head 2 is patched, so the refusal is due to the cell's row alone.
    EXPECT_EQ(set_grid_cell(g, 2, 2, 0, 0, 0, 0), 0);  // the spare rows are not the grid's own cells

    make_group(5, {2, 3, 4});
    Grid* automatic = grid(105, 1, 1);
    ASSERT_EQ(set_grid_cell(automatic, 0, 3, 0, 0, 0, 0), 1);
    ASSERT_EQ(add_unplaced_to_grid(105), 1);
    automatic = grid_table[105];
    ASSERT_EQ(automatic->capacity_rows, 4);  // 2 / 1 + 1 rows: always one spare row more
    EXPECT_EQ(automatic->cells[1].head, 2u);
    EXPECT_EQ(automatic->cells[2].head, 4u);
    EXPECT_EQ(add_unplaced_to_grid(107), 0);  // no such grid

    make_group(6, {1});
    make_group(8, {});
    Grid* groups = grid(2, 2, 1);
    groups->flags |= grid_of_groups;
    ASSERT_EQ(set_grid_cell(groups, 0, 6, 0, 0, 0, 0), 1);
    ASSERT_EQ(add_unplaced_to_grid(2), 1);
    groups = grid_table[2];
    ASSERT_EQ(groups->capacity_rows, 2);
    EXPECT_EQ(groups->cells[2].head, 5u);  // group 6 is placed, group 8 has no members
    EXPECT_FALSE(groups->cells[3].flags & cell_used);
    // Asking for 0 rows cuts back to the grid's own height and so drops the spare row.
    ASSERT_EQ(grow_grid_rows(2, 0), 1);
    EXPECT_EQ(grid_table[2]->capacity_rows, 1);
}

TEST_F(Grids, CandidateRowsTakeClearsButNotWrites) {
    patch(1, 1, generic_dimmer());
    Grid* g = grid(2, 2, 1);
    // The argument is the total number of rows, not the number to add: 3 rows of 2 cells give
    // indexes 0 to 5, so clearing 5 works and 6 is out of range.
    ASSERT_EQ(grow_grid_rows(2, 3), 1);
    g = grid_table[2];
    EXPECT_EQ(g->capacity_rows, 3);
    EXPECT_EQ(set_grid_cell(g, 2, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(clear_grid_cell(g, 5), 1);
    EXPECT_EQ(clear_grid_cell(g, 6), 0);
    EXPECT_EQ(grow_grid_rows(9, 1), 0);
}

TEST_F(Grids, ResizeKeepsTheOverlapAndZeroDeletes) {
    for (uint32_t n = 1; n <= 6; ++n) patch(n, n, generic_dimmer());
    Grid* g = grid(3, 3, 2);
    for (uint32_t i = 0; i < 6; ++i) ASSERT_EQ(set_grid_cell(g, i, i + 1, 0, 0, 0, 0), 1);
    // Row and column are kept, not the index: head 4 moves from cell 3 to cell 2. Column 2 is cut
    // off, and heads 3 and 6 go with it.
    ASSERT_EQ(resize_grid(3, 2, 3), 1);
    g = grid_table[3];
    EXPECT_EQ(g->cells[0].head, 1u);
    EXPECT_EQ(g->cells[1].head, 2u);
    EXPECT_EQ(g->cells[2].head, 4u);  // row 1 column 0 stays at row 1 column 0
    EXPECT_EQ(g->cells[3].head, 5u);
    EXPECT_EQ(g->cells[4].head, 0u);
    // The counter rises even when the resize fails, so a change in it does not prove that the size
    // changed.
    const int32_t counter = g->change_counter;
    fail_next_show_allocations(1);
    EXPECT_EQ(resize_grid(3, 5, 5), 0);  // the failure is reported; the old grid stays
    EXPECT_EQ(grid_table[3], g);
    EXPECT_GT(g->change_counter, counter);
    ASSERT_EQ(resize_grid(3, 0, 0), 1);
    EXPECT_EQ(grid_table[3], nullptr);
    // Deleting an empty slot counts as success, whereas copying or moving one fails.
    EXPECT_EQ(delete_grid(3), 1);
}

TEST_F(Grids, CopyAndMove) {
    patch(1, 1, generic_dimmer());
    Grid* g = grid(4, 1, 1);
    set_grid_cell(g, 0, 1, 0, 0, 0, 0);
    std::snprintf(g->name, sizeof g->name, "Wall");
    ASSERT_EQ(copy_grid(4, 9), 1);
    EXPECT_STREQ(grid_table[9]->name, "Wall");
    EXPECT_EQ(grid_table[9]->number, 9);
    EXPECT_EQ(grid_table[9]->cells[0].head, 1u);
    ASSERT_EQ(move_grid(9, 12), 1);
    EXPECT_EQ(grid_table[9], nullptr);
    EXPECT_EQ(grid_table[12]->number, 12);
    EXPECT_EQ(copy_grid(50, 51), 0);
    EXPECT_EQ(move_grid(50, 51), 0);
}

TEST_F(Grids, BoundsAndSpreadPositions) {
    Grid* g = grid(5, 2, 2);
    ASSERT_EQ(spread_grid_cell_positions(5), 1);  // creates the positions
    // Cells 1 and 2 stay at the origin, so the largest x and y come from cell 3.
    for (GridCellPosition& p : std::span(g->positions, 4)) p = {};
    g->positions[0] = {0, 2, 3, 0, 0};
    g->positions[3] = {0, 4, 5, 0, 0};
    ASSERT_EQ(compute_grid_bounds(5), 1);
    EXPECT_EQ(g->bounds[0], 0.0f);  // the bounds always take in 0
    EXPECT_EQ(g->bounds[2], 4.0f);
    EXPECT_EQ(g->bounds[3], 5.0f);
    // With empty bounds the spread uses a default extent, on which the last cell of a 2 x 2 grid
    // lands at 0.5 on both axes.
    std::fill(std::begin(g->bounds), std::end(g->bounds), 0.0f);
    ASSERT_EQ(spread_grid_cell_positions(5), 1);
    EXPECT_FLOAT_EQ(g->positions[3].x, 0.5f);
    EXPECT_FLOAT_EQ(g->positions[3].y, 0.5f);
}

TEST_F(Grids, SortByPositionOrdersRowsThenColumnsAndTies) {
    for (uint32_t n = 1; n <= 4; ++n) patch(n, n, generic_dimmer());
    Grid* g = grid(6, 4, 1);
    ASSERT_EQ(spread_grid_cell_positions(6), 1);
    const float xs[] = {3, 1, 1, 2}, ys[] = {0, 1, 0, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        set_grid_cell(g, i, i + 1, 0, 0, 0, 0);
        g->positions[i] = {0, xs[i], ys[i], 0, 0};
    }
    // Heads 2 and 3 now share x = 1 and keep their cell order; head 4 at x = 2 and head 1 at x = 3
    // follow.
    g->positions[1] = {0, 1, 0, 0, 0};  // a tie with cell 2
    ASSERT_EQ(sort_grid_cells_by_position(6, false), 1);
    g = grid_table[6];
    std::vector<uint32_t> heads;
    for (uint32_t i = 0; i < 4; ++i) heads.push_back(g->cells[i].head);
    EXPECT_EQ(heads, std::vector<uint32_t>({2, 3, 4, 1}));
    // This makes 102800 cells, which the spread accepts and the sort refuses.
    resize_grid(7, 400, 257);
    ASSERT_EQ(spread_grid_cell_positions(7), 1);
    EXPECT_EQ(sort_grid_cells_by_position(7, false), 0);  // too many cells
}

TEST_F(Grids, RefreshFollowsRenumberedHeads) {
    patch(1, 1, generic_dimmer());
    Grid* g = grid(8, 1, 1);
    set_grid_cell(g, 0, 1, 0, 0, 0, 0);
    // Head number 1 is gone after this, so the refresh has to find the head by its channel and
    // write the new number into the cell.
    at(1).head_number = 40;
    rebuild_patch_indexes();
    mark_grids_dirty();
    refresh_all_grids();
    EXPECT_EQ(g->cells[0].head, 40u);
    EXPECT_FALSE(grids_dirty);
    EXPECT_EQ(grid_cell_head_base(0, 0, g), 1u);
    EXPECT_EQ(select_grid_cell_head(g, 0, 0), 1);
    EXPECT_TRUE(at(1).selection_flags & SEL_SELECTED);
    // Position 1 lies outside a 1 x 1 grid, so there is no head to select.
    EXPECT_EQ(select_grid_cell_head(g, 1, 0), 0);
}

}  // namespace
