// The shadow casters' bounds: the sphere of a drawn range, taken into the room by its model
// matrix, and whether a light's frustum can reach it.
#include <gtest/gtest.h>

#include <vector>

#include <QMatrix4x4>

#include "vis/caster_bounds.h"

namespace {

using namespace Vis;

TEST(CasterBounds, TheSphereOfARangeHoldsEveryVertexItIndexes) {
    GeometryBuffer g;
    const uint32_t base = g.vertexCount();
    std::vector<Vertex> v(4);
    const float at[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {100, 100, 100}};   // the last not indexed
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) v[size_t(i)].position[k] = at[i][k];
    g.appendVertices(v);
    const uint32_t offset = g.appendIndices({0, 1, 2}, base);
    const BoundingSphere s = range_sphere(g, offset, 3);
    EXPECT_FLOAT_EQ(s.centre.x(), 1);
    EXPECT_FLOAT_EQ(s.centre.y(), 2);
    EXPECT_FLOAT_EQ(s.radius, QVector3D(2, 4, 0).length() / 2);
    EXPECT_LT(range_sphere(g, offset, 300000).radius, 0);   // past the end: unknown, always drawn

    QMatrix4x4 model;
    model.translate(10, 0, 0);
    model.scale(3);
    const BoundingSphere moved = transformed_sphere(s, model.constData());
    EXPECT_FLOAT_EQ(moved.centre.x(), 13);
    EXPECT_FLOAT_EQ(moved.centre.y(), 6);
    EXPECT_FLOAT_EQ(moved.radius, 3 * s.radius);
}

TEST(CasterBounds, OnlyASphereWhollyOutsideTheLightsFrustumIsLeftOut) {
    // A light at the origin looking down -z with a 60 degree cone, from 0.1 to 20 m.
    QMatrix4x4 light;
    light.perspective(60, 1, 0.1f, 20);
    struct Case {
        QVector3D centre;
        float radius;
        bool reached;
    };
    const Case cases[] = {
        {{0, 0, -5}, 0.5f, true},      // on the axis
        {{0, 0, 5}, 0.5f, false},      // behind the light
        {{0, 0, -25}, 1, false},       // beyond the far plane
        {{0, 0, -20.5f}, 1, true},     // straddling it
        {{10, 0, -5}, 1, false},       // off to the side
        {{-10, 0, -5}, 1, false},
        {{0, 10, -5}, 1, false},
        {{0, -10, -5}, 1, false},
        {{3.5f, 0, -5}, 1, true},      // the cone's edge at 2.9 m: it reaches into the sphere
        {{0, 0, 5}, -1, true},         // unknown bounds are always drawn
    };
    for (const Case& c : cases) {
        BoundingSphere s;
        s.centre = c.centre;
        s.radius = c.radius;
        EXPECT_EQ(sphere_in_frustum(light, s), c.reached) << c.centre.x() << " " << c.centre.y() << " " << c.centre.z();
    }
}

}  // namespace
