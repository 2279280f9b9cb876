/*
 * Runs one preparation pass for a renderer and signals when it is done. Under the room's lock a
 * pass refreshes the bounds, under the render data's lock it recomputes the camera from them and
 * copies the data into the renderer, and under the room's lock again it rebuilds and syncs the
 * meshes. This order matters: the clip planes come from the bounds, and the labels and beams read
 * the renderer's own copy. Snapshots take the same path but put the room change counter back
 * afterwards.
 */
#include "vis/prepare_worker.h"

#include <algorithm>
#include <limits>

#include "vis/room.h"
#include "vis/room_slots.h"

namespace Vis {

namespace {

bool matrices_differ(const QMatrix4x4& a, const QMatrix4x4& b) {
    const float* x = a.constData();
    const float* y = b.constData();
    for (int i = 0; i < 16; ++i)
        if (!(x[i] == y[i])) return true;   // a NaN is never equal
    return false;
}

}  // namespace

PrepareWorker::PrepareWorker(QObject* parent) : QObject(parent) {
    // Queued connections between threads copy their arguments, which Qt can do only for registered
    // types.
    qRegisterMetaType<Vis::RoomRenderer*>();
    qRegisterMetaType<Vis::RenderData*>();
    qRegisterMetaType<std::shared_ptr<Vis::RoomRenderer>>();
    qRegisterMetaType<Vis::SnapshotData>();
}

// The caller holds the room's mutex, as prepare does. The box is centred in x and z, stands on y =
// 0 and is shifted back by the datum: dimensions (10, 4, 8) with datum (1, 0, 2) give x -6 to 4, y
// 0 to 4 and z -6 to 2. Object corners can only widen it, so an object reaching outside the room
// still counts in the depth range.
void PrepareWorker::updateRoomBounds(Room& r) {
    const QVector3D d = r.dimensions, p = r.datum;
    float lo[3] = {-d.x() / 2 - p.x(), -p.y(), -d.z() / 2 - p.z()};
    float hi[3] = {d.x() / 2 - p.x(), d.y() - p.y(), d.z() / 2 - p.z()};
    for (const auto& [id, o] : r.objects)
        for (int c = 8; c < 16; ++c)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], o->corners[c][k]);
                hi[k] = std::max(hi[k], o->corners[c][k]);
            }
    for (int k = 0; k < 3; ++k) roomBounds[k] = lo[k], roomBounds[3 + k] = hi[k];
}

std::pair<float, float> PrepareWorker::depthRange(const QVector3D& c, const QVector3D& u) const {
    // Both start at the opposite extreme so the first corner replaces them; distances are signed,
    // negative behind the camera.
    float nearest = std::numeric_limits<float>::max(), farthest = -std::numeric_limits<float>::max();
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner pick the low or high bound per axis: corner 5, binary 101, takes
        // indices 3, 1 and 5.
        const QVector3D p(roomBounds[(corner & 1) ? 3 : 0], roomBounds[(corner & 2) ? 4 : 1], roomBounds[(corner & 4) ? 5 : 2]);
        const float distance = QVector3D::dotProduct(u, p - c);
        nearest = std::min(nearest, distance);
        farthest = std::max(farthest, distance);
    }
    return {nearest - 0.01f, farthest + 0.01f};
}

