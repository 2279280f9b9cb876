/*
 * Paints bevelled or flat button frames, button faces and a window's caption bar with plain
 * QPainter calls. draw_soft_button turns a type into colours and passes them to draw_frame_levels
 * or draw_filled_frame; draw_frame_levels stacks bevels, or hands over to draw_flat_frame in the
 * flat style. Face colour and style are asked for at paint time and not kept here. The functions
 * that draw lines leave their last pen set on the painter.
 */
#include "console/windows/button_painting.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include "console/windows/colour_schemes.h"

namespace {

const QColor black{QRgb(0x000000)};
const QColor white{QRgb(0xFFFFFF)};
const QColor red{QRgb(0xFF0000)};
const QColor yellow{QRgb(0xFFFF00)};
const QColor dark_grey{QRgb(0x808080)};

QColor face_colour() { return scheme_slot_colour(scheme_button_face); }
bool flat_style() { return scheme_flat_style != 0; }
bool face_is_black() { return face_colour() == black; }

// F: the select colour of the frame styles.
QColor select_colour() { return flat_style() ? yellow : QColor(QRgb(0x000080)); }
// E: the light edge.
QColor light_edge() { return face_is_black() ? QColor(QRgb(0xA0A0A0)) : QColor(QRgb(0xC8D0D4)); }

void line(QPainter& painter, const QColor& colour, int x1, int y1, int x2, int y2) {
    painter.setPen(QPen(colour, 1));
    painter.drawLine(x1, y1, x2, y2);
}

// Both corners are inclusive, so x1 == x2 still fills one column; a range that runs backwards is
// skipped.
void fill(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& colour) {
    if (x2 < x1 || y2 < y1) return;
    painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), colour);
}

void shrink(QRect& rect, int left_top, int right_bottom) {
    rect.adjust(left_top, left_top, -right_bottom, -right_bottom);
}

}  // namespace

// The light lines come first and the dark ones paint over them, so the top right corner and the
// whole bottom row end up dark.
void draw_bevel(QPainter& painter, const QRect& r, const QColor& light, const QColor& dark) {
    const int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
    line(painter, light, x1, y1, x1, y2 - 1);
    line(painter, light, x1, y1, x2, y1);
    line(painter, dark, x2, y1, x2, y2);
    line(painter, dark, x2, y2, x1 - 1, y2);
}

void draw_frame_levels(QPainter& painter, QRect& rect, const QColor& light1, const QColor& dark1,
                       const QColor& light2, const QColor& dark2, const QColor& light3, const QColor& dark3,
                       int levels) {
    // The flat style ignores levels and the other five colours. With bevels, three levels turn
    // 0..39 into 3..36.
    if (flat_style()) {
        draw_flat_frame(painter, rect, light1);
        return;
    }
    draw_bevel(painter, rect, light1, dark1);
    shrink(rect, 1, 1);
    if (levels < 2) return;
    draw_bevel(painter, rect, light2, dark2);
    shrink(rect, 1, 1);
    if (levels < 3) return;
    draw_bevel(painter, rect, light3, dark3);
    shrink(rect, 1, 1);
}

