/*
 * Works out the points, texture coordinates and normals of simple solids and adds them to a shared
 * geometry buffer. Each shape fills a local vertex list ring by ring or face by face, placing
 * points through the caller's matrix, then builds line and triangle lists that count from its own
 * first vertex. append_shape stores all three and returns where the indices lie. Too few segments,
 * or a tube without an arc, add nothing and give a default range.
 */
#include "vis/mesh_primitives.h"

#include <algorithm>
#include <cmath>

#include "vis/room_object.h"

namespace Vis {

namespace {

constexpr double rad = 0.017453292519943295;

void set(float* dst, const QVector3D& v) { dst[0] = v.x(), dst[1] = v.y(), dst[2] = v.z(); }

Vertex make_vertex(const QVector3D& p, float u, float v, const QVector3D& n) {
    Vertex out;
    set(out.position, p);
    out.texCoord[0] = u, out.texCoord[1] = v;
    set(out.normal, n);
    return out;
}

// Vertices, then lines, then triangles; both index lists local to the first vertex.
DrawRange append_shape(GeometryBuffer& g, const std::vector<Vertex>& v, const std::vector<uint32_t>& lines,
                       const std::vector<uint32_t>& tris) {
    const uint32_t base = g.appendVertices(v);
    DrawRange r;
    r.lineOffset = g.appendIndices(lines, base);
    r.lineCount = int32_t(lines.size());
    r.triOffset = g.appendIndices(tris, base);
    r.triCount = int32_t(tris.size());
    return r;
}

// A fixed rotation applied over and over, so a whole ring costs one sine and one cosine. Positive
// degrees turn x towards y: 90 takes (1, 0) to (0, 1).
struct Turn {
    float c, s;
    explicit Turn(double degrees) : c(float(std::cos(degrees * rad))), s(float(std::sin(degrees * rad))) {}
    void apply(float& x, float& y) const {
        // Both results are computed before either is stored, because each needs the old x and y.
        const float nx = x * c - y * s, ny = x * s + y * c;
        x = nx, y = ny;
    }
};

}  // namespace

// Places n rim points anticlockwise from (0, radius) and the centre last, at index n, then joins
// each rim edge to the centre. With n = 4 the triangles are 0-1-4, 1-2-4, 2-3-4 and 3-0-4.
DrawRange appendDisc(GeometryBuffer& g, float radius, uint32_t n, const QMatrix4x4& transform,
                     const QMatrix4x4& normalMatrix) {
    if (n < 3) return {};
    const QVector3D normal = transformPoint(normalMatrix, QVector3D(0, 0, 1));
    const Turn step(360.0 / n);
    std::vector<Vertex> v;
    float x = 0, y = radius, u = 0, w = 0.5f;   // texCoord relative to its centre (0.5, 0.5)
    for (uint32_t k = 0; k < n; ++k) {
        v.push_back(make_vertex(transformPoint(transform, QVector3D(x, y, 0)), u + 0.5f, w + 0.5f, normal));
        step.apply(x, y);
        step.apply(u, w);
    }
    v.push_back(make_vertex(transformPoint(transform, QVector3D(0, 0, 0)), 0.5f, 0.5f, normal));
    std::vector<uint32_t> tris, lines;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t next = k + 1 < n ? k + 1 : 0;
        tris.insert(tris.end(), {k, next, n});
        lines.insert(lines.end(), {k, next});
    }
    return append_shape(g, v, lines, tris);
}

