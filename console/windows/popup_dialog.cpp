/*
 * Gives pop-up dialogs their placement, painting and input handling, with the differences left to
 * a few virtual methods. A left-button release becomes design coordinates and goes to the linked
 * console under remote control; otherwise it passes the title bar test and reaches clickAt. That
 * asks buttonAt for the element, moves the cursor there and posts an Enter command to the dialog's
 * own id. The constructor registers the dialog under that id, which is how popup_dialog finds it.
 */
#include "console/windows/popup_dialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "console/windows/button_painting.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/language_file.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_colour_roles.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int forwarded_dialog_click = 1;

}  // namespace

// The dialog starts hidden and appears through showPlaced. As its Qt parent, the panel deletes it
// when the panel itself is destroyed.
PopupDialog::PopupDialog(int id, const char* window_title, QWidget* panel)
    : QDialog(panel, Qt::FramelessWindowHint), id_(id) {
    setWindowTitle(QString::fromUtf8(translate_text(window_title, 0)));
    set_window_widget(id, this);
    hide();
}

// The cast also gives null when the id belongs to a widget that is not a pop-up dialog.
PopupDialog* popup_dialog(int id) { return dynamic_cast<PopupDialog*>(window_widget(id)); }

DialogArea PopupDialog::windowArea() const {
    DialogArea area;
    const QWidget* panel = parentWidget();
    // Mapped anew on each call, so a moved main window is followed. Without a panel the area
    // starts at the screen origin. The size comes from the metrics, not from the panel widget.
    const QPoint corner = panel ? panel->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    area.x = corner.x();
    area.y = corner.y();
    area.width = panel_metrics.panel_width;
    area.height = panel_metrics.panel_height;
    return area;
}

void PopupDialog::showPlaced(int design_width, int design_height, int margin) {
    int width = design_width, height = design_height;
    // Scaling comes first because the placement below needs the final size.
    scale_size_for_layout(width, height);
    const DialogArea area = windowArea();
    setFixedSize(width, height);
    move(dialog_left(area, width), dialog_top(area, height, margin));
    show();
    setFocus(Qt::OtherFocusReason);
    activateWindow();
    raise();
}

void PopupDialog::paintFrame(QPainter& painter, const QString& title) {
    set_fractional_dpi_antialiasing(*this, painter);
    painter.fillRect(rect(), scheme_colour(SchemeRole::background));
    draw_window_caption(painter, width(), height(), title, true);
}

void PopupDialog::paintButton(QPainter& painter, const DialogButton& button, bool under_cursor, const char* label) {
    // Right and bottom are inclusive, as QRect's two-corner constructor expects: a button at 10
    // with width 80 spans 10 to 89.
    DialogRect r{button.x, button.y, button.x + button.width - 1, button.y + button.height - 1};
    scale_rect_for_layout(r);
    QRect face(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
    draw_soft_button(painter, face, 0, 2);
    fill_button_face(painter, face, scheme_colour(under_cursor ? SchemeRole::accent_face : SchemeRole::light_face),
                     QRectF(face));
    painter.setPen(scheme_colour(under_cursor ? SchemeRole::accent_text : SchemeRole::text));
    painter.drawText(face, Qt::AlignCenter, QString::fromUtf8(translate_text(label ? label : "", 0)));
}

void PopupDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int widget_x = int(std::lround(event->localPos().x()));
    const int widget_y = int(std::lround(event->localPos().y()));
    // The title height comes off before unscaling because the title bar keeps its size in every
    // layout; a point on the bar gets a negative y.
    int x = widget_x, y = widget_y - dialog_title_height;
    unscale_point_1080(x, y);
    if (call_hook(SubsystemHook::remote_control_active)) {
        // The controlled console performs the click, title bar included.
        call_hook(SubsystemHook::forward_input_to_linked_console, id_, y, x, forwarded_dialog_click);
        return;
    }
    // The title bar is not scaled, so its test takes the widget's own pixels.
    if (dialog_title_bar_click(id_, widget_x, widget_y, width())) return;
    clickAt(x, y);
}

void PopupDialog::clickAt(int x, int y) {
    const int hit = buttonAt(x, y);
    if (hit < 0) return;
    // The cursor moves before the Enter is posted, so the command finds it on the clicked element.
    setCursorTo(hit);
    post_window_message(id_, message_command, command_key, dialog_enter_from_mouse);
}

void PopupDialog::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void PopupDialog::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }
