// A console grid from where the selected heads' beams meet the stage floor.
#include <gtest/gtest.h>

#include <vector>

#include "core/show/grid_store.h"
#include "core/show/layout_items.h"
#include "core/show/selection.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/tests/vis_test_support.h"

namespace {

using namespace Vis;

class GridFromPlane : public VisShowTest {
protected:
    std::shared_ptr<Room> live;
    Personality* dimmer = nullptr;
    void SetUp() override {
        VisShowTest::SetUp();
        live = vis_get_room(0);
        dimmer = make_type("Dim", {0});
    }
    void TearDown() override {
        live.reset();
        delete_grid(7);
        VisShowTest::TearDown();
    }
    // A selected dimmer hanging at (x, 5, z), pointing down; its head number is 10 + ch.
    void hang(uint32_t ch, float x, float z) {
        patch(ch, 10 + ch, dimmer);
        place_head(ch, x, 5, z);
    }
    GridError make(uint gridNo, int columns, int rows) {
        vis_update_rooms();
        for (const uint32_t id : live->objectIds())
            if (Element* e = live->object(id)->elementByNumber(0)) e->flags = 3;
        return live->createGridFromPlane(gridNo, QSize(columns, rows), QVector3D(0, 0, 0), QMatrix4x4());
    }
};

TEST_F(GridFromPlane, NumbersSizesAndNoFixtures) {
    EXPECT_EQ(make(0, 2, 2), BadGridNumber);
    EXPECT_EQ(make(5101, 2, 2), BadGridNumber);
    EXPECT_EQ(make(7, 0, 2), BadGridSize);
    EXPECT_EQ(make(7, 2, 0), BadGridSize);
    EXPECT_EQ(make(7, 2, 2), NoFixtures);
    EXPECT_EQ(grid_table[7], nullptr);
}

TEST_F(GridFromPlane, TwoBeamsAtOnePointOnOneCellLeaveTheGridAlone) {
    ASSERT_EQ(resize_grid(7, 3, 1), 1);
    hang(1, 0, 0);
    hang(2, 0, 0);
    EXPECT_EQ(make(7, 1, 1), BeamsTooClose);
    ASSERT_NE(grid_table[7], nullptr);
    EXPECT_EQ(grid_table[7]->width, 3);   // unchanged
}

TEST_F(GridFromPlane, OneHeadSitsInTheMiddleAndFourHeadsTakeTheirQuadrants) {
    hang(1, 1, 1);
    ASSERT_EQ(make(7, 5, 5), NoError);
    ASSERT_NE(grid_table[7], nullptr);
    EXPECT_EQ(grid_table[7]->cells[12].head, 11u);
    for (uint32_t i = 0; i < 25; ++i) {
        if (i != 12) {
            EXPECT_EQ(grid_table[7]->cells[i].head, 0u) << i;
        }
    }

    hang(2, 3, 1);
    hang(3, 1, 3);
    hang(4, 3, 3);
    ASSERT_EQ(make(7, 2, 2), NoError);
    const uint32_t expect[4] = {11, 12, 13, 14};   // columns along x, rows along z
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(grid_table[7]->cells[i].head, expect[i]) << i;
}

// The grid dialog offers up to 1024 columns and 102401 rows: a grid of many cells is built like a
// small one, and a size no console grid can take is the console's refusal.
TEST_F(GridFromPlane, LargeGridsAreBuiltAndOversizedOnesAreTheConsolesRefusal) {
    hang(1, 1, 1);
    ASSERT_EQ(make(7, 1000, 1000), NoError);
    ASSERT_NE(grid_table[7], nullptr);
    EXPECT_EQ(grid_table[7]->width, 1000);
    EXPECT_EQ(grid_table[7]->height, 1000);
    std::vector<uint32_t> taken;
    for (uint32_t i = 0; i < 1000 * 1000; ++i)
        if (grid_table[7]->cells[i].head) taken.push_back(i);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(grid_table[7]->cells[taken[0]].head, 11u);
    EXPECT_NEAR(taken[0] / 1000, 500, 1);   // the middle of the grid
    EXPECT_NEAR(taken[0] % 1000, 500, 1);

    EXPECT_EQ(make(7, 1024, 102401), GridNotCreated);
    EXPECT_EQ(make(7, 70000, 1), GridNotCreated);
    EXPECT_EQ(grid_table[7]->width, 1000);   // the earlier grid stays
}

// A beam of a head numbered 0 leaves the cell it is nearest to free for the next beam: in a row
// of five cells the unnumbered head is nearer the last cell than head 12, the only one it reaches.
TEST_F(GridFromPlane, AHeadNumberedZeroLeavesItsCellFree) {
    patch(1, 1, dimmer);
    channel_slot_table[1].head_number = 0;
    place_head(1, 0.55f, 5, 0);
    patch(2, 12, dimmer);
    place_head(2, 0.51f, 5, 0);
    patch(3, 13, dimmer);
    place_head(3, 0, 5, 0);
    ASSERT_EQ(make(7, 5, 1), NoError);
    ASSERT_NE(grid_table[7], nullptr);
    EXPECT_EQ(grid_table[7]->cells[0].head, 13u);
    EXPECT_EQ(grid_table[7]->cells[4].head, 12u);
}

}  // namespace
