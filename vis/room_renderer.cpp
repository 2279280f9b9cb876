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
    roomBox = roomFaces = roomOutline = {};
    for (DrawRange& r : roomFaceRanges) r = {};
    renderData.version = 0;
}

void RoomRenderer::buildRoomBox() {
    const float w = dimensions.x(), h = dimensions.y(), d = dimensions.z();
    // The six inner faces, each wound counter-clockwise seen from inside the room, so that from
    // a camera outside it the walls nearer the camera are culled. World coordinates: the datum
    // is the origin.
    const float xL = -w / 2 - datum.x(), xR = w / 2 - datum.x(), yB = -datum.y(), yT = h - datum.y();
    const float zB = -d / 2 - datum.z(), zF = d / 2 - datum.z();
    auto v = [](float x, float y, float z, float s, float t, float nx, float ny, float nz) {
        Vertex out;
        out.position[0] = x, out.position[1] = y, out.position[2] = z;
        out.texCoord[0] = s, out.texCoord[1] = t;
        out.normal[0] = nx, out.normal[1] = ny, out.normal[2] = nz;
        return out;
    };
    const std::vector<Vertex> corners = {
        v(xR, yT, zF, 0, 0, 0, -1, 0), v(xL, yT, zF, 1, 0, 0, -1, 0), v(xL, yT, zB, 1, 1, 0, -1, 0), v(xR, yT, zB, 0, 1, 0, -1, 0),
        v(xR, yB, zB, 0, 0, 0, 1, 0),  v(xL, yB, zB, 1, 0, 0, 1, 0),  v(xL, yB, zF, 1, 1, 0, 1, 0),  v(xR, yB, zF, 0, 1, 0, 1, 0),
        v(xR, yB, zF, 0, 0, 0, 0, -1), v(xL, yB, zF, 1, 0, 0, 0, -1), v(xL, yT, zF, 1, 1, 0, 0, -1), v(xR, yT, zF, 0, 1, 0, 0, -1),
        v(xR, yT, zB, 0, 1, 0, 0, 1),  v(xL, yT, zB, 1, 1, 0, 0, 1),  v(xL, yB, zB, 1, 0, 0, 0, 1),  v(xR, yB, zB, 0, 0, 0, 0, 1),
        v(xL, yB, zF, 0, 0, 1, 0, 0),  v(xL, yB, zB, 1, 0, 1, 0, 0),  v(xL, yT, zB, 1, 1, 1, 0, 0),  v(xL, yT, zF, 0, 1, 1, 0, 0),
        v(xR, yB, zB, 0, 0, -1, 0, 0), v(xR, yB, zF, 1, 0, -1, 0, 0), v(xR, yT, zF, 1, 1, -1, 0, 0), v(xR, yT, zB, 0, 1, -1, 0, 0),
        v(xL, 0, 0, 0, 0, 0, 0, 0),    v(xR, 0, 0, 0, 0, 0, 0, 0),    v(0, yB, 0, 0, 0, 0, 0, 0),    v(0, yT, 0, 0, 0, 0, 0, 0),
        v(0, 0, zB, 0, 0, 0, 0, 0),    v(0, 0, zF, 0, 0, 0, 0, 0),
    };
    const uint32_t base = geometry.appendVertices(corners);
    std::vector<uint32_t> faces;
    for (uint32_t f = 0; f < 6; ++f)
        for (const uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) faces.push_back(f * 4 + k);
    const uint32_t first = geometry.appendIndices(faces, base);
    // Faces in the order above: ceiling, floor, front, rear, left, right; six indices each.
    const auto face = [first](uint32_t f, int32_t count, int32_t icon) { return DrawRange{first + f * 24, count, 0, 0, icon}; };
    roomFaces = {first, 36, 0, 0, 0};
    roomFaceRanges[0] = face(3, 6, 15);    // rear wall
    roomFaceRanges[1] = face(2, 6, 15);    // front wall
    roomFaceRanges[2] = face(0, 6, 16);    // ceiling
    roomFaceRanges[3] = face(1, 6, 17);    // floor
    roomFaceRanges[4] = face(4, 12, 18);   // left and right walls
    // The ceiling's and the floor's corners in an order that, as a line loop, runs along every
    // edge of the box. Stored twice; the second copy is the one drawn.
    const std::vector<uint32_t> outline = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 6, 7, 4, 5, 2, 3};
    geometry.appendIndices(outline, base);
    roomOutline = {0, 0, geometry.appendIndices(outline, base), 16, 26};

    // The shader path's box: a floor slab whose top is the floor and a slab just behind the rear
    // wall, which casts and receives light as the objects do.
    const float floor[3] = {w, 0.1f, d}, rear[3] = {w, h, 0.1f};
    QMatrix4x4 floor_at, rear_at;
    floor_at.translate(-datum.x(), -0.05f - datum.y(), -datum.z());
    rear_at.translate(-datum.x(), h / 2 - datum.y(), -d / 2 - 0.05f - datum.z());
    DrawRange wall;
    appendBox(roomBox, geometry, floor, floor_at);
    appendBox(wall, geometry, rear, rear_at);
    geometry.appendRange(roomBox, wall);
    roomBox.texture = 15;
}

std::vector<LensDraw> RoomRenderer::lensDraws() const {
    std::vector<LensDraw> out;
    for (const std::unique_ptr<ObjectMesh>& m : meshes)
        if (m) m->collectLensDraws(objectData, out);
    return out;
}

std::vector<std::pair<const FormMesh*, unsigned>> RoomRenderer::pictureFaces(QOpenGLFunctions_3_3_Core& gl) const {
    std::vector<std::pair<const FormMesh*, unsigned>> out;
    for (const std::unique_ptr<ObjectMesh>& m : meshes) {
        const auto* form = dynamic_cast<const FormMesh*>(m.get());
        if (!form || form->faceRange.triCount <= 0) continue;
        unsigned texture = 0;
        if (form->showsPreview && previewImages) texture = previewImages->displayedTexture(form->mediaServer);
        // The built-in pictures stay on the paths' own shading; a face shows only its own file.
        else if (!form->showsPreview && textureStore && uint32_t(form->faceRange.texture) > texture_table_size)
            texture = textureStore->iconTexture(form->faceRange.texture, gl);
        if (texture) out.emplace_back(form, texture);
    }
    return out;
}

void RoomRenderer::addRenderObject(const RoomObject& o, const TextureLoader& loader, PreviewImageMap* previews) {
    if (meshes.size() <= o.itemId) meshes.resize(size_t(o.itemId) + 1);
    std::unique_ptr<ObjectMesh> m = createObjectMesh(o, geometry, templateMeshes, bodyMeshes, objectData);
    if (m) m->loadResources(loader, previews);
    meshes[o.itemId] = std::move(m);
    if (!o.isFixture() || (o.typeCode() & 0xFF) == 5) return;
    std::vector<BeamRenderData>& list = beamRecords[o.itemId];
    for (uint32_t i = 0; i < o.cellCount(); ++i) list.emplace_back(beams);
}

void RoomRenderer::updateObjectTransforms() {
    for (const std::unique_ptr<ObjectMesh>& m : meshes)
        if (m) m->writeMatrices(objectData, viewProjectionChanged, renderData.view, renderData.vpMatrix);
}

}  // namespace Vis
