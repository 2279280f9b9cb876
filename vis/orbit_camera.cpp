#include "vis/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace Vis {

namespace {

constexpr float rad = 0.017453292f;

float wrap_degrees(float a) {
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, 360.0f);
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

}  // namespace

QVector3D OrbitCamera::forward() const {
    const float a = azimuth * rad, e = elevation * rad;
    return QVector3D(std::sin(a) * std::cos(e), -std::sin(e), std::cos(a) * std::cos(e));
}

void OrbitCamera::orbit(float dAzimuth, float dElevation) {
    azimuth = wrap_degrees(azimuth + dAzimuth);
    elevation = std::clamp(elevation + dElevation, -90.0f, 90.0f);
}

QVector3D pan_right_vector(float azimuth, float elevation) {
    const float a = azimuth * rad, e = elevation * rad;
    const QVector3D d(std::sin(a) * std::cos(e), -std::sin(e), std::cos(a) * std::cos(e));
    if (std::fabs(elevation) >= 90.0f) return QVector3D(-std::cos(a), 0, std::sin(a)).normalized();
    return QVector3D::crossProduct(d, QVector3D(0, 1, 0)).normalized();
}

void OrbitCamera::pan(float dx, float dy, const QVector3D& dims) {
    const QVector3D r = pan_right_vector(azimuth, elevation);
    const QVector3D u = QVector3D::crossProduct(r, forward()).normalized();
    target += dx * r + dy * u;
    for (int i = 0; i < 3; ++i) {
        const float limit = std::fabs(dims[i]) / 1.5f;
        target[i] = std::clamp(target[i], -limit, limit);
    }
}

void OrbitCamera::clampAll() {
    azimuth = wrap_degrees(azimuth);
    elevation = std::isfinite(elevation) ? std::clamp(elevation, -90.0f, 90.0f) : 0;
    distance = std::isfinite(distance) ? std::clamp(distance, 0.001f, maxDistance) : 10;
    zoom = std::isfinite(zoom) ? std::clamp(zoom, 1.0f, 40.0f) : initial_field_of_view;
}

OrbitCamera fit_room_camera(const QVector3D& dims, int viewWidth, int viewHeight) {
    const float aspect = viewWidth > 0 && viewHeight > 0 ? float(viewWidth) / float(viewHeight) : 1.0f;
    const float X = std::fabs(dims.x()), Y = std::fabs(dims.y()), Z = std::fabs(dims.z());
    // The wider of the front's two sides against the view's shape decides the fit.
    const bool by_width = Y > 0 ? X / Y > aspect : X > 0;
    const float k = by_width ? 1.0f / aspect : 1.0f, s = by_width ? X : Y;
    OrbitCamera c;
    // 0.1377904 is twice the tangent of half the starting field of view.
    c.distance = (s + 0.5f) * k / 0.1377904f + 0.5f * Z;
    c.target = QVector3D(0, 0.5f * Y, 0);
    c.azimuth = 180;   // from the audience, looking upstage at the rear wall
    c.zoom = initial_field_of_view;
    if (c.distance > c.maxDistance) c.maxDistance = c.distance;
    c.clampAll();
    return c;
}

void OrbitCamera::writeTo(RenderData& rd) const {
    // The view turns by the elevation about x, then by 180 - azimuth about y, so that it looks
    // along forward(); the prepare pass lifts the translation by half the room's height.
    rd.viewAngles = QVector3D(elevation, 180.0f - azimuth, 0);
    rd.viewTranslation = -eye() + QVector3D(0, 0.5f * rd.roomDimensions.y(), 0);
    rd.fieldOfView = zoom;
    rd.dirty = 1;
}

}  // namespace Vis
