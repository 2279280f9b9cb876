// The keystone mesh: the projective grid of four corners, and corners it refuses.
#include "media/src/keystone.h"

#include <gtest/gtest.h>
#include <cctype>
#include <ostream>
#include <string>

namespace {

GridPoint at(const KeystoneMesh& k, unsigned i, unsigned j) { return k.mesh()->point(i, j); }

}  // namespace

TEST(KeystoneMesh, UnitCornersGiveTheRegularGrid) {
    KeystoneMesh k;
    ASSERT_TRUE(k.computeMesh(0, 1, 0, 0, 1, 1, 1, 0));
    for (unsigned i = 0; i <= 32; i += 4)
        for (unsigned j = 0; j <= 32; j += 4) {
            EXPECT_NEAR(at(k, i, j).x, -1 + i / 16.0, 1e-9) << i << "," << j;
            EXPECT_NEAR(at(k, i, j).y, -1 + j / 16.0, 1e-9) << i << "," << j;
        }
}

TEST(KeystoneMesh, CrossedCornersAreRefusedAndTheMeshKept) {
    KeystoneMesh k;
    ASSERT_TRUE(k.computeMesh(0.1f, 0.9f, 0, 0, 1, 1, 1, 0));
    const GridPoint before = at(k, 7, 9);
    EXPECT_FALSE(k.computeMesh(1, 1, 0, 0, 0, 1, 1, 0));   // the top corners swapped
    EXPECT_FALSE(k.computeMesh(0, 1, 0, 0, 0.5f, 0.5f, 1, 0));   // three corners on one line
    EXPECT_EQ(at(k, 7, 9).x, before.x);
    EXPECT_EQ(at(k, 7, 9).y, before.y);
}

TEST(KeystoneMesh, ATrapeziumIsEvenAlongItsParallelEdgesAndInPerspectiveUpItsSides) {
    KeystoneMesh k;
    // Top corners at x 0.25 and 0.75, bottom at 0 and 1.
    ASSERT_TRUE(k.computeMesh(0.25f, 1, 0, 0, 0.75f, 1, 1, 0));
    for (unsigned i = 0; i <= 32; ++i) {
        EXPECT_NEAR(at(k, i, 32).x, -0.5 + i / 32.0, 1e-9);
        EXPECT_NEAR(at(k, i, 0).x, -1 + i / 16.0, 1e-9);
    }
    // Up the left side the rows close up toward the shorter top edge.
    const double lower = at(k, 0, 1).y - at(k, 0, 0).y, upper = at(k, 0, 32).y - at(k, 0, 31).y;
    EXPECT_GT(lower, upper * 1.5);
}

TEST(KeystoneMesh, SegmentCrossings) {
    QPointF p;
    EXPECT_EQ(intersect_segments({0, 0, 1, 1}, {0, 1, 1, 0}, &p), 1);
    EXPECT_DOUBLE_EQ(p.x(), 0.5);
    EXPECT_EQ(intersect_segments({0, 0, 1, 0}, {0, 1, 1, 1}, &p), 0);
    EXPECT_EQ(intersect_segments({0, 0, 1, 0}, {3, -1, 3, 1}, &p), 2);
    EXPECT_DOUBLE_EQ(p.x(), 3);
}

// Crowded labels move apart by half their overlap (integer division) each pass: an overlap one
// pixel high moves nothing, and the pass that moves nothing ends the separation.
struct LabelCase {
    QRect cd, ab;             // (C,D) is the pair's first label, (A,B) its second
    QRect cdAfter, abAfter;
};

TEST(KeystoneErrorGrid, LabelsMoveApartByHalfTheirOverlap) {
    const LabelCase cases[] = {
        // one pixel of overlap in height: no move, the labels stay as they are
        {QRect(10, 10, 20, 10), QRect(25, 19, 20, 10), QRect(10, 10, 20, 10), QRect(25, 19, 20, 10)},
        // four rows of overlap: two each, (C,D) up and (A,B) down, and they no longer overlap
        {QRect(10, 10, 20, 10), QRect(25, 16, 20, 10), QRect(10, 8, 20, 10), QRect(25, 18, 20, 10)},
        // nearly on top of each other (same centre column): sideways by half the overlap's width
        {QRect(60, 60, 20, 10), QRect(60, 61, 20, 10), QRect(50, 60, 20, 10), QRect(70, 61, 20, 10)},
    };
    for (const LabelCase& c : cases) {
        QRect labels[4] = {c.ab, QRect(150, 150, 10, 10), QRect(150, 180, 10, 10), c.cd};
        separate_labels(labels, 200, 200);
        EXPECT_EQ(labels[3], c.cdAfter) << c.cd.y() << " " << c.ab.y();
        EXPECT_EQ(labels[0], c.abAfter) << c.cd.y() << " " << c.ab.y();
    }
}

// Each corner is judged by itself: the unit square passes at every corner, a mirrored one fails
// at every corner.
TEST(KeystoneQuad, EachCornerOfTheUnitSquarePassesAndOfAMirroredOneFails) {
    const KeystoneQuad square({0, 1}, {1, 1}, {1, 0}, {0, 0});
    const KeystoneQuad mirrored({1, 1}, {0, 1}, {0, 0}, {1, 0});
    EXPECT_TRUE(square.isConvex());
    EXPECT_FALSE(mirrored.isConvex());
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_TRUE(square.cornerValid(corner)) << corner;
        EXPECT_FALSE(mirrored.cornerValid(corner)) << corner;
    }
}

TEST(VertexMesh, ACellIsTwoTrianglesAndGrowingKeepsThePoints) {
    Mesh one(1, 1);
    EXPECT_EQ(one.triangleBytes(), 0) << "no buffer before resize";
    one.setRect(-1, -1, 2, 2);   // nothing to place yet
    one.resize(1, 1);
    one.setRect(-1, -1, 2, 2);
    const float expected[12] = {-1, -1, -1, 1, 1, -1, 1, -1, -1, 1, 1, 1};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(one.triangles()[k], expected[k]) << k;

    Mesh two(2, 1);
    two.resize(2, 1);
    two.setRect(0, 0, 1, 1);
    EXPECT_EQ(two.point(1, 0).x, 0.5);
    EXPECT_EQ(two.point(2, 1).x, 1.0);
    EXPECT_EQ(two.triangles()[4], 0.5f);   // the first cell is the left half

    Mesh grown(2, 2);
    grown.resize(2, 2);
    grown.setRect(0, 0, 2, 2);
    grown.resize(3, 3);
    EXPECT_EQ(grown.columns(), 3u);
    EXPECT_EQ(grown.rows(), 3u);
    EXPECT_EQ(grown.point(2, 2).x, 2.0);   // kept
    EXPECT_EQ(grown.point(3, 3).x, 0.0);   // added at (0, 0) until the next setRect
    EXPECT_EQ(grown.point(3, 3).y, 0.0);
    EXPECT_EQ(grown.triangleBytes(), 3 * 3 * 12 * int(sizeof(float)));
}
