/*
 * Shows the plot scene and handles its zoom, scrolling and gestures. The transform's scale is the
 * product of baseScale, at which the whole scene fits the viewport, and scaleFactor, the user's
 * zoom on top. Wheel, pinch and step zoom all end in setScaleFactor; fitting to a selection
 * changes the transform first and then reads the factor back. readBaseScaleFactor has to run again
 * whenever the scene's extent changes, which the constructor arranges through signals. Painting
 * measures pixels per scene unit in the background pass and reuses that in the foreground pass.
 */
#include "vis/plot/plot_view.h"

#include <cmath>

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "vis/plot/scene.h"
#include "vis/room.h"

namespace Plot {

View::View(Scene* shown, QWidget* parent) : QGraphicsView(shown, parent), scene(shown) {
    QFont f = QApplication::font();
    f.setFamily(QStringLiteral("Verdana"));
    setFont(f);
    setViewportUpdateMode(MinimalViewportUpdate);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::TextAntialiasing, true);
    setTransformationAnchor(AnchorViewCenter);
    setSceneRect(QRectF());
    setOptimizationFlag(DontSavePainterState, true);
    setDragMode(NoDrag);
    if (scene && scene->room) {
        connect(scene->room.get(), &Vis::Room::roomHasBeenCreated, this, &View::readBaseScaleFactor);
        connect(scene->room.get(), &Vis::Room::newShowFile, this, &View::resetScaleFactor);
    }
    if (scene) {
        connect(scene, &Scene::viewChanged, this, &View::readBaseScaleFactor);
        connect(this, &View::scaleFactorChanged, scene, &Scene::centreTextLabels);
        connect(scene, &Scene::selectModeChanged, this, &View::setSelectMode);
    }
    if (viewport()) {
        viewport()->grabGesture(Qt::PanGesture);
        viewport()->grabGesture(Qt::PinchGesture);
        viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    }
}

bool View::roomBuilt() const { return scene && scene->room && scene->room->built; }

void View::resetScaleFactor() { setScaleFactor(1.0f, true); }

// Keeps the requested value as well as the clamped one, so a request cut off by the current
// maximum can be met later when a larger scene raises it. An unchanged request is ignored unless
// force is set, and 0 counts as 1. With baseScale 40, a factor of 2 gives a transform scale of 80.
void View::setScaleFactor(float f, bool force) {
    if (f == 0) f = 1.0f;
    if (f == requestedScaleFactor && !force) return;
    requestedScaleFactor = f;
    scaleFactor = std::max(std::min(f, maxScaleFactor), 0.5f);
    QTransform t = transform();
    const qreal s = qreal(scaleFactor) * baseScale;
    setTransform(QTransform(s, t.m12(), t.m13(), t.m21(), s, t.m23(), t.m31(), t.m32(), t.m33()));
    if (roomBuilt()) Q_EMIT scaleFactorChanged(scaleFactor);
    viewport()->update();
}

void View::setHScroll(int v) {
    hScroll = v;
    horizontalScrollBar()->setValue(v);
}

void View::setVScroll(int v) {
    vScroll = v;
    verticalScrollBar()->setValue(v);
}

// Zooms in equal ratios, doubling for every 500 units. One wheel step of 120 takes factor 1 to
// 2^0.24, about 1.18.
void View::adjustScaleFactor(int i) {
    const float l = std::log2(2 * scaleFactor) + float(i) / 500.f;
    setScaleFactor(0.5f * std::exp2(l), false);
}

void View::bumpScaleFactor(bool up) {
    const float s = scaleFactor;
    float n;
    // Goes to the next power of two above: both 1 and 1.5 lead to 2.
    if (up) n = std::exp2(std::trunc(std::log2(8 * s)) - 2);
    else n = std::exp2((9999.f - std::trunc(9999.f - std::log2(2 * s))) - 2);
    setScaleFactor(n, false);
}

// An edge value of 1 scrolls back and 2 scrolls forward, by one unit per timer tick.
void View::scrollTime() {
    if (hEdge) setHScroll(horizontalScrollBar()->value() + (hEdge == 1 ? -1 : 1));
    if (vEdge) setVScroll(verticalScrollBar()->value() + (vEdge == 1 ? -1 : 1));
}

void View::fitToSelected() {
    if (!scene) return;
    fitInView(scene->sceneRectSelected(), Qt::KeepAspectRatio);
    // fitInView has set the transform directly, so the zoom factor and scroll positions are read
    // back to match it. The factor is still clamped, so a tiny selection may not fill the view.
    readScaleFactor();
    hScroll = horizontalScrollBar()->value();
    vScroll = verticalScrollBar()->value();
    scene->stopRubberBanding();
}

void View::readBaseScaleFactor() {
    if (!roomBuilt()) return;
    const QRectF r = scene->sceneRect();
    fitInView(r, Qt::KeepAspectRatio);
    baseScale = float(transform().m11());
    if (baseScale <= 0) baseScale = 1;
    // The zoom limit is half the scene's diagonal, at least 1.5: a 12 by 16 scene allows a factor
    // of 10.
    maxScaleFactor = std::max(float(std::hypot(r.width(), r.height())) * 0.5f, 1.5f);
    // Forced, because the request is unchanged while the base scale beneath it may not be. Fitting
    // has also moved the scroll bars, so the remembered positions are put back last.
    setScaleFactor(requestedScaleFactor, true);
    viewport()->repaint();
    horizontalScrollBar()->setValue(hScroll);
    verticalScrollBar()->setValue(vScroll);
}

