/*
 * Shows a boundary rectangle scaled to the widget, with a window rectangle in it that the user
 * drags or scales. window_ stays in the boundary's coordinates; painting and hit testing derive
 * drawn_ from it by dividing by the two scales, and mouse offsets go back by multiplying. Anchor
 * changes leave through windowRectChanged, mouse and wheel changes through windowRectMoved. The
 * boundary has to be set before the scales, anchors and limits mean anything.
 */
#include "media/src/screen_layout_widget.h"

#include "media/src/media_log.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <cstdint>

void log_rect(const char* format, const QRect& r) { media_log_debug(format, r.width(), r.height(), r.left(), r.top()); }

ScreenLayoutWidget::ScreenLayoutWidget(QWidget* parent)
    : QWidget(parent), preview(":/img/Stelmar_200x58_green.png") {}

// The anchors are not applied here: window_ keeps its place until the next windowRect or anchor
// call.
void ScreenLayoutWidget::setBoundary(const QRect& boundary) {
    boundary_ = boundary;
    updateScale();
    update();
}

void ScreenLayoutWidget::windowRect(const QRect& rect) {
    window_ = rect;
    log_rect("windowRect: %dx%d %d,%d", rect);
    // Both results are stored before they are combined, since a direct || would skip the vertical
    // anchor once the horizontal one had moved the window. A rectangle that already meets its
    // anchors sends no signal, so an owner that passes the changed rectangle back starts no loop.
    const bool h = applyHorizontalAnchor();
    const bool v = applyVerticalAnchor();
    update();
    if (h || v) {
        log_rect("windowRect - Emitting windowRectChanged(%dx%d %d,%d)", window_);
        emit windowRectChanged(window_);
    }
}

void ScreenLayoutWidget::horizontalAnchor(int anchor) {
    horizontal_ = anchor;
    if (applyHorizontalAnchor()) {
        log_rect("horizontalAnchor - Emitting windowRectChanged(%dx%d %d,%d)", window_);
        emit windowRectChanged(window_);
    }
    update();
}

void ScreenLayoutWidget::verticalAnchor(int anchor) {
    vertical_ = anchor;
    if (applyVerticalAnchor()) {
        log_rect("verticalAnchor - Emitting windowRectChanged(%dx%d %d,%d)", window_);
        emit windowRectChanged(window_);
    }
    update();
}

void ScreenLayoutWidget::clearAnchors() {
    noHorizontalAnchor();
    noVerticalAnchor();
}

bool ScreenLayoutWidget::applyHorizontalAnchor() {
    const QRect before = window_;
    switch (horizontal_) {
    case left: window_.moveLeft(boundary_.left()); break;
    case centre:
        // QRect's right is left + width - 1, and the two missing ones cancel out. A boundary of 0
        // to 1919 and a window 600 wide give (1919 - 599) / 2 = 660.
        window_.moveLeft(boundary_.left() + ((boundary_.right() - boundary_.left()) - (window_.right() - window_.left())) / 2);
        break;
    case right: window_.moveRight(boundary_.right()); break;
    // The "none" value belongs to the other axis, so it lands here and leaves the window alone.
    default: return false;
    }
    return window_ != before;
}

bool ScreenLayoutWidget::applyVerticalAnchor() {
    const QRect before = window_;
    switch (vertical_) {
    case top: window_.moveTop(boundary_.top()); break;
    case middle:
        window_.moveTop(boundary_.top() + ((boundary_.bottom() - boundary_.top()) - (window_.bottom() - window_.top())) / 2);
        break;
    case bottom: window_.moveBottom(boundary_.bottom()); break;
    default: return false;
    }
    return window_ != before;
}

// Keeps the size; a rectangle larger than the boundary ends on its left (top) edge.
bool ScreenLayoutWidget::keepInsideBoundary() {
    const QRect before = window_;
    if (window_.left() < boundary_.left()) {
        window_.moveLeft(boundary_.left());
    } else if (window_.right() > boundary_.right()) {
        window_.moveRight(boundary_.right());
        // Aligning the right edge can push an oversized window out on the left: 150 wide in 0 to
        // 99 goes to -50, then back to 0.
        if (window_.left() < boundary_.left()) window_.moveLeft(boundary_.left());
    }
    if (window_.top() < boundary_.top()) {
        window_.moveTop(boundary_.top());
    } else if (window_.bottom() > boundary_.bottom()) {
        window_.moveBottom(boundary_.bottom());
        if (window_.top() < boundary_.top()) window_.moveTop(boundary_.top());
    }
    return window_ != before;
}

