/*
 * Shows the selected heads as text on a button and hands its key events on to the key forwarding.
 * The constructor registers the widget under its window id, and each paint asks
 * selected_heads_description afresh, so a changed selection appears with the next repaint. A left
 * click does nothing but post a message while the desk is locked.
 */
#include "console/windows/selection_status_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include "console/windows/drawing_helpers.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/selection.h"

namespace {
constexpr size_t title_size = 200;   // 199 characters and the terminator
}  // namespace

StatusButton4::StatusButton4(QWidget* panel) : QPushButton(panel) {
    set_window_widget(selection_status_button_id, this);
}

void StatusButton4::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    set_fractional_dpi_antialiasing(*this, painter);
    painter.setFont(QApplication::font());
    painter.setPen(scheme_colour(SchemeRole::text));
    QTextOption centred(Qt::AlignCenter);
    // Breaks inside a word where one is too long for a line, so a long title stays within the
    // width.
    centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(QRect(QPoint(2, 2), QPoint(width() - 5, height() - 5))), selected_heads_description(), centred);
}

void StatusButton4::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && desk_locked)
        post_command_line_message("Desk is locked", true);
}

void StatusButton4::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void StatusButton4::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

QString selected_heads_description() {
    if (count_selected_heads() == 0) return QStringLiteral("No heads selected");
    char title[title_size] = "";
    format_selection_title(title, sizeof title);
    return QString::fromUtf8(title);
}
