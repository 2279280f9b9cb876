#include "vis/view/view.h"

#include <algorithm>
#include <cmath>

#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLFunctions_3_3_Core>
#include <QPainter>
#include <QPointer>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include "vis/focus_line.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/select_id.h"
#include "vis/settings.h"
#include "vis/view/dmx_camera.h"
#include "vis/vis_hooks.h"
#include "vis/view/view_gl_info.h"
#include "core/input/console_log.h"
#include "vis/object_mesh.h"
#include "vis/shader_programs.h"

// What the view's and its workers' queued signals carry.
Q_DECLARE_METATYPE(Vis::SharedRenderDataGL2*)
Q_DECLARE_METATYPE(Vis::SharedRenderDataGL3*)
Q_DECLARE_METATYPE(Vis::OpenGLVersion)

namespace Vis {

namespace {

// Only the beams light a snapshot: the palette's look, not the room.
constexpr float snapshot_beam_brightness = 0.8f, snapshot_room_brightness = 0.0f;

QSurfaceFormat view_format(bool newRendering) {
    QSurfaceFormat f;
    if (newRendering) {
        f.setVersion(3, 3);
        f.setProfile(QSurfaceFormat::CoreProfile);
    } else {
        f.setVersion(2, 0);
        f.setProfile(QSurfaceFormat::NoProfile);
        f.setOption(QSurfaceFormat::DeprecatedFunctions);
    }
    f.setDepthBufferSize(24);
    f.setSamples(0);
    return f;
}

constexpr uint32_t new_rendering_option = 0x400;

// A request the GUI thread waits for: only to a running thread, which will answer it.
template <typename Worker, typename Slot, typename... Args>
bool call_and_wait(Worker* worker, Slot slot, Args... args) {
    if (!worker || !worker->thread() || !worker->thread()->isRunning()) return false;
    QMetaObject::invokeMethod(worker, [=] { (worker->*slot)(args...); }, Qt::BlockingQueuedConnection);
    return true;
}

}  // namespace

View::View(std::shared_ptr<Room> r, OpenGLVersion version, QWidget* parent)
    : QOpenGLWidget(parent), room(std::move(r)), glVersion(version) {
    const bool newRendering = glVersion == GL3;
    // Every frame covers the whole widget: nothing of what lies beneath is drawn first.
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    qRegisterMetaType<Vis::RenderData*>("RenderData*");
    qRegisterMetaType<Vis::RoomRenderer*>("RoomRenderer*");
    qRegisterMetaType<Vis::SharedRenderDataGL2*>("SharedRenderDataGL2*");
    qRegisterMetaType<Vis::SharedRenderDataGL3*>("SharedRenderDataGL3*");
    qRegisterMetaType<std::shared_ptr<Vis::RoomRenderer>>("std::shared_ptr<RoomRenderer>");
    qRegisterMetaType<Vis::OpenGLVersion>("OpenGLVersion");
    qRegisterMetaType<GLuint>("GLuint");
    setFormat(view_format(newRendering));
    glInfo = requested_format_text(format());
    log_printf("Visualiser View created: %s", log_form(glInfo).constData());
    setMouseTracking(false);
    renderWorker = new RenderWorker();
    prepareWorker = new PrepareWorker();
    prepareWorker->room = room;
    prepareWorker->previewImages = &renderWorker->previewImages;
    TextureStore* store = &renderWorker->textureStore;
    prepareWorker->textureLoader = [store](const QString& path) { return store->requestTexture(path); };
    selectWorker = new SelectWorker(&selectTarget);
    // Only the shader path draws a select target; the fixed-function path's worker gets no context.
    if (newRendering) renderWorker->selectTarget = &selectTarget;
    vis_add_view();
    renderData.mutex = &renderDataMutex;
    renderData.glPath = newRendering ? 1 : 0;
    snapshotRenderData.mutex = &snapshotMutex;
    {
        // Every snapshot: 256 x 256 at ratio 1, only the beams lit. The view's own camera,
        // brightness and size never reach it.
        RenderData& snap = snapshotRenderData;
        snap.viewportWidth = snap.viewportHeight = snapshot_render_size;
        // The view's convention: the settings' middle brightness is the renderer's own strength.
        snap.beamBrightness = 2.0f * snapshot_beam_brightness;
        snap.roomBrightness = snapshot_room_brightness;
        snap.glPath = newRendering ? 1 : 0;
        snap.dirty = 1;
    }
    for (int i = 0; i < 2; ++i) {
        renderers[i].rendererId = uint32_t(i);
        renderers[i].clearObjects();
        renderers[i].initialised = true;
    }
    loadDimensions();
    resetCameraViews();
    if (room) {
        connect(room.get(), &Room::roomHasBeenCreated, this, &View::roomHasReset);
        connect(room.get(), &Room::dimensionsChanged, this, &View::setViewportChanged);
        connect(room.get(), &Room::newShowFile, this, &View::resetCameraViews);
        connect(room.get(), &Room::datumChanged, this, &View::setRoomDatum);
        // A pass that changed the look counts as a change the frames have yet to show.
        connect(room.get(), &Room::roomHasBeenUpdated, this, [this] {
            if (room->lookChanged) ++changeSerial;
        });
        connect(room.get(), &Room::roomHasBeenUpdated, this, &View::startPreparingNextFrame);
        connect(room.get(), &Room::snapshotRequested, this, &View::requestSnapshot);
        connect(renderWorker.data(), &RenderWorker::snapshotComplete, room.get(), &Room::snapshotComplete,
                Qt::QueuedConnection);
    } else {
        log_printf_plain("Creating Visualiser Widget with no Visualiser Room");
    }
    RenderWorker* rw = renderWorker;
    PrepareWorker* pw = prepareWorker;
    connect(this, &View::prepareRenderGL2, pw, &PrepareWorker::prepareForRenderGL2);
    connect(this, &View::prepareRenderGL3, pw, &PrepareWorker::prepareForRenderGL3);
    connect(pw, &PrepareWorker::donePreparingForRenderGL2, rw, &RenderWorker::doRenderGL2);
    connect(pw, &PrepareWorker::donePreparingForRenderGL3, rw, &RenderWorker::doRenderGL3);
    connect(this, &View::requestSnapshotGL2, rw, &RenderWorker::initialiseSnapshotGL2);
    connect(this, &View::requestSnapshotGL3, rw, &RenderWorker::initialiseSnapshotGL3);
    connect(rw, &RenderWorker::requestPrepareSnapshotGL2, pw, &PrepareWorker::prepareForSnapshotGL2);
    connect(rw, &RenderWorker::requestPrepareSnapshotGL3, pw, &PrepareWorker::prepareForSnapshotGL3);
    connect(pw, &PrepareWorker::donePreparingForSnapshotGL2, rw, &RenderWorker::doSnapshotGL2);
    connect(pw, &PrepareWorker::donePreparingForSnapshotGL3, rw, &RenderWorker::doSnapshotGL3);
    connect(rw, &RenderWorker::beginningRender, this, &View::renderBegun, Qt::QueuedConnection);
    connect(rw, &RenderWorker::doneRendering, this, &View::renderDone, Qt::QueuedConnection);
    connect(rw, &RenderWorker::beginningSnapshot, this, &View::snapshotBegun, Qt::QueuedConnection);
    connect(rw, &RenderWorker::fpsChanged, this, &View::fpsChanged, Qt::QueuedConnection);
    connect(rw, &RenderWorker::snapshotPicture, this, &View::writeSnapshotIcon, Qt::QueuedConnection);
    connect(this, &View::requestInitialiseLogger, rw, &RenderWorker::initialiseLogger);
    connect(this, &View::requestInitialiseSharedDataGL2, rw, &RenderWorker::initialiseSharedDataGL2, Qt::BlockingQueuedConnection);
    connect(this, &View::requestInitialiseSharedDataGL3, rw, &RenderWorker::initialiseSharedDataGL3, Qt::BlockingQueuedConnection);
    connect(this, &View::requestInitialiseRendererGL2, rw, &RenderWorker::initialiseRendererGL2, Qt::QueuedConnection);
    connect(this, &View::requestInitialiseRendererGL3, rw, &RenderWorker::initialiseRendererGL3, Qt::QueuedConnection);
    connect(this, &View::requestShutdownRendererGL2, rw, &RenderWorker::shutdownRendererGL2, Qt::QueuedConnection);
    connect(this, &View::requestShutdownRendererGL3, rw, &RenderWorker::shutdownRendererGL3, Qt::QueuedConnection);
    connect(this, &View::requestDeleteSharedDataGL2, rw, &RenderWorker::deleteSharedDataGL2, Qt::QueuedConnection);
    connect(this, &View::requestDeleteSharedDataGL3, rw, &RenderWorker::deleteSharedDataGL3, Qt::QueuedConnection);
    connect(this, &View::requestDeleteRenderContext, rw, &RenderWorker::deleteContext, Qt::BlockingQueuedConnection);
    if (selectWorker) {
        connect(this, &View::requestInitialiseGLSelect, selectWorker.data(), &SelectWorker::initialiseGL);
        connect(this, &View::requestDeleteSelectContext, selectWorker.data(), &SelectWorker::deleteContext,
                Qt::BlockingQueuedConnection);
        connect(this, &View::requestSelectItemAtPos, selectWorker.data(), &SelectWorker::selectTargetAtPos);
        connect(rw, &RenderWorker::selectTextureChanged, selectWorker.data(), &SelectWorker::setSelectTexture);
        connect(selectWorker.data(), &SelectWorker::targetSelected, this, &View::itemClicked, Qt::QueuedConnection);
        selectWorker->moveToThread(vis_start_prepare_thread());
    }
    prepareWorker->moveToThread(vis_start_prepare_thread());
    renderWorker->moveToThread(vis_start_render_thread());
    FocusLineData* line = vis_get_focus_line_data();
    connect(line, &FocusLineData::activeChanged, this, &View::setFocusLineActive);
    connect(line, &FocusLineData::allChanged, this, &View::setFocusLineData);
    if (line->active) {
        setFocusLineActive(true);
        setFocusLineData(line->position, line->yRotation, line->zRotation, line->length);
    }
}

void View::setFocusLineActive(bool active) {
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        if (bool(renderData.focusLineActive) == active) return;
        renderData.focusLineActive = active ? 1 : 0;
        ++renderData.version;
    }
    changed();
}

