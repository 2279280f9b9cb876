/*
 * Places a box in the room and answers how it looks on the stage plot. The setters derive a local
 * centre and rotation from the layout; a parent's transform or a motion then yields the world
 * pair, which updateMatrices turns into the model matrix and world corners. Setting a new position
 * or rotation resets world values to local ones, so parent transforms and motions must be applied
 * after the setters. The plot rectangle and the floor test read world corners, so they need
 * updateCorners and then updateMatrices first.
 */
#include "vis/room_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vis {

// A point is turned about z first, then x, then y. With y = 90 alone, the x axis (1, 0, 0) goes to
// (0, 0, -1).
void rotationFromEulerDegrees(QMatrix4x4& out, float x, float y, float z) {
    constexpr double rad = 0.017453292519943295;
    const float sx = float(std::sin(x * rad)), cx = float(std::cos(x * rad));
    const float sy = float(std::sin(y * rad)), cy = float(std::cos(y * rad));
    const float sz = float(std::sin(z * rad)), cz = float(std::cos(z * rad));
    out = QMatrix4x4(cy * cz + sy * sx * sz, sy * sx * cz - cy * sz, cx * sy, 0,   //
                     cx * sz, cx * cz, -sx, 0,                                    //
                     cy * sx * sz - sy * cz, sy * sz + cy * sx * cz, cx * cy, 0,   //
                     0, 0, 0, 1);
}

QVector3D transformPoint(const QMatrix4x4& m, const QVector3D& p) {
    const float x = m(0, 0) * p.x() + m(0, 1) * p.y() + m(0, 2) * p.z() + m(0, 3);
    const float y = m(1, 0) * p.x() + m(1, 1) * p.y() + m(1, 2) * p.z() + m(1, 3);
    const float z = m(2, 0) * p.x() + m(2, 1) * p.y() + m(2, 2) * p.z() + m(2, 3);
    const float w = m(3, 0) * p.x() + m(3, 1) * p.y() + m(3, 2) * p.z() + m(3, 3);
    // A w of 0 cannot be divided by, so the coordinates are returned as they are.
    if (w == 1.0f || w == 0.0f) return {x, y, z};
    return {x / w, y / w, z / w};
}

namespace {

// Drops translation and projection terms but keeps the upper 3x3 as it is, including any scale.
QMatrix4x4 rotation_part(const QMatrix4x4& m) {
    QMatrix4x4 r = m;
    r(0, 3) = r(1, 3) = r(2, 3) = 0;
    r(3, 0) = r(3, 1) = r(3, 2) = 0;
    r(3, 3) = 1;
    return r;
}

}  // namespace

RoomObject::RoomObject(uint32_t id, const ObjectDescription& d, bool centred)
    : itemId(id), name(d.name), size(d.size), centredDatum(centred) {
    setRotation(d.rotation);
    setPosition(d.position);
    // A placement equal to the zero defaults changes nothing above, yet an end-measured object
    // still has its centre half its length and height from the datum.
    if (centredDatum) recomputeCentre();
}

RoomObject::RoomObject(const QVector3D& s) : size(s) {}

// With centredDatum set, position is a datum half the width and half the height away from the
// centre: size (4, 1, 1) at (0, 5, 0), unturned, has its centre at (2, 4.5, 0). The world centre
// is overwritten as well.
void RoomObject::recomputeCentre() {
    localCentre = position;
    if (centredDatum)
        localCentre += transformPoint(localRotation, QVector3D(size.x() / 2, -size.y() / 2, 0));
    worldCentre = localCentre;
}

// An unchanged position returns early, which keeps the world centre a parent gave and spares a
// matrix rebuild.
bool RoomObject::setPosition(const QVector3D& p) {
    if (p.x() == position.x() && p.y() == position.y() && p.z() == position.z()) return false;
    position = p;
    ++version;
    recomputeCentre();
    return true;
}

bool RoomObject::setRotation(const QVector3D& degrees) {
    if (degrees.x() == rotationDeg.x() && degrees.y() == rotationDeg.y() && degrees.z() == rotationDeg.z())
        return false;
    rotationDeg = degrees;
    rotationFromEulerDegrees(localRotation, degrees.x(), degrees.y(), degrees.z());
    worldRotation = localRotation;
    ++version;
    // The centre of an end-measured object turns with it.
    if (centredDatum) recomputeCentre();
    return true;
}

// The result tells whether the rotation changed, not the position. The extra version step makes
// the next updateMatrices rebuild even when the placement is the same.
bool RoomObject::applyLayout(const ObjectLayout& layout) {
    itemId = layout.itemId;
    name = layout.name;
    layoutWord = layout.layoutWord;
    setPosition(layout.position);
    const bool turned = setRotation(layout.rotation);
    ++version;
    return turned;
}

// Starts from the local values, so repeated calls replace one another instead of adding up.
void RoomObject::setParentTransform(const QMatrix4x4& parent) {
    worldCentre = transformPoint(parent, localCentre);
    worldRotation = rotation_part(parent) * localRotation;
    ++version;
}

// Turns the object about its own centre and then shifts it. Children follow the same path: with
// centre (0, 5, 0), offset (1, 0, 0) and 90 degrees about y, a child point (1, 5, 0) becomes (1,
// 0, 0), then (0, 0, -1), then (1, 5, -1).
QMatrix4x4 RoomObject::moveTransform(const ObjectMotion& motion) {
    const QVector3D& offset = motion.offset;
    QMatrix4x4 turn;
    rotationFromEulerDegrees(turn, motion.angles.x(), motion.angles.y(), motion.angles.z());
    worldCentre = localCentre + offset;
    worldRotation = turn * localRotation;
    ++version;
    QMatrix4x4 to, back;
    to.translate(localCentre + offset);
    back.translate(-localCentre);
    return to * turn * back;
}

