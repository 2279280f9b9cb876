#include "vis/view/view.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLFunctions_3_3_Core>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/select_id.h"
#include "vis/settings.h"
#include "vis/view/dmx_camera.h"
#include "vis/vis_log.h"

namespace Vis {

namespace {

QSurfaceFormat view_format(bool newRendering) {
    QSurfaceFormat f;
    if (newRendering) {
        f.setVersion(3, 3);
        f.setProfile(QSurfaceFormat::CoreProfile);
    } else {
        f.setVersion(2, 0);
        f.setProfile(QSurfaceFormat::CompatibilityProfile);
    }
    f.setDepthBufferSize(24);
    return f;
}

constexpr uint32_t new_rendering_option = 0x400;

}  // namespace

View::View(std::shared_ptr<Room> r, QWidget* parent, bool newRendering)
    : QOpenGLWidget(parent), room(std::move(r)), newRendering_(newRendering) {
    setFormat(view_format(newRendering));
    setMouseTracking(false);
    preparer.room = room;
    renderData.mutex = &renderDataMutex;
    renderData.glPath = newRendering ? 1 : 0;
    renderer.initialised = true;
    resetCamera();
    if (room) {
        connect(room.get(), &Room::roomHasBeenCreated, this, &View::loadDimensions);
        connect(room.get(), &Room::newShowFile, this, &View::resetCamera);
        // Queued: the request may come while the view is in the middle of its own drawing.
        connect(room.get(), &Room::snapshotRequested, this, &View::requestSnapshot, Qt::QueuedConnection);
        connect(this, &View::snapshotComplete, room.get(), &Room::snapshotComplete);
        connect(room.get(), &Room::roomHasBeenUpdated, this, &View::followDMXCamera);
    }
}

View::~View() {
    shutdownGL();
    // The base class destroys the context later, when this part of the view is gone already.
    disconnect(contextGone);
}

void View::setCamera(const OrbitCamera& c) {
    orbit = c;
    orbit.clampAll();
    cameraFitted = false;
    applyCamera();
}

void View::applyCamera() {
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        if ((projection_ & 0x10) && dmxCamera) write_dmx_camera(*dmxCamera, renderData);
        else orbit.writeTo(renderData);
        renderData.orthographic = projection_ != Perspective && projection_ != 0x11;
        renderData.projectionType = projection_;
    }
    announceCamera(false);
    Q_EMIT cameraChanged();
    update();
}

void View::announceCamera(bool all) {
    const OrbitCamera was = announced;
    announced = orbit;
    if (all || was.target.x() != orbit.target.x()) Q_EMIT targetXChanged(orbit.target.x());
    if (all || was.target.y() != orbit.target.y()) Q_EMIT targetYChanged(orbit.target.y());
    if (all || was.target.z() != orbit.target.z()) Q_EMIT targetZChanged(orbit.target.z());
    if (all || was.azimuth != orbit.azimuth) Q_EMIT azimuthChanged(orbit.azimuth);
    if (all || was.elevation != orbit.elevation) Q_EMIT elevationChanged(orbit.elevation);
    if (all || was.distance != orbit.distance) Q_EMIT distanceChanged(orbit.distance);
    if (all || was.zoom != orbit.zoom) Q_EMIT zoomChanged(orbit.zoom);
}

void View::signalCameraValues() {
    announceCamera(true);
    Q_EMIT projectionChanged(projection_, true);
}

QVector3D View::roomDimensions() {
    std::lock_guard<std::mutex> hold(renderDataMutex);
    return renderData.roomDimensions;
}

namespace {

void clamp_target(OrbitCamera& c, const QVector3D& dims) {
    for (int i = 0; i < 3; ++i) {
        const float limit = std::fabs(dims[i]) / 1.5f;
        c.target[i] = std::isfinite(c.target[i]) ? std::clamp(c.target[i], -limit, limit) : 0.0f;
    }
}

bool tiny(float step) { return !std::isfinite(step) || (step > -0.00001f && step < 0.00001f); }

}  // namespace

void View::adjustAzimuth(float step) {
    if (tiny(step)) return;
    orbit.azimuth += step;
    setCamera(orbit);
}

void View::adjustElevation(float step) {
    if (tiny(step)) return;
    orbit.elevation += step;
    setCamera(orbit);
}

void View::adjustDistance(float step) {
    if (tiny(step)) return;
    orbit.distance += step;
    setCamera(orbit);
}

