// Room points onto the plot for each elevation and the page turn; the two colour themes.
#include <gtest/gtest.h>

#include "vis/plot/projection.h"

namespace {

using namespace Plot;

// Runs points through a projection's fullMatrix and keeps the first two coordinates, dropping
// depth, so tests can compare plain page positions. Each test builds its own Projection, calls
// setters, then reads back the matrices or theme they leave.
QPointF plot(const Projection& p, const QVector3D& v) {
    const QVector3D r = p.fullMatrix.map(v);
    return {r.x(), r.y()};
}

TEST(PlotProjection, EachKindAndTheLandscapeTurnMapARoomPoint) {
    struct Case {
        int kind;
        bool landscape;
        QPointF expected;
    };
    // Kind 1 plots (x, z), 2 plots (x, -y) and 3 plots (z, -y); 0 and 4 leave x and y alone.
    // Landscape then takes (a, b) to (b, -a), so kind 1 gives (1, 3), then (3, -1).
    for (const Case& c : {Case{1, false, {1, 3}}, Case{2, false, {1, -2}}, Case{3, false, {3, -2}}, Case{1, true, {3, -1}},
                          Case{0, false, {1, 2}}, Case{4, true, {2, -1}}}) {
        Projection p;
        p.setLandscape(c.landscape);
        p.setKind(c.kind);
        EXPECT_EQ(plot(p, {1, 2, 3}), c.expected) << "kind " << c.kind << " landscape " << c.landscape;
        // QVector3D equality has no tolerance, so the round trip must be exact.
        EXPECT_EQ(p.inverseViewMatrix.map(p.viewMatrix.map(QVector3D(1, 2, 3))), QVector3D(1, 2, 3));
    }
}

TEST(PlotProjection, TheLandscapeTurnDropsTheAttachMatrices) {
    Projection p;
    QMatrix4x4 turn;
    turn.rotate(90, 0, 1, 0);
    p.setAttachRotation(turn);
    QMatrix4x4 shift;
    shift.translate(-5, 0, 0);
    p.setAttachTranslation(shift);
    EXPECT_NE(plot(p, {1, 2, 3}), QPointF(1, 3));
    // Passing false also resets both attach matrices, so an attachment has to be set after the
    // orientation.
    p.setLandscape(false);
    EXPECT_TRUE(p.attachRotation.isIdentity());
    EXPECT_TRUE(p.attachTranslation.isIdentity());
    EXPECT_EQ(plot(p, {1, 2, 3}), QPointF(1, 3));
}

TEST(PlotProjection, ThemesColourHeadsObjectsAndLabels) {
    Projection p;
    EXPECT_EQ(p.theme->background(), QColor(255, 255, 255));
    p.setTheme(2);
    EXPECT_EQ(p.theme->background(), QColor(255, 255, 255));
    // Here the flags and the 1 that gives red on screen still yield dark grey.
    EXPECT_EQ(p.theme->elementColour(1, true, true, true), QColor(40, 40, 40));
    p.setTheme(ThemeScreen);
    const Theme& t = *p.theme;
    EXPECT_EQ(t.background(), QColor(0, 0, 0));
    EXPECT_EQ(t.elementColour(1, false, false, false), QColor(255, 0, 0));
    EXPECT_EQ(t.elementColour(2, true, false, false), QColor(255, 160, 0));   // excluded beats hover
    // With a first argument of 0, the last flag outranks the hover flag.
    EXPECT_EQ(t.elementColour(0, true, false, true), QColor(80, 240, 255));
    EXPECT_EQ(t.elementColour(0, false, true, false), QColor(40, 40, 240));
    EXPECT_EQ(t.elementColour(0, true, false, false), QColor(250, 250, 250));
    EXPECT_EQ(t.objectColour(false, false, true), QColor(190, 190, 190));
    EXPECT_EQ(t.labelColour(2, DisplaySelectionOrder), QColor(0, 255, 255));
    EXPECT_EQ(t.labelColour(2, DisplayHeadNumbers), QColor(255, 255, 255));
    EXPECT_EQ(t.framePen().color(), QColor(40, 40, 40));
    // A cosmetic pen keeps its pixel width at any zoom.
    EXPECT_TRUE(t.framePen().isCosmetic());
}

}  // namespace
