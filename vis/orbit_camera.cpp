/*
 * Turns an orbit, held as angles, distance and target, into the eye position and rotation the
 * renderer reads, and takes one back from such a camera. toRenderCamera derives a RenderCamera
 * from the orbit and writeTo copies that into the render data. Distances are negative, so the eye
 * lies on the minus side of the direction the angles give. Only pan and clampAll apply limits, and
 * pan only to the target; after other writes to the fields clampAll has to run.
 */
#include "vis/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace Vis {

namespace {

constexpr double rad = 0.017453292519943295;

// A NaN would pass through std::clamp unchanged, since its comparisons are false. Infinities take
// the fallback too, not the nearer limit. low must not exceed high.
float clamped(float v, float low, float high, float otherwise) {
    return std::isfinite(v) ? std::clamp(v, low, high) : otherwise;
}

// fabs keeps the limit from going negative, as clamped needs low <= high. A dimension of 12 gives
// 8, so the target may go 2 past the wall on each side.
float target_limit(const QVector3D& dims, int axis) { return std::fabs(dims[axis]) / 1.5f; }

}  // namespace

RenderCamera OrbitCamera::toRenderCamera(ProjectionType projection) const {
    // With both angles 0, distance -10 and the target at the origin, the eye is at (0, 0, -10).
    const double a = azimuth * rad, e = elevation * rad, d = distance;
    RenderCamera c;
    c.eyeX = targetX + float(d * std::sin(a) * std::cos(e));
    c.eyeY = targetY + float(-d * std::sin(e));
    c.eyeZ = targetZ + float(d * std::cos(a) * std::cos(e));
    c.rotationX = -elevation;
    c.rotationY = -azimuth;
    c.rotationZ = 0;
    c.zoom = zoom;
    c.projection = projection;
    return c;
}

void OrbitCamera::fromRenderCamera(const RenderCamera& c) {
    // The camera's rotation is not read: the orbit restarts at angles 0. An eye at the origin
    // gives distance 0, which clampAll then takes to -0.001.
    azimuth = 0;
    elevation = 0;
    distance = -QVector3D(c.eyeX, c.eyeY, c.eyeZ).length();
    targetX = c.eyeX;
    targetY = c.eyeY;
    targetZ = 0;
    zoom = c.zoom;
}

void RenderCamera::fitRoom(const RenderData& rd) {
    const float X = rd.roomDimensions.x(), Y = rd.roomDimensions.y(), Z = rd.roomDimensions.z();
    const float f = float(rd.viewportWidth) / float(rd.viewportHeight);
    // The wider of the front's two sides against the view's shape decides the fit.
    const bool by_width = X / Y > f;
    // A front 12 by 4, 10 deep, in a 1600 by 800 view: 3 > 2, so the width decides, k is 0.5 and
    // eyeZ is -(12.5 * 0.5 / 0.1377904 + 5), about -50.4. Half the depth is added because the
    // front face lies that far from the middle.
    const float k = by_width ? 1.0f / f : 1.0f, s = by_width ? X : Y;
    eyeX = eyeY = 0;
    // 0.1377904 is twice the tangent of half the starting field of view.
    eyeZ = -((s + 0.5f) * k / 0.1377904f + 0.5f * Z);
    rotationX = rotationY = rotationZ = 0;
    zoom = initial_field_of_view;
    projection = Perspective;
}

void RenderCamera::freeDefault() {
    eyeX = eyeY = eyeZ = 0;
    rotationX = rotationY = rotationZ = 0;
    zoom = initial_field_of_view;
    projection = FreeView;
}

void RenderCamera::writeTo(RenderData& rd) const {
    rd.viewTranslation = QVector3D(eyeX, eyeY, eyeZ);
    rd.viewAngles = QVector3D(rotationX, rotationY, rotationZ);
    rd.fieldOfView = zoom;
    rd.projectionType = projection;
    rd.orthographic = projection != Perspective && projection != DMXPerspective;
    rd.dirty = 1;
}

QVector3D pan_right_vector(float azimuth, float elevation) {
    const double a = azimuth * rad, e = elevation * rad;
    if (elevation == 90.0f || elevation == -90.0f) return QVector3D(float(-std::cos(a)), 0, float(-std::sin(a))).normalized();
    const QVector3D d(float(std::sin(a) * std::cos(e)), float(-std::sin(e)), float(std::cos(a) * std::cos(e)));
    // Before scaling the product is (-d.z, 0, d.x), so a sideways pan leaves the target's height
    // alone.
    return QVector3D::crossProduct(d, QVector3D(0, 1, 0)).normalized();
}

void OrbitCamera::pan(float dx, float dy, const QVector3D& dims) {
    const double a = azimuth * rad, e = elevation * rad;
    const QVector3D d(float(std::sin(a) * std::cos(e)), float(-std::sin(e)), float(std::cos(a) * std::cos(e)));
    const QVector3D r = pan_right_vector(azimuth, elevation);
    // At angles 0, r is (-1, 0, 0) and u is (0, 1, 0), so pan(1, 2) moves the target by (-1, 2,
    // 0).
    const QVector3D u = QVector3D::crossProduct(r, d).normalized();
    QVector3D t = target() + dx * r;
    t += dy * u;
    for (int i = 0; i < 3; ++i) t[i] = clamped(t[i], -target_limit(dims, i), target_limit(dims, i), 0);
    targetX = t.x(), targetY = t.y(), targetZ = t.z();
}

void OrbitCamera::clampAll(const QVector3D& dims) {
    // The azimuth stops at its limits instead of wrapping: 190 becomes 180, not -170.
    azimuth = clamped(azimuth, -180, 180, 0);
    elevation = clamped(elevation, -90, 90, 0);
    // Needs maxDistance to be at least 0.001, or the range would be reversed.
    distance = clamped(distance, -maxDistance, -0.001f, -10);
    targetX = clamped(targetX, -target_limit(dims, 0), target_limit(dims, 0), 0);
    targetY = clamped(targetY, -target_limit(dims, 1), target_limit(dims, 1), 0);
    targetZ = clamped(targetZ, -target_limit(dims, 2), target_limit(dims, 2), 0);
    zoom = clamped(zoom, 1, 40, initial_field_of_view);
}

}  // namespace Vis