void View::setFocusLineData(const QVector3D& position, float yRotation, float zRotation, float length) {
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        renderData.focusLinePosition = position;
        renderData.focusLineYRotation = yRotation;
        renderData.focusLineZRotation = zRotation;
        renderData.focusLineLength = length;
        ++renderData.version;
    }
    changed();
}

View::~View() {
    // The base class destroys the context later, when this part of the view is gone already.
    disconnect(contextConnection);
    contextAboutToBeDestroyed();
    shutdownWorkers();
    vis_remove_view();
}

void View::shutdownWorkers() {
    QThread* gui = QThread::currentThread();
    if (renderWorker) renderWorker->shuttingDown = true;
    if (prepareWorker) prepareWorker->shuttingDown = true;
    // Every request queued to the prepare thread before this point is done once this returns:
    // none of them touches the renderers afterwards.
    // A blocking request to a thread that has stopped would never return.
    const auto running = [](QObject* worker) { return worker->thread() && worker->thread()->isRunning(); };
    if (selectWorker) {
        if (running(selectWorker)) Q_EMIT requestDeleteSelectContext(gui);
        selectWorker->deleteSurface();
        selectWorker->deleteLater();
    }
    if (prepareWorker) {
        call_and_wait(prepareWorker.data(), &PrepareWorker::flush);
        prepareWorker->deleteLater();
    }
    if (renderWorker) {
        RenderWorker* rw = renderWorker;
        if (running(rw)) {
            for (RoomRenderer& r : renderers) {
                if (glVersion == GL3) Q_EMIT requestShutdownRendererGL3(&r);
                else Q_EMIT requestShutdownRendererGL2(&r);
            }
            if (glVersion == GL3) Q_EMIT requestDeleteSharedDataGL3();
            else Q_EMIT requestDeleteSharedDataGL2();
            // Waits for the requests before it, so the renderers are freed while they still exist.
            Q_EMIT requestDeleteRenderContext(gui);
        } else {
            log_printf_plain("3D view: the render thread had stopped; its GL objects are left to the driver");
        }
        rw->deleteSurface();
        rw->deleteLater();
    }
}

