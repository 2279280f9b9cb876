#pragma once
// What the cell painter draws inside a cell's face: a fader, a picture, or texts with an icon.
#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
struct ConsoleWindow;
struct WindowCell;

// rect is the face after its frames; x, y, w and h the cell's place (h after spanning).
void paint_fader_contents(QPainter& painter, const ConsoleWindow& window, const WindowCell& cell, const QRect& rect,
                          int x, int y, int w, int h, const QColor& text, bool picture, const QString& path);
void paint_picture_contents(QPainter& painter, const WindowCell& cell, const QRect& rect, const QColor& text,
                            const QString& path);
// text_pixels: the pixel size of large cells' texts, 0 for the painter's font; cell_area the
// cell's own place, whose size decides the placements and which bounds the icon.
void paint_text_contents(QPainter& painter, const ConsoleWindow& window, const WindowCell& cell, const QRect& rect,
                         const QRect& cell_area, const QColor& text, int text_pixels);
