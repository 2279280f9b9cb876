#pragma once
// Painting the on-screen panel: the background around the window area and each item from its
// picture, the colour scheme's panel colours, its lamp, level or legend.
class QPainter;
class QRect;
class QRegion;

// The background when the repaint reaches it, then every item of the layer the region touches.
void paint_panel(QPainter& painter, const QRect& rect, const QRegion& region, int layer);
// 1 when the item was painted, 0 when it belongs to the other layer or lies outside the region.
int paint_panel_item(QPainter& painter, int index, const QRegion& region, int layer);
// The bands around the window area in the panel colour, with a dark border along the area.
void paint_panel_background(QPainter& painter);
