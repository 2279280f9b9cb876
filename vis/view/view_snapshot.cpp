// A palette's snapshot icon: the view's room drawn once more through a renderer of its own, so
// the live frames, their camera and their size are never touched.
#include <QImage>
#include <QOpenGLContext>

#include "vis/orbit_camera.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/view/view.h"
#include "vis/vis_hooks.h"
#include "vis/vis_log.h"

namespace Vis {

namespace {

constexpr int snapshot_size = 256, icon_size = 64;
// Only the beams light the snapshot: the palette's look, not the room.
constexpr float snapshot_beam_brightness = 0.8f, snapshot_room_brightness = 0.0f;

}  // namespace

QImage View::drawSnapshot() {
    if (!started || glDown || !context() || !room) return {};
    QVector3D dims;
    ::withMutex(room.get(), [&] { dims = room->dimensions; });
    RenderData snap;
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        snap.renderOptions = renderData.renderOptions;
        snap.glPath = renderData.glPath;
    }
    snap.setRoomDimensions(dims);
    snap.viewportWidth = snap.viewportHeight = snapshot_size;
    // The view's convention: the settings' middle brightness is the renderer's own strength.
    snap.beamBrightness = 2.0f * snapshot_beam_brightness;
    snap.roomBrightness = snapshot_room_brightness;
    fit_room_camera(dims, snapshot_size, snapshot_size).writeTo(snap);
    snap.dirty = 1;

    // A room change the snapshot's preparation takes in must still reach the live frames' camera.
    const uint32_t roomChangeSeen = preparer.lastRoomChange;
    makeCurrent();
    RoomRenderer snapshot;
    snapshot.initialised = true;
    QImage picture;
    if (newRendering_) {
        if (snapshot.initialiseGL3()) {
            preparer.prepare(&snapshot, &snap);
            if (snapshot.renderGL3(shared)) picture = snapshot.outputImageGL3();
        }
        snapshot.shutdownGL3();
    } else {
        if (snapshot.initialiseGL2(framebufferFunctions)) {
            preparer.prepare(&snapshot, &snap);
            if (snapshot.renderGL2(framebufferFunctions)) picture = snapshot.outputImageGL2(framebufferFunctions);
        }
        snapshot.shutdownGL2(framebufferFunctions);
    }
    doneCurrent();
    preparer.lastRoomChange = roomChangeSeen;
    return picture;
}

void View::requestSnapshot(uint iconId, uint options) {
    (void)options;   // the request's options choose nothing in this view
    const QImage picture = drawSnapshot();
    if (picture.isNull()) {
        vis_log_line(1, "Could not draw the snapshot for icon %x", iconId);
    } else if (vis_hooks().write_snapshot_icon) {
        vis_hooks().write_snapshot_icon(
            iconId, picture.scaled(icon_size, icon_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // Whoever asked is never left waiting, drawn or not.
    Q_EMIT snapshotComplete(iconId);
}

}  // namespace Vis
