#pragma once
// A stored window layout in miniature: each of its windows as an outline in the text colour, the
// monitors it uses side by side. The layout buttons of the Halvard layout show it.
class QPainter;
class QRect;

// 0 and nothing drawn when the layout is empty or not stored.
int draw_window_layout_preview(QPainter& painter, const QRect& rect, int layout);