void View::adjustZoom(float step) {
    if (tiny(step)) return;
    orbit.zoom += step;
    setCamera(orbit);
}

void View::adjustTargetX(float step) {
    if (tiny(step)) return;
    orbit.target.setX(orbit.target.x() + step);
    clamp_target(orbit, roomDimensions());
    setCamera(orbit);
}

void View::adjustTargetY(float step) {
    if (tiny(step)) return;
    orbit.target.setY(orbit.target.y() + step);
    clamp_target(orbit, roomDimensions());
    setCamera(orbit);
}

void View::adjustTargetZ(float step) {
    if (tiny(step)) return;
    orbit.target.setZ(orbit.target.z() + step);
    clamp_target(orbit, roomDimensions());
    setCamera(orbit);
}

void View::setCameraParams(float x, float y, float z, float azimuth, float elevation, float distance, float zoom) {
    OrbitCamera c = orbit;
    c.target = QVector3D(x, y, z);
    clamp_target(c, roomDimensions());
    c.azimuth = azimuth;
    c.elevation = elevation;
    c.distance = distance;
    c.zoom = zoom;
    setCamera(c);
    signalCameraValues();
}

void View::setProjection(int32_t p) {
    if (ignoreNextProjection) {
        // The echo of the view's own switch to the free view, coming back through the settings.
        ignoreNextProjection = false;
        return;
    }
    if (p == projection_) return;
    if (projection_ == Perspective) perspectiveCamera = orbit;
    if (projection_ == FreeView) freeCamera = orbit;
    projection_ = p;
    if (p == Perspective) {
        orbit = perspectiveCamera;
    } else if (p == FreeView) {
        orbit = freeCamera;
    } else if (p == TopView || p == FrontView || p == SideView) {
        // Straight down, from the audience, from stage left; far enough to see the whole room.
        const QVector3D dims = roomDimensions();
        OrbitCamera c;
        c.target = QVector3D(0, 0.5f * dims.y(), 0);
        c.azimuth = p == SideView ? -90.0f : 180.0f;
        c.elevation = p == TopView ? 90.0f : 0.0f;
        c.distance = std::max(2.0f * dims.length(), 1.0f);
        c.maxDistance = std::max(orbit.maxDistance, c.distance);
        orbit = c;
    }
    const bool fitted = cameraFitted && p == Perspective;
    setCamera(orbit);
    cameraFitted = fitted;
    signalCameraValues();
}

void View::leaveFixedView() {
    if (projection_ != TopView && projection_ != FrontView && projection_ != SideView) return;
    projection_ = FreeView;
    ignoreNextProjection = true;
    Q_EMIT projectionChanged(FreeView, true);
}

void View::setSelectMode(int mode) {
    // Picking needs the shader path's select target: the fixed-function path stays in camera mode.
    if (!newRendering_) return;
    if (mode < MoveCamera || mode > SelectElements || mode == selectMode_) return;
    selectMode_ = mode;
    Q_EMIT selectModeChanged(mode);
}

void View::setRenderOptions(uint32_t options) {
    std::lock_guard<std::mutex> hold(renderDataMutex);
    renderData.renderOptions = options;
    renderData.dirty = 1;
    update();
}

void View::setBeamBrightness(float value) {
    beamBrightness_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.5f;
    writeBrightness();
    update();
}

void View::setRoomBrightness(float value) {
    roomBrightness_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
    writeBrightness();
    update();
}

void View::writeBrightness() {
    const bool dmx = dmxCameraOn && dmxCamera;
    const float beam = dmx ? dmx_camera_beam_brightness(*dmxCamera) : beamBrightness_;
    const float roomLight = dmx ? dmx_camera_room_brightness(*dmxCamera) : roomBrightness_;
    std::lock_guard<std::mutex> hold(renderDataMutex);
    // The settings' middle value draws the beams at the renderer's own strength.
    renderData.beamBrightness = 2.0f * beam;
    renderData.roomBrightness = roomLight;
    renderData.dirty = 1;
}

QString View::sourceName(uint16_t s) {
    static const char* const names[] = {"Output", "Blind Programmer", "Playback", "Next GO", "Programmer Only"};
    return s < 5 ? QObject::tr(names[s]) : QString();
}

