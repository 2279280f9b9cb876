// Moving heads, moving mirrors and multi-tilt heads: target angles from the decoded pan and tilt,
// the speed-limited movement towards them, the head matrices about the pivot, and the solver that
// turns a point in the room into the pan and tilt that aim the beam there.
#include <algorithm>
#include <cmath>

#include "vis/fixture.h"

namespace Vis {

namespace {

constexpr double deg = 57.29577951308232;

// Moves an angle towards its target by at most ms * speed; true when it is not there yet.
bool follow(float& angle, float target, uint32_t ms, float speed, int32_t& version) {
    // Clamping lets the angle land exactly on the target, which the equality tests here and in
    // changesByItself rely on. At 0.2 degrees per ms, steps of 20 ms take 0 towards 10 as 4, 8,
    // 10.
    if (angle > target) angle = std::max(target, angle - float(ms) * speed);
    else if (angle < target) angle = std::min(target, angle + float(ms) * speed);
    else return false;
    ++version;
    return true;
}

// The turns reach a point in the reverse order of these calls: x first, then y, then z. A head
// thus tilts within its yoke before the pan carries both round.
QMatrix4x4 turned(float yDeg, float xDeg, float zDeg) {
    QMatrix4x4 m;
    if (zDeg != 0) m.rotate(zDeg, 0, 0, 1);
    if (yDeg != 0) m.rotate(yDeg, 0, 1, 0);
    if (xDeg != 0) m.rotate(xDeg, 1, 0, 0);
    return m;
}

void set_target(float value, float current, float& target, int32_t& version) {
    if (value != current) {
        ++version;
        target = value;
    }
}

// Both kinds of mover stand on a base with a yoke of the same proportions.
QVector3D mover_size(const FixtureSpec& s) {
    return QVector3D(std::max(s.baseWidth, 2 * s.yokeA + s.headWidth), s.baseHeight + s.yokeA + s.headHeight,
                     std::max(s.baseDepth, 2 * s.yokeA + s.headWidth));
}

// A value of 0.5 is the middle of the range: 540 degrees without offset run from -270 at 0 to 270
// at 1. A negative range runs the other way.
float pan_target(float range, float offset, float value) { return range * value - range / 2 + offset; }

}  // namespace

MovingHeadFixture::MovingHeadFixture(const FixtureSpec& s)
    : StaticFixture(s),
      baseSize(s.baseWidth, s.baseHeight, s.baseDepth),
      panSpeed(s.panTiltSpeed),
      tiltSpeed(s.panTiltSpeed),
      yokeA(s.yokeA),
      yokeB(s.yokeB),
      yokeC(s.yokeC),
      panRange(float(s.panRange)),
      panOffset(float(s.panOffset)),
      tiltRange(float(s.tiltRange)) {
    size = mover_size(s);
    outerWidth = s.baseWidth;
    outerDepth = s.baseDepth;
    updateCorners();
    ++version;
}

bool MovingHeadFixture::applyLayout(const ObjectLayout& layout) {
    const bool r = StaticFixture::applyLayout(layout);
    // panTiltForPoint uses these trims and inversions; applyState works out its angles without
    // them.
    layoutPanOffset = layout.panOffset;
    layoutTiltOffset = layout.tiltOffset;
    panInvert = layout.panInvert;
    tiltInvert = layout.tiltInvert;
    return r;
}

int MovingHeadFixture::applyState(const AttributeState& s, ElementOverrides& o, bool immediate) {
    const int r = Fixture::applyState(s, o, immediate);
    const float p = pan_target(panRange, panOffset, s.pan);
    set_target(p, pan, panTarget, panVersion);
    // Comes after set_target, which must still see the old angle to raise the version that gets
    // the matrices rebuilt.
    if (immediate) pan = p;
    const float q = tiltRange * s.tilt - tiltRange / 2;
    set_target(q, tilt, tiltTarget, tiltVersion);
    if (immediate) tilt = q;
    return r;
}

void MovingHeadFixture::advance(uint32_t ms) {
    follow(pan, panTarget, ms, panSpeed, panVersion);
    follow(tilt, tiltTarget, ms, tiltSpeed, tiltVersion);
}

// The pivot lies below the mount by base height, yoke thickness and arm length, the depth at which
// buildYoke ends the arms: 0.2 + 0.05 + 0.15 puts it 0.4 down in the fixture's own frame.
void MovingHeadFixture::updatePivot() {
    pivot = worldCentre + transformPoint(worldRotation, QVector3D(0, -(yokeA + baseSize.y() + yokeB), 0));
}

void MultiTiltFixture::updatePivot() {
    pivot = worldCentre + transformPoint(worldRotation, QVector3D(0, -(yokeA + baseSize.y() + yokeB), 0));
}

void MovingMirrorFixture::updatePivot() {
    pivot = worldCentre +
            transformPoint(worldRotation, QVector3D(0, -baseSize.y() / 1.7f, baseSize.z() / 2 - headSize.z() / 3));
}

bool MovingHeadFixture::updateMatrices() { return updateHeadMatrices(false); }

// Version counters tell whether pan or tilt changed since the matrices were last built. The pivot
// depends on the placement, so RoomObject::updateMatrices runs first; placeBeam comes last, once
// pivot and rotation are current.
bool MovingHeadFixture::updateHeadMatrices(bool mirror) {
    const bool moved = RoomObject::updateMatrices();
    if (moved) updatePivot();
    const bool turning = panVersion > panApplied || tiltVersion > tiltApplied;
    if (turning) {
        panApplied = panVersion;
        tiltApplied = tiltVersion;
        if (mirror) {
            QMatrix4x4 m;
            m.rotate(pan, 0, 0, 1);
            m.rotate(tilt, 1, 0, 0);
            headRotation = m;
        } else {
            yokeMatrix = turned(pan, 0, 0);
            headRotation = turned(pan, tilt, 0);
        }
    }
    if (moved || turning) placeBeam();
    return moved || turning;
}

// Brings the target into the fixture's frame about the pivot; its heading gives the pan, its angle
// from straight down the tilt. Half a turn of pan with the tilt negated aims the same way, so the
// solver picks among such pairs. With ranges 540 and 270, base 0.5, no edge rule, trims, offset or
// inversion, the local point (1, -1, 0) gives pan -90 and tilt 45, returned as 0.333 and 0.667.
std::pair<float, float> MovingHeadFixture::panTiltForPoint(const QVector3D& target, bool useEdgeRule, double base) {
    const QMatrix4x4 unrotate = worldRotation.inverted();
    const QVector3D L = transformPoint(unrotate, target - pivot);
    const bool pan_neg = panRange < 0, tilt_neg = tiltRange < 0;
    const float P = std::fabs(panRange), Q = std::fabs(tiltRange);
    if (P == 0 || Q == 0) return {-1, -1};   // a head that cannot move reaches no other point
    const bool straight = pan_neg == bool(panInvert);
    const float trim = layoutPanOffset;
    const float a = float(std::atan2(L.x(), L.z()) * deg);
    // The result lies between -360 and 0, so the search below starts low: a heading of 90 becomes
    // -270.
    float R = float(std::remainder(double(a) - panOffset + 180, 360)) - 180;
    const double h = std::hypot(double(L.x()), double(L.z()));
    double G;
    if (L.y() < 0) G = std::atan(h / -L.y()) * deg;
    else if (L.y() > 0) G = 180 - std::atan(h / L.y()) * deg;
    else G = h > 0 ? 90 : 0;
    const float half = P / 2;
    float max_pan, min_pan;
    // The trim shortens the travel at one end: range 540 with trim 10 leaves -260 to 270 here.
    if (straight) max_pan = half + std::min(trim, 0.0f), min_pan = std::max(trim, 0.0f) - half;
    else max_pan = half - std::max(trim, 0.0f), min_pan = -half - std::min(trim, 0.0f);
    float B;
    if (useEdgeRule) {
        // Here the preferred heading B points from the pivot towards the line y = 0, z = 0 of the
        // room, and base is ignored. A pivot right above that line would give no heading, so -1
        // along z stands in.
        const float w = std::fabs(pivot.z()) > 0.001f ? -pivot.z() : -1.0f;
        const QVector3D E = transformPoint(unrotate, QVector3D(0, -pivot.y(), w));
        const float e = float(std::atan2(E.x(), E.z()) * deg);
        B = float(std::remainder(double(e) + 180, 360)) - 180 - panOffset;
        if (B > 90) B -= 180;
        else if (B < -90) B += 180;
    } else {
        // This is the formula for pan_value below solved for R, so B and R compare in the same
        // degrees; base 0.5 without trim gives 0.
        B = straight ? float((base + trim / P - 0.5) * P) : float((0.5 - (base + trim / P)) * P);
    }
    // Each half turn of pan flips the tilt's sign. The first loop brings R to at most 180 above
    // the lower limit; the second climbs until B is within 90 degrees of R or no half turn is left
    // below max_pan.
    bool flip = true;
    while (R > min_pan + 180) R -= 180, flip = !flip;
    if (R < B)
        while ((B <= R - 90 || B > R + 90) && R < max_pan - 180) R += 180, flip = !flip;
    const float T = float(flip ? -G : G);
    // Neither value is clamped, so a point outside the travel can give a result below 0 or above
    // 1.
    const float pan_value = (straight ? R / P + 0.5f : 0.5f - R / P) - trim / P;
    const float tilt_value = ((tilt_neg == bool(tiltInvert)) ? T / Q + 0.5f : 0.5f - T / Q) - layoutTiltOffset / Q;
    return {pan_value, tilt_value};
}

MultiTiltFixture::MultiTiltFixture(const FixtureSpec& s)
    : Fixture(s),
      baseSize(s.baseWidth, s.baseHeight, s.baseDepth),
      panSpeed(s.panTiltSpeed),
      yokeA(s.yokeA),
      yokeB(s.yokeB),
      yokeC(s.yokeC),
      panRange(float(s.panRange)),
      panOffset(float(s.panOffset)),
      tiltRange(float(s.tiltRange)) {
    size = mover_size(s);
    outerWidth = s.baseWidth;
    outerDepth = s.baseDepth;
    updateCorners();
    ++version;
}

bool MultiTiltFixture::applyLayout(const ObjectLayout& layout) {
    const bool r = Fixture::applyLayout(layout);
    layoutPanOffset = layout.panOffset;
    layoutTiltOffset = layout.tiltOffset;
    panInvert = layout.panInvert;
    tiltInvert = layout.tiltInvert;
    TiltBar fresh;
    fresh.speed = panSpeed;
    // One bar per element; resize leaves the bars already there with their angles and versions.
    bars.resize(elements.size(), fresh);
    const float n = float(elements.size()), w = headSize.x();
    // Eight heads 0.2 wide with yokeA 0.05 make 1.7, in depth as well because the pan can turn the
    // row that way.
    size = QVector3D(std::max(n * w + 2 * yokeA, baseSize.x()), yokeA + baseSize.y() + headSize.y(),
                     std::max(n * w + 2 * yokeA, baseSize.z()));
    updateCorners();
    ++version;
    return r;
}

int MultiTiltFixture::applyState(const AttributeState& s, ElementOverrides& o, bool immediate) {
    const int r = Fixture::applyState(s, o, immediate);
    const float p = pan_target(panRange, panOffset, s.pan);
    set_target(p, pan, panTarget, panVersion);
    if (immediate) pan = p;
    return r;
}

void MultiTiltFixture::advance(uint32_t ms) {
    follow(pan, panTarget, ms, panSpeed, panVersion);
    const size_t n = std::min(bars.size(), elements.size());
    for (size_t i = 0; i < n; ++i) {
        TiltBar& b = bars[i];
        const float t = tiltRange * elements[i].tilt - tiltRange / 2;
        set_target(t, b.tilt, b.target, b.version);
        follow(b.tilt, b.target, ms, b.speed, b.version);
    }
}

// Compares with the elements' latest tilts rather than the stored targets, so a newly decoded tilt
// counts before advance has taken it up.
bool MultiTiltFixture::changesByItself() const {
    if (pan != panTarget) return true;
    const size_t n = std::min(bars.size(), elements.size());
    for (size_t i = 0; i < n; ++i)
        if (bars[i].tilt != tiltRange * elements[i].tilt - tiltRange / 2) return true;
    return false;
}

bool MultiTiltFixture::updateMatrices() {
    // Bars and elements are paired by index, so nothing is updated until applyLayout has matched
    // their counts.
    if (bars.size() != elements.size()) return false;
    const bool moved = RoomObject::updateMatrices();
    if (moved) updatePivot();
    bool turning = panVersion > panApplied;
    for (const TiltBar& b : bars) turning = turning || b.version > b.applied;
    if (turning) {
        panApplied = panVersion;
        yokeMatrix = turned(pan, 0, 0);
        headRotation = yokeMatrix;
        for (TiltBar& b : bars) {
            b.applied = b.version;
            b.tiltMatrix = yokeMatrix * turned(0, b.tilt, 0);
        }
    }
    if (!moved && !turning) return false;
    placeBeam();
    const float n = float(bars.size()), w = headSize.x();
    const QMatrix4x4 along = worldRotation * yokeMatrix;
    for (size_t i = 0; i < bars.size(); ++i) {
        TiltBar& b = bars[i];
        // The row is centred on the fixture's pivot: four bars 0.2 wide sit at -0.3, -0.1, 0.1 and
        // 0.3 along the panned yoke.
        b.pivot = pivot + transformPoint(along, QVector3D(float(i) * w - (n - 1) * w / 2, 0, 0));
        QMatrix4x4 t;
        t.translate(b.pivot);
        b.beamMatrix = t * worldRotation * b.tiltMatrix;
        b.lensOrigin = b.pivot + transformPoint(worldRotation * b.tiltMatrix, lensOffset);
    }
    return true;
}

}  // namespace Vis
