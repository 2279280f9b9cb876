#include "core/show/tests/show_fixture.h"

#include "core/show/grid_fill.h"

namespace {

class GridFill : public ShowTest {
protected:
    void patch_dimmers(uint32_t count) {
        for (uint32_t n = 1; n <= count; ++n) patch_personality_at(n, n, generic_dimmer(), "Dimmer");
        rebuild_patch_indexes();
    }
    static std::vector<uint32_t> heads(const Grid* g) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < uint32_t(g->width) * g->height; ++i) out.push_back(g->cells[i].head);
        return out;
    }
};

TEST_F(GridFill, DownwardsFillsColumnByColumnAndReportsNoSpace) {
    patch_dimmers(7);
    ASSERT_EQ(resize_grid(1, 3, 2), 1);
    for (uint32_t n = 1; n <= 6; ++n) select_head(n);
    GridInsertRequest request{grid_table[1], 0, insert_downwards, 0};
    ASSERT_EQ(insert_heads_into_grid(&request), 1);
    // Cells are row-major: (0,0) (1,0) (2,0) / (0,1) (1,1) (2,1).
    EXPECT_EQ(heads(grid_table[1]), std::vector<uint32_t>({1, 3, 5, 2, 4, 6}));
    deselect_all_heads();
    select_head(7);
    request.cell = 0;
    EXPECT_EQ(insert_heads_into_grid(&request), 0);
    EXPECT_EQ(last_message(), "No space for some heads");
}

TEST_F(GridFill, AllPatchedHeadsGoInAcross) {
    patch_dimmers(3);
    ASSERT_EQ(resize_grid(2, 2, 2), 1);
    GridInsertRequest request{grid_table[2], 1, 0, 0};
    ASSERT_EQ(insert_heads_into_grid(&request), 1);
    EXPECT_EQ(heads(grid_table[2]), std::vector<uint32_t>({0, 1, 2, 3}));
    EXPECT_EQ(request.cell, 4u);
}

TEST_F(GridFill, QuarterTurnsOfALayout) {
    struct Case {
        uint16_t degrees, width, height, code;
    } cases[] = {{0, 4, 2, 0}, {90, 2, 4, 3}, {100, 4, 2, 6}, {270, 2, 4, 7}};
    for (const Case& c : cases) {
        uint16_t w = 4, h = 2, code = 0;
        rotate_element_layout(&w, &h, &code, c.degrees);
        EXPECT_EQ(w, c.width) << c.degrees;
        EXPECT_EQ(h, c.height) << c.degrees;
        EXPECT_EQ(code, c.code) << c.degrees;
    }
}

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
    build_all_group_grids();
    EXPECT_EQ(grid_table[104]->cells[11].head, 1u);
    EXPECT_EQ(build_group_grid(4, true), 1);
    EXPECT_EQ(grid_table[104]->cells[11].head, 0u);
    EXPECT_EQ(build_group_grid(9, false), 0);
}

TEST_F(GridFill, GridGroupsFollowTheCellOrders) {
    patch_dimmers(9);
    ASSERT_EQ(resize_grid(3, 3, 3), 1);
    for (uint32_t i = 0; i < 9; ++i) set_grid_cell(grid_table[3], i, i + 1, 0, 0, 0, 0);
    ASSERT_EQ(create_grid_groups(grid_table[3]), 1);
    EXPECT_EQ(last_message(), "Created grid groups");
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

}  // namespace