void View::setCamera(const OrbitCamera& c) {
    camera = c;
    camera.clampAll(roomDimensions());
    applyCamera();
}

void View::applyCamera() {
    if (!((projection & 0x10) && dmxCamera)) renderCamera = camera.toRenderCamera(projection);
    cameraFitted = false;
    cameraChanged = true;
    changed();
}

void View::clampField(float OrbitCamera::*field, const QVector3D& dims) {
    // Only this field is bounded: the others keep what they hold (a fixed view's distance 0).
    OrbitCamera bounded = camera;
    bounded.clampAll(dims);
    camera.*field = bounded.*field;
}

void View::adjustField(float OrbitCamera::*field, float step, void (View::*signal)(float)) {
    if (step > -0.00001f && step < 0.00001f) return;
    if (!std::isfinite(step)) return;
    const QVector3D dims = roomDimensions();
    camera.*field += step;
    clampField(field, dims);
    applyCamera();
    Q_EMIT(this->*signal)(camera.*field);
}

void View::setRoomDatum(const QVector3D& datum) {
    const QVector3D by = datum - roomDatum;
    renderCamera.eyeX += by.x();
    renderCamera.eyeY += by.y();
    renderCamera.eyeZ += by.z();
    roomDatum = datum;
}

void View::signalCameraValues() {
    Q_EMIT azimuthChanged(camera.azimuth);
    Q_EMIT elevationChanged(camera.elevation);
    Q_EMIT distanceChanged(camera.distance);
    Q_EMIT targetXChanged(camera.targetX);
    Q_EMIT targetYChanged(camera.targetY);
    Q_EMIT targetZChanged(camera.targetZ);
    Q_EMIT zoomChanged(camera.zoom);
    Q_EMIT projectionChanged(projection, true);
}

QVector3D View::roomDimensions() {
    std::lock_guard<std::mutex> hold(renderDataMutex);
    return renderData.roomDimensions;
}

void View::adjustAzimuth(float step) { adjustField(&OrbitCamera::azimuth, step, &View::azimuthChanged); }

void View::adjustElevation(float step) { adjustField(&OrbitCamera::elevation, step, &View::elevationChanged); }

void View::adjustDistance(float step) { adjustField(&OrbitCamera::distance, step, &View::distanceChanged); }

void View::adjustZoom(float step) { adjustField(&OrbitCamera::zoom, step, &View::zoomChanged); }

