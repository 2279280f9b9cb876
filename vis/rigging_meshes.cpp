/*
 * Turns the sizes of set objects into vertices and indices in a GeometryBuffer and returns draw
 * ranges, which the mesh builders wrap into an ObjectMesh or FormMesh. Pipes and trusses are
 * assembled from tubes: a Parts collector appends each piece, merges its range into one and
 * finally stamps the texture on the result. Tubes start at their local origin and run along local
 * +z, so a piece is placed by a rotation and a shift. Each placement comes with a second matrix
 * holding the rotation alone, for the normals.
 */
#include "vis/rigging_meshes.h"

#include <cmath>

#include <QMatrix4x4>
#include <QQuaternion>

#include "vis/mesh_primitives.h"
#include "vis/room_object.h"
#include "vis/set_objects.h"

namespace Vis {

namespace {

// Tube radii. The outlines below are shrunk by these so that surfaces, not axes, meet the given
// size: with a truss height of 0.3 the upper chord's axis lies at 0.275 and its top at 0.3. The
// 0.05 used further down is one full chord diameter.
constexpr float chord = 0.025f, brace = 0.0125f;
constexpr double pi = 3.14159265358979323846;

QMatrix4x4 euler(float x, float y, float z) {
    QMatrix4x4 m;
    rotationFromEulerDegrees(m, x, y, z);
    return m;
}

// translate multiplies from the right, so the shift is measured in m's own turned axes. After
// euler(0, -90, 0) a shift in z moves the piece along the x axis, and a shift in x moves it along
// z.
QMatrix4x4 moved(const QMatrix4x4& m, float x, float y, float z) {
    QMatrix4x4 out = m;
    out.translate(x, y, z);
    return out;
}

QMatrix4x4 at(float x, float y, float z) { return moved(QMatrix4x4(), x, y, z); }

// Merges the ranges of successive pieces into one. It holds the buffer by reference, so it must
// not outlive it.
struct Parts {
    GeometryBuffer& g;
    DrawRange range;
    void add(const DrawRange& r) { g.appendRange(range, r); }
    void tube(float radius, uint32_t sides, float length, const QMatrix4x4& place, const QMatrix4x4& normals) {
        add(appendFrustum(g, radius, radius, length, sides, place, normals));
    }
    // A tube from a to b, its local +z turned onto the segment.
    void tube_between(float radius, const QVector3D& a, const QVector3D& b, const QMatrix4x4& frame) {
        // The ends go through the frame first, so turn already contains the frame's rotation and
        // can serve alone as the normals' matrix.
        const QVector3D from = transformPoint(frame, a), to = transformPoint(frame, b);
        const QVector3D dir = to - from;
        const float length = dir.length();
        // Coincident ends have no direction and would divide by zero below. The negated test drops
        // a NaN length too.
        if (!(length > 0)) return;
        QMatrix4x4 turn;
        turn.rotate(QQuaternion::rotationTo(QVector3D(0, 0, 1), dir / length));
        tube(radius, 6, length, at(from.x(), from.y(), from.z()) * turn, turn);
    }
    // Returns a copy of the range as it stands, so it has to come after the last piece.
    DrawRange finish() {
        range.texture = rigging_texture;
        return range;
    }
};

}  // namespace

DrawRange buildPipeGeometry(GeometryBuffer& g, float L) {
    Parts p{g, {}};
    const QMatrix4x4 Q = euler(0, -90, 0);
    // The axis lies one radius up, so the pipe rests on y = 0, and half the length is taken back
    // to centre it: L = 2 spans x from -1 to 1.
    const QMatrix4x4 P = moved(Q, 0, chord, -L / 2);
    p.tube(chord, 12, L, P, Q);
    // The cap at the tube's start is turned half round to face outwards; the far cap keeps the
    // tube's direction.
    p.add(appendDisc(g, chord, 12, P * euler(180, 0, 0), euler(0, -90, 0) * euler(180, 0, 0)));
    p.add(appendDisc(g, chord, 12, moved(P, 0, 0, L), Q));
    return p.finish();
}

// Rounds down, so a bay is never shorter than h. Length 2 and height 0.3 give 1.95 / 0.275 = 7.09,
// hence 7 bays. A size too small for its tubes, or NaN, gives 0, which also avoids dividing by
// zero.
int straightTrussBays(float length, float height) {
    const float s = length - 0.05f, h = height - chord;
    if (!(s > 0) || !(h > 0)) return 0;
    return int(std::floor(s / h));
}

DrawRange buildStraightTrussGeometry(GeometryBuffer& g, float L, float H, float W) {
    Parts p{g, {}};
    const float s = L - 0.05f, h = H - chord, w = W - 0.05f;
    const QMatrix4x4 Q = euler(0, -90, 0);
    // Pairs of z and y: moved works in Q's axes, where local x points along the truss's width.
    const float chords[4][2] = {{-w / 2, chord}, {-w / 2, h}, {w / 2, h}, {w / 2, chord}};
    for (const auto& c : chords) p.tube(chord, 8, L, moved(Q, c[0], c[1], -L / 2), Q);
    const QMatrix4x4 up = euler(-90, 0, 0);
    const float posts[4][2] = {{-s / 2, w / 2}, {s / 2, w / 2}, {s / 2, -w / 2}, {-s / 2, -w / 2}};
    for (const auto& c : posts) p.tube(chord, 6, h, at(c[0], chord, c[1]) * up, up);
    const float bars[4][2] = {{-s / 2, chord}, {-s / 2, h}, {s / 2, h}, {s / 2, chord}};
    for (const auto& c : bars) p.tube(chord, 6, w, at(c[0], c[1], -w / 2), QMatrix4x4());
    const int n = straightTrussBays(L, H);
    const float b = n > 0 ? s / float(n) : 0;
    const QMatrix4x4 none;
    // Each of the four long faces gets one diagonal per bay. Odd bays start at the corners where
    // the even ones end, so the braces form an unbroken zig-zag; changing one branch alone would
    // break it.
    for (int k = 0; k < n; ++k) {
        const float x0 = -s / 2 + float(k) * b, x1 = x0 + b;
        if (k % 2 == 0) {
            p.tube_between(brace, {x0, chord, w / 2}, {x1, chord, -w / 2}, none);
            p.tube_between(brace, {x0, chord, -w / 2}, {x1, h, -w / 2}, none);
            p.tube_between(brace, {x0, h, -w / 2}, {x1, h, w / 2}, none);
            p.tube_between(brace, {x0, h, w / 2}, {x1, chord, w / 2}, none);
        } else {
            p.tube_between(brace, {x0, chord, w / 2}, {x1, h, w / 2}, none);
            p.tube_between(brace, {x0, chord, -w / 2}, {x1, chord, w / 2}, none);
            p.tube_between(brace, {x0, h, -w / 2}, {x1, chord, -w / 2}, none);
            p.tube_between(brace, {x0, h, w / 2}, {x1, h, -w / 2}, none);
        }
    }
    return p.finish();
}

int curvedTrussBays(float theta, float W, float H) {
    // The arc length at diameter W - chord takes the place of the straight length. 90 degrees,
    // diameter 4 and height 0.3 give 3.12 / 0.275 = 11.35, hence 11 bays.
    const double a = (double(W) - chord) * pi * double(theta) / 360.0;
    const double h = double(H) - chord;
    if (!(a > 0) || !(h > 0)) return 0;
    return int(std::floor(a / h));
}

DrawRange buildCurvedTrussGeometry(GeometryBuffer& g, float theta, float W, float D, float H) {
    Parts p{g, {}};
    const float R = W / 2;
    const float rings[4][2] = {{chord, chord}, {chord, D - chord}, {H - chord, chord}, {H - chord, D - chord}};
    // All four rings take the same diameter W; the inner pair is shifted in z by the depth rather
    // than drawn with a smaller radius.
    for (const auto& c : rings) p.add(appendCurvedTube(g, W, theta, chord, 6, 72, at(0, c[0], c[1]), QMatrix4x4()));
    // A full circle has no open ends, so the end frames are left out.
    if (theta < 360) {
        const QMatrix4x4 ends[2] = {euler(0, -theta / 2, 0), euler(0, theta / 2, 0)};
        for (float y : {H - chord, chord})
            for (const QMatrix4x4& E : ends) p.tube(chord, 6, D - chord, moved(E, 0, y, -R), E);
        const QMatrix4x4 up = euler(-90, 0, 0);
        for (float z : {D - chord - R, chord - R})
            for (const QMatrix4x4& E : ends) p.tube(chord, 6, H - chord, moved(E, 0, chord, z) * up, E * up);
    }
    const int n = curvedTrussBays(theta, W, H);
    // Without bays there is nothing to brace, and beta below would divide by zero.
    if (n <= 0) return p.finish();
    const double beta = double(theta) / n, phi = beta / 2 * pi / 180;
    const float Hp = H - chord, Ri = R - D + chord;
    // C is one bay's straight span at the inner radius Ri, r half the span at R - chord. The side
    // braces run C and 2r across while rising Hp; the flat ones run C/2 + r across and B in depth.
    // These legs give the angles through atan2 and the lengths through Pythagoras.
    const float C = float(2 * Ri * std::sin(phi)), r = float((R - chord) * std::sin(phi)), B = float((D - chord) * std::cos(phi));
    const float ai = float(std::atan2(Hp, C)), ao = float(std::atan2(Hp, 2 * r)), gm = float(std::atan2(C / 2 + r, B));
    const float side_i = std::sqrt(C * C + Hp * Hp), side_o = std::sqrt(4 * r * r + Hp * Hp);
    const float flat = std::sqrt(B * B + (C / 2 + r) * (C / 2 + r));
    const float zo = float(chord - R * std::cos(phi));
    constexpr float deg = float(180 / pi);
    const float ai_deg = ai * deg, ao_deg = ao * deg, gm_deg = gm * deg;
    for (int i = 0; i < n; ++i) {
        // Centres the bays on the middle of the arc: with 90 degrees and 11 bays beta is 8.18, the
        // first bay sits at -40.9 degrees and the last at +40.9.
        const QMatrix4x4 bay = euler(0, float((i + 0.5 - n / 2.0) * beta), 0);
        const float m = i % 2 == 0 ? 1.0f : -1.0f;   // odd bays mirror in x
        // Each tube's +z is turned onto its brace's direction: the side braces by a quarter turn
        // about y after their rise, the flat ones about y alone.
        auto brace_from = [&](const QVector3D& start, const QMatrix4x4& turn, float length) {
            p.tube(brace, 6, length, bay * at(start.x() * m, start.y(), start.z()) * turn, bay * turn);
        };
        brace_from({C / 2, brace, float(-Ri * std::cos(phi))}, euler(-ai_deg, -90 * m, 0), side_i);
        brace_from({-r, brace, zo}, euler(-ao_deg, 90 * m, 0), side_o);
        brace_from({r, chord, zo}, euler(0, -gm_deg * m, 0), flat);
        brace_from({-r, Hp, zo}, euler(0, gm_deg * m, 0), flat);
    }
    return p.finish();
}

namespace {

// The range has to be in place before storeRanges is called.
std::unique_ptr<ObjectMesh> set_object_mesh(const RoomObject& o, const DrawRange& range, ObjectDataArray& data) {
    auto m = std::make_unique<ObjectMesh>(data, o.itemId, false);
    m->range = range;
    m->storeRanges(data, {});
    return m;
}

}  // namespace

std::unique_ptr<ObjectMesh> buildPipeMesh(const PipeObject& pipe, GeometryBuffer& g, ObjectDataArray& data) {
    return set_object_mesh(pipe, buildPipeGeometry(g, pipe.size.x()), data);
}

std::unique_ptr<ObjectMesh> buildStraightTrussMesh(const StraightTruss& t, GeometryBuffer& g, ObjectDataArray& data) {
    return set_object_mesh(t, buildStraightTrussGeometry(g, t.size.x(), t.size.y(), t.size.z()), data);
}

std::unique_ptr<ObjectMesh> buildCurvedTrussMesh(const CurvedTruss& t, GeometryBuffer& g, ObjectDataArray& data) {
    return set_object_mesh(t, buildCurvedTrussGeometry(g, t.arcAngle, t.arcWidth, t.arcDepth, t.arcHeight), data);
}

std::unique_ptr<FormMesh> buildFormMesh(const FormObject& form, GeometryBuffer& g, ObjectDataArray& data) {
    auto m = std::make_unique<FormMesh>(data, form.itemId);
    const FormGeometry shape = buildFormGeometry(g, form.formType, form.size.x(), form.size.y(), form.size.z());
    m->range = shape.solid;
    m->faceRange = shape.face;
    m->storeRanges(data, {});
    m->pictureFile = form.texturePath;
    // Zero means that no media server is assigned.
    if (form.mediaServer != 0) m->setMediaServer(form.mediaServer);
    return m;
}

// Corners are repeated per face, 24 instead of 8, because each face needs its own normals and
// texture coordinates. Vertex 9, for example, belongs to face 9 / 4 = 2, the top, and takes uv
// entry 9 % 4 = 1.
FormGeometry appendFormBox(GeometryBuffer& g, float w, float h, float d) {
    const float x0 = -w / 2, x1 = w / 2, z0 = -d / 2, z1 = d / 2;
    const QVector3D pos[24] = {{x0, 0, z0}, {x0, h, z0}, {x1, h, z0}, {x1, 0, z0}, {x0, 0, z1}, {x0, h, z1},
                               {x1, h, z1}, {x1, 0, z1}, {x0, h, z0}, {x0, h, z1}, {x1, h, z1}, {x1, h, z0},
                               {x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}, {x0, 0, z1},
                               {x0, h, z1}, {x0, h, z0}, {x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}};
    const QVector3D normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::vector<Vertex> v(24);
    for (int i = 0; i < 24; ++i) {
        v[i].position[0] = pos[i].x(), v[i].position[1] = pos[i].y(), v[i].position[2] = pos[i].z();
        v[i].texCoord[0] = uv[i % 4][0], v[i].texCoord[1] = uv[i % 4][1];
        const QVector3D& n = normals[i / 4];
        v[i].normal[0] = n.x(), v[i].normal[1] = n.y(), v[i].normal[2] = n.z();
    }
    const uint32_t base = g.appendVertices(v);
    const uint32_t lines = g.appendIndices({0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7}, base);
    // Triangles wind counter-clockwise seen from outside. The +z face must stay first, since the
    // face range takes the first six of these indices.
    const uint32_t tris = g.appendIndices({6,  5,  4,  4,  7,  6,  0,  1,  2,  2,  3,  0,  8,  9,  10, 10, 11, 8,
                                           14, 13, 12, 12, 15, 14, 16, 17, 18, 18, 19, 16, 22, 21, 20, 20, 23, 22},
                                          base);
    return {{tris, 36, lines, 24, rigging_texture}, {tris, 6, lines, 8, rigging_texture}};
}

FormGeometry buildFormGeometry(GeometryBuffer& g, uint32_t type, float w, float h, float d) {
    const QMatrix4x4 up = euler(-90, 0, 0), down = up * euler(180, 0, 0);
    FormGeometry out;
    switch (type) {
        case 0x504: {
            // The radius narrows from w / 2 to 0.01 at the top, and d has no effect. The face
            // range stays at its default.
            DrawRange r = appendFrustum(g, w / 2, 0.01f, h, 20, up, up);
            g.appendRange(r, appendDisc(g, w / 2, 20, down, down));
            r.texture = rigging_texture;
            out.solid = r;
            break;
        }
        case 0x502:
            // Raised by half its height to stand on y = 0. The whole surface carries the picture.
            out.solid = appendEllipsoid(g, w / 2, h / 2, d / 2, 64, at(0, h / 2, 0), QMatrix4x4());
            out.solid.texture = rigging_texture;
            out.face = out.solid;
            break;
        case 0x503: {
            DrawRange r = appendFrustum(g, w / 2, w / 2, h, 20, up, up);
            r.texture = rigging_texture;
            // Taken before the caps are merged, because appendRange grows r and the wall's own
            // counts would be lost.
            const int32_t wall_tris = r.triCount, wall_lines = r.lineCount;
            g.appendRange(r, appendDisc(g, w / 2, 200, down, down));
            g.appendRange(r, appendDisc(g, w / 2, 200, moved(up, 0, 0, h), up));
            out.solid = r;
            // The merges move the wall's indices to the front of each block: the face follows them.
            out.face = {r.triOffset, wall_tris, r.lineOffset, wall_lines, rigging_texture};
            break;
        }
        case 0x506:
        case 0x10501: out = appendFormBox(g, w, h, d); break;
        // An unknown type yields default ranges, and buildFormMesh still makes a mesh from them.
        default: break;
    }
    return out;
}

}  // namespace Vis
