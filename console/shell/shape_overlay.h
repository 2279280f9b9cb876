#pragma once
// The grid of window shapes the panel shows while a console window is dragged to a new place:
// five columns of labelled boxes over the window area and over the first monitor.
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

struct ShapeBox {
    QString name;
    QRect rect;
};

// The 17 boxes of one grid, one per window shape, over (x, y, width, height).
std::vector<ShapeBox> shape_overlay_boxes(int x, int y, int width, int height);
// Both grids, in the scheme's text colour.
void paint_shape_overlay(QPainter& painter);
