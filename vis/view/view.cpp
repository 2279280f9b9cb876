#include "vis/view/view.h"

#include <cmath>

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/select_id.h"
#include "vis/vis_log.h"

namespace Vis {

namespace {

QSurfaceFormat view_format() {
    QSurfaceFormat f;
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    f.setDepthBufferSize(24);
    return f;
}

}  // namespace

View::View(std::shared_ptr<Room> r, QWidget* parent) : QOpenGLWidget(parent), room(std::move(r)) {
    setFormat(view_format());
    setMouseTracking(false);
    preparer.room = room;
    renderData.mutex = &renderDataMutex;
    renderer.initialised = true;
    resetCamera();
    if (room) {
        connect(room.get(), &Room::roomHasBeenCreated, this, &View::loadDimensions);
        connect(room.get(), &Room::newShowFile, this, &View::resetCamera);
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
        orbit.writeTo(renderData);
    }
    Q_EMIT cameraChanged();
    update();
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
    orbit = fit_room_camera(dims, w, h);
    cameraFitted = true;
    applyCamera();
}

void View::initializeGL() {
    disconnect(contextGone);
    contextGone = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &View::shutdownGL, Qt::DirectConnection);
    glDown = false;
    const QSurfaceFormat got = context()->format();
    QString reason;
    if (got.version() < qMakePair(3, 3) || got.profile() != QSurfaceFormat::CoreProfile) {
        reason = QString("OpenGL %1.%2 core is below 3.3").arg(got.majorVersion()).arg(got.minorVersion());
    } else if (!shared.create()) {
        reason = shared.error;
    } else if (!renderer.initialiseGL3()) {
        reason = "the render targets are incomplete";
    }
    started = reason.isEmpty();
    if (started) {
        status.clear();
        frameClock.start();
        vis_log_line(1, "3D view: renderer started, OpenGL %d.%d core", got.majorVersion(), got.minorVersion());
        return;
    }
    status = "Could not start renderer";
    vis_log_line(1, "3D view: could not start renderer: %s", qPrintable(reason));
    // The owner may well delete this view in answer: never from inside its own GL set-up.
    QMetaObject::invokeMethod(
        this, [this, reason] { Q_EMIT initialisationFailed(reason); }, Qt::QueuedConnection);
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
    QOpenGLFunctions_3_3_Core* gl = context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
    if (!started || !gl) {
        QPainter p(this);
        p.fillRect(rect(), QColor(24, 24, 24));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, status);
        return;
    }
    preparer.prepare(&renderer, &renderData);
    if (!renderer.renderGL3(shared)) return;
    // The finished picture onto the widget's own frame buffer; the renderer's is the one read.
    const int w = renderer.renderData.viewportWidth, h = renderer.renderData.viewportHeight;
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.framebuffer);
    gl->glReadBuffer(GL_COLOR_ATTACHMENT1);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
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
    renderer.shutdownGL3();
    shared.destroy();
    doneCurrent();
    started = false;
}

void View::mousePressEvent(QMouseEvent* event) {
    lastMouse = pressedAt = event->pos();
    dragged = false;
    QOpenGLWidget::mousePressEvent(event);
}

void View::mouseMoveEvent(QMouseEvent* event) {
    const Qt::MouseButtons b = event->buttons();
    if (!(b & (Qt::LeftButton | Qt::RightButton))) return;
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
    if (!started) return;
    const qreal ratio = devicePixelRatioF();
    const int x = int(at.x() * ratio), y = renderer.selectHeight - 1 - int(at.y() * ratio);
    makeCurrent();
    const SelectId id = renderer.readSelectIdGL3(x, y);
    doneCurrent();
    if (id.itemId) Q_EMIT targetSelected(id.itemId, id.element);
}

}  // namespace Vis
