#pragma once
// The console's own button look: bevelled soft-button frames by type and state, gradient button
// faces and the caption bar with its close mark. Every operation paints into the caller's
// rectangle (an inclusive QRect) with the current colour scheme's face and line colours; those
// that take the rectangle by reference shrink it, so the caller paints on inside the frame.
#include <QBrush>
#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

class QPainter;

constexpr int window_caption_height = 22;

// The frame of a soft button: type 0-14 (others as 0); state is the number of bevel levels.
void draw_soft_button(QPainter& painter, QRect& rect, int type, int state);
// Up to three nested one-pixel bevels (levels 0 and 1 draw one); the flat style draws one flat
// frame in light1 instead.
void draw_frame_levels(QPainter& painter, QRect& rect, const QColor& light1, const QColor& dark1,
                       const QColor& light2, const QColor& dark2, const QColor& light3, const QColor& dark3,
                       int levels);
// Light left and top edges, dark right and bottom edges; the rectangle stays.
void draw_bevel(QPainter& painter, const QRect& rect, const QColor& light, const QColor& dark);
// The flat style's frame: face-coloured bands, then an outline with cut corners on large
// rectangles or a plain one on small ones; rectangles 13 pixels or less either way keep their size.
void draw_flat_frame(QPainter& painter, QRect& rect, const QColor& colour);
// The face colour with a line left and on top; the rectangle stays.
void draw_filled_frame(QPainter& painter, const QRect& rect, const QColor& colour);
// A downward gradient from the colour 15 % lighter (white: 25 % darker) to the colour itself.
QBrush button_gradient(const QColor& colour, const QRectF& rect);
// The plain colour in colour scheme 5, else button_gradient over gradient_rect.
void fill_button_face(QPainter& painter, const QRect& rect, const QColor& colour, const QRectF& gradient_rect);
// A caption bar bar_height pixels high on a width by height widget, with the title and a close
// mark; afterwards the painter is translated to the contents below the bar.
void draw_caption_bar(QPainter& painter, int width, int height, const QString& title, bool highlighted,
                      int bar_height);
void draw_window_caption(QPainter& painter, int width, int height, const QString& title, bool highlighted);
