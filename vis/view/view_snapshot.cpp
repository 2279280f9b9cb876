// A palette's snapshot icon: the view's room drawn once more on the render thread through a
// renderer of its own, so the live frames, their camera and their size are never touched. The
// picture is read back there; the icon is stored here, on the GUI thread.
#include <QImage>

#include "vis/orbit_camera.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/view/view.h"
#include "vis/vis_hooks.h"
#include "vis/vis_log.h"

namespace Vis {

namespace {

// Only the beams light the snapshot: the palette's look, not the room.
constexpr float snapshot_beam_brightness = 0.8f, snapshot_room_brightness = 0.0f;

}  // namespace

void View::requestSnapshot(uint iconId, uint options) {
    if (!started || !renderWorker || !prepareWorker || !room) {
        vis_log_line(1, "Could not draw the snapshot for icon %x", iconId);
        // Whoever asked is never left waiting, drawn or not.
        Q_EMIT snapshotComplete(iconId);
        return;
    }
    QVector3D dims;
    ::withMutex(room.get(), [&] { dims = room->dimensions; });
    uint32_t renderOptions = 0;
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        renderOptions = renderData.renderOptions;
    }
    {
        std::lock_guard<std::mutex> hold(snapshotMutex);
        RenderData& snap = snapshotRenderData;
        snap.renderOptions = renderOptions;
        snap.glPath = newRendering_ ? 1 : 0;
        snap.setRoomDimensions(dims);
        snap.viewportWidth = snap.viewportHeight = snapshot_render_size;
        // The view's convention: the settings' middle brightness is the renderer's own strength.
        snap.beamBrightness = 2.0f * snapshot_beam_brightness;
        snap.roomBrightness = snapshot_room_brightness;
        fit_room_camera(dims, snapshot_render_size, snapshot_render_size).writeTo(snap);
        snap.dirty = 1;
    }
    auto snapshot = std::make_shared<RoomRenderer>();
    snapshot->rendererId = 2;
    const SnapshotData data{iconId, options};
    if (newRendering_) Q_EMIT requestSnapshotGL3(snapshot, &snapshotRenderData, roomReset, data);
    else Q_EMIT requestSnapshotGL2(snapshot, &snapshotRenderData, roomReset, data);
}

void View::writeSnapshotIcon(uint iconId, const QImage& picture) {
    // A picture that could not be drawn never reaches here, so no icon is overwritten by nothing.
    if (!picture.isNull() && vis_hooks().write_snapshot_icon) vis_hooks().write_snapshot_icon(iconId, picture);
}

}  // namespace Vis