void View::readScaleFactor() {
    const float f = float(transform().m11()) / baseScale;
    if (f != scaleFactor) setScaleFactor(f, false);
}

void View::setSelectMode(Plot::SelectMode s) { setDragMode(s == SelectItems ? RubberBandDrag : NoDrag); }

void View::applyPinchGesture(double scale) {
    // Damps the pinch to a third of its change: a gesture scale of 1.3 zooms by 1.1.
    setScaleFactor(float((scale + 2) * scaleFactor / 3), false);
    if (scene) scene->stopRubberBanding();
}

void View::timerEvent(QTimerEvent* event) {
    if (edgeScrollTimer && event->timerId() == edgeScrollTimer) scrollTime();
    else QGraphicsView::timerEvent(event);
}

void View::mouseReleaseEvent(QMouseEvent* event) {
    if (edgeScrollTimer) killTimer(edgeScrollTimer);
    edgeScrollTimer = 0;
    QGraphicsView::mouseReleaseEvent(event);
}

// During a left-button drag, the outer 9 pixels select a scroll direction. The timer repeats the
// scrolling, so it goes on while the pointer rests there.
void View::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const int x = int(event->localPos().x()), y = int(event->localPos().y());
        if (horizontalScrollBar()->isVisible()) hEdge = x <= 9 ? 1 : x >= width() - 9 ? 2 : 0;
        if (verticalScrollBar()->isVisible()) {
            vEdge = y <= 9 ? 1 : y >= height() - 9 ? 2 : 0;
            if (!edgeScrollTimer && (hEdge || vEdge)) edgeScrollTimer = startTimer(16, Qt::CoarseTimer);
        } else if (edgeScrollTimer) {
            killTimer(edgeScrollTimer);
            edgeScrollTimer = 0;
        }
    }
    QGraphicsView::mouseMoveEvent(event);
}

void View::wheelEvent(QWheelEvent* event) {
    const QPoint d = event->angleDelta();
    if (event->modifiers() & Qt::ShiftModifier) {
        // With Shift the wheel zooms. The horizontal delta is used when the vertical one is 0, as
        // some platforms swap the axes while Shift is held.
        adjustScaleFactor(d.y() != 0 ? d.y() : d.x());
        return;
    }
    if (d.x() != 0) setHScroll(horizontalScrollBar()->value() - d.x() / 5);
    if (d.y() != 0) setVScroll(verticalScrollBar()->value() - d.y() / 5);
}

bool View::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        handleGestureEvent(static_cast<QGestureEvent*>(event));
        return true;
    }
    return QGraphicsView::viewportEvent(event);
}

void View::handleGestureEvent(QGestureEvent* event) {
    if (auto* pan = static_cast<QPanGesture*>(event->gesture(Qt::PanGesture))) applyPanGesture(pan->delta());
    if (auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture))) applyPinchGesture(pinch->scaleFactor());
}

void View::applyPanGesture(const QPointF& delta) {
    // The new value is truncated, not the step, so steps of under a pixel are not all lost.
    setHScroll(int(horizontalScrollBar()->value() - delta.x()));
    setVScroll(int(verticalScrollBar()->value() - delta.y()));
    if (scene) scene->stopRubberBanding();
}

void View::drawBackground(QPainter* painter, const QRectF& rect) {
    if (!scene) return;
    const int w = viewport()->width(), h = viewport()->height();
    // The scene positions of the viewport's corner pixels give the visible extent; an extent of 0
    // gives 0 pixels per unit instead of a division by zero.
    const QPointF a = mapToScene(0, 0), b = mapToScene(w - 1, h - 1);
    const double vw = b.x() - a.x(), vh = b.y() - a.y();
    pixelsPerUnit = QPointF(vw != 0 ? w / vw : 0, vh != 0 ? h / vh : 0);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, scene->projection.theme->background());
    painter->setClipRect(rect);
    if (scene->frameWidth > 0) {
        // With the world matrix off, the frame is drawn in viewport pixels and its size does not
        // follow the zoom. It has to be switched on again before the items are painted.
        painter->setWorldMatrixEnabled(false);
        scene->drawFrame(painter, QRectF(0, 0, w, h), QRectF(a, QSizeF(vw, vh)), pixelsPerUnit);
        painter->setWorldMatrixEnabled(true);
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
}

void View::drawForeground(QPainter* painter, const QRectF& rect) {
    QGraphicsView::drawForeground(painter, rect);
    if (!scene) return;
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (scene->showDatum) {
        // Both the device and the scene rectangle are passed on, since drawing happens in pixels
        // here too.
        const QRectF device(mapFromScene(rect.topLeft()), mapFromScene(rect.bottomRight()));
        painter->setWorldMatrixEnabled(false);
        scene->drawDatum(painter, device, rect, pixelsPerUnit);
        painter->setWorldMatrixEnabled(true);
    }
    if (scene->rubberBandActive) {
        const QRectF band = scene->rubberBandRect();
        painter->setWorldMatrixEnabled(false);
        QPen pen(Qt::yellow, 0);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(mapFromScene(band.topLeft()), mapFromScene(band.bottomRight())));
        painter->setWorldMatrixEnabled(true);
    }
}

}  // namespace Plot
