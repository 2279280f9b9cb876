#pragma once
// The 3D view: a GL widget that draws one room through the shader path's room renderer, with an
// orbit camera the mouse turns, pans and moves, and a click that picks the object under it. A view
// whose GL set-up fails says "Could not start renderer" and tells its owner, which rebuilds or
// closes it later; it never deletes itself from inside its own GL set-up.
#include <cstdint>
#include <memory>
#include <mutex>

#include <QOpenGLWidget>
#include <QPoint>
#include <QPointer>
#include <QPointF>
#include <QVector3D>
#include <QString>

#include "vis/gl_resources.h"
#include "vis/orbit_camera.h"
#include "vis/prepare_worker.h"
#include "vis/render_data.h"
#include "vis/render_worker.h"
#include "vis/room_renderer.h"
#include "vis/select_worker.h"
#include "vis/settings.h"

namespace Vis {

class Room;
class Settings;
struct CameraState;

// How the mouse works in a view: it moves the camera, or a click picks fixtures or their elements.
enum SelectMode : uint8_t { MoveCamera = 0, SelectFixtures = 1, SelectElements = 2 };

// The render path of a view: the fixed-function path (an OpenGL 2.0 compatibility context: no
// shadows, no picking) or the shader path (OpenGL 3.3 core). Fixed for the view's life.
enum OpenGLVersion : uint8_t { GL2 = 0, GL3 = 1 };


// Every frame passes three threads: the view writes its parameters and hands one of its two
// renderers to the prepare worker (PrepareThread), which builds the frame's geometry and passes it
// to the render worker (RenderThread), which draws it off screen; the view then copies the
// finished texture onto the widget. The next frame is prepared into the other renderer while one
// is drawn or shown.
// The device pixel a click at a widget point reads in the select target: the nearest one.
QPoint pick_point(const QPoint& at, qreal ratio);

class View : public QOpenGLWidget {
    Q_OBJECT
public:
    View(std::shared_ptr<Room> room, OpenGLVersion glVersion, QWidget* parent = nullptr);
    ~View() override;

    bool newRendering() const { return glVersion == GL3; }
    // The format asked for, the surface got and the driver's strings and limits, once started.
    const QString& openGLInfo() const { return glInfo; }
    bool initialised() const { return initialised_; }
    // The display name of a source: "Output", "Blind Programmer", "Playback", "Next GO",
    // "Programmer Only"; empty for any other value.
    static QString sourceName(uint16_t source);
    QString currentSourceName() const { return sourceName(source); }
    // Follows the shared settings' render options, brightness and source; with follow also their
    // projection and camera resets, and reports its own projection changes back to them.
    void connectSettings(Settings* settings, bool follow);