void View::setSource(uint16_t s) {
    if (s == source_) return;
    source_ = s;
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
    setSource(settings->source);
    if (follow) {
        setProjection(settings->projection);
        connect(settings, &Settings::projectionChanged, this, &View::setProjection);
        connect(settings, &Settings::resetCamera, this, &View::resetCameraViews);
        connect(settings, &Settings::sourceChanged, this, &View::setSource);
        connect(this, &View::projectionChanged, settings, &Settings::setProjection);
        connect(this, &View::DMXCameraEnabled, settings, &Settings::DMXCameraOn);
        connect(this, &View::DMXCameraDisabled, settings, &Settings::DMXCameraOff);
    } else {
        connect(this, &View::projectionChanged, this, &View::setProjection);
    }
}

QPointF View::roomPointToPixel(const QVector3D& point) const {
    const QVector3D ndc = renderer.renderData.vpMatrix.map(point);
    return QPointF((ndc.x() + 1) * 0.5 * width(), (1 - ndc.y()) * 0.5 * height());
}

void View::loadDimensions() {
    QVector3D dims;
    if (room) ::withMutex(room.get(), [&] { dims = room->dimensions; });
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        renderData.setRoomDimensions(dims);
        renderData.dirty = 1;
    }
    if (cameraFitted) resetCamera();
    else update();
}

void View::resetCamera() {
    QVector3D dims;
    if (room) ::withMutex(room.get(), [&] { dims = room->dimensions; });
    int w = 0, h = 0;
    {
        std::lock_guard<std::mutex> hold(renderDataMutex);
        renderData.setRoomDimensions(dims);
        w = renderData.viewportWidth, h = renderData.viewportHeight;
    }
    // Before its first resize the view has no size of its own yet: fit a 4:3 picture.
    if (w <= 1 || h <= 1) w = 4, h = 3;
    perspectiveCamera = fit_room_camera(dims, w, h);
    freeCamera = perspectiveCamera;
    freeCamera.azimuth -= 20;
    freeCamera.elevation += 20;
    freeCamera.clampAll();
    orbit = perspectiveCamera;
    cameraFitted = true;
    applyCamera();
}

QString View::startGL3() {
    const QSurfaceFormat got = context()->format();
    if (got.version() < qMakePair(3, 3) || got.profile() != QSurfaceFormat::CoreProfile)
        return QString("OpenGL %1.%2 core is below 3.3").arg(got.majorVersion()).arg(got.minorVersion());
    if (!shared.create()) return shared.error;
    if (!renderer.initialiseGL3()) return "the render targets are incomplete";
    return {};
}

QString View::startGL2() {
    const QSurfaceFormat got = context()->format();
    if (got.version() < qMakePair(2, 0) || !context()->versionFunctions<QOpenGLFunctions_2_0>())
        return QString("OpenGL %1.%2 has no fixed-function 2.0 functions").arg(got.majorVersion()).arg(got.minorVersion());
    if (!framebufferFunctions.resolve()) return "the framebuffer functions are missing";
    if (!renderer.initialiseGL2(framebufferFunctions)) return "the render targets could not be made";
    return {};
}

void View::initializeGL() {
    disconnect(contextGone);
    contextGone = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &View::shutdownGL, Qt::DirectConnection);
    glDown = false;
    const QSurfaceFormat got = context()->format();
    const QString reason = newRendering_ ? startGL3() : startGL2();
    started = reason.isEmpty();
    if (started) {
        status.clear();
        frameClock.start();
        vis_log_line(1, "3D view: renderer started, OpenGL %d.%d%s", got.majorVersion(), got.minorVersion(),
                     newRendering_ ? " core" : ", fixed-function path");
        initialised_ = true;
        Q_EMIT finishedInitialising();
        return;
    }
    status = "Could not start renderer";
    vis_log_line(1, "3D view: could not start renderer: %s", qPrintable(reason));
    const bool gl3 = newRendering_;
    // The owner may well delete this view in answer: never from inside its own GL set-up. Views
    // made afterwards take the fixed-function path; the owners that rebuild their views on that
    // delete this one there, so nothing of it is touched after the switch.
    QMetaObject::invokeMethod(
        this,
        [this, reason, gl3] {
            Q_EMIT initialisationFailed(reason);
            if (gl3) vis_get_settings()->setRenderOption(new_rendering_option, false);
        },
        Qt::QueuedConnection);
}

void View::resizeGL(int w, int h) {
    std::unique_lock<std::mutex> hold(renderDataMutex);
    const qreal ratio = devicePixelRatioF();
    renderData.viewportWidth = std::max(1, int(std::lround(w * ratio)));
    renderData.viewportHeight = std::max(1, int(std::lround(h * ratio)));
    renderData.dirty = 1;
    hold.unlock();
    if (cameraFitted) resetCamera();
}