void View::adjustTargetX(float step) { adjustField(&OrbitCamera::targetX, step, &View::targetXChanged); }

void View::adjustTargetY(float step) { adjustField(&OrbitCamera::targetY, step, &View::targetYChanged); }

void View::adjustTargetZ(float step) { adjustField(&OrbitCamera::targetZ, step, &View::targetZChanged); }

void View::setCameraParams(float x, float y, float z, float azimuth, float elevation, float distance, float zoom) {
    camera.targetX = x, camera.targetY = y, camera.targetZ = z;
    camera.azimuth = azimuth;
    camera.elevation = elevation;
    camera.distance = distance;
    camera.zoom = zoom;
    camera.clampAll(roomDimensions());
    applyCamera();
    signalCameraValues();
}

void View::setProjection(int32_t p) {
    if (applyProjection(p)) applyCamera();
    signalCameraValues();
}

bool View::applyProjection(int32_t p) {
    if (ignoreNextProjection) {
        // The echo of the view's own switch to the free view, coming back through the settings.
        ignoreNextProjection = false;
        return false;
    }
    if (p == projection) return false;
    if (projection == Perspective) perspectiveCamera = camera;
    if (projection == FreeView) freeCamera = camera;
    projection = p;
    if (p == Perspective) {
        camera = perspectiveCamera;
    } else if (p == FreeView) {
        camera = freeCamera;
    } else if (p == TopView || p == FrontView || p == SideView) {
        // Straight down, from the front, from the side; orthographic, so the whole room shows.
        OrbitCamera c;
        c.azimuth = p == SideView ? -90.0f : 0.0f;
        c.elevation = p == TopView ? -90.0f : 0.0f;
        camera = c;
    }
    cameraChanged = true;
    return true;
}

void View::leaveFixedView() {
    if (projection != TopView && projection != FrontView && projection != SideView) return;
    projection = FreeView;
    ignoreNextProjection = true;
    Q_EMIT projectionChanged(FreeView, true);
}

void View::setSelectMode(SelectMode mode) {
    // Picking needs the shader path's select target: the fixed-function path stays in camera mode.
    if (glVersion != GL3) return;
    if (mode < MoveCamera || mode > SelectElements || mode == selectMode) return;
    selectMode = mode;
    Q_EMIT selectModeChanged(mode);
}

void View::setRenderOptions(uint32_t options) {
    storeRenderOptions(options);
    changed();
}

void View::storeRenderOptions(uint32_t options) {
    std::lock_guard<std::mutex> hold(renderDataMutex);
    renderData.renderOptions = options;
    renderData.dirty = 1;
    ++renderData.version;
    std::lock_guard<std::mutex> holdSnapshot(snapshotMutex);
    snapshotRenderData.renderOptions = options;
    snapshotRenderData.dirty = 1;
    ++snapshotRenderData.version;
}

void View::setBeamBrightness(float value) {
    beamBrightness = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.5f;
    changed();
}

void View::setRoomBrightness(float value) {
    roomBrightness = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
    changed();
}

void View::updateRenderData() {
    // A new pixel ratio alone (the window moved to another screen) brings no resize.
    if (const qreal ratio = devicePixelRatioF(); logicalWidth > 0 && ratio != pixelRatio)
        storeViewSize(logicalWidth, logicalHeight, ratio);
    const bool dmx = dmxCameraOn && dmxCamera;
    const float beam = dmx ? dmx_camera_beam_brightness(*dmxCamera) : beamBrightness;
    const float roomLight = dmx ? dmx_camera_room_brightness(*dmxCamera) : roomBrightness;
    // The settings' middle value draws the beams at the renderer's own strength.
    renderData.beamBrightness = 2.0f * beam;
    renderData.roomBrightness = roomLight;
    renderData.version += 2;
    if (cameraChanged) {
        cameraChanged = false;
        const bool wasOrthographic = renderData.orthographic;
        renderCamera.writeTo(renderData);
        renderData.version += 2;
        if (bool(renderData.orthographic) != wasOrthographic) ++renderData.version;
    }
}

QString View::sourceName(uint16_t s) {
    static const char* const names[] = {"Output", "Blind Programmer", "Playback", "Next GO", "Programmer Only"};
    return s < 5 ? QObject::tr(names[s]) : QString();
}

void View::setSource(uint16_t s) {
    if (s == source) return;
    source = s;
    Q_EMIT sourceNameChanged(sourceName(s));
}

