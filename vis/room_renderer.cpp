#include "vis/room_renderer.h"

#include "core/input/console_log.h"

#include "vis/mesh_primitives.h"
#include "vis/moving_meshes.h"
#include "vis/preview_images.h"
#include "vis/room_object.h"
#include "vis/texture_store.h"
#include "vis/textures.h"

namespace Vis {

RoomRenderer::~RoomRenderer() {
    if (geometry.vertexBuffer) log_printf_plain("Room Renderer was not shut down properly");
}

void RoomRenderer::clearObjects() {
    geometry.reset();
    rangeSpheres.clear();
    templateMeshes.clear();
    bodyMeshes.clear();
    meshes.clear();
    beamRecords.clear();
    objectData.clear();
    beams.clear();
    roomBox = roomFloor = roomWall = {};
    renderData.version = 0;
}

void RoomRenderer::rebuildRoomBox() {
    // A floor slab whose top is the floor and a slab just behind the rear wall: walls nearer the
    // camera would hide the room from a camera outside it.
    const float w = dimensions.x(), h = dimensions.y(), d = dimensions.z();
    const float floor[3] = {w, 0.1f, d}, rear[3] = {w, h, 0.1f};
    QMatrix4x4 floor_at, rear_at;
    floor_at.translate(-datum.x(), -0.05f - datum.y(), -datum.z());
    rear_at.translate(-datum.x(), h / 2 - datum.y(), -d / 2 - 0.05f - datum.z());
    DrawRange wall;
    appendBox(roomBox, geometry, floor, floor_at);
    appendBox(wall, geometry, rear, rear_at);
    const int32_t floorTris = roomBox.triCount;
    geometry.appendRange(roomBox, wall);
    // The merge moves the indices: the floor's triangles come first in the joined range, the
    // wall's right after them.
    roomFloor = {roomBox.triOffset, floorTris, 0, 0, 0};
    roomWall = {roomBox.triOffset + uint32_t(floorTris) * 4, roomBox.triCount - floorTris, 0, 0, 0};
    roomBox.texture = 15;
}

std::vector<QVector3D> RoomRenderer::recordPaint(size_t records, std::vector<const FixtureMesh*>& heads) const {
    // Fixtures wear their meshes' paint; every other record stays white under its texture.
    std::vector<QVector3D> paint(records, QVector3D(1, 1, 1));
    for (const std::unique_ptr<ObjectMesh>& m : meshes) {
        if (!m) continue;
        if (m->dataIndex < paint.size()) paint[m->dataIndex] = m->colour;
        if (const auto* yoked = dynamic_cast<const YokedMesh*>(m.get()); yoked && yoked->yokeDataIndex < paint.size())
            paint[yoked->yokeDataIndex] = m->colour;
        m->collectLensHeads(heads);
    }
    for (const FixtureMesh* head : heads)
        if (head->dataIndex < paint.size()) paint[head->dataIndex] = head->colour;
    return paint;
}

std::vector<std::pair<const FormMesh*, unsigned>> RoomRenderer::pictureFaces() const {
    std::vector<std::pair<const FormMesh*, unsigned>> out;
    for (const std::unique_ptr<ObjectMesh>& m : meshes) {
        const auto* form = dynamic_cast<const FormMesh*>(m.get());
        if (!form || form->faceRange.triCount <= 0) continue;
        unsigned texture = 0;
        if (form->showsPreview && previewImages) texture = previewImages->displayedTexture(form->mediaServer);
        // The built-in pictures stay on the paths' own shading; a face shows only its own file.
        else if (!form->showsPreview && textureStore && uint32_t(form->faceRange.texture) > texture_table_size)
            texture = textureStore->iconTexture(form->faceRange.texture);
        if (texture) out.emplace_back(form, texture);
    }
    return out;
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
