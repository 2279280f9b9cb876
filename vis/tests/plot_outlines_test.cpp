// Fixture symbols, truss lattices and curved-truss bands, including the shapes that cannot be drawn.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>
#include <memory>
#include <vector>

#include "vis/fixture.h"
#include "vis/plot/items.h"
#include "vis/plot/outlines.h"
#include "vis/plot/projection.h"
#include "vis/set_objects.h"

namespace {

using namespace Plot;

int line_count(const QPainterPath& p) {
    int n = 0;
    for (int i = 0; i < p.elementCount(); ++i) n += p.elementAt(i).isLineTo();
    return n;
}

// Three dots of diameter 2s under the symbol, in a triangle pointing to +y.
QPainterPath with_dots(QPainterPath p, double h, double s) {
    const double q = 0.5 * s + 0.005 + 1.2 * s / 0.577;
    p.addEllipse(QRectF(-2.2 * s, h / 2 - q - s, 2 * s, 2 * s));
    p.addEllipse(QRectF(-s, h / 2 - 0.5 * s - 0.005 - s, 2 * s, 2 * s));
    p.addEllipse(QRectF(0.2 * s, h / 2 - q - s, 2 * s, 2 * s));
    return p;
}

// Seen from above, each kind of fixture draws its symbol at the sizes the room model gives it: a
// colour-mixing static head its dot triangle (the dots' size capped at 0.02), a moving head the
// outline of its base rather than of the space its yoke sweeps.
TEST(PlotOutlines, FixturesDrawTheirSymbolAtTheirOwnSizes) {
    struct Case {
        const char* what;
        Vis::FixtureSpec spec;
        QPainterPath expected;
    };
    auto spec = [](uint32_t type, uint32_t style, uint8_t mix, QVector3D head, QVector3D base = {}, float yoke = 0) {
        Vis::FixtureSpec s;
        s.type = type, s.style = style, s.colourMix = mix;
        s.headWidth = head.x(), s.headHeight = head.y(), s.headDepth = head.z();
        s.baseWidth = base.x(), s.baseHeight = base.y(), s.baseDepth = base.z();
        s.yokeA = yoke;
        s.plotWord1 = s.plotWord2 = no_mark;
        return s;
    };
    const Case cases[] = {
        {"static, colour mix, 0.1 deep", spec(0x200, 7, 1, {0.3f, 0.2f, 0.1f}),
         with_dots(fixtureSymbolPath(7, {0.3f, 0.2f, 0.1f}, Top), 0.1, 0.01)},
        {"static, colour mix, 1 deep", spec(0x200, 7, 1, {0.3f, 0.2f, 1}),
         with_dots(fixtureSymbolPath(7, {0.3f, 0.2f, 1}, Top), 1, 0.02)},
        {"static, one colour", spec(0x200, 7, 0, {0.3f, 0.2f, 0.1f}), fixtureSymbolPath(7, {0.3f, 0.2f, 0.1f}, Top)},
        {"moving head", spec(0x100, 3, 0, {0.2f, 0.3f, 0.2f}, {0.5f, 0.1f, 0.4f}, 0.25f),
         fixtureSymbolPath(3, {0.5f, 0.6f, 0.4f}, Top)},
    };
    Projection plan;
    for (const Case& c : cases) {
        std::unique_ptr<Vis::Fixture> f = Vis::createFixture(c.spec);
        ASSERT_TRUE(f) << c.what;
        std::unique_ptr<ObjectItem> item(createObjectItem(*f, plan));
        const QPainterPath drawn = item->outline->path();
        ASSERT_EQ(drawn.elementCount(), c.expected.elementCount()) << c.what;
        for (int i = 0; i < drawn.elementCount(); ++i) {
            const QPainterPath::Element a = drawn.elementAt(i), b = c.expected.elementAt(i);
            EXPECT_EQ(a.type, b.type) << c.what << " #" << i;
            EXPECT_NEAR(a.x, b.x, 1e-6) << c.what << " #" << i;
            EXPECT_NEAR(a.y, b.y, 1e-6) << c.what << " #" << i;
        }
    }
}

TEST(PlotOutlines, SymbolsFollowTheirNumberAndFace) {
    EXPECT_TRUE(fixtureSymbolPath(0, {1, 1, 1}, Top).isEmpty());
    EXPECT_TRUE(fixtureSymbolPath(8, {1, 1, 1}, Side).isEmpty());
    EXPECT_TRUE(fixtureSymbolPath(16, {1, 1, 1}, Front).isEmpty());
    const QPainterPath side = fixtureSymbolPath(1, {0.3f, 0.5f, 0.2f}, Side);
    EXPECT_NEAR(side.boundingRect().width(), 0.2, 1e-6);
    EXPECT_NEAR(side.boundingRect().height(), 0.2, 1e-6);
    // The round lens of symbol 4: 0.8 of the smaller of X and Z.
    const QPainterPath lens = fixtureSymbolPath(4, {0.4f, 0.6f, 0.2f}, Top);
    QPainterPath circle;
    circle.addEllipse(QRectF(-0.08, -0.08, 0.16, 0.16));
    EXPECT_TRUE(lens.boundingRect().contains(circle.boundingRect()));
    EXPECT_NEAR(lens.boundingRect().height(), 0.2, 1e-6);
}

// Every numbered symbol has its own outline in each face; 0, 8 and 16 have none.
TEST(PlotOutlines, EachSymbolNumberDrawsItsOwnOutline) {
    const QVector3D size(0.4f, 0.5f, 0.3f);
    for (const ViewFace face : {Top, Side, Front}) {
        std::vector<QPainterPath> drawn;
        for (uint32_t symbol : {1u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 12u, 14u, 15u}) {
            const QPainterPath p = fixtureSymbolPath(symbol, size, face);
            EXPECT_FALSE(p.isEmpty()) << "symbol " << symbol << " face " << int(face);
            drawn.push_back(p);
        }
        // Symbols 6 and 7 share their rectangle in every face, 1 and 3 to 5 in the side face
        // only through their sizes: compare the element lists, which differ symbol by symbol.
        for (size_t a = 0; a < drawn.size(); ++a)
            for (size_t b = a + 1; b < drawn.size(); ++b)
                EXPECT_FALSE(drawn[a] == drawn[b]) << "symbols #" << a << " and #" << b << " face " << int(face);
    }
    // 11 and 13 are one outline.
    EXPECT_TRUE(fixtureSymbolPath(11, size, Top) == fixtureSymbolPath(13, size, Top));
}

TEST(PlotOutlines, MarkCodesPlaceABarAndAStrokeOnTheBodysEdge) {
    // 0x201: the bottom edge, shifted right by an eighth of the width.
    const QPainterPath bare = fixtureSymbolPath(7, {1, 0.5f, 0}, Top);
    const QPainterPath marked = fixtureSymbolPath(7, {1, 0.5f, 0}, Top, 0x201);
    QPainterPath bar;
    addEdgeMark(bar, QRectF(-0.5, -0.25, 1, 0.5), 0x201);
    EXPECT_NEAR(bar.boundingRect().left(), 0, 1e-9);
    EXPECT_NEAR(bar.boundingRect().top(), 0.2375, 1e-9);
    EXPECT_NEAR(bar.boundingRect().width(), 0.25, 1e-9);
    EXPECT_NEAR(bar.boundingRect().height(), 0.025, 1e-9);
    EXPECT_EQ(marked.elementCount(), bare.elementCount() + bar.elementCount());
    struct Case {
        uint32_t code;
        bool draw, vertical;
        float side, offset;
    };
    for (const Case& c : {Case{0, true, false, 1, 0}, Case{5, true, false, 1, 0}, Case{0x12, false, false, 1, 0},
                          Case{0x14, false, true, 1, 0}, Case{0x102, true, true, -1, -1}, Case{0x203, true, false, -1, 1}}) {
        const MarkCode m = decodeMarkCode(c.code);
        EXPECT_EQ(m.draw, c.draw) << c.code;
        if (!c.draw) continue;
        EXPECT_EQ(m.vertical, c.vertical) << c.code;
        EXPECT_EQ(m.side, c.side) << c.code;
        EXPECT_EQ(m.offset, c.offset) << c.code;
    }
    // Symbols without a body rectangle carry no marks: the side face of symbol 1, and 10 to 15.
    EXPECT_TRUE(fixtureSymbolPath(1, {0.3f, 0.5f, 0.2f}, Side, 0x201, 0x201) == fixtureSymbolPath(1, {0.3f, 0.5f, 0.2f}, Side));
    EXPECT_TRUE(fixtureSymbolPath(12, {1, 1, 1}, Top, 0, 0) == fixtureSymbolPath(12, {1, 1, 1}, Top));
    // A body without width carries none either.
    EXPECT_TRUE(fixtureSymbolPath(7, {0, 0.5f, 0}, Top, 0, 0) == fixtureSymbolPath(7, {0, 0.5f, 0}, Top));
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

// A straight truss that runs partly towards or away from the viewer is still drawn at its full
// length, whichever way it is raked or turned.
TEST(PlotOutlines, AStraightTrussIsDrawnAtItsFullLength) {
    struct Case {
        const char* what;
        int view;
        QVector3D rotation;
        double length;
    };
    for (const Case& c : {Case{"level, plan", 1, {0, 0, 0}, 4}, Case{"raked 30, plan", 1, {0, 0, 30}, 4},
                          Case{"level, front", 2, {0, 0, 0}, 4}, Case{"turned 30 into the stage, front", 2, {0, 30, 0}, 4}}) {
        Vis::ObjectDescription d;
        d.type = 0x10401;
        d.size = QVector3D(4, 0.3f, 0.3f);
        d.rotation = c.rotation;
        Vis::StraightTruss truss(1, d);
        Projection view;
        view.setKind(c.view);
        std::unique_ptr<ObjectItem> item(createObjectItem(truss, view));
        EXPECT_NEAR(item->outline->path().boundingRect().width(), c.length, 1e-3) << c.what;
    }
}

// A flat ladder truss pitched 30 degrees towards the audience shows its deck from the front more
// than its height: the front view draws it from above, centred on its line, not hanging below it.
TEST(PlotOutlines, AFlatTrussPitchedTowardsTheViewerIsDrawnByItsDeck) {
    Vis::ObjectDescription d;
    d.type = 0x10401;
    d.size = QVector3D(4, 0.1f, 0.5f);
    d.rotation = QVector3D(30, 0, 0);
    Vis::StraightTruss truss(1, d);
    Projection front;
    front.setKind(2);
    std::unique_ptr<ObjectItem> item(createObjectItem(truss, front));
    const QRectF drawn = item->outline->path().boundingRect();
    EXPECT_NEAR(drawn.top(), -0.25, 1e-4);
    EXPECT_NEAR(drawn.height(), 0.5, 1e-4);
}

// Seen from above, a curved truss's outline covers its band where the room builds it, whichever
// way it is turned.
TEST(PlotOutlines, ACurvedTrussFromAboveLiesWhereItsBandIs) {
    for (const float turn : {0.f, 90.f, -30.f, 180.f}) {
        Vis::ObjectDescription d;
        d.type = 0x10403;
        d.size = QVector3D(10, 0.3f, 0.3f);   // 10 m across, 0.3 m high and wide
        d.arcAngle = 90;
        d.rotation = QVector3D(0, turn, 0);
        Vis::CurvedTruss truss(1, d);
        Projection plan;
        std::unique_ptr<ObjectItem> item(createObjectItem(truss, plan));
        const QRectF drawn =
            item->mapToParent(item->outline->mapToParent(item->outline->path())).boundingRect().translated(-item->pos());
        // The room builds the arc round the far side of its origin.
        const QMatrix4x4 m = plan.viewAttachMatrix * truss.worldRotation;
        QRectF band;
        for (int k = 0; k <= 3600; ++k) {
            const double a = (-45 + 90.0 * k / 3600) * M_PI / 180;
            for (const double radius : {5.0, 4.7}) {
                const QVector3D p = m.mapVector(QVector3D(float(radius * std::sin(a)), 0, float(-radius * std::cos(a))));
                band |= QRectF(p.x(), p.y(), 1e-9, 1e-9);
            }
        }
        EXPECT_NEAR(drawn.left(), band.left(), 0.05) << turn;
        EXPECT_NEAR(drawn.right(), band.right(), 0.05) << turn;
        EXPECT_NEAR(drawn.top(), band.top(), 0.05) << turn;
        EXPECT_NEAR(drawn.bottom(), band.bottom(), 0.05) << turn;
    }
}

// From the front or the side a curved truss spans what its arc reaches across the plot: the chord
// of a short arc seen face on, the whole diameter of one past the half circle, the depth from the
// ends to the apex seen edge on; it stands its own height above its origin.
TEST(PlotOutlines, ACurvedTrussFromTheFrontOrSideSpansItsArc) {
    struct Case {
        int view;   // 2 front, 3 side
        float angle, turn;
    };
    for (const Case& c : {Case{2, 90, 0}, Case{2, 270, 0}, Case{3, 90, 0}, Case{3, 270, 0}, Case{2, 90, 90}, Case{3, 120, -30}}) {
        Vis::ObjectDescription d;
        d.type = 0x10403;
        d.size = QVector3D(10, 0.3f, 0.3f);
        d.arcAngle = c.angle;
        d.rotation = QVector3D(0, c.turn, 0);
        Vis::CurvedTruss truss(1, d);
        Projection view;
        view.setKind(c.view);
        std::unique_ptr<ObjectItem> item(createObjectItem(truss, view));
        const QRectF drawn =
            item->mapToParent(item->outline->mapToParent(item->outline->path())).boundingRect().translated(-item->pos());
        const QMatrix4x4 m = view.viewAttachMatrix * truss.worldRotation;
        double left = 1e9, right = -1e9;
        for (int k = 0; k <= 3600; ++k) {
            const double a = (-c.angle / 2 + c.angle * k / 3600) * M_PI / 180;
            for (const double radius : {5.0, 4.7}) {
                const QVector3D p = m.mapVector(QVector3D(float(radius * std::sin(a)), 0, float(-radius * std::cos(a))));
                left = std::min(left, double(p.x())), right = std::max(right, double(p.x()));
            }
        }
        EXPECT_NEAR(drawn.left(), left, 0.01) << c.view << " " << c.angle << " " << c.turn;
        EXPECT_NEAR(drawn.right(), right, 0.01) << c.view << " " << c.angle << " " << c.turn;
        EXPECT_NEAR(drawn.height(), 0.3, 1e-4) << c.view << " " << c.angle << " " << c.turn;
    }
}

TEST(PlotOutlines, CurvedTrussBandsNeedAnAngleAndAWidth) {
    EXPECT_TRUE(curvedTrussBand(5, 0, 90).isEmpty());
    EXPECT_TRUE(curvedTrussBand(5, 0.3f, 0).isEmpty());
    EXPECT_TRUE(curvedTrussBand(0, 0.3f, 90).isEmpty());
    const QPainterPath band = curvedTrussBand(5, 0.3f, 180);
    ASSERT_FALSE(band.isEmpty());
    // Half a circle of radius 5 on the object's far side (up the page), as the room shows it.
    EXPECT_NEAR(band.boundingRect().width(), 10, 1e-3);
    EXPECT_NEAR(band.boundingRect().top(), -5, 1e-3);
    EXPECT_NEAR(band.boundingRect().bottom(), 0, 1e-3);
    // floor(5 pi / 0.3) = 52 bays, one lattice line each, zig-zagging between the two edges: the
    // first runs from the outer edge's left end to the inner edge one bay on.
    EXPECT_GE(line_count(band), 52);
    EXPECT_LE(line_count(band), 52 + 3);
    const QPointF first_inner(-4.7 * std::cos(M_PI / 52), -4.7 * std::sin(M_PI / 52));
    bool found = false;
    for (int i = 0; i < band.elementCount(); ++i)
        if (band.elementAt(i).isLineTo() && std::hypot(band.elementAt(i).x - first_inner.x(), band.elementAt(i).y - first_inner.y()) < 1e-3)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_LE(line_count(curvedTrussBand(5000, 1e-3f, 360)), max_truss_bays + 8);
}

}  // namespace