void View::connectSettings(Settings* settings, bool follow) {
    if (!settings) return;
    setRenderOptions(settings->renderOptions);
    setBeamBrightness(settings->beamBrightness);
    setRoomBrightness(settings->roomBrightness);
    connect(settings, &Settings::renderOptionsChanged, this, &View::setRenderOptions);
    connect(settings, &Settings::beamBrightnessChanged, this, &View::setBeamBrightness);
    connect(settings, &Settings::roomBrightnessChanged, this, &View::setRoomBrightness);
    connect(settings, &Settings::startReducedGPUQueue, this, &View::setSlowGUIThread);
    connect(this, &View::resetReduceGPUQueue, settings, &Settings::resetReduceGPUQueue);
    setSource(settings->source);
    if (follow) {
        connect(settings, &Settings::projectionChanged, this, &View::setProjection);
        connect(settings, &Settings::resetCamera, this, &View::resetCameraViews);
        connect(settings, &Settings::sourceChanged, this, &View::setSource);
        connect(this, &View::projectionChanged, settings, &Settings::setProjection);
        connect(this, &View::DMXCameraEnabled, settings, &Settings::DMXCameraOn);
        connect(this, &View::DMXCameraDisabled, settings, &Settings::DMXCameraOff);
    } else {
        // No settings echo a drag's switch to the free view: the view swallows its own, or the
        // next projection asked for would be lost. Not wired to setProjection itself: that
        // announces the projection again, which would call it again without end.
        connect(this, &View::projectionChanged, this, [this] { ignoreNextProjection = false; });
    }
}

QPointF View::roomPointToPixel(const QVector3D& point) const {
    QMatrix4x4 vp;
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        vp = renderData.vpMatrix;
    }
    const QVector3D ndc = vp.map(point);
    return QPointF((ndc.x() + 1) * 0.5 * width(), (1 - ndc.y()) * 0.5 * height());
}

void View::loadDimensions() {
    if (!room) return;
    QVector3D dims;
    ::withMutex(room.get(), [&] { dims = room->dimensions; });
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        renderData.setRoomDimensions(dims);
        renderData.dirty = 1;
        ++renderData.version;
    }
    loadSnapshotDimensions(dims);
    // A room of more than 26.5 km corner to corner lets the eye go back further: the bound grows
    // with the diagonal / 53.130104 and never shrinks with a smaller room.
    const float reach = dims.length() / 53.130104f;
    if (reach > 500 && reach > camera.maxDistance) camera.maxDistance = reach;
    roomReset = true;
    cameraChanged = true;
    changed();
}

void View::roomHasReset() { loadDimensions(); }

void View::setViewportChanged() {
    cameraChanged = true;
    changed();
}

void View::resetCameraViews() {
    RenderCamera fitted, free;
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        fitted.fitRoom(renderData);
        free.freeDefault();
    }
    perspectiveCamera.fromRenderCamera(fitted);
    freeCamera.fromRenderCamera(free);
    freeCamera.azimuth = std::clamp(freeCamera.azimuth - 20, -180.0f, 180.0f);
    freeCamera.elevation = std::clamp(freeCamera.elevation - 20, -90.0f, 90.0f);
    camera = perspectiveCamera;
    if (!((projection & 0x10) && dmxCamera)) renderCamera = camera.toRenderCamera(projection);
    signalCameraValues();
    cameraChanged = true;
    cameraFitted = true;
    changed();
}

void View::loadSnapshotDimensions(const QVector3D& dims) {
    std::lock_guard<std::mutex> hold(snapshotMutex);
    snapshotRenderData.setRoomDimensions(dims);
    snapshotRenderData.viewportWidth = snapshotRenderData.viewportHeight = snapshot_render_size;
    RenderCamera fitted;
    fitted.fitRoom(snapshotRenderData);
    fitted.writeTo(snapshotRenderData);
    ++snapshotRenderData.version;
}

void View::changed() { ++changeSerial; }

void View::startPreparingNextFrame() {
    if (!isVisible() || visibleRegion().isEmpty() || !started || !renderWorker || !prepareWorker) return;
    if (framePending) return;
    RoomRenderer& next = renderers[nextRenderer];
    if (!next.rendererReady.load()) return;
    followDMXCamera();
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        updateRenderData();
    }
    framePending = true;
    rendererSerial[nextRenderer] = changeSerial;
    if (glVersion == GL3) Q_EMIT prepareRenderGL3(&next, &renderData, roomReset);
    else Q_EMIT prepareRenderGL2(&next, &renderData, roomReset);
}

void View::renderBegun(uint id) {
    if (id > 1) return;
    framePending = false;
    roomReset = false;
    nextRenderer = 1 - int(id);
}

void View::snapshotBegun() {
    // The snapshot's draw has released the worker's textures for the reset room: the live frames
    // need not do it again.
    roomReset = false;
}

void View::renderDone(uint id) {
    checkSlowGUIThread();
    if (id > 1) return;
    renderers[id].hasFrame = true;
    lastRendered = int(id);
    renderers[1 - id].hasFrame = false;
    shownChange = rendererSerial[id];
    ++frames;
    update();
    QTimer::singleShot(0, Qt::PreciseTimer, this, &View::startPreparingNextFrame);
}

void View::setSlowGUIThread() {
    slowFramesLeft = 5;
    setReducedGPUQueue(true);
}

void View::checkSlowGUIThread() {
    if (slowFramesLeft == 0 || --slowFramesLeft > 0) return;
    setReducedGPUQueue(false);
    Q_EMIT resetReduceGPUQueue();
}

