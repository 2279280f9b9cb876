/*
 * Generates the mesh of a fixture body from a body type, its width, height and depth, and a lens
 * radius. buildFixtureBody stacks frustums, discs and domes along the vertical axis through
 * BodyParts, which merges them into one draw range, while lenses are kept as separate ranges. The
 * geometry goes into the caller's buffer, and FixtureBody receives only the ranges that refer to
 * it.
 */
#include "vis/fixture_body.h"

#include <algorithm>
#include <cmath>

#include <QMatrix4x4>

#include "vis/mesh_primitives.h"

namespace Vis {

namespace {

constexpr uint32_t curve_segments = 20;

// A rotation about x by the given angle, with the cosines as the float maths gives them (no exact
// zeros), so the geometry matches what other builders make of the same angle.
QMatrix4x4 rotation_x(double degrees) {
    const double r = degrees * 0.017453292519943295;
    const float c = float(std::cos(r)), s = float(std::sin(r));
    return QMatrix4x4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

// Parts are modelled along their own z axis. A turns that axis to point up (+y), and F flips a
// part so that it faces down. The struct holds references only, so buffer and output must outlive
// it.
struct BodyParts {
    GeometryBuffer& g;
    FixtureBody& out;
    QMatrix4x4 A = rotation_x(-90);
    QMatrix4x4 F = rotation_x(180);

    QMatrix4x4 along(float z) const {
        QMatrix4x4 m = A;
        // The shift is applied before the turn, so z becomes a height: along(-H / 2) starts a part
        // at y = -H / 2.
        m.translate(0, 0, z);
        return m;
    }
    QMatrix4x4 along_flipped(float z) const { return along(z) * F; }
    QMatrix4x4 along_xyz(float x, float y, float z) const {
        QMatrix4x4 m = A;
        // After the turn, local (x, y, z) lands at (x, z, -y), so a positive y moves the part
        // towards -z.
        m.translate(x, y, z);
        return m * F;
    }
    void add(const DrawRange& part) {
        // The first part becomes the body range, and later ones are joined to it.
        if (out.body.empty()) out.body = part;
        else g.appendRange(out.body, part);
    }
    void cone(float a, float b, float c, const QMatrix4x4& at) { add(appendFrustum(g, a, b, c, curve_segments, at, A)); }
    void disc(float r, const QMatrix4x4& at, const QMatrix4x4& normals) {
        add(appendDisc(g, r, curve_segments, at, normals));
    }
    void dome(float a, float b, float c, const QMatrix4x4& at) {
        add(appendDome(g, a, b, c, curve_segments, at, QMatrix4x4()));
    }
    void lens(float r, const QMatrix4x4& at, bool square) { out.lenses.push_back(appendLensDisc(g, r, at, square)); }
};

}  // namespace

void buildFixtureBody(FixtureBody& out, GeometryBuffer& g, unsigned bodyType, const float size[3], float x) {
    out = FixtureBody{};
    const float W = size[0], H = size[1], D = size[2];
    // With all sizes zero the output stays freshly reset, without a texture.
    if (W + H + D == 0.0f) return;
    BodyParts p{g, out};
    const float w2 = W / 2;
    switch (bodyType) {
    case 1:
    case 2:
        appendBox(out.body, g, size, QMatrix4x4());
        // The extra 0.001 of the height keeps the lens from sharing a plane with the lower face.
        if (x != 0) p.lens(x, p.along_flipped(-0.501f * H), true);
        break;
    case 3: {
        // The mouth is one and a half lens radii wide, but never wider than the body: a lens of
        // 0.1 in a body of radius 0.12 gives 0.12.
        const float r = std::min(1.5f * x, w2);
        p.cone(r, w2, H / 2, p.along(-H / 2));
        p.cone(w2, w2, H / 2, p.A);
        p.disc(r, p.along_flipped(-H / 2), p.A * p.F);
        p.disc(w2, p.along(H / 2), p.A);
        break;
    }
    case 4:
    case 5:
        p.cone(w2, w2, H, p.along(-H / 2));
        p.disc(w2, p.along(H / 2), p.A);
        p.disc(w2, p.along_flipped(-H / 2), p.A);
        break;
    case 6:
    case 7:
        p.cone(w2, w2, H, p.along(-H / 2));
        p.disc(w2, p.along_flipped(-H / 2), p.A * p.F);
        p.disc(w2, p.along(H / 2), p.A);
        break;
    case 10:
        // Each section starts where the last one ends: -0.57 + 0.1 = -0.47, then -0.2, -0.06 and
        // 0.32, where the dome closes the top. Radii match at the joints too, so changing one
        // number means changing its neighbour.
        p.cone(w2, 0.69f * w2, 0.1f * H, p.along(-0.57f * H));
        p.cone(0.69f * w2, 0.69f * w2, 0.27f * H, p.along(-0.47f * H));
        p.cone(0.69f * w2, w2, 0.14f * H, p.along(-0.2f * H));
        p.cone(w2, 0.92f * w2, 0.38f * H, p.along(-0.06f * H));
        p.dome(0.92f * w2, 0.92f * w2, 0.1f * H, p.along(0.32f * H));
        p.lens(x, p.along_flipped(-0.571f * H), false);
        break;
    case 11:
    case 13:
        // The dome starts at -0.55 + 0.75 = 0.2 of the height, and the two together span exactly
        // H.
        p.cone(w2, D / 2, 0.75f * H, p.along(-0.55f * H));
        p.dome(w2, D / 2, 0.25f * H, p.along(0.2f * H));
        p.lens(x, p.along_flipped(-0.551f * H), false);
        break;
    case 12:
        p.cone(w2, w2, 0.6f * H, p.along(-0.3f * H));
        p.dome(w2, D / 2, 0.4f * H, p.along(0.3f * H));
        p.lens(x, p.along_flipped(-0.301f * H), false);
        break;
    case 14:
        p.cone(w2, 0.4f * W, 0.65f * H, p.along(-0.55f * H));
        p.dome(0.4f * W, 0.4f * D, 0.35f * H, p.along(0.1f * H));
        p.lens(x, p.along_flipped(-0.551f * H), false);
        break;
    case 15: {
        appendBox(out.body, g, size, QMatrix4x4());
        // Four lenses share the one radius; the second column is local y, so 0.1 * D ends up at z
        // = -0.1 * D.
        const float spots[4][2] = {{0.25f * W, 0.1f * D}, {-0.25f * W, 0.1f * D}, {0.25f * W, -0.3f * D}, {-0.25f * W, -0.3f * D}};
        for (const auto& s : spots) p.lens(x, p.along_xyz(s[0], s[1], -0.501f * H), true);
        break;
    }
    default:
        break;
    }
    // An unlisted body type also arrives here, with a texture but no geometry.
    out.body.texture = fixture_body_texture;
}

}  // namespace Vis
