// A 3D view following the room's DMX camera.
#include <algorithm>
#include <cmath>

#include "vis/room_slots.h"
#include "vis/view/dmx_camera.h"
#include "vis/view/view.h"

namespace Vis {

namespace {

// The finite test has to come first because std::clamp hands a NaN straight back. So 1.7 gives 1
// and -0.2 gives 0, while NaN or infinity gives the caller's fallback as it stands.
float unit(float v, float otherwise) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : otherwise; }

}  // namespace

RenderCamera dmx_render_camera(const CameraState& c, int32_t projection) {
    RenderCamera r;
    r.eyeX = c.position.x(), r.eyeY = c.position.y(), r.eyeZ = c.position.z();
    r.rotationX = c.rotation.x(), r.rotationY = c.rotation.y(), r.rotationZ = c.rotation.z();
    // A camera whose zoom channels never came keeps the view's starting field.
    r.zoom = std::isfinite(c.fieldOfView) && c.fieldOfView >= 1 ? std::min(c.fieldOfView, 179.0f) : initial_field_of_view;
    r.projection = projection;
    return r;
}

float dmx_camera_beam_brightness(const CameraState& c) { return unit(c.extra1, 0.5f); }

float dmx_camera_room_brightness(const CameraState& c) { return unit(c.extra2, 1.0f); }

// The comparison is exact, with no tolerance, so the smallest channel step counts as a new view. A
// NaN in one of the floats never equals itself, and such a camera counts as changed every time.
bool same_dmx_view(const CameraState& a, const CameraState& b) {
    return a.position == b.position && a.rotation == b.rotation && a.fieldOfView == b.fieldOfView && a.extra1 == b.extra1 &&
           a.extra2 == b.extra2;
}

void View::followDMXCamera() {
    if (!room) return;
    CameraState now;
    bool on = false;
    ::withMutex(room.get(), [&] {
        // The camera is copied while the room's lock is held; everything after works on the copy
        // and never touches the room's pointer again.
        if (const CameraState* c = room->activeCamera()) {
            now = *c;
            on = true;
        }
    });
    if (!on) {
        if (dmxCameraOn) {
            dmxCameraOn = false;
            changed();
        }
        // The projection stays until the settings (or the owner) choose another.
        if (projection & 0x10) Q_EMIT DMXCameraDisabled();
        return;
    }
    // The room's cameras all look in perspective.
    const int32_t p = DMXPerspective;
    // The projection is part of the test, so a view switched to another projection is taken back
    // even when the camera itself has not moved.
    if (dmxCameraOn && dmxCamera && projection == p && same_dmx_view(now, *dmxCamera)) return;
    // Read before projection is overwritten below, so the signal goes out on entry and not on each
    // later camera move.
    const bool entering = !(projection & 0x10);
    if (projection == Perspective) perspectiveCamera = camera;
    if (projection == FreeView) freeCamera = camera;
    dmxCamera = std::make_unique<CameraState>(now);
    dmxCameraOn = true;
    projection = p;
    renderCamera = dmx_render_camera(now, p);
    applyCamera();
    if (entering) Q_EMIT DMXCameraEnabled(p);
}

}  // namespace Vis