void draw_flat_frame(QPainter& painter, QRect& rect, const QColor& colour) {
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const QColor face = face_colour();
    fill(painter, x1, y1, x1 + 2, y2, face);
    fill(painter, x2 - 3, y1, x2, y2, face);
    fill(painter, x1, y1, x2, y1 + 2, face);
    fill(painter, x1, y2 - 3, x2, y2, face);
    // w and h are one less than the pixel size, so a rectangle 14 pixels wide gives w = 13 and
    // stops here: its bands are painted, but it gets no outline.
    const int w = x2 - x1, h = y2 - y1;
    if (w <= 13 || h <= 13) return;
    if (w > 18 && h > 18) {
        // A rectangle with cut corners.
        painter.setPen(QPen(colour, 1));
        // For 0..39 the side lines lie at 0 and 38 and span 2..36; these points at 1 and 37 join
        // them diagonally. Row and column 39 stay face-coloured.
        painter.drawPoint(x1 + 1, y1 + 1);
        painter.drawPoint(x1 + 1, y2 - 2);
        painter.drawPoint(x2 - 2, y2 - 2);
        painter.drawPoint(x2 - 2, y1 + 1);
        line(painter, colour, x1, y2 - 3, x1, y1 + 2);
        line(painter, colour, x1 + 2, y1, x2 - 3, y1);
        line(painter, colour, x2 - 1, y1 + 2, x2 - 1, y2 - 3);
        line(painter, colour, x2 - 3, y2 - 1, x1 + 2, y2 - 1);
    } else {
        // A light grey outline would vanish on a black face.
        const QColor c = face_is_black() && colour == QColor(QRgb(0xA0A0A0)) ? QColor(QRgb(0x202020)) : colour;
        line(painter, c, x1, y2 - 1, x1, y1);
        line(painter, c, x1, y1, x2 - 1, y1);
        line(painter, c, x2 - 1, y1, x2 - 1, y2 - 1);
        line(painter, c, x2 - 1, y2 - 1, x1, y2 - 1);
    }
    // The right and bottom lose one pixel more because the outline lies at x2 - 1 and y2 - 1; this
    // leaves a one-pixel gap between the outline's lines and the contents on all four sides.
    rect.adjust(2, 2, -3, -3);
}

void draw_filled_frame(QPainter& painter, const QRect& r, const QColor& colour) {
    painter.fillRect(r, face_colour());
    line(painter, colour, r.left(), r.bottom() - 1, r.left(), r.top());
    line(painter, colour, r.left() + 1, r.top(), r.right(), r.top());
}

void draw_soft_button(QPainter& painter, QRect& rect, int type, int state) {
    const QColor face = face_colour();
    const QColor f = select_colour();
    switch (type) {
    case 1:
        draw_frame_levels(painter, rect, f, f, f, f, f, f, state);
        return;
    case 3:
        // State 1 draws one bevel in f; state 2 adds an inner bevel with red light edges and f
        // dark ones; state 3 has f outside, then f and red, then a fully red innermost bevel. The
        // flat style shows f alone.
        draw_frame_levels(painter, rect, f, f, state == 2 ? red : f, state < 3 ? f : red, red, red, state);
        return;
    case 4:
        // The flat style uses light1 alone, and this type's light1 is the face colour, so
        // draw_frame_levels would give an outline that can't be seen.
        if (flat_style())
            draw_flat_frame(painter, rect, light_edge());
        else
            draw_frame_levels(painter, rect, face, face, face, face, black, black, state);
        return;
    case 5:
        draw_filled_frame(painter, rect, light_edge());
        return;
    case 10:
        draw_frame_levels(painter, rect, light_edge(), black, black, black, black, black, state);
        return;
    case 11:
        draw_frame_levels(painter, rect, red, black, black, black, black, black, state);
        return;
    case 12:
        draw_frame_levels(painter, rect, yellow, black, black, black, black, black, state);
        return;
    case 13:
        draw_filled_frame(painter, rect, f);
        return;
    case 14: {
        const QColor e = face_is_black() ? QColor(QRgb(0x505050)) : QColor(QRgb(0xC8D0D4));
        draw_frame_levels(painter, rect, e, dark_grey, white, face, black, black, state);
        return;
    }
    default:
        draw_frame_levels(painter, rect, light_edge(), dark_grey, white, face, black, black, state);
        return;
    }
}

QBrush button_gradient(const QColor& colour, const QRectF& rect) {
    // The gradient is laid out from rect in painter coordinates, not from the area later filled,
    // so a partial fill shows the matching slice. White takes the darker branch because lighter()
    // can't brighten it; black stays black at both ends.
    QLinearGradient gradient(rect.x(), rect.y(), rect.x(), rect.y() + rect.height());
    gradient.setColorAt(0.0, colour == white ? colour.darker(125) : colour.lighter(115));
    gradient.setColorAt(1.0, colour);
    return QBrush(gradient);
}

