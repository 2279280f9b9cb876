/*
 * Runs the screen of a touch calibration: a frameless dialog over the main window with a red cross
 * at the spot for the current step. start_calibration fills the two globals and shows the dialog,
 * set_calibration_step moves the cross, and paintEvent works its place out again from
 * calibration_step on each paint. A key press or a hide leads to close_calibration_dialog, which
 * clears the state and brings the main window forward; a click in the top right corner posts a
 * close message instead.
 */
#include "console/shell/calibration_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "console/shell/main_window.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_widgets.h"
#include "core/input/setup_options.h"
#include "core/input/touch_input.h"

bool calibrating = false;
uint16_t calibration_step = 0;

namespace {

constexpr int setup_window = 4;
constexpr int corner_width = 24, corner_height = 22;
constexpr int target_inset = 50, cross_half = 20;

// Null while the table holds no CalibrateDialog under this id, so callers check the result.
CalibrateDialog* dialog() { return qobject_cast<CalibrateDialog*>(window_widget(calibration_dialog_id)); }

}  // namespace

// The four corners come round again every four steps, from step 5 on with recording set. Step 6 on
// 1920 by 1080: (6 - 1) % 4 = 1, so top right, x = 1870, y = 50, recording.
CalibrationTarget calibration_target(uint16_t step, int width, int height) {
    CalibrationTarget t;
    if (step == 0) return t;
    t.shown = true;
    t.recording = step > 4;
    switch ((step - 1) % 4) {
        case 0: t.x = target_inset, t.y = height - target_inset; break;           // bottom left
        case 1: t.x = width - target_inset, t.y = target_inset; break;            // top right
        case 2: t.x = target_inset, t.y = target_inset; break;                    // top left
        default: t.x = width - target_inset, t.y = height - target_inset; break;  // bottom right
    }
    return t;
}

CalibrateBase::CalibrateBase(QWidget* parent) : QDialog(parent) { setAttribute(Qt::WA_AcceptTouchEvents); }

// Handled as a plain widget does: the dialog's own handling would close it on Escape.
bool CalibrateBase::event(QEvent* event) { return QWidget::event(event); }

void CalibrateBase::mouseReleaseEvent(QMouseEvent* event) {
    // On a dialog 1920 wide the corner takes x from 1896 and y below 22.
    if (event->button() == Qt::LeftButton && event->pos().x() >= width() - corner_width && event->pos().y() < corner_height)
        post_window_message(calibration_dialog_id, message_close);
}

void CalibrateBase::keyPressEvent(QKeyEvent* event) {
    if (calibrating) close_calibration_dialog();
    forward_key_event(event, true);
}

void CalibrateBase::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

CalibrateDialog::CalibrateDialog(QWidget* parent) : CalibrateBase(parent) {
    setWindowTitle(tr("CALIBRATE"));
    set_window_widget(calibration_dialog_id, this);
}

CalibrateDialog::~CalibrateDialog() {
    // Another dialog may have taken the entry since; its registration must stay.
    if (window_widget(calibration_dialog_id) == this) set_window_widget(calibration_dialog_id, nullptr);
}

void CalibrateDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), scheme_slot_colour(scheme_button_face));
    p.setPen(scheme_slot_colour(scheme_line_colour));
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    const uint32_t ip = setup_value(opt_ip_address);
    // The first octet sits in the lowest byte: 0x0100007F prints as 127.0.0.1.
    p.drawText(QRect(QPoint(W / 2 - 100, H / 2 - 40), QPoint(W / 2 + 100, H / 2 - 20)), flags,
               QStringLiteral("IP address %1.%2.%3.%4").arg(ip & 0xff).arg(ip >> 8 & 0xff).arg(ip >> 16 & 0xff).arg(ip >> 24));
    p.drawText(QRect(QPoint(W / 2 - 100, H / 2 - 10), QPoint(W / 2 + 100, H / 2 + 10)), flags, QStringLiteral("Internal Monitor"));
    const CalibrationTarget t = calibration_target(calibration_step, W, H);
    p.drawText(QRect(QPoint(0, H / 2 + 20), QPoint(W, H / 2 + 40)), flags,
               t.recording ? QStringLiteral("Press CLOSE or <--- to cancel calibration.  Recording")
                           : QStringLiteral("Press CLOSE or <--- to cancel calibration"));
    if (!t.shown) return;
    p.setPen(QPen(Qt::red, 5, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    p.drawLine(t.x - cross_half, t.y - cross_half, t.x + cross_half, t.y + cross_half);
    p.drawLine(t.x - cross_half, t.y + cross_half, t.x + cross_half, t.y - cross_half);
}

void CalibrateDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (calibrating) close_calibration_dialog();
}

int start_calibration(int, uint16_t step) {
    calibrating = true;
    calibration_step = step;
    CalibrateDialog* d = dialog();
    if (!d || !main_window) return 1;
    const int W = main_window->width(), H = main_window->height();
    // Qt hides a window when its flags change, so this has to come before show().
    d->setWindowFlag(Qt::FramelessWindowHint);
    d->move(0, 0);
    d->setFixedSize(W, H);
    d->show();
    d->setFocus();
    d->activateWindow();
    d->raise();
    d->setGeometry(0, 0, W, H);
    return 1;
}

void set_calibration_step(uint16_t step) {
    // A step that arrives after the close must not bring a target back: step 0 stands for none.
    if (!calibrating) return;
    calibration_step = step;
    post_window_message(calibration_dialog_id, message_update);
}

void close_calibration_dialog() {
    calibration_step = 0;
    touch_state.calibration_on = false;
    // Cleared before hide(), because hideEvent calls this function again while calibrating is
    // still set.
    calibrating = false;
    if (CalibrateDialog* d = dialog()) d->hide();
    if (main_window) {
        main_window->activateWindow();
        main_window->raise();
    }
    invalidate_window(setup_window);
}

void close_calibration_if_active() {
    if (calibrating) close_calibration_dialog();
}
