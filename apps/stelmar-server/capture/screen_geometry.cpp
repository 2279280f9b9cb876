/*
 * Shows a screen with the capture area on it and turns mouse drags into requests for a new area. A
 * drag on the area or a handle becomes edge deltas, which adjustArea adds to the current area and
 * emits; the drawing changes only once setArea is called. Item 0 of handleItems is the area and
 * the parent of the eight handles, so their positions count from its corner. A timer refreshes the
 * screen shot, whose size determines the view's scale and, through it, the handle size.
 */
#include "apps/stelmar-server/capture/screen_geometry.h"

#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <cmath>

namespace ScreenCapture {

namespace {

QPen cosmetic(const QColor& colour, Qt::PenStyle style) {
    QPen pen(colour, 0, style, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width on the display whatever the view's scale, so outlines stay
    // visible when a large screen is shrunk.
    pen.setCosmetic(true);
    return pen;
}

// The area deltas (left, top, right, bottom) a drag of each item asks for, per unit of dx and dy.
struct EdgeMove {
    int left_x, top_y, right_x, bottom_y;
};
// Indexed by handleIndex, so the order must match the places in positionItems. Entry 0 moves all
// four edges and thus the whole area; entry 1, the top-left corner, moves only left and top.
constexpr EdgeMove edge_moves[] = {
    {1, 1, 1, 1}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0},
};

}  // namespace

ScreenGeometryHandle::ScreenGeometryHandle(int index, const QPen& normal, const QPen& hover, QGraphicsItem* parent)
    : QGraphicsRectItem(parent), handleIndex(index), normalPen(normal), hoverPen(hover) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setPen(normalPen);
    setBrush(Qt::NoBrush);
}

void ScreenGeometryHandle::hoverEnterEvent(QGraphicsSceneHoverEvent*) { setPen(hoverPen); }

void ScreenGeometryHandle::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { setPen(normalPen); }

// Accepted, so that this item receives the moves that follow.
void ScreenGeometryHandle::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->accept(); }

void ScreenGeometryHandle::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    // An exact match: a drag with a second button held is ignored.
    if (event->buttons() != Qt::LeftButton) return;
    dragHandle(event->pos() - event->lastPos());
    event->accept();
}

// Fractions of a scene unit are dropped, not carried to the next move.
void ScreenGeometryHandle::dragHandle(QPointF delta) {
    if (handleIndex < 0 || handleIndex > 8) return;
    auto* s = qobject_cast<ScreenGeometryScene*>(scene());
    if (!s) return;
    // A move of (3.8, -2.6) gives dx 3 and dy -2; on handle 5, the bottom-right corner, that asks
    // for right + 3 and bottom - 2.
    const int dx = int(delta.x()), dy = int(delta.y());
    const EdgeMove& m = edge_moves[handleIndex];
    s->adjustArea(m.left_x * dx, m.top_y * dy, m.right_x * dx, m.bottom_y * dy);
}

ScreenGeometryScene::ScreenGeometryScene(QObject* parent) : QGraphicsScene(parent) {
    const QPen areaNormal = cosmetic(Qt::white, Qt::DashLine), areaHover = cosmetic(Qt::white, Qt::SolidLine);
    const QPen handleNormal = cosmetic(QColor(200, 0, 0, 255), Qt::SolidLine);
    const QPen handleHover = cosmetic(QColor(255, 64, 64, 255), Qt::SolidLine);
    screenShotItem = addPixmap(QPixmap());
    auto* opacity = new QGraphicsOpacityEffect;
    opacity->setOpacity(0.5);
    screenShotItem->setGraphicsEffect(opacity);
    screenShotItem->setZValue(-2);
    previewItem = addPixmap(QPixmap());
    previewItem->setZValue(-1);
    auto* areaItem = new ScreenGeometryHandle(0, areaNormal, areaHover);
    // The handles reach beyond the area's outline, and clipping would cut them off there.
    areaItem->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
    areaItem->setZValue(0);
    addItem(areaItem);
    handleItems.push_back(areaItem);
    for (int i = 1; i <= 8; ++i) {
        // As a child of the area item the handle enters the scene with it and needs no addItem.
        auto* handle = new ScreenGeometryHandle(i, handleNormal, handleHover, areaItem);
        handle->setZValue(1);
        handleItems.push_back(handle);
    }
    // Must follow the loop, because it sizes the handles and positions all nine items.
    if (handleSize != 1.0f) applyHandleSize(1.0f);
    grabScreenShot();
    startTimer(250, Qt::CoarseTimer);
}

void ScreenGeometryScene::timerEvent(QTimerEvent*) { grabScreenShot(); }

