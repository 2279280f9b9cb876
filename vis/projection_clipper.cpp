/*
 * Tests a box against a pyramid by clipping its six faces, one side plane after another, and
 * asking whether any corner is left. setFrustum must come before boxInFrustum: with no planes
 * nothing is clipped and every box counts as inside. The clipped faces stay in polygons from index
 * count on, and the next test overwrites them unless count has moved.
 */
#include "vis/projection_clipper.h"

namespace Vis {

void ProjectionClipper::clear() {
    count = 0;
    polygons.clear();
}

void ProjectionClipper::setViewer(const QVector3D& point) {
    cullBackFaces = true;
    viewer = point;
}

void ProjectionClipper::setFrustum(const QVector3D& a, const QVector4D& p0, const QVector4D& p1, const QVector4D& p2,
                                   const QVector4D& p3) {
    apex = a;
    // The planes' fourth component can be dropped because all four pass through the apex. Normals
    // point inwards and need not be unit length, since only signs and ratios are used.
    planeNormals = {p0.toVector3D(), p1.toVector3D(), p2.toVector3D(), p3.toVector3D()};
}

void ProjectionClipper::clipToPlane(uint32_t k, const QVector3D& P, const QVector3D& n) {
    if (k >= polygons.size()) return;
    ClipPolygon& poly = polygons[k];
    if (poly.count <= 0) {
        poly.count = 0;
        return;
    }
    // The polygon is rewritten in place, so its old corners are read from a copy.
    ClipPolygon scratch = poly;
    const int c = std::min(poly.count, ClipPolygon::capacity);
    poly.count = 0;
    auto append = [&](const QVector3D& v) {
        // A convex face gains at most one corner per plane; anything beyond the record is dropped.
        if (poly.count < ClipPolygon::capacity) poly.vertices[poly.count++] = v;
    };
    for (int j = 0; j < c; ++j) {
        const QVector3D a = scratch.vertices[j], b = scratch.vertices[(j + 1) % c];
        const float da = QVector3D::dotProduct(n, a - P), db = QVector3D::dotProduct(n, b - P);
        if (da < 0 && db < 0) continue;
        if (da >= 0 && db >= 0) {
            append(a);
            continue;
        }
        // With da = 3 and db = -1, t is 3 / 4, so the new corner lies three quarters of the way
        // from a to b.
        const float t = QVector3D::dotProduct(a - P, n) / QVector3D::dotProduct(a - b, n);
        const bool crosses = t >= 0 && t <= 1;   // a NaN fails both
        if (da >= 0) {
            if (crosses) append(a), append(a - t * (a - b));
        } else if (crosses) {
            append(a - t * (a - b));
        }
    }
}

bool ProjectionClipper::boxInFrustum(const QVector3D* corners) {
    if (polygons.size() < count + 7) polygons.resize(count + 7);
    // Neighbouring indices must share an edge, as clipping walks the corners in a ring.
    static const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 5, 6, 2}};
    bool any = false;
    for (uint32_t f = 0; f < 6; ++f) {
        const uint32_t k = count + f;
        ClipPolygon& poly = polygons[k];
        poly.count = 4;
        for (int i = 0; i < 4; ++i) poly.vertices[i] = corners[faces[f][i]];
        for (const QVector3D& n : planeNormals) clipToPlane(k, apex, n);
        any = any || polygons[k].count > 0;
    }
    return any;
}

}  // namespace Vis
