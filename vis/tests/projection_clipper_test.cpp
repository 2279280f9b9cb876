// The box test of the fixed-function beam projection.
#include <gtest/gtest.h>

#include "vis/beam_render_data.h"
#include "vis/element.h"
#include "vis/projection_clipper.h"
#include "vis/render_data.h"

namespace {

using namespace Vis;

// A box of half size h around c, in the room objects' corner order.
std::vector<QVector3D> box(const QVector3D& c, float h) {
    return {c + QVector3D(-h, -h, -h), c + QVector3D(h, -h, -h), c + QVector3D(h, h, -h), c + QVector3D(-h, h, -h),
            c + QVector3D(-h, h, h),   c + QVector3D(h, h, h),   c + QVector3D(h, -h, h), c + QVector3D(-h, -h, h)};
}

// A pyramid from (0, 5, 0) down -y with a half angle of 45 degrees; normals point inwards.
void pyramid(ProjectionClipper& c) {
    const float s = 0.70710678f;
    c.clear();
    c.setViewer({0, 5, 0});
    c.setFrustum({0, 5, 0}, {s, -s, 0, 0}, {-s, -s, 0, 0}, {0, -s, s, 0}, {0, -s, -s, 0});
}

TEST(ProjectionClipper, InsideOutsideAndStraddling) {
    ProjectionClipper c;
    auto inside = box({0, 0, 0}, 0.5f);
    EXPECT_TRUE(c.boxInFrustum(inside.data()));   // no planes yet: everything passes
    pyramid(c);
    EXPECT_TRUE(c.boxInFrustum(inside.data()));
    for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(c.polygons[f].count, 4) << f;
    auto beside = box({20, 0, 0}, 0.5f);
    EXPECT_FALSE(c.boxInFrustum(beside.data()));
    auto edge = box({5, 0, 0}, 0.5f);   // the plane x = y - 5 ... cuts through it
    EXPECT_TRUE(c.boxInFrustum(edge.data()));
    for (uint32_t f = 0; f < 6; ++f) EXPECT_LE(c.polygons[f].count, 8) << f;
    auto above = box({0, 8, 0}, 0.5f);   // behind the apex
    EXPECT_FALSE(c.boxInFrustum(above.data()));
    EXPECT_EQ(c.count, 0u);
}

// The fixed-function pass tests each object against the beam's own side planes from its point
// source: what lies under a hung 30 degree beam passes, what stands beside it does not.
TEST(ProjectionClipper, TakesABeamsSidePlanes) {
    BeamArray beams;
    BeamRenderData beam(beams);
    LightElement e;
    e.intensity = 1, e.lampOn = 1, e.colour = QVector3D(1, 1, 1), e.enabled = 1;
    e.focusedBeamAngle = 30, e.iris = 1, e.pointSourceDistance = 0.1f, e.version = 2;
    RenderData rd;
    rd.glPath = 0;
    rd.setRoomDimensions({10, 4, 8});
    QMatrix4x4 hung;
    hung.translate(0, 5, 0);
    beam.update(e, hung, QMatrix4x4(), rd, 1, beams);
    ASSERT_TRUE(beam.visible);
    const BeamData* d = beams.at(uint32_t(beam.index));
    ASSERT_NE(d, nullptr);
    const QVector3D source(d->pointSource[0], d->pointSource[1], d->pointSource[2]);
    ProjectionClipper c;
    c.clear();
    c.setViewer(source);
    c.setFrustum(source, beam.sidePlanes[0], beam.sidePlanes[1], beam.sidePlanes[2], beam.sidePlanes[3]);
    auto under = box({0, 0.25f, 0}, 0.25f), beside = box({4, 0.25f, 0}, 0.25f), rim = box({1.2f, 0.25f, 0}, 0.25f);
    EXPECT_TRUE(c.boxInFrustum(under.data()));
    EXPECT_FALSE(c.boxInFrustum(beside.data()));
    EXPECT_TRUE(c.boxInFrustum(rim.data()));   // tan 15 degrees x 5 m: the cone's edge crosses it
}

}  // namespace
