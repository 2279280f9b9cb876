// The drag overlay's grid: five columns by fifths, quarters in the outer columns and a middle
// box of half the height in the inner ones.
#include <gtest/gtest.h>

#include "console/shell/shape_overlay.h"

TEST(ShapeOverlay, TheGridDividesItsAreaByFifthsAndQuarters) {
    const std::vector<ShapeBox> boxes = shape_overlay_boxes(10, 20, 503, 402);
    ASSERT_EQ(boxes.size(), 17u);   // one for each window shape
    const struct {
        const char* name;
        QRect rect;
    } cases[] = {
        {"Left 1", QRect(10, 20, 100, 100)},       {"Left 3", QRect(10, 221, 100, 100)},
        {"Left 4", QRect(10, 321, 100, 100)},      {"Top Left", QRect(110, 20, 100, 100)},
        {"Left", QRect(110, 120, 100, 201)},       {"Max", QRect(211, 120, 100, 201)},
        {"Bottom Right", QRect(311, 321, 100, 100)}, {"Right 2", QRect(412, 120, 100, 100)},
    };
    for (const auto& c : cases) {
        const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const ShapeBox& b) { return b.name == c.name; });
        ASSERT_NE(it, boxes.end()) << c.name;
        EXPECT_EQ(it->rect, c.rect) << c.name;
    }
}
