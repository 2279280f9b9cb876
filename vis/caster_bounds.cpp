/*
 * Works out how far the vertices of an index range reach and whether a sphere can touch a view's
 * clip volume. A range gives a local box, the box a sphere, transformed_sphere takes that into the
 * world and sphere_in_frustum tests it there. A bound that cannot be found travels along as a
 * negative radius, which the last test counts as inside. RangeSpheres keeps the local results by
 * range.
 */
#include "vis/caster_bounds.h"

#include <algorithm>
#include <cmath>

namespace Vis {

BoundingBox range_box(const GeometryBuffer& g, uint32_t triOffset, uint32_t indexCount) {
    // The offset counts bytes and an index takes 4, so offset 12 starts at index 3.
    const size_t first = triOffset / 4, end = first + indexCount;
    if (indexCount == 0 || end > g.indices.size()) return {};
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t i = first; i < end; ++i) {
        const uint32_t v = g.indices[i];
        // One index outside the vertices makes the whole box unknown; a box around the rest would
        // be too small.
        if (v >= g.vertices.size()) return {};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], g.vertices[v].position[k]);
            hi[k] = std::max(hi[k], g.vertices[v].position[k]);
        }
    }
    return {QVector3D(lo[0], lo[1], lo[2]), QVector3D(hi[0], hi[1], hi[2]), true};
}

BoundingSphere range_sphere(const GeometryBuffer& g, uint32_t triOffset, uint32_t indexCount) {
    const BoundingBox box = range_box(g, triOffset, indexCount);
    if (!box.known) return {};
    BoundingSphere s;
    s.centre = (box.low + box.high) / 2;
    // Half the box's diagonal, so the sphere reaches the corners: sides 6, 8 and 0 give 10 / 2 =
    // 5.
    s.radius = (box.high - box.low).length() / 2;
    if (!std::isfinite(s.radius)) return {};
    return s;
}

BoundingSphere transformed_sphere(const BoundingSphere& local, const float* m) {
    if (local.radius < 0) return local;
    // QMatrix4x4's constructor takes its values row by row, while m is stored by columns.
    const QMatrix4x4 model(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]);
    if (!(m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1)) return {};   // not affine: no bound
    float scale = 0;
    for (int c = 0; c < 3; ++c) scale = std::max(scale, QVector3D(m[4 * c], m[4 * c + 1], m[4 * c + 2]).length());
    BoundingSphere s;
    s.centre = model.map(local.centre);
    s.radius = local.radius * scale;
    if (!std::isfinite(s.radius) || !std::isfinite(s.centre.x()) || !std::isfinite(s.centre.y()) || !std::isfinite(s.centre.z()))
        return {};
    return s;
}

bool sphere_in_frustum(const QMatrix4x4& vp, const BoundingSphere& s) {
    if (s.radius < 0) return true;
    const QVector4D w = vp.row(3);
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {1.0f, -1.0f}) {
            // The clip plane w + side * axis >= 0, as a plane in world space.
            const QVector4D plane = w + side * vp.row(axis);
            const QVector3D normal(plane.x(), plane.y(), plane.z());
            const float length = normal.length();
            if (!(length > 0)) continue;
            // Signed distance from the plane, positive inside. A sphere that only touches the
            // plane stays in.
            if ((QVector3D::dotProduct(normal, s.centre) + plane.w()) / length < -s.radius) return false;
        }
    return true;
}

const BoundingSphere& RangeSpheres::of(const GeometryBuffer& g, uint32_t triOffset, uint32_t indexCount) {
    // The buffer is no part of the key, so a range keeps its first answer until clear().
    const uint64_t key = uint64_t(triOffset) << 32 | indexCount;
    const auto found = spheres.find(key);
    if (found != spheres.end()) return found->second;
    // References into an unordered_map survive later inserts, so the result holds until clear().
    return spheres.emplace(key, range_sphere(g, triOffset, indexCount)).first->second;
}

const BoundingBox& RangeSpheres::boxOf(const GeometryBuffer& g, uint32_t triOffset, uint32_t indexCount) {
    const uint64_t key = uint64_t(triOffset) << 32 | indexCount;
    const auto found = boxes.find(key);
    if (found != boxes.end()) return found->second;
    return boxes.emplace(key, range_box(g, triOffset, indexCount)).first->second;
}

}  // namespace Vis
