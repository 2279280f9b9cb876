/*
 * Geometric building blocks drawn straight onto the caller's painter. The painter's state is not
 * saved: the shapes that set a pen leave one behind, and those that set a brush put it back to
 * none, so a caller sets its pen again before drawing on. The level fill counts pixels instead of
 * scaling a height, which lets a small change of level show within a single row.
 */
#include "console/windows/cell_primitives.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

#include "console/windows/window_colour_roles.h"

void fill_level_rect(QPainter& painter, const QRect& rect, const QColor& colour, const QColor& other,
                     int level) {
    if (level == 0) {
        painter.fillRect(rect, other);
        return;
    }
    // Without this case level 255 would fall short: of 100 pixels, 100 * 255 / 256 gives 99.
    if (level > 251) {
        painter.fillRect(rect, colour);
        return;
    }
    const long long width = rect.width(), height = rect.height();
    if (width <= 0 || height <= 0) return;
    // For 10 by 4 pixels at level 100 this is 40 * 100 / 256 = 15: one full row at the bottom and
    // 5 pixels in the row above.
    const long long pixels = width * height * level / 256;
    const int full_rows = int(pixels / width);
    const int rest = int(pixels % width);
    const int bottom = rect.bottom();
    if (full_rows > 0) painter.fillRect(QRect(rect.left(), bottom - full_rows + 1, int(width), full_rows), colour);
    const int partial_row = bottom - full_rows;
    if (partial_row < rect.top()) return;
    if (rest > 0) painter.fillRect(QRect(rect.left(), partial_row, rest, 1), colour);
    painter.fillRect(QRect(rect.left() + rest, partial_row, int(width) - rest, 1), other);
    if (partial_row > rect.top())
        painter.fillRect(QRect(rect.left(), rect.top(), int(width), partial_row - rect.top()), other);
}

void draw_shadow_edges(QPainter& painter, int x, int y, int width, int height, const QColor& colour) {
    painter.setPen(colour);
    painter.drawLine(x + width - 1, y, x + width - 1, y + height - 1);
    painter.drawLine(x - 1, y + height - 1, x + width - 1, y + height - 1);
}

void fill_quad(QPainter& painter, const QColor& colour, const QPoint points[4]) {
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(points, 4, Qt::OddEvenFill);
    painter.setBrush(Qt::NoBrush);
}

void draw_rounded_button(QPainter& painter, const QRect& rect, const QColor& colour) {
    painter.setPen(scheme_colour(SchemeRole::foreground));
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, 15, 15, Qt::RelativeSize);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
}

void draw_dial_button(QPainter& painter, const QRect& rect, const QColor& colour, int value) {
    const int radius = std::min(rect.width(), rect.height()) / 2;
    const QPoint centre = rect.center();
    painter.setPen(scheme_colour(SchemeRole::foreground));
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
    // Screen y grows downwards, so a growing angle turns clockwise.
    const int degrees = value * 360 / 255;
    const double angle = degrees * M_PI / 180.0;
    // The dot's radius is 5 too, so it touches the rim from inside.
    const double distance = radius - 5;
    // Value 64 gives 90 degrees, which puts the dot straight below the centre; 255 gives 360 and
    // meets 0 again.
    const QPoint dot(centre.x() + int(std::lround(distance * std::cos(angle))),
                     centre.y() + int(std::lround(distance * std::sin(angle))));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawEllipse(dot, 5, 5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
}
