#include "core/show/show_records.h"

#include "console/windows/layout_preview.h"

#include <QPainter>
#include <QRect>
#include <algorithm>

#include "console/windows/window_colour_roles.h"
#include "console/windows/window_geometry.h"

namespace {
constexpr int max_monitors = 4;
}

int draw_window_layout_preview(QPainter& painter, const QRect& rect, int layout) {
    if (layout < 0 || layout >= window_layout_slots) return 0;
    const WindowLayout* l = window_layout_table[layout];
    if (!l || !l->entries || l->entry_count == 0 || rect.width() < 2 || rect.height() < 2) return 0;
    int monitors = 1;
    for (uint16_t i = 0; i < l->entry_count; ++i)
        monitors = std::max(monitors, std::min<int>(l->entries[i].monitor, max_monitors - 1) + 1);
    const int column = rect.width() / monitors;
    painter.save();
    painter.setPen(scheme_colour(SchemeRole::text));
    painter.setBrush(Qt::NoBrush);
    // Front-most window last, so its outline is the one on top.
    for (int i = int(l->entry_count) - 1; i >= 0; --i) {
        const WindowLayoutEntry& e = l->entries[i];
        const int m = std::min<int>(e.monitor, max_monitors - 1);
        const WindowRect area{rect.left() + m * column, rect.top(), column, rect.height()};
        const WindowRect r = split_by_position(nullptr, area, e.shape);
        if (r.width >= 2 && r.height >= 2) painter.drawRect(r.x, r.y, r.width - 1, r.height - 1);
    }
    painter.restore();
    return 1;
}
