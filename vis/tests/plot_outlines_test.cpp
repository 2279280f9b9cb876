// Fixture symbols, truss lattices and curved-truss bands, including the shapes that cannot be drawn.
#include <gtest/gtest.h>

#include <QPainterPath>

#include "vis/plot/outlines.h"

namespace {

using namespace Plot;

int line_count(const QPainterPath& p) {
    int n = 0;
    for (int i = 0; i < p.elementCount(); ++i) n += p.elementAt(i).isLineTo();
    return n;
}

TEST(PlotOutlines, SymbolsFollowTheirNumberAndFace) {
    EXPECT_TRUE(fixtureSymbolPath(0, {1, 1, 1}, FaceTop).isEmpty());
    EXPECT_TRUE(fixtureSymbolPath(8, {1, 1, 1}, FaceSide).isEmpty());
    EXPECT_TRUE(fixtureSymbolPath(16, {1, 1, 1}, FaceFront).isEmpty());
    const QPainterPath side = fixtureSymbolPath(1, {0.3f, 0.5f, 0.2f}, FaceSide);
    EXPECT_NEAR(side.boundingRect().width(), 0.2, 1e-6);
    EXPECT_NEAR(side.boundingRect().height(), 0.2, 1e-6);
    // The round lens of symbol 4: 0.8 of the smaller of X and Z.
    const QPainterPath lens = fixtureSymbolPath(4, {0.4f, 0.6f, 0.2f}, FaceTop);
    QPainterPath circle;
    circle.addEllipse(QRectF(-0.08, -0.08, 0.16, 0.16));
    EXPECT_TRUE(lens.boundingRect().contains(circle.boundingRect()));
    EXPECT_NEAR(lens.boundingRect().height(), 0.2, 1e-6);
}

TEST(PlotOutlines, ALatticeZigZagsAcrossItsBays) {
    QPainterPath p;
    addTrussLattice(p, QRectF(0, 0, 1, 0.3));
    // Top edge of the first bay, the diagonal of the second, the closing diagonal.
    ASSERT_EQ(p.elementCount(), 6);
    EXPECT_NEAR(p.elementAt(1).x, 1.0 / 3, 1e-6);
    EXPECT_EQ(p.elementAt(1).y, 0);
    EXPECT_NEAR(p.elementAt(2).x, 2.0 / 3, 1e-6);
    EXPECT_NEAR(p.elementAt(2).y, 0.3, 1e-6);
    EXPECT_NEAR(p.elementAt(3).x, 1.0 / 3, 1e-6);
    EXPECT_NEAR(p.elementAt(4).x, 2.0 / 3, 1e-6);
    EXPECT_NEAR(p.elementAt(4).y, 0.3, 1e-6);
    EXPECT_NEAR(p.elementAt(5).x, 1.0, 1e-6);
    EXPECT_NEAR(p.elementAt(5).y, 0.0, 1e-6);
}

TEST(PlotOutlines, ShapesWithoutBaysDrawOnlyTheTopEdge) {
    struct Case {
        QRectF r;
        const char* what;
    };
    for (const Case& c : {Case{{0, 0, 0.2, 0.3}, "shorter than high"}, Case{{0, 0, 1, 0}, "no height"},
                          Case{{0, 0, 1, -0.5}, "negative height"}, Case{{1e7, 0, 1, 1e-7}, "bays below float resolution"},
                          Case{{0, 0, 1e9, 1}, "more bays than the cap"}}) {
        QPainterPath p;
        addTrussLattice(p, c.r);
        EXPECT_EQ(line_count(p), 1) << c.what;
    }
}

TEST(PlotOutlines, CurvedTrussBandsNeedAnAngleAndAWidth) {
    EXPECT_TRUE(curvedTrussBand(5, 0, 90).isEmpty());
    EXPECT_TRUE(curvedTrussBand(5, 0.3f, 0).isEmpty());
    EXPECT_TRUE(curvedTrussBand(0, 0.3f, 90).isEmpty());
    const QPainterPath band = curvedTrussBand(5, 0.3f, 180);
    ASSERT_FALSE(band.isEmpty());
    // Half a circle of radius 5 facing +z (down the page).
    EXPECT_NEAR(band.boundingRect().width(), 10, 1e-3);
    EXPECT_NEAR(band.boundingRect().top(), 0, 1e-3);
    EXPECT_NEAR(band.boundingRect().bottom(), 5, 1e-3);
    EXPECT_LE(line_count(band), max_truss_bays + 8);
}

}  // namespace