void View::paintGL() {
    if (!started) {
        QPainter p(this);
        p.fillRect(rect(), QColor(24, 24, 24));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, status);
        return;
    }
    preparer.prepare(&renderer, &renderData);
    const int w = renderer.renderData.viewportWidth, h = renderer.renderData.viewportHeight;
    if (newRendering_) {
        QOpenGLFunctions_3_3_Core* gl = context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
        if (!gl || !renderer.renderGL3(shared)) return;
        // The finished picture onto the widget's own frame buffer; the renderer's is the one read.
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.framebuffer);
        gl->glReadBuffer(GL_COLOR_ATTACHMENT1);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    } else {
        const FramebufferFunctions& fb = framebufferFunctions;
        if (!renderer.renderGL2(fb)) return;
        fb.bindFramebuffer(GL_READ_FRAMEBUFFER, renderer.framebuffer);
        fb.bindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        fb.blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        fb.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        fb.bindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    }
    ++frames;
    frameRate.addInterval(float(frameClock.restart()));
    const int fps = int(frameRate.fps);
    if (fps != lastFps) {
        lastFps = fps;
        Q_EMIT fpsChanged(fps);
    }
}

void View::shutdownGL() {
    if (glDown || !context()) return;
    glDown = true;
    makeCurrent();
    if (newRendering_) {
        renderer.shutdownGL3();
        shared.destroy();
    } else {
        renderer.shutdownGL2(framebufferFunctions);
    }
    doneCurrent();
    started = false;
}

void View::mousePressEvent(QMouseEvent* event) {
    lastMouse = pressedAt = event->pos();
    dragged = false;
    QOpenGLWidget::mousePressEvent(event);
}

void View::mouseMoveEvent(QMouseEvent* event) {
    if (selectMode_ != MoveCamera || (projection_ & 0x10)) {
        event->ignore();
        return;
    }
    const Qt::MouseButtons b = event->buttons();
    if (!(b & (Qt::LeftButton | Qt::RightButton))) return;
    leaveFixedView();
    const float dx = float(lastMouse.x() - event->pos().x()), dy = float(lastMouse.y() - event->pos().y());
    lastMouse = event->pos();
    if ((event->pos() - pressedAt).manhattanLength() > 2) dragged = true;
    const Qt::KeyboardModifiers m = event->modifiers();
    if ((b & Qt::LeftButton) && m == Qt::NoModifier) {
        orbit.orbit(dx * 0.1f, dy * 0.1f);
    } else if ((b & Qt::LeftButton) && m == Qt::ShiftModifier) {
        orbit.pan(dx * 0.03f, dy * 0.03f, renderData.roomDimensions);
    } else if (!(b & Qt::LeftButton) && m == Qt::NoModifier) {
        orbit.distance += dy * 0.03f;
    } else if (!(b & Qt::LeftButton) && m == Qt::ShiftModifier) {
        orbit.zoom += dy * 0.03f;
    } else {
        return;
    }
    setCamera(orbit);
}

void View::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !dragged) pick(event->pos());
    QOpenGLWidget::mouseReleaseEvent(event);
}

void View::wheelEvent(QWheelEvent* event) {
    if (selectMode_ != MoveCamera || (projection_ & 0x10)) {
        event->ignore();
        return;
    }
    leaveFixedView();
    const int delta = event->angleDelta().y();
    if (event->modifiers() == Qt::NoModifier) {
        orbit.distance += float(delta) * 0.022222223f;
    } else if (event->modifiers() == Qt::ShiftModifier) {
        orbit.zoom -= float(delta) * 0.0022222223f;
    } else {
        event->ignore();
        return;
    }
    setCamera(orbit);
}

void View::pick(const QPoint& at) {
    // Only the shader path has a select target.
    if (!started || !newRendering_) return;
    const qreal ratio = devicePixelRatioF();
    const int x = int(at.x() * ratio), y = renderer.selectHeight - 1 - int(at.y() * ratio);
    makeCurrent();
    const SelectId id = renderer.readSelectIdGL3(x, y);
    doneCurrent();
    if (!id.itemId) return;
    Q_EMIT targetSelected(id.itemId, selectMode_ == SelectFixtures ? 0 : id.element);
    // In a select mode the click selects the fixture, or the one element, in the console.
    if (room && selectMode_ != MoveCamera) room->selectTarget(id.itemId, id.element, selectMode_ == SelectFixtures);
}

}  // namespace Vis