    // Takes the camera, each value within its limits.
    void setCamera(const OrbitCamera& c);
    // Perspective and the free view remember their cameras while another projection shows; the
    // working camera is the one shown, in the renderer's form as renderCamera.
    OrbitCamera perspectiveCamera, freeCamera;
    OrbitCamera camera;
    // How the mouse works; changed only through setSelectMode.
    SelectMode selectMode = MoveCamera;
    RenderCamera renderCamera;
    int32_t projection = Perspective;   // the projection shown (Vis::ProjectionType)
    uint16_t source = SourceOutput;   // the data the view shows (Vis::Source)
    // The brightness drawn with while no DMX camera drives the view.
    float beamBrightness = 0.5f, roomBrightness = 0.5f;
    int slowFramesLeft = 0;   // finished frames still drawn with the reduced GPU queue
    // Where a room point lands in the last frame drawn, in widget pixels from the top left.
    QPointF roomPointToPixel(const QVector3D& point) const;
    bool rendererStarted() const { return started; }
    // The GL set-up has finished, the renderer started or not.
    bool startFinished() const { return startFinished_; }
    const QString& statusText() const { return status; }
    int framesDrawn() const { return frames; }
    // Finished frames still drawn with the reduced GPU queue (0: the normal queue).
    // The frame on screen shows every change made so far (camera, room, size, options).
    bool frameUpToDate() const { return frames > 0 && shownChange == changeSerial && !framePending; }

public Q_SLOTS:
    // The GUI thread is slow: the next five frames wait for the GPU at every throttle point and
    // split their beams, so the GPU queue stays short; a further call starts the five again.
    void setSlowGUIThread();
    // One frame less to go in the reduced queue.
    void checkSlowGUIThread();
    // Each adds a step to one camera value, kept within its limits; steps below 0.00001 do nothing.
    void adjustAzimuth(float step);
    void adjustElevation(float step);
    void adjustDistance(float step);
    void adjustTargetX(float step);
    void adjustTargetY(float step);
    void adjustTargetZ(float step);
    void adjustZoom(float step);
    void setAzimuth(float v) { adjustAzimuth(v - camera.azimuth); }
    void setElevation(float v) { adjustElevation(v - camera.elevation); }
    void setDistance(float v) { adjustDistance(v - camera.distance); }
    void setTargetX(float v) { adjustTargetX(v - camera.targetX); }
    void setTargetY(float v) { adjustTargetY(v - camera.targetY); }
    void setTargetZ(float v) { adjustTargetZ(v - camera.targetZ); }
    void setZoom(float v) { adjustZoom(v - camera.zoom); }
    void setCameraParams(float x, float y, float z, float azimuth, float elevation, float distance, float zoom);
    // Emits every camera value and the projection, for a new listener.
    void signalCameraValues();
    // Perspective and the free view each keep their own camera while another projection shows.
    void setProjection(int32_t projection);
    // The perspective camera fitted to the room's dimensions at the view's size, the free view at
    // its default; the working camera becomes the fitted one.
    void resetCameraViews();
    // The room's dimensions into both render data records; they bound the camera and fit it.
    void loadDimensions();
    // The room's datum moved: the eye moves with it until the camera is next set, and the
    // picture shows it from the next camera copy on.
    void setRoomDatum(const QVector3D& datum);
    void setSelectMode(Vis::SelectMode mode);
    void setRenderOptions(uint32_t options);
    void setBeamBrightness(float value);
    void setRoomBrightness(float value);
    void setSource(uint16_t source);
    // A palette's icon: the room drawn once more, off screen at 256 x 256 with the camera fitted
    // to the room and only the beams lit, scaled to 64 x 64 and stored under the icon id. The
    // view's own frames, camera and size stay as they are; snapshotComplete always follows, and a
    // picture that could not be drawn writes no icon.
    void requestSnapshot(uint iconId, Vis::SnapshotOptions options);
    // The global focus line, drawn with the next frame.
    void setFocusLineActive(bool active);
    // The select worker's answer to a click: the fixture, or its element, selected in the console.
    void itemClicked(uint itemId, uint elementId);
    // Whichever begins first after a room reset, a live frame or a snapshot, takes the reset.
    void snapshotBegun();
    void setFocusLineData(const QVector3D& position, float yRotation, float zRotation, float length);
    // At each frame start: the room's first active DMX camera takes the view over (its place,
    // angles, zoom and brightness) until it goes off; then the settings give the projection back.
    void followDMXCamera();
    // Starts the next frame when the view is shown, no frame is waiting to be drawn and the
    // renderer it goes into is ready. Called at each room pass, when the view is shown and
    // right after each frame is done, so frames follow one another while the view shows.
    void startPreparingNextFrame();
    // The room was built anew: its dimensions are taken again and the next frame resets.
    void roomHasReset();
    // The room's size changed: the camera's matrices are made again with the next frame.
    void setViewportChanged();
    // The renderers' throttle limit (0 while the GUI thread is slow, else 10).
    int drawsPerWait() const { return renderers[0].drawsPerWait.load(); }

Q_SIGNALS:
    // The requests of the set-up and the tear-down to the render and select workers.
    void requestInitialiseLogger();
    void requestInitialiseSharedDataGL2();
    void requestInitialiseRendererGL2(Vis::RoomRenderer* renderer);
    void requestInitialiseSharedDataGL3();
    void requestInitialiseRendererGL3(Vis::RoomRenderer* renderer);
    void requestShutdownRendererGL2(Vis::RoomRenderer* renderer);
    void requestShutdownRendererGL3(Vis::RoomRenderer* renderer);
    void requestDeleteSharedDataGL2();
    void requestDeleteSharedDataGL3();
    void requestDeleteRenderContext(QThread* guiThread);
    void requestInitialiseGLSelect();
    void requestDeleteSelectContext(QThread* guiThread);
    // The reduced GPU queue has run its five frames.
    void resetReduceGPUQueue();
    // Queued from the GL set-up, so the owner may delete or rebuild the view in its slot.
    void initialisationFailed(const QString& reason);
    void finishedInitialising();
    void targetSelected(quint32 itemId, quint32 element);
    void fpsChanged(int fps);
    void azimuthChanged(float v);
    void elevationChanged(float v);
    void distanceChanged(float v);
    void targetXChanged(float v);
    void targetYChanged(float v);
    void targetZChanged(float v);
    void zoomChanged(float v);
    void projectionChanged(int32_t projection, bool updateConsole);
    void selectModeChanged(Vis::SelectMode mode);
    void sourceNameChanged(const QString& name);
    void DMXCameraEnabled(int32_t projection);
    void DMXCameraDisabled();
    void prepareRenderGL2(Vis::RoomRenderer* renderer, Vis::RenderData* renderData, bool hasRoomReset);
    void prepareRenderGL3(Vis::RoomRenderer* renderer, Vis::RenderData* renderData, bool hasRoomReset);
    void requestSnapshotGL2(std::shared_ptr<Vis::RoomRenderer> renderer, Vis::RenderData* renderData, bool hasRoomReset,
                            Vis::SnapshotData snapshotData);
    void requestSnapshotGL3(std::shared_ptr<Vis::RoomRenderer> renderer, Vis::RenderData* renderData, bool hasRoomReset,
                            Vis::SnapshotData snapshotData);
    void requestSelectItemAtPos(QPoint pos);

protected:
    void initializeGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void renderBegun(uint rendererId);
    void renderDone(uint rendererId);
    void setReducedGPUQueue(bool reduced);
    void writeSnapshotIcon(uint iconId, const QImage& picture);
    // Something a frame shows changed: the next frame shows it (frames follow one another
    // while the view is shown; a change starts none of its own).
    void changed();
    void storeRenderOptions(uint32_t options);
    bool extraFinishes() const;
    // The size the frames are drawn at: the widget's logical size times its pixel ratio, which a
    // move to another screen may change alone. The render data's mutex held.
    void storeViewSize(int width, int height, qreal ratio);
    // The snapshot record's room dimensions and its camera fitted to them.
    void loadSnapshotDimensions(const QVector3D& dims);
    // The GL start of the chosen path: the workers' contexts, shared with the widget's, and their
    // shared data; the reason it failed, empty when it started.
    QString initialiseGL();
    // The fixed-function path's read framebuffer, made with each widget context through the
    // render worker's entry points.
    void setUpReadFramebufferGL2();
    // The widget context's own GL object (the framebuffer the blit reads from) before it goes.
    void contextAboutToBeDestroyed();
    void startFailed(const QString& reason);
    void shutdownWorkers();
    // The working camera into renderCamera (a DMX camera keeps its own), taken at the next frame.
    void applyCamera();
    // One field of the working camera bounded by its limits.
    void clampField(float OrbitCamera::*field, const QVector3D& dims);
    // An adjust slot: a step of at least 0.00001 moves the field and announces its new value.
    void adjustField(float OrbitCamera::*field, float step, void (View::*signal)(float));
    // Switches the working camera to the projection's; false when nothing changed.
    bool applyProjection(int32_t projection);
    // At each frame start, under the render data's mutex: a new pixel ratio, the beam and room
    // brightness (the DMX camera's while one drives the view) and, when it changed, the camera.
    void updateRenderData();
    QVector3D roomDimensions();
    // A fixed orthographic view becomes the free view at the camera it shows.
    void leaveFixedView();
    void pick(const QPoint& at);

