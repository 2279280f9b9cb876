/*
 * Paints two status lines on a button and turns clicks and keys on it into console input. Each
 * paint first stores the byte string from shownState(), and shownStateChanged() builds a new one
 * to tell whether another paint would look different. Paint, comparison and click each ask the
 * remote control hook themselves. While it answers non-zero, the lines given to setRemoteLines()
 * are shown and clicks go to the linked console; otherwise the paint formats local text into the
 * same two fields, replacing what was sent.
 */
#include "console/windows/status_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>

#include "console/windows/button_painting.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/fast_dialog.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/panel_layout.h"
#include "console/windows/status_audio_meters.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_sources.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int quick_macro_caller = 1;
constexpr int forwarded_click = 6;
constexpr int status_text_size = 256;   // what the status-line formatters write at most
const QColor strip_on_black(0x20, 0x20, 0x20);

QString bounded(const QString& text) { return text.left(status_line_length); }

}  // namespace

// Registering under the id lets status_area_width() find this widget.
StatusButton::StatusButton(QWidget* panel) : QPushButton(panel) { set_window_widget(status_button_id, this); }

void StatusButton::setRemoteLines(const QString& line1, const QString& line2) {
    line1_ = bounded(line1);
    line2_ = bounded(line2);
    update();
}

// Everything the paint below reads, in one byte string: equal strings paint equal pictures. It is
// built every pass only to be compared, so it keeps the colours' values and the formatters' bytes.
QByteArray StatusButton::shownState() const {
    const int remote = call_hook(SubsystemHook::remote_control_active);
    char head[64];
    // At most 11 characters of mode, 2 letters and three groups of 9 make 40, so the buffer holds
    // them with the terminator.
    std::snprintf(head, sizeof head, "%d%c%c %08x %08x %08x", remote, halvard_layout_active() ? 'H' : '-',
                  scheme_is_dark() ? 'D' : 'L', unsigned(scheme_colour(SchemeRole::light_face).rgba()),
                  unsigned(scheme_colour(SchemeRole::text).rgba()), unsigned(scheme_colour(SchemeRole::background).rgba()));
    QByteArray state(head);
    if (remote) return state + line1_.toUtf8() + '\n' + line2_.toUtf8();
    // Meters move with the sound: while they show, every update repaints.
    if (audio_meters_shown()) return QByteArray();
    char text[status_text_size];
    format_status_datetime(text);
    state.append(text).append('\n');
    format_programmer_summary(text);
    state.append(text).append('\n');
    format_crossfade_master_text(text);
    return state.append(text);
}

bool StatusButton::shownStateChanged() const {
    const QString now = shownState();
    // The head is never empty, so an empty string means the meters are showing and counts as
    // changed without a comparison.
    return now.isEmpty() || now != paintedState_;
}

void StatusButton::paintEvent(QPaintEvent*) {
    paintedState_ = shownState();
    QPainter painter(this);
    set_fractional_dpi_antialiasing(*this, painter);
    painter.setFont(QApplication::font());
    const int w = width();
    QRect face = rect();
    if (halvard_layout_active() && scheme_is_dark()) draw_soft_button(painter, face, 0, 2);
    fill_button_face(painter, face, scheme_colour(SchemeRole::light_face), QRectF(face));
    painter.setPen(scheme_colour(SchemeRole::text));

    if (const int remote = call_hook(SubsystemHook::remote_control_active)) {
        // A QRect made from two points includes both corners: with w = 300 the text spans x 2 to
        // 297, 296 pixels.
        painter.drawText(QRect(QPoint(2, 0), QPoint(w - 3, 18)), Qt::AlignLeft | Qt::AlignTop,
                         remote_status_line(remote, line1_));
        painter.drawText(QRect(QPoint(2, 20), QPoint(w - 3, 36)), Qt::AlignLeft | Qt::AlignTop, line2_);
        return;
    }

    char text[status_text_size];
    format_status_datetime(text);
    // One buffer serves all three formatters, so each text must become a QString before the next
    // call overwrites it.
    line1_ = bounded(QString::fromUtf8(text));
    if (scheme_colour(SchemeRole::background) == QColor(Qt::black)) painter.fillRect(QRect(0, 0, w, 16), strip_on_black);
    painter.drawText(QRect(2, 0, w - 2, 16), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line1_);

    format_programmer_summary(text);
    const QString summary = QString::fromUtf8(text);
    painter.drawText(QRect(2, 20, w - 2, 16), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, summary);
    format_crossfade_master_text(text);
    const QString level = QString::fromUtf8(text);
    // Stored before the return below, so line2() includes the level text even in the layout that
    // does not draw it.
    line2_ = bounded(summary + level);
    if (halvard_layout_active()) return;
    painter.drawText(QRect(w - 35, 20, 35, 16), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, level);
    if (audio_meters_shown()) draw_audio_meters(painter, w - 55, w - 45, 20, 33);
}

// The lock is tested before the remote hook, so a locked desk neither forwards a click nor touches
// the menus. The base handler is not called, so no clicked() signal comes from here.
void StatusButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (desk_locked) {
        post_command_line_message("Desk is locked", true);
        return;
    }
    if (call_hook(SubsystemHook::remote_control_active)) {
        call_hook(SubsystemHook::forward_input_to_linked_console, status_button_id, 0, 0, forwarded_click);
        return;
    }
    // A click closes an open fast menu; the next opens the quick macro menu.
    if (fast_dialog_state.open)
        close_fast_dialog();
    else
        open_fast_dialog(fast_menu_quick_macro, quick_macro_caller);
}

// Neither key handler calls QPushButton's own, so Space does not press the button.
void StatusButton::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void StatusButton::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

QString remote_status_line(int remote_mode, const QString& line1) {
    QString shown = line1;
    // Each break becomes one blank, so a CR LF pair leaves two. The paint draws this line without
    // Qt::TextSingleLine, where a line feed would start a second row.
    shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return (remote_mode == 2 ? QStringLiteral("NETW ") : QStringLiteral("REM ")) + shown;
}
