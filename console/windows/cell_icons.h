#pragma once
// Icons in cells and tabs: drawn only when the icon cache knows the id.
#include <QRect>
#include <cstdint>

class QPainter;

bool icon_is_known(uint32_t icon_id);
// Fills the rectangle with the window background and draws the icon over it, styled unless
// plain; false when the icon is not known or icons are switched off.
bool draw_cell_icon(QPainter& painter, const QRect& rect, uint32_t icon_id, bool plain);
