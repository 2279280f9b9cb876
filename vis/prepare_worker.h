#pragma once
// Brings a view's renderer up to date for the next frame, on the prepare thread: the room's bounds
// and the camera when they changed, the object meshes when the room's structure changed, and every
// pass the objects' matrices, element colours, beams and tracker labels. The room and the view's
// render data are each locked on their own, never together.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include <QObject>
#include <QVector3D>

#include "vis/object_mesh.h"
#include "vis/render_data.h"
#include "vis/room_renderer.h"

namespace Vis {

class Room;
class PreviewImageMap;

class PrepareWorker : public QObject {
    Q_OBJECT
public:
    explicit PrepareWorker(QObject* parent = nullptr);

    void prepare(RoomRenderer* renderer, RenderData* renderData);
    void updateRoomBounds(Room& room);
    void updateCamera(RenderData& rd) const;
    // Nearest and farthest distance of the room bounds' corners along the direction, 1 cm out.
    std::pair<float, float> depthRange(const QVector3D& camera, const QVector3D& direction) const;
    void prepareSnapshot(RoomRenderer* renderer, RenderData* renderData);

    std::weak_ptr<Room> room;
    PreviewImageMap* previewImages = nullptr;
    TextureLoader textureLoader;
    uint32_t lastRoomChange = 0;
    float roomBounds[6] = {0, 0, 0, 0, 0, 0};
    // Set by the view before it goes: frames are no longer prepared, and snapshots pass through
    // unprepared so the render worker still reports them complete.
    std::atomic<bool> shuttingDown{false};

public Q_SLOTS:
    // Does nothing; a blocking call of it waits until every request queued before it is done.
    void flush() {}
    void prepareForRenderGL2(Vis::RoomRenderer* renderer, Vis::RenderData* renderData, bool hasRoomReset);
    void prepareForRenderGL3(Vis::RoomRenderer* renderer, Vis::RenderData* renderData, bool hasRoomReset);
    void prepareForSnapshotGL2(std::shared_ptr<Vis::RoomRenderer> renderer, Vis::RenderData* renderData,
                               bool hasRoomReset, Vis::SnapshotData snapshotData);
    void prepareForSnapshotGL3(std::shared_ptr<Vis::RoomRenderer> renderer, Vis::RenderData* renderData,
                               bool hasRoomReset, Vis::SnapshotData snapshotData);

Q_SIGNALS:
    void donePreparingForRenderGL2(Vis::RoomRenderer* renderer, bool hasRoomReset);
    void donePreparingForRenderGL3(Vis::RoomRenderer* renderer, bool hasRoomReset);
    void donePreparingForSnapshotGL2(std::shared_ptr<Vis::RoomRenderer> renderer, bool hasRoomReset,
                                     Vis::SnapshotData snapshotData);
    void donePreparingForSnapshotGL3(std::shared_ptr<Vis::RoomRenderer> renderer, bool hasRoomReset,
                                     Vis::SnapshotData snapshotData);
};

}  // namespace Vis
