#include "vis/beam_volume_depth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QVector3D>
#include <QVector4D>

namespace Vis {

namespace {

// Kept a little outside the cutting planes and beyond the farthest surface, so rounding never
// cuts a lit point away.
constexpr float margin_metres = 0.05f;

QMatrix4x4 matrix_of(const float* columnMajor) {
    QMatrix4x4 m;
    std::memcpy(m.data(), columnMajor, 16 * sizeof(float));
    return m;
}

using Polygon = std::vector<QVector4D>;   // points (x, y, z, 1)

// The part of a convex polygon where plane . p >= 0.
Polygon clipped(const Polygon& in, const QVector4D& plane) {
    Polygon out;
    for (size_t i = 0; i < in.size(); ++i) {
        const QVector4D& a = in[i];
        const QVector4D& b = in[(i + 1) % in.size()];
        const float da = QVector4D::dotProduct(plane, a), db = QVector4D::dotProduct(plane, b);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

}  // namespace

float light_depth_at(const BeamData& d, float distance) {
    const float n = d.pointSource[3] > 0.001f ? d.pointSource[3] : 0.001f, f = d.beamParams[1];
    if (f <= n || distance >= f) return 1.0f;
    return std::max(-1.0f, (f + n) / (f - n) - 2.0f * f * n / ((f - n) * std::max(distance, n)));
}

float volume_depth_within(const BeamData& d, float farDepth, const std::vector<QVector4D>& planes) {
    // In the volume's own space the volume is the box [-1, 1] x [-1, 1] x [-1, farDepth]; inside
    // it every point's w is positive, so a plane taken there keeps its sides.
    const QMatrix4x4 toVolume = matrix_of(d.invBeamMat).transposed();
    std::vector<QVector4D> own;
    for (const QVector4D& plane : planes) own.push_back(toVolume * plane);
    const float z0 = -1.0f, z1 = farDepth;
    const QVector4D c[8] = {{-1, -1, z0, 1}, {1, -1, z0, 1}, {1, 1, z0, 1}, {-1, 1, z0, 1},
                            {-1, -1, z1, 1}, {1, -1, z1, 1}, {1, 1, z1, 1}, {-1, 1, z1, 1}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    // The clipped faces hold every corner of the clipped volume, those of the cuts among them.
    float reach = -2.0f;
    for (const auto& f : faces) {
        Polygon p = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        for (const QVector4D& plane : own) p = clipped(p, plane);
        for (const QVector4D& q : p) reach = std::max(reach, q.z());
    }
    return std::min(reach, farDepth);
}

float haze_far_depth(const BeamData& d, float farDepth) {
    // The shader keeps dot(R (x - S) - P, N) <= 0 for the floor and the rear wall; as planes of
    // the world, moved out by the margin.
    const QMatrix4x4 rotation = matrix_of(d.beamRot);
    const QVector3D source(d.pointSource[0], d.pointSource[1], d.pointSource[2]);
    const QVector3D points[2] = {{d.clipPosB[0], d.clipPosB[1], d.clipPosB[2]}, {d.clipPosA[0], d.clipPosA[1], d.clipPosA[2]}};
    const QVector3D normals[2] = {{d.clipPosA[3], d.clipPosB[3], d.clipNormalA[3]}, {d.clipNormalA[0], d.clipNormalA[1], d.clipNormalA[2]}};
    std::vector<QVector4D> planes;
    for (int k = 0; k < 2; ++k) {
        const QVector3D a = -rotation.transposed().mapVector(normals[k]);
        planes.emplace_back(a, -QVector3D::dotProduct(a, source) + QVector3D::dotProduct(normals[k], points[k]) + margin_metres * a.length());
    }
    return volume_depth_within(d, farDepth, planes);
}

float surfaces_far_depth(const BeamData& d, const QMatrix4x4& projector, const SurfaceBounds& surfaces, float farDepth) {
    const QVector3D lo = surfaces.roomLow - QVector3D(margin_metres, margin_metres, margin_metres);
    const QVector3D hi = surfaces.roomHigh + QVector3D(margin_metres, margin_metres, margin_metres);
    const std::vector<QVector4D> box = {{1, 0, 0, -lo.x()}, {-1, 0, 0, hi.x()}, {0, 1, 0, -lo.y()},
                                        {0, -1, 0, hi.y()}, {0, 0, 1, -lo.z()}, {0, 0, -1, hi.z()}};
    float depth = volume_depth_within(d, farDepth, box);
    const QVector4D row = projector.row(3);
    for (const SurfaceBox& o : surfaces.objects) {
        if (!o.local.known || o.sphere.radius < 0) return farDepth;
        if (!sphere_in_frustum(projector, o.sphere)) continue;
        const std::vector<QVector3D> corner = box_corners(o.local, o.model);
        float reach = -1e30f;
        for (const QVector3D& p : corner) reach = std::max(reach, QVector4D::dotProduct(row, QVector4D(p, 1)));
        // Its farthest corner along the beam is no farther than what is already reached.
        if (light_depth_at(d, reach + margin_metres) <= depth) continue;
        const QVector3D centre = (corner[0] + corner[7]) / 2;
        const int faces[6][3] = {{0, 2, 4}, {1, 3, 5}, {0, 1, 4}, {2, 3, 6}, {0, 1, 2}, {4, 5, 6}};
        std::vector<QVector4D> planes;
        for (const auto& f : faces) {
            QVector3D n = QVector3D::crossProduct(corner[f[1]] - corner[f[0]], corner[f[2]] - corner[f[0]]);
            const float length = n.length();
            if (!(length > 1e-12f)) continue;   // a flat box: its other faces bound it
            if (QVector3D::dotProduct(n, centre - corner[f[0]]) < 0) n = -n;
            planes.emplace_back(n, -QVector3D::dotProduct(n, corner[f[0]]) + margin_metres * length);
        }
        depth = std::max(depth, volume_depth_within(d, farDepth, planes));
    }
    return std::min(farDepth, std::max(depth, -1.0f));
}

bool add_screen_area(const QMatrix4x4& viewProjection, const std::vector<QVector3D>& points, int width, int height,
                     QRect& area) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const QVector3D& p : points) {
        const QVector4D c = viewProjection * QVector4D(p, 1);
        if (!(c.w() > 1e-6f)) return false;
        for (int k = 0; k < 2; ++k) {
            const float at = (c[k] / c.w() * 0.5f + 0.5f) * float(k == 0 ? width : height);
            lo[k] = std::min(lo[k], at), hi[k] = std::max(hi[k], at);
        }
    }
    if (points.empty()) return true;
    // Whole pixels, one more on every side for the rasteriser's rounding, kept on the target.
    const auto pixel = [](float v, int limit) { return int(std::clamp(v, -1.0f, float(limit) + 1)); };
    const QRect covered(QPoint(pixel(std::floor(lo[0]), width) - 1, pixel(std::floor(lo[1]), height) - 1),
                        QPoint(pixel(std::ceil(hi[0]), width) + 1, pixel(std::ceil(hi[1]), height) + 1));
    area |= covered & QRect(0, 0, width, height);
    return true;
}

std::vector<QVector3D> volume_corners(const BeamData& d, float farDepth) {
    const QMatrix4x4 volume = matrix_of(d.invBeamMat);
    std::vector<QVector3D> out;
    for (int k = 0; k < 8; ++k) {
        const QVector4D w = volume * QVector4D((k & 1) ? 1 : -1, (k & 2) ? 1 : -1, (k & 4) ? farDepth : -1, 1);
        out.push_back(w.toVector3D() / w.w());
    }
    return out;
}

std::vector<QVector3D> box_corners(const BoundingBox& local, const QMatrix4x4& model) {
    std::vector<QVector3D> out;
    for (int k = 0; k < 8; ++k)
        out.push_back(model.map(QVector3D((k & 1) ? local.high.x() : local.low.x(), (k & 2) ? local.high.y() : local.low.y(),
                                          (k & 4) ? local.high.z() : local.low.z())));
    return out;
}

}  // namespace Vis
