// The panel item table: a rebuilt item starts released, the table stops at 299 items, and the
// pointer finds items by layer and table order, faders also just below and beside while held.
#include <gtest/gtest.h>

#include <cstring>

#include "console/shell/panel_items.h"

namespace {

struct PanelItemsTest : ::testing::Test {
    void SetUp() override { clear_panel_items(); }
    void TearDown() override { clear_panel_items(); }
};

}  // namespace

TEST_F(PanelItemsTest, ARebuiltItemStartsReleased) {
    ASSERT_TRUE(add_panel_item(PANEL_FADER, 3, 0, 10, 10, 40, 200, ""));
    PanelItem& held = panel_item_table.items[0];
    held.press_state = 2 * 17 + 1;
    held.press_tick = 1234;
    held.auxiliary = 2;
    clear_panel_items();   // the mode is built again while the fader is held
    ASSERT_TRUE(add_panel_item(PANEL_KEY, 53, 0, 10, 10, 40, 40, "CLEAR"));
    const PanelItem& rebuilt = panel_item_table.items[0];
    EXPECT_EQ(rebuilt.press_state, 0);
    EXPECT_EQ(rebuilt.press_tick, 0u);
    EXPECT_EQ(rebuilt.auxiliary, 0);
    EXPECT_STREQ(rebuilt.text, "CLEAR");
}

TEST_F(PanelItemsTest, TheTableHoldsAtMost299ItemsAndTextsOf15Characters) {
    for (int i = 0; i < 299; ++i) ASSERT_TRUE(add_panel_item(PANEL_LABEL, uint16_t(i), 0, 0, 0, 1, 1, "x"));
    EXPECT_FALSE(add_panel_item(PANEL_LABEL, 299, 0, 0, 0, 1, 1, "x"));
    EXPECT_EQ(panel_item_table.count, 299);
    clear_panel_items();
    add_panel_item(PANEL_LABEL, 0, 0, 0, 0, 1, 1, "a legend far too long");
    EXPECT_EQ(std::strlen(panel_item_table.items[0].text), 15u);
}

TEST_F(PanelItemsTest, HitTestsTakeTheFirstItemOfTheLayerAndSkipFrames) {
    add_panel_item(PANEL_FRAME, 0, 0, 0, 0, 100, 100, "");
    add_panel_item(PANEL_KEY, 1, panel_style_playback_window, 10, 10, 20, 20, "");
    add_panel_item(PANEL_KEY, 2, 0, 10, 10, 20, 20, "");
    add_panel_item(PANEL_KEY, 3, 0, 10, 10, 20, 20, "");
    const struct {
        int x, y, layer, number;   // -1: nothing
    } cases[] = {{10, 10, 0, 2}, {30, 30, 0, 2}, {31, 30, 0, -1}, {5, 5, 0, -1}, {20, 20, 1, 1}, {20, 31, 1, -1}};
    for (const auto& c : cases) {
        const PanelItem* it = find_panel_item(c.x, c.y, c.layer);
        EXPECT_EQ(it ? it->number : -1, c.number) << c.x << "," << c.y << " layer " << c.layer;
    }
}

TEST_F(PanelItemsTest, AHeldFaderStaysTheDragTargetWhereverThePointerGoes) {
    add_panel_item(PANEL_KEY, 9, 0, 0, 0, 300, 300, "");
    add_panel_item(PANEL_FADER, 4, 0, 100, 50, 30, 200, "");
    add_panel_item(PANEL_FADER, 5, 0, 140, 50, 30, 200, "");
    EXPECT_EQ(find_panel_drag_target(110, 260, 0)->number, 4);   // 10 below the bottom
    EXPECT_EQ(find_panel_drag_target(110, 261, 0), nullptr);
    EXPECT_EQ(find_panel_drag_target(10, 100, 0), nullptr);      // beside it, not held
    EXPECT_EQ(find_held_panel_control(0), nullptr);
    panel_item_table.items[1].press_state = 1;
    // Held: beside it, far above and below it, and over the next fader.
    for (const auto& [x, y] : {std::pair{10, 100}, std::pair{110, 0}, std::pair{110, 600}, std::pair{150, 100}})
        EXPECT_EQ(find_panel_drag_target(x, y, 0)->number, 4) << x << "," << y;
    EXPECT_EQ(find_held_panel_control(0)->number, 4);
    EXPECT_EQ(find_held_panel_control(1), nullptr);
}