void View::setReducedGPUQueue(bool reduced) {
    for (RoomRenderer& r : renderers) {
        r.splitBeamDraws = reduced;
        r.drawsPerWait = reduced ? 0 : 10;
    }
}

void View::showEvent(QShowEvent* event) {
    ++changeSerial;
    startPreparingNextFrame();
    QOpenGLWidget::showEvent(event);
}

QString View::initialiseGL() {
    if (!renderWorker || !prepareWorker) {
        log_printf_plain("Visualiser Widget workers not allocated");
        return "the workers are gone";
    }
    // From here on a failure is shown once: the next context does not start the set-up again.
    glInitialised = true;
    QOpenGLContext* widgetContext = context();
    const QSurfaceFormat got = widgetContext->format();
    const QString surface = surface_format_text(got);
    glInfo += surface;
    log_printf("Visualiser View init:%s", log_form(surface).constData());
    // A driver without the path's functions fails further on, where they are resolved.
    if (got.version() < (glVersion == GL3 ? qMakePair(3, 3) : qMakePair(2, 0))) {
        log_printf_plain("OpenGL version is not sufficient.");
        return QString("OpenGL %1.%2 is below %3").arg(got.majorVersion()).arg(got.minorVersion()).arg(glVersion == GL3 ? "3.3" : "2.0");
    }
    // The workers' contexts share the widget's objects: the frame drawn on the render thread is
    // the texture the widget copies, and the select texture is read on the prepare thread.
    auto* renderContext = new QOpenGLContext();
    renderContext->setFormat(got);
    renderContext->setShareContext(widgetContext);
    if (!renderContext->create()) {
        log_printf_plain("Visualiser render GL context is not valid.");
        delete renderContext;
        return "the render context is not valid";
    }
    renderContext->moveToThread(renderWorker->thread());
    delete renderWorker->context;
    renderWorker->context = renderContext;
    renderWorker->initialiseSurface();
    if (glVersion == GL3 && selectWorker) {
        auto* selectContext = new QOpenGLContext();
        selectContext->setFormat(got);
        selectContext->setShareContext(widgetContext);
        if (selectContext->create()) {
            selectContext->moveToThread(selectWorker->thread());
            delete selectWorker->context;
            selectWorker->context = selectContext;
            selectWorker->initialiseSurface();
            Q_EMIT requestInitialiseGLSelect();
        } else {
            log_printf_plain("Select context was not created.");
            delete selectContext;
        }
    }
    // The widget's own function set draws every frame onto the screen: without it nothing shows.
    QAbstractOpenGLFunctions* own = glVersion == GL3
                                        ? static_cast<QAbstractOpenGLFunctions*>(widgetContext->versionFunctions<QOpenGLFunctions_3_3_Core>())
                                        : static_cast<QAbstractOpenGLFunctions*>(widgetContext->versionFunctions<QOpenGLFunctions_2_0>());
    if (!own || !own->initializeOpenGLFunctions()) {
        log_printf_plain(own ? "Failed to initialise OpenGL functions.  Possible graphics driver issue, try updating drivers."
                            : "Could not create OpenGL functions.");
        log_printf_plain("Could not create OpenGL function pointers.  Probable driver issue.");
        return "the view's OpenGL functions are missing";
    }
    // What the driver is, for the log and the About box.
    for (const QString& part : {context_strings_text(), context_limits_text()}) {
        glInfo += part;
        log_printf("Visualiser View init:%s", log_form(part).constData());
    }
    if (glVersion == GL3) {
        const QString wait = server_wait_timeout_text();
        glInfo += wait;
        log_printf("Visualiser View init GL3:%s", log_form(wait).constData());
    }
    // The shared data (programs, textures) are made while the GUI thread waits; the renderers
    // follow on the render thread, and frames start once they are ready.
    RenderWorker* rw = renderWorker;
    Q_EMIT requestInitialiseLogger();
    if (glVersion == GL3) {
        Q_EMIT requestInitialiseSharedDataGL3();
        for (RoomRenderer& r : renderers) Q_EMIT requestInitialiseRendererGL3(&r);
    } else {
        Q_EMIT requestInitialiseSharedDataGL2();
        for (RoomRenderer& r : renderers) Q_EMIT requestInitialiseRendererGL2(&r);
    }
    Q_EMIT finishedInitialising();
    if (!(glVersion == GL3 ? rw->sharedGL3.ready : rw->sharedGL2.initialised))
        return rw->error.isEmpty() ? QStringLiteral("the shared render data could not be made") : rw->error;
    return {};
}

void View::startFailed(const QString& reason) {
    startFinished_ = true;
    status = "Could not start renderer";
    const bool gl3 = glVersion == GL3;
    update();
    // The owner may well delete this view in answer: never from inside its own GL set-up. Views
    // made afterwards take the fixed-function path; the owners that rebuild their views on that
    // delete this one there, so nothing of it is touched after the switch.
    // The box has no parent: its wait may outlive this view when the owner rebuilds meanwhile.
    QPointer<View> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, reason, gl3] {
            QMessageBox::critical(nullptr, tr("Could not start renderer"),
                                  tr("You may need to update your graphics drivers."), QMessageBox::Ok);
            if (self) Q_EMIT self->initialisationFailed(reason);
            if (gl3) vis_get_settings()->setRenderOption(new_rendering_option, false);
        },
        Qt::QueuedConnection);
}

