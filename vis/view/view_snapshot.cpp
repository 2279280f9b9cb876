// A palette's snapshot icon: the view's room drawn once more on the render thread through a
// renderer of its own, so the live frames, their camera and their size are never touched. The
// picture is read back there; the icon is stored here, on the GUI thread.
#include <QImage>

#include "vis/orbit_camera.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/view/view.h"
#include "vis/vis_hooks.h"
#include "core/input/console_log.h"

namespace Vis {

void View::requestSnapshot(uint iconId, SnapshotOptions options) {
    if (!started || !renderWorker || !prepareWorker || !room) {
        log_printf_plain("Could not draw the snapshot for icon %x", iconId);
        // Whoever asked is never left waiting, drawn or not.
        if (room) room->snapshotComplete(iconId);
        return;
    }
    auto snapshot = std::make_shared<RoomRenderer>();
    snapshot->rendererId = 2;
    const SnapshotData data{iconId, options};
    if (glVersion == GL3) Q_EMIT requestSnapshotGL3(snapshot, &snapshotRenderData, roomReset, data);
    else Q_EMIT requestSnapshotGL2(snapshot, &snapshotRenderData, roomReset, data);
}

void View::writeSnapshotIcon(uint iconId, const QImage& picture) {
    // A picture that could not be drawn never reaches here, so no icon is overwritten by nothing.
    if (!picture.isNull() && vis_hooks().write_snapshot_icon) vis_hooks().write_snapshot_icon(iconId, picture);
}

}  // namespace Vis