// Stacks half + 3 rings from the +b pole to the -b pole. Each has n + 1 points, so the seam
// carries texture coordinate 0 on one side and 1 on the other; n = 20 gives 13 rings of 21 points.
DrawRange appendEllipsoid(GeometryBuffer& g, float a, float b, float c, uint32_t n, const QMatrix4x4& transform,
                          const QMatrix4x4& normalMatrix) {
    if (n < 2) return {};
    const uint32_t half = n / 2, rings = half + 3;
    std::vector<Vertex> v;
    for (uint32_t i = 0; i < rings; ++i) {
        // Rings are evenly spaced except next to the poles, where they are pinned to 10 and 170
        // degrees. For n = 20 the step is 15, giving 0, 10, 30, 45 and so on to 150, 170, 180.
        float theta = float(i) * (180.0f / float(half + 2));
        if (i == 0) theta = 0;
        else if (i == 1) theta = 10;
        else if (i == half + 1) theta = 170;
        const double st = std::sin(theta * rad), ct = std::cos(theta * rad);
        const float tv = 1.0f - std::clamp((theta - 10.0f) / 160.0f, 0.0f, 1.0f);
        for (uint32_t j = 0; j <= n; ++j) {
            const float phi = float(j) * (360.0f / float(n));
            const QVector3D p(a * float(st * std::sin(phi * rad)), b * float(ct), c * float(st * std::cos(phi * rad)));
            v.push_back(make_vertex(transformPoint(transform, p), phi / 360.0f, tv,
                                    transformPoint(normalMatrix, p.normalized())));
        }
    }
    // The wireframe takes every second ring and column, so it meets the far pole and the seam only
    // when half and n are even: half = 10 makes the last ring number 12, half = 9 makes it 11.
    const bool wireframe = n % 2 == 0 && half % 2 == 0;
    auto at = [n](uint32_t ring, uint32_t j) { return ring * (n + 1) + j; };
    std::vector<uint32_t> tris, lines;
    for (uint32_t j = 0; j + 1 < rings; ++j)
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t A = at(j, k), B = at(j + 1, k);
            tris.insert(tris.end(), {A, B, B + 1, B + 1, A + 1, A});
            if (wireframe && j % 2 == 0 && k % 2 == 0 && j + 2 < rings) lines.insert(lines.end(), {A, at(j + 2, k), A, A + 2});
        }
    return append_shape(g, v, lines, tris);
}

// Raises rings from an a by b rim at z = 0 to a tip at z = height. No texture is mapped, so a ring
// needs no doubled seam point and its last quad wraps to column 0.
DrawRange appendDome(GeometryBuffer& g, float a, float b, float height, uint32_t n, const QMatrix4x4& transform,
                     const QMatrix4x4& normalMatrix) {
    if (n < 2) return {};
    const uint32_t half = n / 2;
    // Steps are whole degrees, so half must divide 90 and n must divide 360 for an even dome that
    // reaches its tip: n = 20 gives 9 and 18. The test above keeps half from being 0.
    const int ring_step = 90 / int(half), step_around = 360 / int(n);
    std::vector<Vertex> v;
    for (uint32_t i = 0; i <= half; ++i) {
        const double psi = double(int(i) * ring_step);
        for (uint32_t j = 0; j < n; ++j) {
            const double phi = double(int(j) * step_around);
            const QVector3D p(a * float(std::cos(psi * rad) * std::sin(phi * rad)),
                              b * float(std::cos(psi * rad) * std::cos(phi * rad)), height * float(std::sin(psi * rad)));
            v.push_back(make_vertex(transformPoint(transform, p), 0, 0, transformPoint(normalMatrix, p.normalized())));
        }
    }
    std::vector<uint32_t> tris, lines;
    for (uint32_t j = 0; j < half; ++j) {
        const uint32_t t = j * n, s = t + n;
        for (uint32_t k = 0; k + 1 < n; ++k) {
            tris.insert(tris.end(), {t + k, s + k, s + k + 1, s + k + 1, t + k + 1, t + k});
            lines.insert(lines.end(), {t + k, s + k, t + k, t + k + 1});
        }
        tris.insert(tris.end(), {t + n - 1, s + n - 1, s, s, t, t + n - 1});
        lines.insert(lines.end(), {t + n - 1, s + n - 1, t + n - 1, t});
    }
    return append_shape(g, v, lines, tris);
}

// Rounds up, so slices are no wider than 360 / slicesPerTurn: with 32 per turn, 90 degrees give 8
// slices and 100 give 9. The negated test turns away NaN along with zero and negative angles.
uint32_t curvedTubeSlices(float arcAngle, uint32_t slicesPerTurn) {
    if (slicesPerTurn == 0 || !(arcAngle > 0)) return 0;
    return uint32_t(std::ceil(arcAngle / (360.0f / float(slicesPerTurn))));
}

