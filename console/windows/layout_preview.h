#pragma once
// A stored window layout in miniature: the windows of screen 0 in the right half and those of
// screen 1 in the left, each outlined in the line colour with its short name in the middle, and
// the empty halves the layout uses outlined. The layout buttons of the Halvard layout show it.
class QPainter;
class QRect;

// 0 and nothing drawn when the layout is not stored.
int draw_layout_preview(QPainter& painter, const QRect& rect, int layout);
