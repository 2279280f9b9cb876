// Fixture styles: built-in bodies, lens radii and the cell patterns of multi-cell heads.
#include <gtest/gtest.h>

#include "vis/fixture_styles.h"

namespace {

using namespace Vis;

// One call and the centres it must return, in sequence: a right set in the wrong order fails. In
// the order value, 4 walks the columns first, 8 turns every second run around, and 1 and 2
// together start from the opposite corner; the bits combine, as in 4 | 8.
struct CellCase {
    const char* what;
    uint32_t style;
    QVector3D head;
    int32_t columns, rows;
    uint32_t order;
    std::vector<QVector3D> cells;
};

TEST(FixtureStyles, CellPatterns) {
    // Style 1 divides the head by the cell count and starts at 0: 0.9 / 3 = 0.3 across, 0.4 / 2 =
    // 0.2 in depth. Style 8 divides by one less, 0.9 / (4 - 1) = 0.3, and starts half a step
    // before 0, at -0.15. The grid does not always set the count: style 15 gives four cells from 1
    // x 1, style 3 one from 4 x 4.
    const CellCase cases[] = {
        {"style 1, 3 x 2, rows from the back", 1, {0.9f, 0, 0.4f}, 3, 2, 0,
         {{0, 0, 0.2f}, {0.3f, 0, 0.2f}, {0.6f, 0, 0.2f}, {0, 0, 0}, {0.3f, 0, 0}, {0.6f, 0, 0}}},
        {"style 1, 3 x 2, serpentine", 1, {0.9f, 0, 0.4f}, 3, 2, 8,
         {{0, 0, 0.2f}, {0.3f, 0, 0.2f}, {0.6f, 0, 0.2f}, {0.6f, 0, 0}, {0.3f, 0, 0}, {0, 0, 0}}},
        {"style 1, 3 x 2, column-major", 1, {0.9f, 0, 0.4f}, 3, 2, 4,
         {{0, 0, 0.2f}, {0, 0, 0}, {0.3f, 0, 0.2f}, {0.3f, 0, 0}, {0.6f, 0, 0.2f}, {0.6f, 0, 0}}},
        {"style 1, 3 x 2, reversed both ways", 1, {0.9f, 0, 0.4f}, 3, 2, 3,
         {{0.6f, 0, 0}, {0.3f, 0, 0}, {0, 0, 0}, {0.6f, 0, 0.2f}, {0.3f, 0, 0.2f}, {0, 0, 0.2f}}},
        {"style 8, 4 x 3", 8, {0.9f, 0, 0.4f}, 4, 3, 0,
         {{-0.15f, 0, 0.4f}, {0.15f, 0, 0.4f}, {0.45f, 0, 0.4f}, {0.75f, 0, 0.4f},
          {-0.15f, 0, 0.2f}, {0.15f, 0, 0.2f}, {0.45f, 0, 0.2f}, {0.75f, 0, 0.2f},
          {-0.15f, 0, 0}, {0.15f, 0, 0}, {0.45f, 0, 0}, {0.75f, 0, 0}}},
        {"style 8, 4 x 2, serpentine rows restart at the far end", 8, {0.9f, 0, 0.4f}, 4, 2, 8,
         {{-0.15f, 0, 0.4f}, {0.15f, 0, 0.4f}, {0.45f, 0, 0.4f}, {0.75f, 0, 0.4f},
          {0.9f, 0, 0}, {0.6f, 0, 0}, {0.3f, 0, 0}, {0, 0, 0}}},
        {"style 8, 2 x 3, serpentine columns", 8, {0.9f, 0, 0.4f}, 2, 3, 4 | 8,
         {{-0.45f, 0, 0.4f}, {-0.45f, 0, 0.2f}, {-0.45f, 0, 0},
          {0.45f, 0, -0.1f}, {0.45f, 0, 0.1f}, {0.45f, 0, 0.3f}}},
        {"style 8, one cell", 8, {0.9f, 0, 0.4f}, 1, 1, 0, {{-0.45f, 0, 0}}},
        {"style 15", 15, {0.8f, 0, 0.5f}, 1, 1, 0, {{0.2f, 0, -0.05f}, {-0.2f, 0, -0.05f}, {0.2f, 0, 0.15f}, {-0.2f, 0, 0.15f}}},
        {"style 2", 2, {1, 0, 1}, 2, 2, 0, {{}, {}, {}, {}}},
        {"style 3, one centre", 3, {1, 0, 1}, 4, 4, 0, {{}}},
        {"style 1 without columns", 1, {1, 0, 1}, 0, 2, 0, {}},
        {"style 16", 16, {1, 0, 1}, 2, 2, 0, {}},
    };
    for (const CellCase& c : cases) {
        const std::vector<QVector3D> got = fixtureStyleCells(c.style, c.head, c.columns, c.rows, c.order);
        // Has to stop the test on a wrong count, since the loop below indexes both vectors by the
        // size of got.
        ASSERT_EQ(got.size(), c.cells.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), c.cells[i].x(), 1e-5) << c.what << " cell " << i;
            EXPECT_EQ(got[i].y(), 0) << c.what;
            EXPECT_NEAR(got[i].z(), c.cells[i].z(), 1e-5) << c.what << " cell " << i;
        }
    }
}

TEST(FixtureStyles, BodiesScaleWithTheSizeOrTakeTheirFixedValues) {
    // Size 0 falls back to a height of 0.28 with the proportions of the scaled body below: 0.28 *
    // 0.73 = 0.2044 wide and 0.28 * 0.3 = 0.084 to the lens, against 2 * 0.73 = 1.46 and 2 * 0.3 =
    // 0.6.
    StyleBody fixed = fixtureStyleBody(0, 12);
    EXPECT_FLOAT_EQ(fixed.lensDepth, 0.084f);
    EXPECT_FLOAT_EQ(fixed.width, 0.2044f);
    EXPECT_FLOAT_EQ(fixed.height, 0.28f);
    EXPECT_FLOAT_EQ(fixed.depth, 0.2044f);
    StyleBody scaled = fixtureStyleBody(2, 12);
    EXPECT_FLOAT_EQ(scaled.lensDepth, 0.6f);
    EXPECT_FLOAT_EQ(scaled.width, 1.46f);
    EXPECT_FLOAT_EQ(scaled.height, 2);
    StyleBody none = fixtureStyleBody(2, 3);
    EXPECT_FLOAT_EQ(none.lensDepth, 1);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(fixtureStyleBody(1, 16).lensDepth, 0);
}

TEST(FixtureStyles, LensRadii) {
    EXPECT_FLOAT_EQ(fixtureStyleLensRadius(0.4f, 15), 0.057f);
    // Half the size here, while 15 has a much smaller lens and 3 has none, which must come back as
    // exactly 0.
    EXPECT_FLOAT_EQ(fixtureStyleLensRadius(0.4f, 12), 0.2f);
    EXPECT_EQ(fixtureStyleLensRadius(0.4f, 3), 0);
}

}  // namespace