void PrepareWorker::updateCamera(RenderData& rd) const {
    const float aspect = rd.viewportHeight != 0 ? float(rd.viewportWidth) / float(rd.viewportHeight) : 1.0f;
    const QVector3D t = rd.viewTranslation;
    const QVector3D e(t.x(), t.y() - 0.5f * rd.roomDimensions.y(), t.z());
    rd.view.setToIdentity();
    rd.view.rotate(rd.viewAngles.x(), 1, 0, 0);
    rd.view.rotate(rd.viewAngles.y(), 0, 1, 0);
    rd.view.rotate(rd.viewAngles.z(), 0, 0, 1);
    // Taken before the translation is added, so its inverse turns directions without moving them.
    rd.viewRotMatrix = rd.view;
    rd.view.translate(e);
    // The view rotates after translating by e, so the point it maps to the origin is -e:
    // translation (0, 0, -10) in a room 4 high gives e = (0, -2, -10) and a camera at (0, 2, 10).
    rd.cameraPos = -e;
    const QMatrix4x4 unrotate = rd.viewRotMatrix.inverted();
    const QVector3D forward = unrotate.map(QVector3D(0, 0, -1));
    const auto [d_near, d_far] = depthRange(rd.cameraPos, forward);
    // perspective() and ortho() multiply onto the matrix they are called on, so both must start
    // from the identity.
    rd.projection.setToIdentity();
    rd.beamProjection.setToIdentity();
    if (!rd.orthographic) {
        // A camera inside the bounds gets a negative d_near, but a perspective near plane must be
        // positive.
        const float near_plane = d_near > 0.1f ? d_near : 0.1f;
        const float far_plane = d_far > near_plane ? d_far : near_plane;
        rd.projection.perspective(rd.fieldOfView, aspect, near_plane, far_plane);
        // Beams get 120 more depth at both ends so they are not cut at the room bounds: 5 to 25
        // becomes 0.1 to 145, the near end being held at 0.1.
        float beam_near = d_near - 120;
        if (beam_near <= 0.1f) beam_near = 0.1f;
        float beam_far = d_far + 120;
        if (beam_far <= beam_near) beam_far = beam_near;
        rd.beamProjection.perspective(rd.fieldOfView, aspect, beam_near, beam_far);
        rd.nearPlanePos = rd.cameraPos + unrotate.map(QVector3D(0, 0, -near_plane));
    } else {
        const float zoom = rd.fieldOfView / initial_field_of_view, s = zoom * zoom;
        const float W = rd.roomDimensions.x(), H = rd.roomDimensions.y();
        float half_w, half_h;
        // Fits the whole width or the whole height, whichever needs the larger view. A 10 x 4 room
        // at aspect 2 has 2.5 >= 2, so half_w is 5 and half_h 2.5; a room of height 0 goes by
        // width and avoids the division.
        if (H != 0 && W / H < aspect) half_h = 0.5f * H, half_w = aspect * half_h;
        else half_w = 0.5f * W, half_h = half_w / aspect;
        const float l = -(half_w + 0.5f) * s, r = (half_w + 0.5f) * s, b = -(half_h + 0.5f) * s, tp = (half_h + 0.5f) * s;
        // An orthographic volume may begin behind the camera, so d_near is used without a lower
        // limit.
        rd.projection.ortho(l, r, b, tp, d_near, d_far);
        rd.beamProjection.ortho(l, r, b, tp, d_near - 120, d_far + 120);
        rd.nearPlanePos = rd.cameraPos + unrotate.map(QVector3D(0, 0, -d_near));
    }
    rd.vpMatrix = rd.projection * rd.view;
    rd.beamVpMatrix = rd.beamProjection * rd.view;
    ++rd.version;
}

