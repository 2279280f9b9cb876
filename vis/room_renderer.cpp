#include "vis/room_renderer.h"

#include "vis/mesh_primitives.h"
#include "vis/room_object.h"

namespace Vis {

void RoomRenderer::clearObjects() {
    geometry.reset();
    templateMeshes.clear();
    bodyMeshes.clear();
    meshes.clear();
    beamRecords.clear();
    objectData.clear();
    beams.clear();
    roomBox = {};
    renderData.version = 0;
}

void RoomRenderer::rebuildRoomBox() {
    const float size[3] = {dimensions.x(), dimensions.y(), dimensions.z()};
    QMatrix4x4 at;
    at.translate(-datum.x(), dimensions.y() / 2 - datum.y(), -datum.z());
    appendBox(roomBox, geometry, size, at);
    roomBox.texture = 15;
}

void RoomRenderer::addObjectMesh(const RoomObject& o, const TextureLoader& loader, PreviewImageMap* previews) {
    if (meshes.size() <= o.itemId) meshes.resize(size_t(o.itemId) + 1);
    std::unique_ptr<ObjectMesh> m = createObjectMesh(o, geometry, templateMeshes, bodyMeshes, objectData);
    if (m) m->loadResources(loader, previews);
    meshes[o.itemId] = std::move(m);
    if (!o.isFixture() || (o.typeCode() & 0xFF) == 5) return;
    std::vector<BeamRenderData>& list = beamRecords[o.itemId];
    for (uint32_t i = 0; i < o.cellCount(); ++i) list.emplace_back(beams);
}

void RoomRenderer::writeAllMatrices() {
    for (const std::unique_ptr<ObjectMesh>& m : meshes)
        if (m) m->writeMatrices(objectData, viewProjectionChanged, renderData.view, renderData.vpMatrix);
}

}  // namespace Vis