// Sweeps a ring of radius c round the y axis at distance a / 2. The slices + 1 rings lie evenly
// about the middle of the arc: 90 degrees in 8 slices run from -45 to 45.
DrawRange appendCurvedTube(GeometryBuffer& g, float a, float b, float c, uint32_t n, uint32_t m,
                           const QMatrix4x4& transform, const QMatrix4x4& normalMatrix) {
    const uint32_t slices = curvedTubeSlices(b, m);
    if (slices == 0 || n < 3) return {};
    const float slice_angle = b / float(slices);
    const Turn step(360.0 / n);
    std::vector<Vertex> v;
    for (uint32_t i = 0; i <= slices; ++i) {
        const double theta = double((float(i) - float(slices) / 2.0f) * slice_angle);
        const float ct = float(std::cos(theta * rad)), st = float(std::sin(theta * rad));
        // S = Ry(theta) T(0, 0, -a/2); its rotation part turns the normals.
        const QMatrix4x4 rot(ct, 0, st, 0, 0, 1, 0, 0, -st, 0, ct, 0, 0, 0, 0, 1);
        QMatrix4x4 slice = rot;
        slice.translate(0, 0, -a / 2);
        float py = c, pz = 0, ny = -1, nz = 0;
        for (uint32_t k = 0; k <= n; ++k) {
            // transform acts on the ring before the sweep, so a shift in it moves the ring
            // relative to the arc, not the finished tube.
            const QVector3D p = transformPoint(slice, transformPoint(transform, QVector3D(0, py, pz)));
            const QVector3D nn = transformPoint(rot, transformPoint(normalMatrix, QVector3D(0, ny, nz)));
            v.push_back(make_vertex(p, float(k) / float(n), 0, nn));
            step.apply(py, pz);
            step.apply(ny, nz);
        }
    }
    std::vector<uint32_t> tris, lines;
    for (uint32_t i = 1; i <= slices; ++i)
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t P = (i - 1) * (n + 1) + k, Q = P + n + 1;
            tris.insert(tris.end(), {Q, Q + 1, P + 1, P + 1, P, Q});
            lines.insert(lines.end(), {P, P + 1, Q, Q + 1, P, Q});
        }
    return append_shape(g, v, lines, tris);
}

DrawRange appendFrustum(GeometryBuffer& g, float r0, float r1, float h, uint32_t n, const QMatrix4x4& transform,
                        const QMatrix4x4& normalMatrix) {
    if (n < 3) return {};
    // atan2 keeps a cylinder at 90 degrees and a flat ring free of 0/0.
    const double alpha = std::atan2(double(h), std::fabs(double(r0) - double(r1)));
    const Turn step(360.0 / n);
    std::vector<Vertex> v;
    for (int ring = 0; ring < 2; ++ring) {
        // The normal leans with the side: r0 = 2, r1 = 1 and h = 1 give 45 degrees, so ny and nz
        // both start at about 0.707.
        float px = 0, py = ring == 0 ? r0 : r1, nx = 0, ny = float(std::sin(alpha));
        const float nz = float(std::cos(alpha)), z = ring == 0 ? 0 : h;
        for (uint32_t k = 0; k <= n; ++k) {
            v.push_back(make_vertex(transformPoint(transform, QVector3D(px, py, z)), float(k) / float(n), float(ring),
                                    transformPoint(normalMatrix, QVector3D(nx, ny, nz))));
            step.apply(px, py);
            step.apply(nx, ny);
        }
    }
    std::vector<uint32_t> tris, lines;
    for (uint32_t k = 0; k < n; ++k) {
        tris.insert(tris.end(), {k + 1, n + k + 2, n + 1 + k, n + 1 + k, k, k + 1});
        lines.insert(lines.end(), {k, k + 1, n + 1 + k, n + k + 2});
    }
    for (uint32_t k = 0; k < n; k += 2) lines.insert(lines.end(), {k, n + 1 + k});
    return append_shape(g, v, lines, tris);
}