void fill_button_face(QPainter& painter, const QRect& rect, const QColor& colour, const QRectF& gradient_rect) {
    if (current_colour_scheme == 5)
        painter.fillRect(rect, colour);
    else
        painter.fillRect(rect, button_gradient(colour, gradient_rect));
}

void draw_caption_bar(QPainter& painter, int width, int height, const QString& title, bool highlighted,
                      int bar_height) {
    const int W = width, H = height, B = bar_height;
    const QFont kept = painter.font();
    QFont caption_font = kept;
    caption_font.setPixelSize(13);
    const QColor face = face_colour();

    fill(painter, 0, 0, W - 1, 1, face);
    fill(painter, 0, 0, 2, B - 1, face);
    fill(painter, 0, B - 1, 1, H - 2, face);
    fill(painter, W - 3, B - 1, W - 1, H - 2, face);
    fill(painter, 0, H - 2, W - 1, H - 1, face);

    // With B = 22 the bar fills rows 2 to 20, over the face bands just drawn. It needs W >= 3 and
    // B >= 4; below that the corners are reversed and isValid() skips it.
    const QRect bar(QPoint(1, 2), QPoint(W - 2, B - 2));
    if (bar.isValid()) {
        QLinearGradient gradient(bar.topLeft(), bar.bottomRight());
        gradient.setColorAt(0.0, highlighted ? QColor(0, 0, 64) : QColor(10, 10, 10));
        gradient.setColorAt(1.0, highlighted ? QColor(QRgb(0x0000FF)) : QColor(QRgb(0xC0C0C0)));
        painter.fillRect(bar, gradient);
    }
    fill(painter, 0, B - 1, W - 5, B - 1, face);

    if (!face_is_black()) {
        line(painter, QColor(QRgb(0xC0C0C0)), 0, 0, 0, H - 1);
        line(painter, QColor(QRgb(0xC0C0C0)), 0, 0, W - 1, 0);
        line(painter, black, W - 1, 0, W - 1, H - 1);
        line(painter, black, 0, H - 1, W - 1, H - 1);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(black, 1));
        // Outlines given by their inclusive corners: a stroked QRect covers width + 1 pixels.
        painter.drawRect(0, 0, W - 2, H - 2);
        painter.drawRect(1, 1, W - 4, H - 4);
        painter.drawRect(1, 1, W - 5, H - 5);
        painter.setPen(QPen(QColor(QRgb(0xA0A0A0)), 1));
        painter.drawRoundedRect(QRectF(0, 0, W - 2, H - 3), 2, 2);
    }

    painter.setFont(caption_font);
    painter.setPen(white);
    painter.drawText(QRect(QPoint(5, 3), QPoint(W - 22, B - 2)), Qt::AlignTop | Qt::AlignLeft, title);
    QFont close_font = kept;
    // B = 22 gives a 14 pixel mark; qMax covers bars under 2 pixels, since a font's pixel size
    // must be above zero.
    close_font.setPixelSize(qMax(1, 2 * B / 3));
    painter.setFont(close_font);
    painter.drawText(QRect(W - 15, 3, 15, B), Qt::AlignTop | Qt::AlignLeft, QStringLiteral("X"));

    // This stays in force for the caller, whose (0, 0) is now column 2 just under the bar. The
    // font is put back but the pen stays white, so a caller that needs the old state must save and
    // restore the painter.
    painter.translate(2, B);
    painter.setFont(kept);
}

void draw_window_caption(QPainter& painter, int width, int height, const QString& title, bool highlighted) {
    draw_caption_bar(painter, width, height, title, highlighted, window_caption_height);
}
