// The core's headers name members "slots", which Qt's headers define as a keyword: they come first.
#include "core/show/show_records.h"

#include "console/windows/layout_preview.h"

#include <QPainter>
#include <QRect>
#include <QString>

#include "console/windows/colour_schemes.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_records.h"

namespace {

// The name a window goes by on a layout button: two letters for the windows whose titles start
// alike, else the first character of its title.
QString short_window_name(int window) {
    switch (window) {
    case 2: return QStringLiteral("Pr");
    case 3: return QStringLiteral("Pa");
    case 13: return QStringLiteral("Ss");
    case 14: return QStringLiteral("St");
    case 15: return QStringLiteral("Pg");
    case 16: return QStringLiteral("Cs");
    case 20: return QStringLiteral("Ma");
    case 28: return QStringLiteral("Me");
    case 36: return QStringLiteral("V");
    case 37: return QStringLiteral("Mp");
    case 38: return QStringLiteral("Pl");
    case 41: return QStringLiteral("Ce");
    default: break;
    }
    if (window < 1 || window > last_console_window_id) return QString();
    return QString::fromUtf8(console_window_table[window].title).left(1);
}

void outline(QPainter& painter, const WindowRect& r) {
    if (r.width > 0 && r.height > 0) painter.drawRect(r.x, r.y, r.width - 1, r.height - 1);
}

}  // namespace

int draw_layout_preview(QPainter& painter, const QRect& rect, int layout) {
    if (layout < 0 || layout >= window_layout_slots) return 0;
    const WindowLayout* l = window_layout_table[layout];
    if (!l) return 0;
    // Screen 0 is the right half, screen 1 the left.
    const int half = rect.width() / 2;
    const WindowRect right{rect.left() + half, rect.top(), half, rect.height()};
    const WindowRect left{rect.left(), rect.top(), half, rect.height()};
    painter.save();
    painter.setPen(scheme_slot_colour(scheme_line_colour));
    painter.setBrush(Qt::NoBrush);
    bool on_left = false;
    for (uint16_t i = 0; l->entries && i < l->entry_count; ++i) {
        const WindowLayoutEntry& e = l->entries[i];
        if (e.monitor > 1) continue;
        on_left = on_left || e.monitor == 1;
        const WindowRect r = split_by_position(nullptr, e.monitor == 0 ? right : left, e.shape);
        outline(painter, r);
        painter.drawText(QRect(r.x, r.y, r.width, r.height), Qt::AlignCenter, short_window_name(e.window));
    }
    const uint16_t flags = l->monitor_mask;
    if (flags == 0 || (flags & 1)) outline(painter, right);
    if (!on_left && (flags == 0 || (flags & 2))) outline(painter, left);
    painter.restore();
    return 1;
}