bool RoomObject::updateMatrices() {
    // The versions start at 1 and 0, so the first call always builds. A true result means that the
    // matrix and corners were recomputed.
    if (matrixVersion == version) return false;
    QMatrix4x4 t;
    t.translate(worldCentre);
    modelMatrix = t * worldRotation;
    for (int i = 0; i < 8; ++i) corners[8 + i] = transformPoint(modelMatrix, corners[i]);
    matrixVersion = version;
    return true;
}

// Entries 0 to 7 hold the box in its own space, 8 to 15 the world copy, zeroed here. The version
// is not raised, so the world copy is refilled only once something else has raised it.
void RoomObject::updateCorners() {
    const float w = size.x(), h = size.y(), d = size.z();
    const QVector3D c[8] = {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}, {0, 0, d}, {0, h, d}, {w, h, d}, {w, 0, d}};
    for (int i = 0; i < 8; ++i) corners[i] = c[i], corners[8 + i] = QVector3D();
}

std::pair<double, double> RoomObject::plotSize(int view) const {
    switch (view) {
        case 0: return {size.x(), size.z()};
        case 1: return {size.z(), size.y()};
        case 2: return {size.x(), size.y()};
        default: return {-1, -1};
    }
}

// Uses the local centre, so a parent's transform or a motion does not move the mark.
QPointF RoomObject::plotPoint(const QMatrix4x4& view) const {
    const QVector3D p = transformPoint(view, localCentre);
    return {p.x(), p.y()};
}

QRectF RoomObject::plotRect(const QMatrix4x4& view) const {
    // Inverted limits let the first corner set all four bounds.
    float x0 = 3.4028235e38f, y0 = 3.4028235e38f, x1 = -3.4028235e38f, y1 = -3.4028235e38f;
    for (int i = 8; i < 16; ++i) {
        const QVector3D p = transformPoint(view, corners[i]);
        x0 = std::min(x0, p.x()), y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x()), y1 = std::max(y1, p.y());
    }
    return QRectF(x0, y0, double(x1) - x0, double(y1) - y0);
}

namespace {

constexpr double deg = 57.29577951308232;

QPointF flat(const QVector3D& v) { return {v.x(), v.y()}; }
double length(const QPointF& p) { return std::hypot(p.x(), p.y()); }

}  // namespace

int RoomObject::viewFace(const QMatrix4x4& view) const {
    const QMatrix4x4 m = view * localRotation;
    if ((typeCode() & 0xF00) == 0x400) {
        // A truss, a pipe or a multi-tilt bar seen along its height: its width and depth both show
        // longer.
        const QPointF w = flat(transformPoint(m, {size.x(), 0, 0})), h = flat(transformPoint(m, {0, size.y(), 0}));
        const QPointF d = flat(transformPoint(m, {0, 0, size.z()}));
        const double lw = length(w), lh = length(h), ld = length(d);
        // Needs width and depth to spread over a real area: a cosine of 0.8 or more either way,
        // within about 37 degrees of parallel, means they fall almost on one line. Failing that,
        // the general test below decides.
        if (lw > lh && ld > lh && lw > 0 && ld > 0) {
            const double c = (w.x() * d.x() + w.y() * d.y()) / (lw * ld);
            if (c > -0.8 && c < 0.8) return 0;
        }
    }
    // The axis pointing most along the line of sight picks the face: height 0, width 1, depth 2.
    // On a tie height wins, then depth.
    const float a = std::fabs(transformPoint(m, {1, 0, 0}).z());
    const float b = std::fabs(transformPoint(m, {0, 1, 0}).z());
    const float c = std::fabs(transformPoint(m, {0, 0, 1}).z());
    if (b >= a && b >= c) return 0;
    if (a <= c && b <= c) return 2;
    return 1;
}

// Measures the reference axis from the plot's x and the up axis from its y; if they disagree by 90
// degrees or more, the mark is mirrored. With identity view and rotation the face is 2, theta 180
// and alpha 0, so -180 means mirrored. Also sets labelFlipped, hence not const.
PlotOrientation RoomObject::plotOrientation(const QMatrix4x4& view, bool side) {
    const int plot = viewFace(view);
    const QMatrix4x4 m = view * worldRotation;
    const QVector3D ref = plot == 0 ? QVector3D(1, 0, 0) : plot == 1 ? QVector3D(0, 0, 1) : QVector3D(-1, 0, 0);
    const QVector3D s = transformPoint(m, ref);
    const double theta = std::atan2(s.y(), s.x()) * deg;
    const QVector3D u = transformPoint(m, plot == 0 ? QVector3D(0, 0, 1) : QVector3D(0, 1, 0));
    const double alpha = std::atan2(u.x(), u.y()) * deg;
    const bool mirrored = -theta - alpha >= 90 || -theta - alpha <= -90 || u.z() > 0.0001f;
    const float dot = side ? u.x() : u.y();
    labelFlipped = uint8_t((dot < 0) != mirrored);
    return {mirrored, float(theta)};
}

// One corner at height 1 or lower is enough, including corners below the floor. Corners not yet
// transformed are zero and count as near.
bool RoomObject::isNearFloor() const {
    for (int i = 8; i < 16; ++i)
        if (corners[i].y() <= 1.0f) return true;
    return false;
}

}  // namespace Vis