void ScreenGeometryScene::setScreen(uint screen) {
    if (screen >= unsigned(QGuiApplication::screens().size())) return;
    screenIndex = screen;
    // Grabbed before updateSizes, which takes the scene's extent from the new shot.
    grabScreenShot();
    updateSizes();
}

void ScreenGeometryScene::setArea(QRect asked) {
    if (asked.left() == area.left() && asked.top() == area.top() && asked.right() == area.right() && asked.bottom() == area.bottom())
        return;
    // Nothing is emitted here, so an accepted area coming back does not start another round.
    area = asked;
    updateSizes();
    positionItems();
}

void ScreenGeometryScene::adjustArea(int left, int top, int right, int bottom) {
    if (left == 0 && top == 0 && right == 0 && bottom == 0) return;
    QRect asked = area;
    asked.setCoords(area.left() + left, area.top() + top, area.right() + right, area.bottom() + bottom);
    // area itself is left alone; if the request is refused, the next drag step still starts from
    // the accepted area.
    emit areaChanged(asked);
}

void ScreenGeometryScene::setPixmap(QPixmap pixmap) {
    // Stretched to fill the area whatever the output's proportions.
    previewItem->setPixmap(pixmap.scaled(area.width(), area.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void ScreenGeometryScene::setHandleSize(float size) {
    if (size != handleSize || std::isnan(size) || std::isnan(handleSize)) applyHandleSize(size);
}

void ScreenGeometryScene::grabScreenShot() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screenIndex >= unsigned(screens.size())) {
        screenShotItem->setPixmap(QPixmap());
        return;
    }
    QScreen* screen = screens[int(screenIndex)];
    // From the screen's own corner: Qt adds the screen's place on the desktop.
    const QRect g = screen->geometry();
    screenShotItem->setPixmap(screen->grabWindow(0, 0, 0, g.width(), g.height()));
}

float ScreenGeometryScene::setViewport(QSizeF size) {
    const QSizeF shot = screenShotItem->pixmap().size();
    // An empty screen shot (its screen has gone) keeps the previous scale.
    if (shot.width() <= 0 || shot.height() <= 0) return last_scale_;
    const double widthRatio = size.width() / shot.width(), heightRatio = size.height() / shot.height();
    // The smaller ratio makes the whole shot fit. A 1920 by 1080 shot in a 960 by 600 view gives
    // 0.5 and about 0.56, so the scale is 0.5 and the handles become 6 / 0.5 = 12 scene units,
    // which is 6 view pixels.
    const float scale = float(heightRatio < widthRatio ? heightRatio : widthRatio);
    last_scale_ = scale;
    const float next = baseHandleSize / scale;
    if (next != handleSize) applyHandleSize(next);
    return scale;
}

void ScreenGeometryScene::updateSizes() {
    const QSize shot = screenShotItem->pixmap().size();
    // United with the area, so that an area reaching past the shot still lies within the scene.
    const QRectF both = QRectF(0, 0, shot.width(), shot.height()).united(QRectF(area.x(), area.y(), area.width(), area.height()));
    setSceneRect(both);
}

void ScreenGeometryScene::applyHandleSize(float size) {
    handleSize = size;
    for (size_t i = 1; i < handleItems.size(); ++i) handleItems[i]->setRect(0, 0, size, size);
    // The handles' offsets depend on their size, so they are placed again.
    positionItems();
}

void ScreenGeometryScene::positionItems() {
    const int w = area.right() - area.left() + 1, h = area.bottom() - area.top() + 1;
    previewItem->setPos(area.left(), area.top());
    handleItems[0]->setRect(0, 0, w, h);
    handleItems[0]->setPos(area.left(), area.top());
    // Shifting by half a handle centres the corner handles on the corners: with w 200 and size 12,
    // m is -6 and r is 194, so the right-hand handles span 194 to 206.
    const float m = -handleSize * 0.5f, r = float(w) + m, b = float(h) + m;
    const float cx = r * 0.5f + m, cy = b * 0.5f + m;
    const QPointF places[] = {{m, m}, {cx, m}, {r, m}, {r, cy}, {r, b}, {cx, b}, {m, b}, {m, cy}};
    for (int i = 1; i <= 8; ++i) handleItems[size_t(i)]->setPos(places[i - 1]);
    for (ScreenGeometryHandle* item : handleItems) item->update();
}

void ScreenGeometryView::resizeEvent(QResizeEvent* event) {
    if (auto* s = qobject_cast<ScreenGeometryScene*>(scene())) {
        const float scale = s->setViewport(QSizeF(event->size()));
        // scale() multiplies the current transform, so without the reset each resize would
        // compound the previous ones.
        resetTransform();
        this->scale(scale, scale);
    }
    QGraphicsView::resizeEvent(event);
}

}  // namespace ScreenCapture
