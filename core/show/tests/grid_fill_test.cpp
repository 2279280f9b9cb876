/*
 * Checks how heads are put into grids: from the selection or the whole patch, as multi-element
 * blocks, in a tile pattern or from a group, and how groups are made back out of a grid. The tests
 * patch heads, size a grid with resize_grid, run a fill and read the row-major cells through
 * grid_table. An insert moves the cell cursor on, so a second one continues from there unless the
 * test resets it. Cells store head numbers while groups store first channels, and the two differ
 * once heads have several channels.
 */
#include "core/show/tests/show_fixture.h"

#include "core/show/grid_fill.h"
#include "core/show/patch_window.h"

namespace {

class GridFill : public ShowTest {
protected:
    // Gives channel n the head number n, so the tests can use one number for both. The indexes are
    // rebuilt once, after the last head is patched and before heads are looked up.
    void patch_dimmers(uint32_t count) {
        for (uint32_t n = 1; n <= count; ++n) patch_personality_at(n, n, generic_dimmer(), "Dimmer");
        rebuild_patch_indexes();
    }
    // Reads width * height cells in storage order, so spare rows below the grid are left out and
    // an empty cell shows as 0.
    static std::vector<uint32_t> heads(const Grid* g) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < uint32_t(g->width) * g->height; ++i) out.push_back(g->cells[i].head);
        return out;
    }
};

// With two rows, head 1 takes cell 0, head 2 the cell below it at index 3, and head 3 starts the
// next column at index 1.
TEST_F(GridFill, DownwardsFillsColumnByColumnAndReportsNoSpace) {
    patch_dimmers(7);
    ASSERT_EQ(resize_grid(1, 3, 2), 1);
    for (uint32_t n = 1; n <= 6; ++n) select_head(n);
    GridInsertRequest request{grid_table[1], 0, insert_downwards, 0};
    ASSERT_EQ(insert_heads_into_grid(&request), 1);
    // Cells are row-major: (0,0) (1,0) (2,0) / (0,1) (1,1) (2,1).
    EXPECT_EQ(heads(grid_table[1]), std::vector<uint32_t>({1, 3, 5, 2, 4, 6}));
    // The first six must leave the selection, or they would be inserted again together with head
    // 7.
    deselect_all_heads();
    select_head(7);
    // The first insert moved the cursor. Starting again at cell 0 shows that the refusal comes
    // from a full grid, not from a cursor past its end.
    request.cell = 0;
    EXPECT_EQ(insert_heads_into_grid(&request), 0);
    EXPECT_EQ(last_message(), "No space for some heads");
}

// With nothing selected, the patched heads are used. From cell 1 the three heads fill cells 1 to
// 3, and the cursor ends at 4, one past the last cell of the 2 x 2 grid.
TEST_F(GridFill, AllPatchedHeadsGoInAcross) {
    patch_dimmers(3);
    ASSERT_EQ(resize_grid(2, 2, 2), 1);
    GridInsertRequest request{grid_table[2], 1, 0, 0};
    ASSERT_EQ(insert_heads_into_grid(&request), 1);
    EXPECT_EQ(heads(grid_table[2]), std::vector<uint32_t>({0, 1, 2, 3}));
    EXPECT_EQ(request.cell, 4u);
}

TEST_F(GridFill, QuarterTurnsOfALayout) {
    // Turning 4 x 2 by 90 degrees swaps the sides and gives code 3, which starts with the right
    // column and runs down. 100 is not an exact quarter turn and gives the half-turn result: the
    // sides stay, and code 6 runs from the last cell back to the first.
    struct Case {
        uint16_t degrees, width, height, code;
    } cases[] = {{0, 4, 2, 0}, {90, 2, 4, 3}, {100, 4, 2, 6}, {270, 2, 4, 7}};
    for (const Case& c : cases) {
        // The layout is rotated in place, so the three values start afresh for each case.
        uint16_t w = 4, h = 2, code = 0;
        rotate_element_layout(&w, &h, &code, c.degrees);
        EXPECT_EQ(w, c.width) << c.degrees;
        EXPECT_EQ(h, c.height) << c.degrees;
        EXPECT_EQ(code, c.code) << c.degrees;
    }
}