void View::initializeGL() {
    makeCurrent();
    if (!glInitialised) {
        const QString reason = initialiseGL();
        makeCurrent();
        startFinished_ = true;
        if (reason.isEmpty()) {
            started = true;
            initialised_ = true;
            status.clear();
        } else {
            startFailed(reason);
        }
    }
    if (glVersion == GL3) {
        auto* gl = context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
        if (!gl || !gl->initializeOpenGLFunctions()) log_printf_plain("Failed to initialise OpenGL functions");
    } else {
        setUpReadFramebufferGL2();
    }
    disconnect(contextConnection);
    contextConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &View::contextAboutToBeDestroyed,
                                Qt::DirectConnection);
}

void View::setUpReadFramebufferGL2() {
    if (readFramebuffer) log_printf_plain("Read Target framebuffer already exists.");
    if (renderWorker) {
        const FramebufferFunctions& fb = renderWorker->sharedGL2.framebufferFunctions;
        if (fb.ok) {
            fb.genFramebuffers(1, &readFramebuffer);
            fb.bindFramebuffer(GL_FRAMEBUFFER, readFramebuffer);
            fb.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, renderers[nextRenderer].outputTexture, 0);
            fb.bindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        } else {
            log_printf_plain("Could not set up target FBO as framebuffer functions are not initialised.");
        }
    }
    cameraChanged = true;
}

void View::storeViewSize(int w, int h, qreal ratio) {
    logicalWidth = w, logicalHeight = h, pixelRatio = ratio;
    // Cut towards zero, as the copy onto the widget takes the widget's size in device pixels.
    renderData.viewportWidth = std::max(1, int(ratio * w));
    renderData.viewportHeight = std::max(1, int(ratio * h));
    renderData.dirty = 1;
    ++renderData.version;
}

void View::resizeEvent(QResizeEvent* event) {
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        const qreal ratio = devicePixelRatioF();
        if (width() != logicalWidth || height() != logicalHeight || ratio != pixelRatio) storeViewSize(width(), height(), ratio);
    }
    cameraChanged = true;
    // The view is sized only after it is made: a camera nothing has moved since it was fitted
    // is fitted again at the size the room is seen at.
    if (cameraFitted) resetCameraViews();
    changed();
    QOpenGLWidget::resizeEvent(event);
}

bool View::event(QEvent* e) {
    const bool handled = QOpenGLWidget::event(e);
    // On another screen the pixel ratio may differ: the next frame is drawn at the new size.
    if (e->type() == QEvent::ScreenChangeInternal) changed();
    return handled;
}

void View::paintGL() {
    if (!started && !startFinished_) {
        context()->functions()->glClearColor(0, 0, 0, 1);
        context()->functions()->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (!started) {
        QPainter p(this);
        p.fillRect(rect(), QColor(24, 24, 24));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, status);
        return;
    }
    RoomRenderer& shown = renderers[lastRendered];
    QOpenGLFunctions* f = context()->functions();
    const qreal ratio = devicePixelRatioF();
    const int dw = int(ratio * width()), dh = int(ratio * height());
    if (!shown.hasFrame.load() || !shown.outputTexture) {
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The frame's texture, as drawn at its own size, onto the widget at the widget's size.
    if (glVersion == GL3) {
        QOpenGLFunctions_3_3_Core* gl = context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
        if (!gl) return;
        if (void* done = shown.frameFence.exchange(nullptr)) {
            // The operator's cure for flickering beams: every GL command drawn before the copy.
            if (extraFinishes()) gl->glFinish();
            gl->glFlush();
            gl->glWaitSync(static_cast<GLsync>(done), 0, GL_TIMEOUT_IGNORED);
            gl->glDeleteSync(static_cast<GLsync>(done));
        }
        if (!readFramebuffer) {
            // Only ever read from: nothing is drawn into it.
            gl->glGenFramebuffers(1, &readFramebuffer);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer);
            gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shown.outputTexture, 0);
            gl->glDrawBuffer(GL_NONE);
            gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
        }
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shown.outputTexture, 0);
        gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        gl->glBlitFramebuffer(0, 0, shown.outputWidth, shown.outputHeight, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        // The render thread waits for this copy before it draws into the renderer again.
        if (void* old = shown.frameFence.exchange(gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)))
            gl->glDeleteSync(static_cast<GLsync>(old));
        gl->glFlush();
    } else {
        // The render worker's entry points; the read framebuffer was made with the context.
        if (!renderWorker || !readFramebuffer || !defaultFramebufferObject()) return;
        const FramebufferFunctions& fb = renderWorker->sharedGL2.framebufferFunctions;
        if (!fb.ok) return;
        fb.bindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        fb.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shown.outputTexture, 0);
        fb.bindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        fb.blitFramebuffer(0, 0, shown.outputWidth, shown.outputHeight, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        fb.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        fb.bindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        // No fences on this path: the copy is done before the renderer can be drawn into again.
        f->glFinish();
    }
}

