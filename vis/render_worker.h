#pragma once
// Every GL step of a 3D view but the pick, on the process's render thread: the view's two
// renderers drawn off screen into their output textures in a context of the worker's own that
// shares objects with the view's, palette snapshots drawn and read back, and the GL objects the
// view's renderers share (programs, texture store, preview textures). Requests come as queued
// signals; while shuttingDown is set only the tear-down requests do anything.
#include <atomic>
#include <cstdint>
#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QOpenGLDebugMessage>
#include <QSize>
#include <qopengl.h>
#include <QString>

#include "vis/frame_rate.h"
#include "vis/gl_resources.h"
#include "vis/object_mesh.h"
#include "vis/preview_images.h"
#include "vis/render_config.h"
#include "vis/render_data.h"
#include "vis/room_renderer.h"
#include "vis/shader_programs.h"
#include "vis/texture_store.h"

class QOffscreenSurface;
class QOpenGLContext;
class QThread;

namespace Vis {

struct SelectTarget;

class RenderWorker : public QObject {
    Q_OBJECT
public:
    explicit RenderWorker(QObject* parent = nullptr);
    ~RenderWorker() override;

    // GUI thread: the surface the context is made current on, created and destroyed there.
    void initialiseSurface();
    void deleteSurface();

    QOffscreenSurface* surface = nullptr;
    QOpenGLContext* context = nullptr;   // set by the view before any request
    SharedRenderDataGL2 sharedGL2;
    SharedRenderDataGL3 sharedGL3;
    PreviewImageMap previewImages;
    TextureStore textureStore;
    SelectTarget* selectTarget = nullptr;   // the view's, shader path only
    std::atomic<bool> shuttingDown{false};
    QString error;   // why the shared data could not be made; read after the blocking request

public Q_SLOTS:
    void initialiseSharedDataGL2();
    void initialiseRendererGL2(Vis::RoomRenderer* room);
    void doRenderGL2(Vis::RoomRenderer* room, bool resetTextures);
    void initialiseSharedDataGL3();
    void initialiseRendererGL3(Vis::RoomRenderer* room);
    void doRenderGL3(Vis::RoomRenderer* room, bool resetTextures);
    void initialiseSnapshotGL2(std::shared_ptr<Vis::RoomRenderer> room, Vis::RenderData* renderData, bool hasRoomReset,
                               Vis::SnapshotData snapshotData);
    void initialiseSnapshotGL3(std::shared_ptr<Vis::RoomRenderer> room, Vis::RenderData* renderData, bool hasRoomReset,
                               Vis::SnapshotData snapshotData);
    void doSnapshotGL2(std::shared_ptr<Vis::RoomRenderer> room, bool resetTextures, Vis::SnapshotData snapshotData);
    void doSnapshotGL3(std::shared_ptr<Vis::RoomRenderer> room, bool resetTextures, Vis::SnapshotData snapshotData);
    void shutdownRendererGL2(Vis::RoomRenderer* room);
    void shutdownRendererGL3(Vis::RoomRenderer* room);
    void deleteSharedDataGL2();
    void deleteSharedDataGL3();
    // Frees what the context holds and deletes it; the surface goes back to the GUI thread.
    void deleteContext(QThread* guiThread);
    // A tuning value changed: the shaders that spell it out are built again with it; the beam
    // targets' scale is read by every frame.
    void updateRenderConfigFloat(Vis::ConfigFloat configFloat);
    void updateRenderConfigBool(Vis::ConfigBool configBool);
    // Checks the context and surface a GL debug logger would need; no debug messages are kept.
    void initialiseLogger();
    // No OpenGL debug messages are collected.
    void handleLoggerMessage(const QOpenGLDebugMessage& message);

Q_SIGNALS:
    void beginningRender(uint rendererId);
    void doneRendering(uint rendererId);
    // After every shader-path render request: the renderer's select texture and its size, for
    // the select worker.
    void selectTextureChanged(GLuint tex, QSize size);
    void requestPrepareSnapshotGL2(std::shared_ptr<Vis::RoomRenderer> room, Vis::RenderData* renderData,
                                   bool hasRoomReset, Vis::SnapshotData snapshotData);
    void requestPrepareSnapshotGL3(std::shared_ptr<Vis::RoomRenderer> room, Vis::RenderData* renderData,
                                   bool hasRoomReset, Vis::SnapshotData snapshotData);
    void beginningSnapshot();
    // The snapshot's picture, already scaled to the icon's size, for the GUI thread to store; not
    // sent when nothing could be drawn.
    void snapshotPicture(uint iconId, QImage picture);
    // Always follows a snapshot request, drawn or not.
    void snapshotComplete(uint iconId);
    void fpsChanged(int fps);

private:
    bool makeCurrent();
    void rebuildPrograms();
    // The renderer draws with this worker's stores.
    void giveStores(RoomRenderer& room);
    // Before a frame, context current: a room reset frees every texture first; then the pictures
    // asked for since are loaded and the previews refreshed.
    void refreshTextures(bool resetTextures, bool gl3);
    void releaseTextures(bool gl3);
    // Waits (bounded, and not while shutting down) until the view has moved its shown frame off
    // this renderer.
    void waitUntilNotShown(const RoomRenderer& room) const;
    void publishSelectTexture(const RoomRenderer& room);
    void countFrame(float fps);
    void finishSnapshot(RoomRenderer& room, bool gl3, const QImage& picture, SnapshotData snapshotData);

    static constexpr int max_shown_wait_ms = 499;
    int lastFps = 0;
};

// The size of a palette icon and of the picture it is scaled down from.
constexpr int snapshot_icon_size = 64, snapshot_render_size = 256;

}  // namespace Vis