// Ten members need 3 columns and 4 rows, since 3 x 3 holds just nine. The automatic grid of group
// 4 is number 100 + 4.
TEST_F(GridFill, GroupGridIsNearlySquareAndEditedGridsSurvive) {
    patch_dimmers(10);
    make_group(4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_EQ(build_group_grid(4, false), 1);
    const Grid* g = grid_table[104];
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 3);
    EXPECT_EQ(g->height, 4);
    EXPECT_EQ(g->cells[9].head, 10u);
    EXPECT_TRUE(g->flags & grid_generated);
    set_grid_cell(grid_table[104], 11, 1, 0, 0, 0, 0);  // an edit: no longer generated
    // The edited grid is skipped here, so head 1 stays in cell 11, which the ten members leave
    // empty. The later call with true rebuilds the grid regardless, and the cell is 0 again.
    build_all_group_grids();
    EXPECT_EQ(grid_table[104]->cells[11].head, 1u);
    EXPECT_EQ(build_group_grid(4, true), 1);
    EXPECT_EQ(grid_table[104]->cells[11].head, 0u);
    EXPECT_EQ(build_group_grid(9, false), 0);
}

// The rows read 1 2 3, 4 5 6 and 7 8 9. "centre" walks the border clockwise and ends on 5, "horiz"
// takes whole columns from the left, and "h edges" takes the outer columns row by row, then the
// middle one.
TEST_F(GridFill, GridGroupsFollowTheCellOrders) {
    patch_dimmers(9);
    ASSERT_EQ(resize_grid(3, 3, 3), 1);
    for (uint32_t i = 0; i < 9; ++i) set_grid_cell(grid_table[3], i, i + 1, 0, 0, 0, 0);
    ASSERT_EQ(create_grid_groups(grid_table[3]), 1);
    EXPECT_EQ(last_message(), "Created grid groups");
    // Finds a group by name, so the checks do not rest on the number it was given. An absent group
    // gives an empty list, which fails the comparison.
    auto members_of = [](const char* name) {
        for (uint32_t n = 1; n <= 10; ++n)
            if (const Group* g = group_at(n); g && std::strcmp(g->name, name) == 0)
                return std::vector<uint32_t>(g->members, g->members + g->member_count);
        return std::vector<uint32_t>{};
    };
    EXPECT_EQ(members_of("Grid3 centre"), std::vector<uint32_t>({1, 2, 3, 6, 9, 8, 7, 4, 5}));
    EXPECT_EQ(members_of("Grid3 horiz"), std::vector<uint32_t>({1, 4, 7, 2, 5, 8, 3, 6, 9}));
    EXPECT_EQ(members_of("Grid3 h edges"), std::vector<uint32_t>({1, 3, 4, 6, 7, 9, 2, 5, 8}));
}

// A head type of four elements on a 4 x 2 layout (repeat kind: each element its own sub-head of
// one intensity channel and one red channel).
Personality* four_by_two(uint16_t code) {
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality("Bar", &id, 2, false, &p);
    std::snprintf(p->short_name, sizeof p->short_name, "Bar");
    p->channels[0].attribute = 0;
    p->channels[1].attribute = 16;
    p->options = person_repeat;
    // Eight elements fill the 4 x 2 layout. With two channels per element, a head patched at
    // channel 1 has its sub-heads at 1, 3, 5 and so on up to 15.
    p->element_count = 8;
    p->grid_width = 4;
    p->grid_height = 2;
    p->element_order = code;
    finalise_personality_channels(p);
    return p;
}

