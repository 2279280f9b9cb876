// The box test of the fixed-function beam projection.
#include <gtest/gtest.h>

#include "vis/projection_clipper.h"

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

}  // namespace
