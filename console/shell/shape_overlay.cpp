#include "console/shell/shape_overlay.h"

#include <QPainter>

#include "console/shell/panel_modes.h"
#include "console/shell/window_shape_names.h"
#include "console/windows/panel_layout.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_geometry.h"

std::vector<ShapeBox> shape_overlay_boxes(int X, int Y, int W, int H) {
    const int c = W / 5, r = H / 4;
    const int columns[5] = {X, X + c, X + 2 * W / 5, X + 3 * W / 5, X + 4 * W / 5};
    auto quarter = [&](int column, const char* a, const char* b, const char* c3, const char* d) {
        return std::vector<ShapeBox>{{a, QRect(columns[column], Y, c, r)},
                                     {b, QRect(columns[column], Y + r, c, r)},
                                     {c3, QRect(columns[column], Y + H / 2, c, r)},
                                     {d, QRect(columns[column], Y + 3 * H / 4, c, r)}};
    };
    auto middle = [&](int column, const char* top, const char* mid, const char* bottom) {
        return std::vector<ShapeBox>{{top, QRect(columns[column], Y, c, r)},
                                     {mid, QRect(columns[column], Y + r, c, H / 2)},
                                     {bottom, QRect(columns[column], Y + 3 * H / 4, c, r)}};
    };
    std::vector<ShapeBox> boxes;
    const auto* n = window_shape_names;
    for (auto part : {quarter(0, n[9], n[10], n[11], n[12]), middle(1, n[5], n[3], n[7]), middle(2, n[1], n[0], n[2]),
                      middle(3, n[6], n[4], n[8]), quarter(4, n[13], n[14], n[15], n[16])})
        boxes.insert(boxes.end(), part.begin(), part.end());
    return boxes;
}

namespace {

void paint_grid(QPainter& painter, int x, int y, int w, int h) {
    for (const ShapeBox& box : shape_overlay_boxes(x, y, w, h)) {
        const QRect& b = box.rect;
        painter.drawRect(b);
        const int text_height = b.height() < b.width() ? b.height() - 15 : b.height() / 2 - 15;
        painter.drawText(QRect(QPoint(b.left(), b.top() + 15), QPoint(b.right(), b.top() + 14 + text_height)),
                         Qt::AlignCenter | Qt::TextWordWrap, box.name);
    }
}

}  // namespace

void paint_shape_overlay(QPainter& painter) {
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(scheme_colour(SchemeRole::text));
    painter.setBrush(Qt::NoBrush);
    const WindowRect area = main_window_area();
    paint_grid(painter, area.x, area.y, area.width, area.height);
    if (panel_state.wing_mode) {
        const int s = panel_metrics.button_row_height;
        paint_grid(painter, 0, s, 1920, 1020 - s - panel_metrics.lower_row_height);
    } else {
        const ScreenEntry& m = screen_table[0];
        paint_grid(painter, m.x, m.y, m.width, m.height);
    }
}
