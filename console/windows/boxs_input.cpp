// The Qt input of a console window's box: the left button becomes pointer messages with the
// position packed into one parameter, the right button drives mouse pan and tilt, the wheel
// becomes cursor keys and keys go to the console's keyboard handler.
#include <QChildEvent>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_drag.h"
#include "console/windows/window_keys.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_pointer.h"
#include "console/windows/window_records.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/mouse_pan_tilt.h"

namespace {

constexpr int close_box_width = 19;
constexpr int wheel_notch = 120;
constexpr int key_cursor_up = 16;
constexpr int key_cursor_down = 17;

int pack_position(int x, int y) { return int(uint32_t(x & 0xFFFF) | uint32_t(y & 0xFFFF) << 16); }

}  // namespace

void Boxs::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        start_mouse_pan_tilt(1);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (dragged_window_id != 0) start_window_drag(0);
    activate();
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    window.press_x = uint16_t(x);
    window.press_y = uint16_t(y);
    const int band = window.band_height;
    if (y >= band) {
        window_pointer_press(windowId, message_pointer_press, 0, pack_position(x, y - band), x, y - band);
        return;
    }
    if (x >= window.width - close_box_width) {
        event->accept();
        send_window_message(windowId, message_close, 0, 0);
    } else if (key_held(key_alt)) {   // the console's ALT: the PC key or the panel's
        send_window_message(windowId, message_command, command_open, 0);
        window.flags |= window_flag_title_pressed;
    }
}

void Boxs::mouseReleaseEvent(QMouseEvent* event) {
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    if (event->button() == Qt::RightButton) {
        start_mouse_pan_tilt(0);
        forward_window_right_click(windowId, message_pointer_press, 0, pack_position(x, y), x, y);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::OtherFocusReason);
    // Every left release ends the title press, also the one that drops a dragged window.
    window.flags &= ~window_flag_title_pressed;
    if (dragged_window_id != 0) {
        drop_dragged_window();
        start_window_drag(0);   // the widget stops following; a drop on its own slot puts it back
        return;
    }
    const int band = window.band_height;
    if (y < band) return;
    window.state |= window_redrawn;
    window_pointer_release(windowId, message_pointer_release, 0, pack_position(x, y - band), x, y - band);
}

void Boxs::mouseMoveEvent(QMouseEvent* event) {
    if (window.flags & window_flag_panning) return;
    if (window.flags & window_flag_title_pressed) {
        if (halvard_layout_active() && dragged_window_id == 0) {
            dragged_window_id = uint16_t(windowId);
            start_window_drag(1);
        }
        return;
    }
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    const int band = window.band_height;
    if (x < 0 || y < 0 || y < band) return;
    if (is_execute_window(windowId) && !(window.state & window_pointer_held)) return;
    window_pointer_move(windowId, message_pointer_move, 0, pack_position(x, y - band), x, y - band);
}

void Boxs::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / wheel_notch;
    if (notches > 0) press_and_release_key(key_cursor_up);
    if (notches < 0) press_and_release_key(key_cursor_down);
    event->accept();
}

void Boxs::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void Boxs::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

bool Boxs::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        if (QGesture* pan = static_cast<QGestureEvent*>(event)->gesture(Qt::PanGesture)) {
            panGesture(static_cast<QPanGesture*>(pan));
            return true;
        }
    }
    return QWidget::event(event);
}

// A touch pan scrolls by whole rows; the remainder carries over to the next step of the gesture.
int Boxs::panGesture(QPanGesture* gesture) {
    const int r = window.row_height_nominal;
    if ((window.flags & window_flag_scroll_drag) || r == 0) return 0;
    const QPointF offset = gesture->lastOffset();
    const qreal dy = offset.y();
    if (dy <= r && dy >= -r) return 0;
    const int rows = int(dy / r);
    window.flags |= window_flag_panning;
    window_move_rows(windowId, rows);
    gesture->setLastOffset(QPointF(offset.x(), dy - rows * r));
    return 1;
}

void Boxs::childEvent(QChildEvent* event) {
    if (event->type() == QEvent::ChildAdded && (event->child()->isWidgetType() || event->child()->isWindowType()))
        event->child()->installEventFilter(this);
    QWidget::childEvent(event);
}

// A press in a child makes this window current first; the keyboard focus stays with the box.
bool Boxs::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        activate();
        return false;
    case QEvent::FocusIn:
        event->ignore();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