void PrepareWorker::prepare(RoomRenderer* renderer, RenderData* rd) {
    // The shared pointer keeps the room alive for the whole pass. An early return here still lets
    // the slots emit their signal.
    const std::shared_ptr<Room> live = room.lock();
    if (!live || !renderer || !rd || !renderer->initialised) return;
    Room* r = live.get();
    bool room_changed = false;
    withMutex(r, [&] {
        if (r->objectsMoved || r->changeCounter != lastRoomChange) {
            lastRoomChange = r->changeCounter;
            updateRoomBounds(*r);
            room_changed = true;
        }
    });
    {
        // Owns nothing unless the render data has a mutex; data without one is used unlocked.
        std::unique_lock<std::mutex> hold;
        if (rd->mutex) hold = std::unique_lock<std::mutex>(*rd->mutex);
        if (room_changed || rd->dirty) {
            updateCamera(*rd);
            rd->dirty = 0;
            ++rd->version;
        }
        // The version is compared with the renderer's own copy, so a renderer that missed earlier
        // passes still catches up.
        if (rd->version != renderer->renderData.version) {
            const QMatrix4x4 kept = renderer->renderData.vpMatrix;
            renderer->renderData = *rd;
            renderer->renderData.mutex = nullptr;
            renderer->viewProjectionChanged = matrices_differ(kept, renderer->renderData.vpMatrix);
        }
    }
    withMutex(r, [&] {
        renderer->datum = r->datum;
        // The rebuild comes before the object loop below, so new meshes are synced in the same
        // pass.
        if (r->buildCount != renderer->lastBuildCount) {
            renderer->lastBuildCount = r->buildCount;
            renderer->clearObjects();
            renderer->dimensions = r->dimensions;
            renderer->buildRoomBox();
            for (const uint32_t id : r->objectIds())
                if (RoomObject* o = r->object(id)) renderer->addRenderObject(*o, textureLoader, previewImages);
            // The cleared copy makes the next pass take the render data again.
        }
        renderer->showSelection = r->hasCvSelection && !(renderer->renderData.renderOptions & render_option_hide_selection);
        r->advanceElements();
        renderer->trackerLabels.clear();
        for (const TrackerMark& m : r->trackers) {
            if (!m.active) continue;
            // Placing the marker before the view-projection puts the label's origin at the
            // tracker's position. Stale trackers keep a label, with a flag.
            QMatrix4x4 at;
            at.translate(m.position);
            renderer->trackerLabels.push_back({renderer->renderData.vpMatrix * at, m.label, uint8_t(m.stale)});
        }
        for (const uint32_t id : r->objectIds()) {
            RoomObject* o = r->object(id);
            if (!o) continue;
            // Must precede the sync, which reads the object; it also runs for objects that have no
            // mesh.
            o->updateMatrices();
            ObjectMesh* mesh = renderer->mesh(id);
            if (!mesh) continue;
            mesh->syncWithObject(renderer->objectData, *o);
            std::vector<BeamRenderData>& records = renderer->beamRecords[id];
            if (mesh->updatesElements()) mesh->updateElements(renderer->beams, *o, records, renderer->renderData);
        }
    });
    renderer->updateObjectTransforms();
}

void PrepareWorker::prepareForRenderGL2(RoomRenderer* renderer, RenderData* rd, bool hasRoomReset) {
    if (shuttingDown.load()) return;
    prepare(renderer, rd);
    Q_EMIT donePreparingForRenderGL2(renderer, hasRoomReset);
}

void PrepareWorker::prepareForRenderGL3(RoomRenderer* renderer, RenderData* rd, bool hasRoomReset) {
    if (shuttingDown.load()) return;
    prepare(renderer, rd);
    Q_EMIT donePreparingForRenderGL3(renderer, hasRoomReset);
}

void PrepareWorker::prepareSnapshot(RoomRenderer* renderer, RenderData* rd) {
    if (shuttingDown.load()) return;
    // A room change the snapshot takes in must still reach the live frames' renderers.
    const uint32_t seen = lastRoomChange;
    prepare(renderer, rd);
    // With 7 seen and the room at 8, the pass stores 8 and this restores 7, so the next live pass
    // still finds a difference and updates the camera.
    lastRoomChange = seen;
}

// The signal carries the shared pointer on, so the renderer stays alive while a queued delivery is
// pending.
void PrepareWorker::prepareForSnapshotGL2(std::shared_ptr<RoomRenderer> renderer, RenderData* rd, bool hasRoomReset,
                                          SnapshotData snapshot) {
    prepareSnapshot(renderer.get(), rd);
    Q_EMIT donePreparingForSnapshotGL2(renderer, hasRoomReset, snapshot);
}

void PrepareWorker::prepareForSnapshotGL3(std::shared_ptr<RoomRenderer> renderer, RenderData* rd, bool hasRoomReset,
                                          SnapshotData snapshot) {
    prepareSnapshot(renderer.get(), rd);
    Q_EMIT donePreparingForSnapshotGL3(renderer, hasRoomReset, snapshot);
}

}  // namespace Vis