    std::shared_ptr<Room> room;
    RoomRenderer renderers[2];
    SelectTarget selectTarget;
    QPointer<RenderWorker> renderWorker;
    QPointer<PrepareWorker> prepareWorker;
    QPointer<SelectWorker> selectWorker;
    unsigned readFramebuffer = 0;
    mutable std::mutex renderDataMutex;
    RenderData renderData;
    std::mutex snapshotMutex;
    RenderData snapshotRenderData;
    int lastMouseX = 0, lastMouseY = 0;
    int frames = 0;
    bool started = false;
    bool glInitialised = false;
    bool startFinished_ = false;
    bool roomReset = true;
    bool framePending = false;
    int nextRenderer = 0, lastRendered = 0;
    // Changes counted on the GUI thread: the count each renderer's frame was prepared at, and
    // the one of the frame shown.
    uint64_t changeSerial = 1, shownChange = 0;
    uint64_t rendererSerial[2] = {0, 0};
    QString status;
    QString glInfo;
    qreal pixelRatio = 0;   // the ratio the frames' size was last taken at
    int logicalWidth = 0, logicalHeight = 0;
    QVector3D roomDatum;
    bool cameraFitted = false;   // still the fitted camera: nothing has moved it since
    bool ignoreNextProjection = false;
    bool cameraChanged = true;   // the frames take the camera again at the next frame start
    OpenGLVersion glVersion = GL3;   // the render path, fixed for the life of the view
    std::unique_ptr<CameraState> dmxCamera;   // the DMX camera last followed
    bool dmxCameraOn = false;     // it is active now
    bool initialised_ = false;
    QMetaObject::Connection contextConnection;
};

}  // namespace Vis