bool View::extraFinishes() const {
    std::lock_guard<std::mutex> hold(renderDataMutex);
    return (renderData.renderOptions & render_option_extra_gl_finishes) != 0;
}

void View::contextAboutToBeDestroyed() {
    if (!context() || !readFramebuffer) return;
    makeCurrent();
    if (glVersion == GL3) {
        if (auto* gl = context()->versionFunctions<QOpenGLFunctions_3_3_Core>()) gl->glDeleteFramebuffers(1, &readFramebuffer);
    } else if (renderWorker && renderWorker->sharedGL2.framebufferFunctions.ok) {
        renderWorker->sharedGL2.framebufferFunctions.deleteFramebuffers(1, &readFramebuffer);
    }
    readFramebuffer = 0;
    doneCurrent();
}

void View::mousePressEvent(QMouseEvent* event) {
    // A select mode picks at once, where the press lands; the camera mode never picks.
    if (selectMode == SelectFixtures || selectMode == SelectElements) pick(event->pos());
    lastMouseX = qRound(event->localPos().x());
    lastMouseY = qRound(event->localPos().y());
    QOpenGLWidget::mousePressEvent(event);
}

void View::mouseMoveEvent(QMouseEvent* event) {
    if (selectMode != MoveCamera || (projection & 0x10)) {
        event->ignore();
        return;
    }
    const Qt::MouseButtons b = event->buttons();
    if (!(b & (Qt::LeftButton | Qt::RightButton))) return;
    leaveFixedView();
    const int x = event->pos().x(), y = event->pos().y();
    const float dx = float(lastMouseX - x), dy = float(lastMouseY - y);
    const Qt::KeyboardModifiers m = event->modifiers();
    const QVector3D dims = roomDimensions();
    if ((b & Qt::LeftButton) && m == Qt::NoModifier) {
        camera.azimuth += dx * 0.1f;
        camera.elevation += dy * 0.1f;
        clampField(&OrbitCamera::azimuth, dims);
        clampField(&OrbitCamera::elevation, dims);
        Q_EMIT azimuthChanged(camera.azimuth);
        Q_EMIT elevationChanged(camera.elevation);
    } else if ((b & Qt::LeftButton) && m == Qt::ShiftModifier) {
        camera.pan(dx * 0.03f, dy * 0.03f, dims);
        Q_EMIT targetXChanged(camera.targetX);
        Q_EMIT targetYChanged(camera.targetY);
        Q_EMIT targetZChanged(camera.targetZ);
    } else if (!(b & Qt::LeftButton) && m == Qt::NoModifier) {
        camera.distance += dy * 0.03f;
        clampField(&OrbitCamera::distance, dims);
        Q_EMIT distanceChanged(camera.distance);
    } else if (!(b & Qt::LeftButton) && m == Qt::ShiftModifier) {
        camera.zoom += dy * 0.03f;
        clampField(&OrbitCamera::zoom, dims);
        Q_EMIT zoomChanged(camera.zoom);
    }
    lastMouseX = x, lastMouseY = y;
    applyCamera();
}

void View::wheelEvent(QWheelEvent* event) {
    if (selectMode != MoveCamera || (projection & 0x10)) {
        event->ignore();
        return;
    }
    leaveFixedView();
    const int delta = event->angleDelta().y();
    if (event->modifiers() == Qt::NoModifier) {
        // Forwards, away from the operator, moves in towards the target.
        camera.distance += float(delta) * 0.022222223f;
        clampField(&OrbitCamera::distance, roomDimensions());
        Q_EMIT distanceChanged(camera.distance);
    } else if (event->modifiers() == Qt::ShiftModifier) {
        camera.zoom -= float(delta) * 0.0022222223f;
        clampField(&OrbitCamera::zoom, roomDimensions());
        Q_EMIT zoomChanged(camera.zoom);
    } else {
        event->ignore();
    }
    applyCamera();
}

QPoint pick_point(const QPoint& at, qreal ratio) {
    return QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio));
}

void View::pick(const QPoint& at) {
    // Only the shader path has a select target; the select worker answers through itemClicked.
    if (!started || !selectWorker) return;
    Q_EMIT requestSelectItemAtPos(pick_point(at, devicePixelRatioF()));
}

void View::itemClicked(uint itemId, uint element) {
    // An answer arriving after the view went back to the camera mode is dropped.
    if (!itemId || selectMode == MoveCamera) return;
    Q_EMIT targetSelected(itemId, selectMode == SelectFixtures ? 0 : element);
    // In a select mode the click selects the fixture, or the one element, in the console.
    if (room) room->selectTarget(itemId, element, selectMode == SelectFixtures);
}

}  // namespace Vis