// The pairs are column, then row. The first five lists fit a code read as bits: 1 goes by columns,
// 2 starts at the right, 4 starts at the bottom and 8 reverses every other line. So 13, which is 8
// + 4 + 1, climbs column 0 from row 2 and comes down column 1.
TEST_F(GridFill, WiringOrders) {
    using Cells = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(element_wiring_order(3, 2, 0), (Cells{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(element_wiring_order(3, 2, 3), (Cells{{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}));
    EXPECT_EQ(element_wiring_order(3, 2, 6), (Cells{{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(element_wiring_order(3, 2, 8), (Cells{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}));
    EXPECT_EQ(element_wiring_order(2, 3, 13), (Cells{{0, 2}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {1, 2}}));
    // This layout is staggered and does not fill its box: seven of the 12 positions in 4 x 3 are
    // returned.
    EXPECT_EQ(element_wiring_order(4, 3, 0x8002),
              (Cells{{1, 2}, {0, 1}, {1, 0}, {2, 0}, {3, 1}, {2, 2}, {1, 1}}));
}

TEST_F(GridFill, MultiElementHeadWrapsToTheNextRowWhenItDoesNotFit) {
    Personality* bar = four_by_two(0);
    ASSERT_EQ(patch_head(1, 1, bar), 1);
    rebuild_patch_indexes();
    ASSERT_EQ(resize_grid(1, 8, 4), 1);
    // Cell 6 is column 6 of row 0. A block four wide would need columns 6 to 9 of an 8-wide grid,
    // so it moves to column 0 of row 1.
    uint32_t cell = 6;
    ASSERT_EQ(insert_multi_element_head(grid_table[1], &at(1), &cell, 0, 0), 1);
    std::vector<uint32_t> expected(32, 0);
    // Element k = 5 goes to row 1 + 5 / 4 = 2 and column 5 % 4 = 1, which is index 17, and holds
    // head 6.
    for (uint32_t k = 0; k < 8; ++k) expected[8 * (1 + k / 4) + k % 4] = 1 + k;
    EXPECT_EQ(heads(grid_table[1]), expected);
    // The cursor is left in the block's top row, just to its right: index 12 is row 1, column 4.
    EXPECT_EQ(cell, 8u * 1 + 4);
    // The next one goes beside it; a third finds no room.
    ASSERT_EQ(insert_multi_element_head(grid_table[1], &at(1), &cell, 0, 0), 1);
    EXPECT_EQ(grid_table[1]->cells[8 + 4].head, 1u);
    EXPECT_EQ(insert_multi_element_head(grid_table[1], &at(1), &cell, 0, 0), 0);
    EXPECT_EQ(last_message(), "Multi element head won't fit");
}

TEST_F(GridFill, DuplicateElementHeadByItsLayoutAndExpanded) {
    uint16_t id = 0;
    Personality* dup = nullptr;
    register_personality("Dup", &id, 7, false, &dup);
    // One intensity channel per element. In this duplicate kind the elements share one head
    // number, so the cells are told apart by their intensity channels, 1 to 7.
    for (int k = 0; k < 7; ++k) dup->channels[k].attribute = 0, dup->channels[k].element = static_cast<uint16_t>(k + 1);
    dup->options = person_duplicate;
    dup->element_order = 0x8002;
    finalise_personality_channels(dup);
    // The element numbers are set again so that the checks hold whatever
    // finalise_personality_channels wrote there.
    for (int k = 0; k < 7; ++k) dup->channels[k].element = static_cast<uint16_t>(k + 1);
    patch(1, 9, dup);
    ASSERT_EQ(resize_grid(1, 6, 5), 1);
    uint32_t cell = 0;
    ASSERT_EQ(insert_duplicate_element_head(grid_table[1], &at(1), &cell, 0, 0), 1);
    // Element k + 1 at the BB7 offsets.
    const uint32_t bb7[7][2] = {{1, 2}, {0, 1}, {1, 0}, {2, 0}, {3, 1}, {2, 2}, {1, 1}};
    for (uint32_t k = 0; k < 7; ++k) {
        // The offsets are column and row on a grid six wide: element 1 at (1, 2) is cell 2 * 6 + 1
        // = 13. The cursor names the corner of the layout's box, not the cell of element 1.
        const GridCell& c = grid_table[1]->cells[bb7[k][1] * 6 + bb7[k][0]];
        EXPECT_EQ(c.head, 9u) << k;
        EXPECT_EQ(c.intensity, 1 + k) << k;
    }
    // Expansion: only element 1 is written at the anchor, the rest spread around it.
    ASSERT_EQ(resize_grid(2, 6, 5), 1);
    grid_table[2]->flags |= grid_expands_elements;
    cell = 0;
    ASSERT_EQ(insert_duplicate_element_head(grid_table[2], &at(1), &cell, 0, 0), 1);
    for (uint32_t k = 0; k < 7; ++k) {
        const GridCell& c = grid_table[2]->cells[bb7[k][1] * 6 + bb7[k][0]];
        EXPECT_EQ(c.intensity, 1 + k) << k;
        // Element 1 is the source from which the others are spread, so it alone lacks the
        // cell_expanded mark.
        EXPECT_EQ((c.flags & cell_expanded) != 0, k > 0) << k;
    }
    // A refresh spreads the elements again from element 1; switching the expansion off keeps them
    // as plain cells, on again keeps element 1 and spreads the rest once more.
    auto intensities = [&] {
        std::vector<uint32_t> v;
        for (uint32_t k = 0; k < 7; ++k) v.push_back(grid_table[2]->cells[bb7[k][1] * 6 + bb7[k][0]].intensity);
        return v;
    };
    const std::vector<uint32_t> spread = {1, 2, 3, 4, 5, 6, 7};
    refresh_grid(grid_table[2]);
    EXPECT_EQ(intensities(), spread);
    // With expansion off, stripping removes the cell_expanded mark but keeps the cells, so the
    // refresh has nothing to spread and leaves the same channels in place.
    grid_table[2]->flags &= ~grid_expands_elements;
    ASSERT_EQ(strip_grid_element_cells(grid_table[2]), 1);
    refresh_grid(grid_table[2]);
    EXPECT_EQ(intensities(), spread);
    EXPECT_FALSE(grid_table[2]->cells[bb7[1][1] * 6 + bb7[1][0]].flags & cell_expanded);
    // With expansion on, stripping empties the spread cells, as the zero flags of element 2 show,
    // and the next refresh writes them again with the mark.
    grid_table[2]->flags |= grid_expands_elements;
    ASSERT_EQ(strip_grid_element_cells(grid_table[2]), 1);
    EXPECT_EQ(grid_table[2]->cells[bb7[1][1] * 6 + bb7[1][0]].flags, 0);
    refresh_grid(grid_table[2]);
    EXPECT_EQ(intensities(), spread);
    EXPECT_TRUE(grid_table[2]->cells[bb7[1][1] * 6 + bb7[1][0]].flags & cell_expanded);
}

TEST_F(GridFill, TilePatternRunsInSnakesOfHalfTiles) {
    // The 64 heads fill the 8 x 8 cells exactly. The left half has 5 x 4 = 20 cells above and 3 x
    // 4 = 12 below, so row 4 begins with head 21 and the half ends with 32.
    patch_dimmers(64);
    ASSERT_EQ(resize_grid(3, 8, 8), 1);
    ASSERT_EQ(fill_grid_tile_pattern(grid_table[3]), 1);
    const auto h = heads(grid_table[3]);
    // Left half: rows 0-3 over columns 0-4, rows 4-7 over columns 0-2, snaking from the top left.
    EXPECT_EQ(std::vector<uint32_t>(h.begin(), h.begin() + 5), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(std::vector<uint32_t>(h.begin() + 8, h.begin() + 13), (std::vector<uint32_t>{10, 9, 8, 7, 6}));
    EXPECT_EQ(h[4 * 8 + 0], 21u);
    EXPECT_EQ(h[5 * 8 + 0], 26u);  // row 5 runs back: 26 at column 0
    EXPECT_EQ(h[7 * 8 + 2], 30u);
    // Right half from its top right: row 0 runs 33, 34, 35 from column 7 leftwards.
    EXPECT_EQ(h[7], 33u);
    EXPECT_EQ(h[5], 35u);
    EXPECT_EQ(h[8 + 5], 36u);
    // Rows 0 to 3 of the right half hold 12 heads, 33 to 44. Row 4 then starts with 45 at column 7
    // and reaches 49 at column 3, while row 7 runs the other way, from 60 to 64.
    EXPECT_EQ(h[4 * 8 + 3], 49u);
    EXPECT_EQ(h[7 * 8 + 3], 64u - 4);
    EXPECT_EQ(h[7 * 8 + 7], 64u);
}

TEST_F(GridFill, ExpandingGroupGridLaysEachMemberOutByItsElements) {
    uint16_t id = 0;
    Personality* quad = nullptr;
    register_personality("Quad", &id, 4, false, &quad);
    for (int k = 0; k < 4; ++k) quad->channels[k].attribute = 0;
    quad->options = person_duplicate;
    quad->grid_width = quad->grid_height = 2;
    finalise_personality_channels(quad);
    for (int k = 0; k < 4; ++k) quad->channels[k].element = static_cast<uint16_t>(k + 1);
    patch(1, 1, quad);
    patch(5, 2, quad);
    make_group(3, {1, 5});
    ASSERT_EQ(build_group_grid(3, false), 1);
    // The flag needs an existing grid, hence the two builds. Each member now becomes a 2 x 2
    // block, and two blocks side by side make 4 x 2. Setting the flag directly does not count as
    // an edit, so the second build is not held back.
    grid_table[103]->flags |= grid_expands_elements;
    // Drops what the first build posted, so the post checked below comes from the second.
    clear_recorded_engine_posts();
    ASSERT_EQ(build_group_grid(3, false), 1);
    const Grid* g = grid_table[103];
    ASSERT_EQ(g->width, 4);
    ASSERT_EQ(g->height, 2);
    std::vector<uint32_t> intensities;
    for (uint32_t i = 0; i < 8; ++i) intensities.push_back(g->cells[i].intensity);
    EXPECT_EQ(intensities, (std::vector<uint32_t>{1, 2, 5, 6, 3, 4, 7, 8}));
    EXPECT_TRUE(g->flags & grid_generated);
    ASSERT_FALSE(recorded_engine_posts().empty());
    EXPECT_EQ(recorded_engine_posts().back().command, engine::cmd_group_copy);
    EXPECT_EQ(recorded_engine_posts().back().members, (std::vector<uint32_t>{1, 5}));
}

// A grid of groups hands the engine each group its used cells name, once; a cell naming no group
// and a grid of heads send nothing.
TEST_F(GridFill, AGridOfGroupsSendsEachOfItsGroupsToTheEngineOnce) {
    patch_dimmers(4);
    make_group(3, {1, 2});
    make_group(7, {3, 4});
    ASSERT_EQ(resize_grid(5, 4, 1), 1);
    ASSERT_EQ(resize_grid(6, 1, 1), 1);
    Grid* groups = grid_table[5];
    groups->flags |= grid_of_groups;
    const uint32_t named[] = {7, 3, 7, 9};   // group 9 does not exist
    // In a grid of groups the head field holds a group number. Group 7 is named twice, and the
    // order of first use gives 7, 3.
    for (uint32_t i = 0; i < 4; ++i) groups->cells[i] = GridCell{named[i], {}, 0, cell_used, 0};
    // Group 3 exists as well, so a post from this grid would show that the missing grid_of_groups
    // flag was ignored.
    grid_table[6]->cells[0] = GridCell{3, {}, 0, cell_used, 0};   // a grid of heads: head 3
    clear_recorded_engine_posts();
    EXPECT_EQ(post_all_group_grids(), 1);
    std::vector<uint32_t> sent;
    for (const auto& post : recorded_engine_posts())
        if (post.command == engine::cmd_group_copy) sent.push_back(post.argument);
    EXPECT_EQ(sent, (std::vector<uint32_t>{7, 3}));
    // One grid alone: the grid of heads sends nothing, the grid of groups its two groups.
    clear_recorded_engine_posts();
    EXPECT_EQ(post_group_grid(grid_table[6]), 1);
    EXPECT_TRUE(recorded_engine_posts().empty());
    EXPECT_EQ(post_group_grid(groups), 1);
    EXPECT_EQ(recorded_engine_posts().size(), 2u);
}

TEST_F(GridFill, PartsOfAMultiPartHeadGoIntoConsecutiveGrids) {
    // Two channels per element put the three sub-heads at channels 1, 3 and 5, with head numbers
    // 1, 2 and 3.
    Personality* cell = make_type("Cell", {0, 16}, person_repeat);
    cell->element_count = 3;
    ASSERT_EQ(patch_head(1, 1, cell), 1);
    rebuild_patch_indexes();
    ASSERT_EQ(resize_grid(1, 3, 1), 1);
    ASSERT_EQ(resize_grid(2, 3, 1), 1);
    for (uint32_t ch : {1u, 3u, 5u}) select_head(ch);
    GridInsertRequest request{grid_table[1], 0, insert_parts_in_grids, 0};
    // The call succeeds although the third part has no grid to go to.
    ASSERT_EQ(insert_heads_into_grid(&request), 1);
    // The first sub-head here, the second in grid 2; the third would go to grid 3, which does not exist.
    EXPECT_EQ(heads(grid_table[1]), (std::vector<uint32_t>{1, 0, 0}));
    EXPECT_EQ(heads(grid_table[2]), (std::vector<uint32_t>{2, 0, 0}));
}

TEST_F(GridFill, OneGroupPerMultiElementHead) {
    Personality* cell = make_type("Cell", {0, 16}, person_repeat);
    cell->element_count = 3;
    ASSERT_EQ(patch_head(1, 1, cell), 1);
    // The first head covers channels 1 to 6 and numbers 1 to 3, so the second can start at channel
    // 7 with number 10.
    ASSERT_EQ(patch_head(7, 10, cell), 1);
    rebuild_patch_indexes();
    ASSERT_EQ(resize_grid(1, 6, 1), 1);
    GridInsertRequest request{grid_table[1], 0, 0, 0};
    ASSERT_EQ(insert_heads_into_grid(&request), 1);
    ASSERT_EQ(create_multi_head_groups(grid_table[1]), 1);
    EXPECT_EQ(last_message(), "Created multi head groups");
    // The members are first channels: {7, 9, 11} stands for heads 10, 11 and 12.
    std::vector<std::vector<uint32_t>> groups;
    for (uint32_t n = 1; n <= 10; ++n)
        if (const Group* g = group_at(n)) groups.emplace_back(g->members, g->members + g->member_count);
    EXPECT_EQ(groups, (std::vector<std::vector<uint32_t>>{{1, 3, 5}, {7, 9, 11}}));
    // Making the groups must not leave their heads selected.
    EXPECT_EQ(count_selected_heads(), 0u);
}

}  // namespace
