#pragma once
// Small shapes the window cell painter is built from. Rectangles are inclusive QRects.
#include <QColor>
#include <QPoint>
#include <QRect>

class QPainter;

// Fills level/256 of the rectangle with colour from the bottom up, pixel row by pixel row, and
// the rest with other. Level 0 is all other, above 251 all colour.
void fill_level_rect(QPainter& painter, const QRect& rect, const QColor& colour, const QColor& other,
                     int level);
// One-pixel lines along the right edge and the bottom edge (the bottom one a pixel longer left).
void draw_shadow_edges(QPainter& painter, int x, int y, int width, int height, const QColor& colour);
// The quadrilateral of the four points, filled and outlined in the colour.
void fill_quad(QPainter& painter, const QColor& colour, const QPoint points[4]);
// A rounded button face (radii 15 % of the size) outlined in the scheme's foreground; the pen is
// black afterwards.
void draw_rounded_button(QPainter& painter, const QRect& rect, const QColor& colour);
// A round dial face outlined in the scheme's foreground, with a black pointer dot turned
// value*360/255 degrees clockwise from the right; the pen is black afterwards.
void draw_dial_button(QPainter& painter, const QRect& rect, const QColor& colour, int value);
