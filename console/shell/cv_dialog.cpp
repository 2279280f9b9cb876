/*
 * Gives a frameless dialog its own title bar, drag handling and closing, and registers it under
 * its window id. The close box, the CLOSE key and an outside hide all lead to reject(), which ends
 * in done(). That method holds the ending flag while QDialog hides the window, so hideEvent can
 * tell this hide from an outside one.
 */
#include "console/shell/cv_dialog.h"

#include <QMouseEvent>
#include <QPainter>

#include "console/windows/button_painting.h"
#include "console/windows/window_colour_roles.h"

namespace {

constexpr int close_message = 16;
constexpr int command_message = 273;
constexpr int key_code = 300;
constexpr int key_pressed = 0x800000;
constexpr int close_key = 186;
constexpr int close_box_width = 25;

}  // namespace

CvDialog::CvDialog(int windowId, QWidget* parent) : QDialog(parent, Qt::SplashScreen), window_id(windowId) {
    // paintEvent fills the exposed area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // Keeps a layout's contents below the painted title bar.
    setContentsMargins(0, title_height, 0, 0);
    setMinimumWidth(400);
    if (window_id == 0) return;
    if (QWidget* older = window_widget(window_id)) older->deleteLater();
    set_window_widget(window_id, this);
}

CvDialog::~CvDialog() {
    // A dialog that replaced this one keeps its entry.
    if (window_id != 0 && window_widget(window_id) == this) set_window_widget(window_id, nullptr);
}

void CvDialog::windowMessage(int message, int code, int parameter) {
    // The low 16 bits hold the key and bit 0x800000 the press: 0x8000BA is key 186 going down. A
    // release, 0xBA, lacks the bit and does nothing.
    const bool close_key_pressed =
        message == command_message && code == key_code && (parameter & key_pressed) && (parameter & 0xffff) == close_key;
    if (message == close_message || close_key_pressed) reject();
}

int CvDialog::handleWindowMessage(int message, uint16_t code, int parameter) {
    windowMessage(message, code, parameter);
    return 0;
}

void CvDialog::done(int result) {
    ending = true;
    QDialog::done(result);
    ending = false;
}

void CvDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->pos().y() < title_height &&
        event->pos().x() < width() - close_box_width) {
        dragging = true;
        last_drag = event->globalPos();
    }
}

void CvDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) return;
    // Global positions are used because the dialog moves under the pointer; a position within the
    // dialog would shift with each move.
    move(pos() + (event->globalPos() - last_drag));
    last_drag = event->globalPos();
}

void CvDialog::mouseReleaseEvent(QMouseEvent* event) {
    const bool on_close_box = event->button() == Qt::LeftButton && event->pos().y() < title_height &&
                              event->pos().x() >= width() - close_box_width + 1;
    dragging = false;
    if (on_close_box) reject();
}

void CvDialog::focusInEvent(QFocusEvent* event) {
    update();
    QDialog::focusInEvent(event);
}

void CvDialog::focusOutEvent(QFocusEvent* event) {
    update();
    QDialog::focusOutEvent(event);
}

void CvDialog::paintEvent(QPaintEvent* event) {
    {
        // This block ends the painter before the base class handles the same event.
        QPainter painter(this);
        fill_button_face(painter, event->rect(), scheme_colour(SchemeRole::background), QRectF(rect()));
        if (event->rect().intersects(QRect(0, 0, width(), title_height)))
            draw_caption_bar(painter, width(), height(), windowTitle(), hasFocus(), title_height);
    }
    QDialog::paintEvent(event);
}

void CvDialog::hideEvent(QHideEvent* event) {
    // Hidden by any means, the dialog ends as rejected.
    QDialog::hideEvent(event);
    if (!ending) reject();
}