// A widget or boundary without size keeps the last scale rather than divide by zero.
void ScreenLayoutWidget::updateScale() {
    if (width() <= 0 || height() <= 0 || boundary_.width() <= 0 || boundary_.height() <= 0) return;
    // Boundary pixels per widget pixel: 1920 shown in 192 gives 10. The axes scale separately, so
    // the picture may be stretched.
    horizontal_scale_ = float(boundary_.width()) / float(width());
    vertical_scale_ = float(boundary_.height()) / float(height());
}

// Both edges are converted before truncation, and a part that comes to 0 still gives one pixel. At
// scale 10, a window from 100 to 299 has left 10 and a part of int(29.9 - 10) = 19, so it covers
// 10 to 28.
void ScreenLayoutWidget::updateDrawnRect() {
    const float hs = horizontal_scale_, vs = vertical_scale_;
    const float left = float(window_.left() - boundary_.left()) / hs;
    const float top = float(window_.top() - boundary_.top()) / vs;
    const int width_part = int(float(window_.right() - boundary_.left()) / hs - left);
    const int height_part = int(float(window_.bottom() - boundary_.top()) / vs - top);
    const int l = int(left), t = int(top);
    drawn_.setCoords(l, t, width_part == 0 ? l : l + width_part - 1, height_part == 0 ? t : t + height_part - 1);
}

void ScreenLayoutWidget::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x202020));
    if (boundary_.width() <= 0 || boundary_.height() <= 0) return;
    updateDrawnRect();
    if (!preview.isNull()) painter.drawImage(drawn_, preview, preview.rect());
    painter.setPen(dragging_ ? Qt::red : Qt::green);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(drawn_);
}

void ScreenLayoutWidget::resizeEvent(QResizeEvent* event) {
    updateScale();
    QWidget::resizeEvent(event);
}

void ScreenLayoutWidget::mousePressEvent(QMouseEvent* event) {
    updateDrawnRect();
    // Ten extra widget pixels on each side let a very small rectangle be grabbed.
    if (!drawn_.adjusted(-10, -10, 10, 10).contains(event->pos())) return;
    dragging_ = true;
    press_position_ = event->localPos().toPoint();
    press_corner_ = window_.topLeft();
    update();
}

void ScreenLayoutWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    // Without this, an anchor would pull the window back at the next windowRect call.
    clearAnchors();
    // The offset is counted from the press, not from the last move, so rounding does not add up.
    // At scale 10, 7 widget pixels move the window by 70.
    const QPointF offset = event->localPos() - QPointF(press_position_);
    window_.moveTopLeft(press_corner_ + QPoint(int(std::lround(offset.x() * horizontal_scale_)),
                                               int(std::lround(offset.y() * vertical_scale_))));
    emitMoved("Move");
    update();
}

void ScreenLayoutWidget::mouseReleaseEvent(QMouseEvent*) {
    if (!dragging_) return;
    dragging_ = false;
    // A drag may leave the boundary; only the release brings the window back. The last move was
    // already reported, so a signal goes out only when this changes something.
    if (keepInsideBoundary()) emitMoved("Release");
    update();
}

void ScreenLayoutWidget::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0) return;
    // The factor is a float, the product a double: 0.9 of 10 pixels truncates to 8.
    const float factor = delta > 0 ? 1.1f : 0.9f;
    // Growing truncates, so 9 * 1.1 would stay 9 for good; the minimum of 10 lifts small sizes out
    // of that range.
    const int minimum = factor > 1.0f ? 10 : 1;
    auto scaled = [factor, minimum](int size, int limit) {
        const int s = std::min(int(double(factor) * size), limit);
        // The minimum is applied last and wins over a smaller boundary.
        return std::max(s, minimum);
    };
    const int w = scaled(window_.width(), boundary_.width());
    const int h = scaled(window_.height(), boundary_.height());
    const int cx = qt_centre_of(window_.left(), window_.right());
    const int cy = qt_centre_of(window_.top(), window_.bottom());
    // Keeps the centre: 100 to 199 has centre 149, and growing to 110 gives 149 - 54 = 95, so 95
    // to 204.
    const int l = cx - (w - 1) / 2, t = cy - (h - 1) / 2;
    window_.setCoords(l, t, l + w - 1, t + h - 1);
    keepInsideBoundary();
    emitMoved("Wheel");
    update();
}

void ScreenLayoutWidget::emitMoved(const char* where) {
    media_log_debug("%s - Emitting windowRectMoved(%dx%d %d,%d)", where, window_.width(), window_.height(), window_.left(),
              window_.top());
    emit windowRectMoved(window_);
}
