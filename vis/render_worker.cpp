/*
 * Carries out GL requests slot by slot, with the context made current for the work and released
 * afterwards. A path's shared data has to be initialised before its renderers, and those before
 * their frames. A frame waits until its renderer is off show, announces itself, refreshes the
 * textures, draws and reports back. A snapshot goes through an initialise step, a prepare step
 * requested by signal, and a draw step that reads the picture back and frees the renderer.
 * Tear-down frees renderers and shared data while the context still exists, then the context, and
 * then hands the surface back.
 */
#include "vis/render_worker.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>

#include <QOffscreenSurface>
#include <QOpenGLFramebufferObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLFunctions_3_3_Core>
#include <QThread>

#include "core/input/console_log.h"
#include "vis/worker_surface.h"
#include "vis/select_worker.h"

namespace Vis {

RenderWorker::RenderWorker(QObject* parent) : QObject(parent) {
    sharedGL2.previews = &previewImages;
    sharedGL2.textures = &textureStore;
    qRegisterMetaType<Vis::RoomRenderer*>();
    qRegisterMetaType<Vis::RenderData*>();
    qRegisterMetaType<std::shared_ptr<Vis::RoomRenderer>>();
    qRegisterMetaType<Vis::SnapshotData>("SnapshotData");
    qRegisterMetaType<GLuint>("GLuint");
    // A configuration installed after this worker is built is not followed. Queued delivery runs
    // the rebuild on the worker's own thread, where its context is used, not on the thread that
    // edits the value.
    if (const std::shared_ptr<RenderConfig> config = vis_render_config()) {
        connect(config.get(), &RenderConfig::floatValueChanged, this, &RenderWorker::updateRenderConfigFloat,
                Qt::QueuedConnection);
        connect(config.get(), &RenderConfig::boolValueChanged, this, &RenderWorker::updateRenderConfigBool,
                Qt::QueuedConnection);
    }
}

void RenderWorker::rebuildPrograms() {
    if (!context || !sharedGL3.ready || !makeCurrent()) return;
    if (context->versionFunctions<QOpenGLFunctions_3_3_Core>()) {
        sharedGL3.deletePrograms();
        if (!sharedGL3.buildPrograms()) log_printf_plain("Visualiser shaders could not be rebuilt: %s", sharedGL3.error.toUtf8().constData());
    }
    context->doneCurrent();
}

// BeamMaxDistance has a placeholder and leads to a rebuild; BeamSamples has none and returns. The
// range test comes first because the parameter indexes the table.
void RenderWorker::updateRenderConfigFloat(ConfigFloat configFloat) {
    if (configFloat < 0 || configFloat >= ConfigFloatCount || !configFloatInfo[configFloat].placeholder) return;
    rebuildPrograms();
}

void RenderWorker::updateRenderConfigBool(ConfigBool configBool) {
    if (configBool < 0 || configBool >= ConfigBoolCount || !configBoolInfo[configBool].placeholder) return;
    rebuildPrograms();
}

void RenderWorker::handleLoggerMessage(const QOpenGLDebugMessage&) {}

void RenderWorker::initialiseLogger() {
    if (!context) {
        log_printf_plain("Can not initialise OpenGL logger with no render context");
        return;
    }
    if (!surface || !surface->isValid()) {
        log_printf_plain("Can not initialise OpenGL logger with no render surface");
        return;
    }
    if (makeCurrent()) context->doneCurrent();
}

// deleteContext() and deleteSurface() are expected to have run by now. What is left is deleted
// here, the context before the surface it was made current on.
RenderWorker::~RenderWorker() {
    if (context) log_printf_plain("Render context has not been destroyed before deleting Render Worker.");
    if (surface) log_printf_plain("Render surface has not been deleted before deleteing Render Worker.");
    delete context;
    delete surface;
}

void RenderWorker::initialiseSurface() { create_worker_surface(surface, context, thread(), "Render"); }

void RenderWorker::deleteSurface() { delete_worker_surface(surface); }

// A true result obliges the caller to call doneCurrent(); without a context it is false.
bool RenderWorker::makeCurrent() { return context && context->makeCurrent(surface); }

// Lends plain pointers, so this worker has to outlive the renderer's use of the stores.
void RenderWorker::giveStores(RoomRenderer& room) {
    room.textureStore = &textureStore;
    room.previewImages = &previewImages;
}

// Needs the context current, and `gl3` has to name the path that created the textures.
// versionFunctions() gives null when the context lacks that version; the store is then skipped and
// the previews are still released.
void RenderWorker::releaseTextures(bool gl3) {
    if (gl3) {
        if (auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>()) textureStore.releaseAllGL3(*gl);
        previewImages.releaseTexturesGL3();
    } else {
        if (auto* gl = context->versionFunctions<QOpenGLFunctions_2_0>()) textureStore.releaseAllGL2(*gl);
        previewImages.releaseTexturesGL2();
    }
}

void RenderWorker::refreshTextures(bool resetTextures, bool gl3) {
    if (resetTextures) releaseTextures(gl3);
    if (gl3) {
        if (auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>()) textureStore.loadPendingGL3(*gl);
        previewImages.updateTexturesGL3();
    } else {
        if (auto* gl = context->versionFunctions<QOpenGLFunctions_2_0>()) textureStore.loadPendingGL2(*gl);
        previewImages.updateTexturesGL2();
    }
}

// A failure leaves a reason in `error` and does not set `initialised`, without which the
// fixed-function path sets up no renderer and draws no frame or snapshot.
void RenderWorker::initialiseSharedDataGL2() {
    if (!context) {
        log_printf_plain("Can not initialise shared data without context.");
        error = "no render context";
        return;
    }
    if (!makeCurrent()) {
        error = "the render context could not be made current";
        return;
    }
    auto* gl = context->versionFunctions<QOpenGLFunctions_2_0>();
    if (!gl) {
        log_printf_plain("Could not get OpenGL functions.  Possible this version of OpenGL is not supported by the graphics driver.");
        error = "no OpenGL 2.0 functions";
    } else if (!gl->initializeOpenGLFunctions()) {
        log_printf_plain("Could not initialise OpenGL functions.  Possible issue with graphics drivers.");
        error = "the OpenGL 2.0 functions could not be initialised";
    } else if (sharedGL2.framebufferFunctions.resolve()) {
        // deleteContext() also reads this flag, to decide which path's textures to free.
        sharedGL2.initialised = true;
        // The fixed-function path uploads uncompressed.
        previewImages.format = textureStore.textureFormat;
    } else {
        log_printf_plain("Failed to initialise Framebuffer functions.  Probable graphics driver issue, or may be that the graphics card is not powerful enough to run Visualiser.");
        error = "the framebuffer functions are missing";
    }
    context->doneCurrent();
}

void RenderWorker::initialiseRendererGL2(RoomRenderer* room) {
    if (!room || !sharedGL2.initialised || !makeCurrent()) return;
    giveStores(*room);
    // The counter is shared by pointer, so frames that alternate between two renderers count into
    // the same rate.
    room->frameRateGL2 = &sharedGL2.frameRate;
    room->initialiseGL2(sharedGL2.framebufferFunctions);
    context->doneCurrent();
}

void RenderWorker::waitUntilNotShown(const RoomRenderer& room) const {
    // Before the frame begins: once the view hears of a begun frame it prepares the next one into
    // the other renderer, which this thread could only draw after this one. The wait gives up
    // after half a second: this thread serves every view, and the GUI thread may be waiting on it
    // (another view's tear-down), so it would never move the frame.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_shown_wait_ms);
    // Polls about once a millisecond for at most 499 ms. When time runs out the caller draws
    // anyway; when shutdown ends the wait the caller tests `shuttingDown` again and drops the
    // frame.
    while (room.hasFrame.load() && !shuttingDown.load() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Fractions are cut off, so 59.2 after 59.9 emits nothing. `lastFps` starts at 0, so a first rate
// below 1 is not announced.
void RenderWorker::countFrame(float fps) {
    const int whole = int(fps);
    if (whole == lastFps) return;
    lastFps = whole;
    Q_EMIT fpsChanged(whole);
}

void RenderWorker::doRenderGL2(RoomRenderer* room, bool resetTextures) {
    if (shuttingDown.load() || !context || !room || !sharedGL2.initialised) return;
    waitUntilNotShown(*room);
    if (shuttingDown.load()) return;
    // Sent after the wait, and matched by doneRendering() even if the context cannot be made
    // current, so a frame announced as begun is also announced as ended.
    Q_EMIT beginningRender(room->rendererId);
    if (makeCurrent()) {
        refreshTextures(resetTextures, false);
        room->renderGL2(sharedGL2.framebufferFunctions);
        context->doneCurrent();
    }
    Q_EMIT doneRendering(room->rendererId);
    countFrame(sharedGL2.frameRate.fps);
}

void RenderWorker::initialiseSharedDataGL3() {
    if (!context) {
        log_printf_plain("Can not initialise shared data without context.");
        error = "no render context";
        return;
    }
    if (!makeCurrent()) {
        error = "the render context could not be made current";
        return;
    }
    // The format is settled first because the previews and sharedGL3.initialise() both take it
    // over.
    textureStore.textureFormat = choose_texture_format(texture_format_context(*context), textureStore.textureFormat);
    previewImages.format = textureStore.textureFormat;
    auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    if (!gl || !gl->initializeOpenGLFunctions()) {
        log_printf_plain("Failed to initialise context version functions.");
        error = "no OpenGL 3.3 core functions";
    } else if (!sharedGL3.initialise(textureStore.textureFormat)) {
        error = sharedGL3.error;
    } else {
        sharedGL3.buildPrograms();
    }
    context->doneCurrent();
}

void RenderWorker::initialiseRendererGL3(RoomRenderer* room) {
    if (!room || !sharedGL3.ready || !makeCurrent()) return;
    giveStores(*room);
    room->initialiseGL3();
    context->doneCurrent();
}

// Called with the context current after a successful draw. Fence, texture and size change under
// one lock, so whoever holds it finds them matching.
void RenderWorker::publishSelectTexture(const RoomRenderer& room) {
    // The fence tells the select worker when the texture it was given is wholly drawn.
    if (!selectTarget) return;
    auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    std::lock_guard hold(selectTarget->mutex);
    if (selectTarget->fence) gl->glDeleteSync(static_cast<GLsync>(selectTarget->fence));
    selectTarget->fence = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // A fence still in this context's command queue could keep a wait in another context from
    // ending, so it is flushed out before the lock is released.
    gl->glFlush();
    selectTarget->texture = room.selectIdTexture;
    selectTarget->width = room.selectWidth;
    selectTarget->height = room.selectHeight;
}

void RenderWorker::doRenderGL3(RoomRenderer* room, bool resetTextures) {
    if (shuttingDown.load() || !room) return;
    // Also used when the shared data is not ready, so the request is still answered with the
    // renderer's present texture and size.
    const auto announceSelectTexture = [this, room] {
        Q_EMIT selectTextureChanged(room->selectIdTexture, QSize(room->selectWidth, room->selectHeight));
    };
    if (!context || !sharedGL3.ready) return announceSelectTexture();
    waitUntilNotShown(*room);
    if (shuttingDown.load()) return;
    Q_EMIT beginningRender(room->rendererId);
    if (makeCurrent()) {
        if (selectTarget) {
            // A pick reads nothing of this renderer while it is being drawn again.
            std::lock_guard hold(selectTarget->mutex);
            // With texture 7 published, redrawing the renderer that owns 7 withdraws it, while
            // drawing one that owns 9 leaves 7 available. A withdrawn texture stays 0 until a
            // later draw succeeds.
            if (selectTarget->texture == room->selectIdTexture) selectTarget->texture = 0;
        }
        refreshTextures(resetTextures, true);
        if (room->renderGL3(sharedGL3)) publishSelectTexture(*room);
        context->doneCurrent();
    }
    Q_EMIT doneRendering(room->rendererId);
    countFrame(sharedGL3.frameRate.fps);
    announceSelectTexture();
}

// During shutdown or without a renderer the snapshot is reported complete at once, so the
// requester is not left waiting for a picture.
void RenderWorker::initialiseSnapshotGL2(std::shared_ptr<RoomRenderer> room, RenderData* renderData, bool hasRoomReset,
                                         SnapshotData snapshotData) {
    if (shuttingDown.load() || !room) {
        Q_EMIT snapshotComplete(snapshotData.iconId);
        return;
    }
    room->initialised = true;
    initialiseRendererGL2(room.get());
    // The shared pointer in the signal keeps the renderer alive between the steps; `renderData`
    // and `hasRoomReset` are passed on untouched.
    Q_EMIT requestPrepareSnapshotGL2(room, renderData, hasRoomReset, snapshotData);
}

void RenderWorker::initialiseSnapshotGL3(std::shared_ptr<RoomRenderer> room, RenderData* renderData, bool hasRoomReset,
                                         SnapshotData snapshotData) {
    if (shuttingDown.load() || !room) {
        Q_EMIT snapshotComplete(snapshotData.iconId);
        return;
    }
    room->initialised = true;
    initialiseRendererGL3(room.get());
    Q_EMIT requestPrepareSnapshotGL3(room, renderData, hasRoomReset, snapshotData);
}

// `picture` is null when the context or the target could not be had. Completion is announced
// before the renderer is freed, which works because the caller's shared pointer holds `room` until
// this returns.
void RenderWorker::finishSnapshot(RoomRenderer& room, bool gl3, const QImage& picture, SnapshotData snapshotData) {
    if (picture.isNull()) {
        log_printf_plain("Could not bind FrameBuffer for snapshot %i", int(snapshotData.iconId));
    } else {
        // A picture of 256 by 256 shrinks by 4 each way; one that is not square is stretched to
        // fit.
        Q_EMIT snapshotPicture(snapshotData.iconId, picture.scaled(snapshot_icon_size, snapshot_icon_size,
                                                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    if (context) context->doneCurrent();
    Q_EMIT snapshotComplete(snapshotData.iconId);
    // The snapshot renderer's GL objects go with it, on this thread; left alive they would leak
    // once its last owner lets it go.
    if (gl3) shutdownRendererGL3(&room);
    else shutdownRendererGL2(&room);
}

namespace {

// The snapshot's own frame buffer, of the renderer's view size. It carries a depth buffer: the
// room's surfaces hide one another by depth, which a colour-only target would lose.
std::unique_ptr<QOpenGLFramebufferObject> snapshot_target(const RoomRenderer& room) {
    // A zero or negative view size is raised to 1, since a frame buffer needs some area.
    const QSize size(std::max(1, room.renderData.viewportWidth), std::max(1, room.renderData.viewportHeight));
    auto target = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::Depth, GL_TEXTURE_2D);
    if (!target->isValid() || !target->bind()) return nullptr;
    return target;
}

}  // namespace

void RenderWorker::doSnapshotGL2(std::shared_ptr<RoomRenderer> room, bool resetTextures, SnapshotData snapshotData) {
    if (!context || !room || !sharedGL2.initialised) return;
    Q_EMIT beginningSnapshot();
    QImage picture;
    if (makeCurrent()) {
        // The first draw after a room reset, live or snapshot, releases the textures.
        refreshTextures(resetTextures, false);
        // The target lives only in this block, so its GL objects are deleted while the context is
        // still current; finishSnapshot() releases the context later.
        if (const std::unique_ptr<QOpenGLFramebufferObject> target = snapshot_target(*room)) {
            room->renderGL2(sharedGL2.framebufferFunctions, target->handle());
            picture = target->toImage();
            target->release();
        }
    }
    finishSnapshot(*room, false, picture, snapshotData);
}

void RenderWorker::doSnapshotGL3(std::shared_ptr<RoomRenderer> room, bool resetTextures, SnapshotData snapshotData) {
    if (!context || !room || !sharedGL3.ready) return;
    Q_EMIT beginningSnapshot();
    QImage picture;
    if (makeCurrent()) {
        // Has to precede the draw, so that pictures asked for since the last frame are loaded when
        // the room is drawn.
        refreshTextures(resetTextures, true);
        if (const std::unique_ptr<QOpenGLFramebufferObject> target = snapshot_target(*room)) {
            // The shader path finishes its frame in its own targets; the finished colour is then
            // copied into the snapshot's.
            if (room->renderGL3(sharedGL3)) room->copyOutputGL3(target->handle());
            picture = target->toImage();
            target->release();
        }
    }
    finishSnapshot(*room, true, picture, snapshotData);
}

// Serves live renderers and the end of a snapshot. It does nothing once deleteContext() has run,
// so it has to come earlier.
void RenderWorker::shutdownRendererGL2(RoomRenderer* room) {
    if (!room || !context) return;
    makeCurrent();
    room->shutdownGL2(sharedGL2.framebufferFunctions);
    context->doneCurrent();
}

void RenderWorker::shutdownRendererGL3(RoomRenderer* room) {
    if (!room || !context) return;
    makeCurrent();
    room->shutdownGL3();
    context->doneCurrent();
}

void RenderWorker::deleteSharedDataGL2() {
    // The fixed-function path owns no GL objects of its own to free.
    if (!context) return;
    makeCurrent();
    context->versionFunctions<QOpenGLFunctions_2_0>();
    context->doneCurrent();
}

void RenderWorker::deleteSharedDataGL3() {
    if (!context) return;
    makeCurrent();
    sharedGL3.deleteAll();
    if (selectTarget) {
        // The fence is deleted and the texture number cleared under the lock, so no one who takes
        // it later finds a handle to a deleted object.
        std::lock_guard hold(selectTarget->mutex);
        if (selectTarget->fence)
            if (auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>())
                gl->glDeleteSync(static_cast<GLsync>(selectTarget->fence));
        selectTarget->fence = nullptr;
        selectTarget->texture = 0;
    }
    context->doneCurrent();
}

// Has to be the last GL request: afterwards `context` is null and the slots that need it return
// early.
void RenderWorker::deleteContext(QThread* guiThread) {
    if (context) {
        if (makeCurrent()) {
            // The path is inferred: if the fixed-function data was not initialised, the shader
            // path's textures are the ones to free.
            releaseTextures(!sharedGL2.initialised);
            context->doneCurrent();
        }
        delete context;
        context = nullptr;
    }
    // moveToThread() has to be called on the thread the surface lives on, so this thread hands it
    // over; deleteSurface() can then run on the GUI thread.
    if (surface && guiThread) surface->moveToThread(guiThread);
}

}  // namespace Vis