// A 20-sided disc with its centre raised slightly above the rim, optionally set in a square that
// shares its texture mapping. The normal is the transform's z column, so it has unit length only
// if the transform does not scale z.
DrawRange appendLensDisc(GeometryBuffer& g, float r, const QMatrix4x4& transform, bool withSquare) {
    const QVector3D normal(transform(0, 2), transform(1, 2), transform(2, 2));
    // Cosine and sine of 18 degrees, a twentieth of a turn; the counts of 20 and 5 below depend on
    // it.
    const float cs = 0.95105654f, sn = 0.309017f;
    std::vector<Vertex> v;
    float x = 0, y = r, u = 0, w = 0.5f;
    const float z0 = withSquare ? 0.001f : 0.0f;
    for (int k = 0; k < 20; ++k) {
        v.push_back(make_vertex(transformPoint(transform, QVector3D(x, y, z0)), u + 0.5f, w + 0.5f, normal));
        const float nx = x * cs - y * sn, ny = x * sn + y * cs, nu = u * cs - w * sn, nw = u * sn + w * cs;
        x = nx, y = ny, u = nu, w = nw;
    }
    v.push_back(make_vertex(transformPoint(transform, QVector3D(0, 0, 0.01f)), 0.5f, 0.5f, normal));
    if (withSquare) {
        v.push_back(make_vertex(transformPoint(transform, QVector3D(-r, r, 0)), 0, 1, normal));
        v.push_back(make_vertex(transformPoint(transform, QVector3D(-r, -r, 0)), 0, 0, normal));
        v.push_back(make_vertex(transformPoint(transform, QVector3D(r, -r, 0)), 1, 0, normal));
        v.push_back(make_vertex(transformPoint(transform, QVector3D(r, r, 0)), 1, 1, normal));
    }
    std::vector<uint32_t> tris, lines;
    for (uint32_t k = 0; k < 20; ++k) {
        const uint32_t next = (k + 1) % 20;
        lines.insert(lines.end(), {k, next});
        tris.insert(tris.end(), {k, next, 20});
    }
    if (withSquare)
        for (uint32_t corner = 0; corner < 4; ++corner)
            for (uint32_t s = 0; s < 5; ++s) {
                // Each corner fills the gap beside a quarter of the rim: corner 0, top left, takes
                // rim points 0 to 5, and corner 3 takes 15 to 19 and 0 again. Corner vertices
                // start at 21, after the rim and the centre.
                const uint32_t cur = corner * 5 + s, next = (cur + 1) % 20;
                tris.insert(tris.end(), {next, cur, 21 + corner});
            }
    return append_shape(g, v, lines, tris);
}

// Replaces out whole, so a caller sets its texture afterwards. Each face has its own four vertices
// because normals and texture corners differ between neighbours. Normals are stored as listed, so
// placement should shift the box without turning it.
void appendBox(DrawRange& out, GeometryBuffer& g, const float size[3], const QMatrix4x4& placement) {
    const float X = size[0] / 2, Y = size[1] / 2, Z = size[2] / 2;
    struct Face {
        QVector3D corner[4];
        QVector3D normal;
    };
    const Face faces[6] = {
        {{{-X, -Y, -Z}, {-X, Y, -Z}, {X, Y, -Z}, {X, -Y, -Z}}, {0, 0, -1}},
        {{{-X, -Y, Z}, {-X, Y, Z}, {X, Y, Z}, {X, -Y, Z}}, {0, 0, 1}},
        {{{-X, Y, -Z}, {-X, Y, Z}, {X, Y, Z}, {X, Y, -Z}}, {0, 1, 0}},
        {{{-X, -Y, -Z}, {-X, -Y, Z}, {X, -Y, Z}, {X, -Y, -Z}}, {0, -1, 0}},
        {{{-X, -Y, -Z}, {-X, -Y, Z}, {-X, Y, Z}, {-X, Y, -Z}}, {-1, 0, 0}},
        {{{X, -Y, -Z}, {X, -Y, Z}, {X, Y, Z}, {X, Y, -Z}}, {1, 0, 0}},
    };
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::vector<Vertex> v;
    for (const Face& f : faces)
        for (int i = 0; i < 4; ++i) v.push_back(make_vertex(transformPoint(placement, f.corner[i]), uv[i][0], uv[i][1], f.normal));
    const std::vector<uint32_t> lines = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    // Faces 1, 3 and 5 list their corners clockwise seen from outside, so their triangles are
    // indexed backwards to face outwards.
    const std::vector<uint32_t> tris = {0,  1,  2,  2,  3,  0,  6,  5,  4,  4,  7,  6,  8,  9,  10, 10, 11, 8,
                                        14, 13, 12, 12, 15, 14, 16, 17, 18, 18, 19, 16, 22, 21, 20, 20, 23, 22};
    out = append_shape(g, v, lines, tris);
}

}  // namespace Vis
