// Placement of room objects: the Euler rotation, the centre of end-measured objects, the version
// counter and the motion of a moved object.
#include <gtest/gtest.h>

#include "vis/set_objects.h"

namespace {

using namespace Vis;

void expect_near(const QVector3D& a, const QVector3D& b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-5);
    EXPECT_NEAR(a.y(), b.y(), 1e-5);
    EXPECT_NEAR(a.z(), b.z(), 1e-5);
}

TEST(RoomObject, AQuarterTurnAboutYTurnsZOntoXAndXOntoMinusZ) {
    QMatrix4x4 r;
    rotationFromEulerDegrees(r, 0, 90, 0);
    expect_near(transformPoint(r, {0, 0, 1}), {1, 0, 0});
    expect_near(transformPoint(r, {1, 0, 0}), {0, 0, -1});
}

TEST(RoomObject, RollThenPitchThenYaw) {
    // Roll 90 about z puts +x on +y; pitch 90 about x then puts +y on +z; yaw 90 puts +z on +x.
    QMatrix4x4 r;
    rotationFromEulerDegrees(r, 90, 90, 90);
    expect_near(transformPoint(r, {1, 0, 0}), {1, 0, 0});
}

TEST(RoomObject, TheSamePositionChangesNothing) {
    ObjectDescription d;
    d.type = type_plain_object;
    d.position = {1, 2, 3};
    PlainObject o(5, d);
    const int32_t v = o.version;
    EXPECT_FALSE(o.setPosition({1, 2, 3}));
    EXPECT_EQ(o.version, v);
    EXPECT_TRUE(o.setPosition({1, 2, 4}));
    EXPECT_EQ(o.version, v + 1);
    EXPECT_TRUE(o.updateMatrices());
    EXPECT_FALSE(o.updateMatrices());
}

TEST(RoomObject, AnEndMeasuredObjectIsCentredHalfItsWidthAlongAndHalfItsHeightDown) {
    // The datum at the origin without rotation equals the zero defaults: the centre is still offset.
    const struct {
        QVector3D position, rotation, centre;
    } cases[] = {
        {{0, 3, 0}, {0, 0, 0}, {1, 2.75f, 0}},
        {{0, 3, 0}, {0, 90, 0}, {0, 2.75f, -1}},   // turned a quarter about y, the half width runs along -z
        {{0, 0, 0}, {0, 0, 0}, {1, -0.25f, 0}},
        {{0, 0, 0}, {0, 90, 0}, {0, -0.25f, -1}},
    };
    for (const auto& c : cases) {
        ObjectDescription d;
        d.type = type_straight_truss;
        d.size = {2, 0.5f, 0.3f};
        d.position = c.position;
        d.rotation = c.rotation;
        d.centredDatum = 1;
        StraightTruss t(1, d);
        expect_near(t.localCentre, c.centre);
        expect_near(t.worldCentre, c.centre);
        d.type = type_pipe;
        PipeObject pipe(2, d);
        expect_near(pipe.worldCentre, c.centre);
        t.updateMatrices();
        expect_near(transformPoint(t.modelMatrix, {0, 0, 0}), c.centre);
    }
}

TEST(RoomObject, AMoveWithoutAnglesIsAPureTranslationOfObjectAndChildren) {
    ObjectDescription d;
    d.type = type_plain_object;
    d.position = {1, 1, 1};
    PlainObject o(1, d);
    const QMatrix4x4 m = o.moveTransform({{0.5f, -1, 2}, {0, 0, 0}});
    expect_near(o.worldCentre, {1.5f, 0, 3});
    expect_near(transformPoint(m, {7, 7, 7}), {7.5f, 6, 9});
}

TEST(RoomObject, UnknownTypesMakeNoObject) {
    ObjectDescription d;
    d.type = 0x10404;
    EXPECT_EQ(createRoomObject(1, d), nullptr);
    d.type = 0x10403;
    EXPECT_NE(dynamic_cast<CurvedTruss*>(createRoomObject(1, d).get()), nullptr);
    d.type = 0x10505;   // the form family wins over the set-object bit
    EXPECT_NE(dynamic_cast<FormObject*>(createRoomObject(1, d).get()), nullptr);
}

TEST(RoomObject, PlotSizesByView) {
    ObjectDescription d;
    d.size = {1, 2, 3};
    PlainObject o(1, d);
    EXPECT_EQ(o.plotSize(0), std::make_pair(1.0, 3.0));
    EXPECT_EQ(o.plotSize(1), std::make_pair(3.0, 2.0));
    EXPECT_EQ(o.plotSize(2), std::make_pair(1.0, 2.0));
    EXPECT_EQ(o.plotSize(3), std::make_pair(-1.0, -1.0));
}

TEST(RoomObject, PlotOrientationFollowsTheViewAndMirrorsWhenSeenFromBelow) {
    ObjectDescription d;
    d.type = type_plain_object;
    d.size = {1, 1, 1};
    d.rotation = {0, 30, 0};
    PlainObject o(1, d);
    QMatrix4x4 from_above, from_below;
    rotationFromEulerDegrees(from_above, -90, 0, 0);   // world y towards the viewer
    rotationFromEulerDegrees(from_below, 90, 0, 0);
    EXPECT_EQ(o.viewFace(from_above), 0);
    const auto [mirrored, angle] = o.plotOrientation(from_above, false);
    EXPECT_FALSE(mirrored);
    EXPECT_NEAR(angle, -30, 1e-4);
    const auto [mirrored_below, angle_below] = o.plotOrientation(from_below, false);
    EXPECT_TRUE(mirrored_below);
    EXPECT_NEAR(angle_below, 30, 1e-4);
    // Seen from the front the height axis lies in the picture: another plot case.
    EXPECT_NE(o.viewFace(QMatrix4x4()), 0);
}

TEST(RoomObject, PlotPointAndRectUnderTheView) {
    ObjectDescription d;
    d.type = type_pipe;
    d.size = {2, 0.05f, 0.05f};
    d.position = {1, 3, -2};
    PipeObject p(1, d);
    p.updateMatrices();
    EXPECT_EQ(p.plotPoint(QMatrix4x4()), QPointF(1, 3));
    const QRectF r = p.plotRect(QMatrix4x4());
    EXPECT_NEAR(r.left(), 0, 1e-5);
    EXPECT_NEAR(r.width(), 2, 1e-5);
    EXPECT_NEAR(r.top(), 3, 1e-5);
    EXPECT_NEAR(r.height(), 0.05, 1e-5);
}

}  // namespace
