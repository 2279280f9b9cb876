// The core's headers name members "slots", which Qt's headers define as a keyword: they come first.
#include "core/engine/control_surface.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_sources.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/playback_tables.h"
#include "core/show/display_times.h"
#include "core/show/selection.h"

#include "console/windows/master_status_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "console/windows/button_painting.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_widgets.h"

namespace {

constexpr uint32_t wheel_intensity = 0, wheel_intensity_with_alt = 2;
// Rows below the first line: chase time, tempo, then the selected heads a little further down.
constexpr int line_rows[4] = {0, 20, 40, 65};

}  // namespace

StatusButton5::StatusButton5(QWidget* panel) : QPushButton(panel) {
    set_window_widget(master_status_button_id, this);
}

QStringList master_status_lines() {
    QStringList lines;
    lines << QStringLiteral("GM %1%").arg(engine::control_surface().grand_master_level * 100 / 256);
    const uint32_t period = uint32_t(call_hook(SubsystemHook::playback_chase_period, selected_playback));
    lines << QString::asprintf("%2.2f s", double(period) / 1000.0);
    lines << (period != 0 ? QStringLiteral("%1 BPM").arg(60000 / period) : QString());
    const uint32_t wheel = setup_value(opt_intensity_wheel);
    if ((wheel == wheel_intensity || wheel == wheel_intensity_with_alt) && count_selected_heads() != 0)
        lines << QStringLiteral("Sel Hds: %1%").arg(dmx_percent_table[get_selected_heads_output_level()]);
    else
        lines << QString();
    return lines;
}

void StatusButton5::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    set_fractional_dpi_antialiasing(*this, painter);
    painter.setFont(QApplication::font());
    QRect face = rect();
    draw_soft_button(painter, face, 0, 2);
    painter.setPen(scheme_colour(SchemeRole::text));
    const QStringList lines = master_status_lines();
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(QPoint(2, 5 + line_rows[i]), QPoint(width() - 3, height() - 1)),
                         Qt::AlignHCenter | Qt::AlignTop, lines[i]);
}

void StatusButton5::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && desk_locked)
        post_command_line_message("Desk is locked", true);
}

void StatusButton5::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void StatusButton5::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }
