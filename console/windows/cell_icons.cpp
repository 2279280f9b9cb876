/*
 * Both functions start from a lookup in the icon cache, so id 0 and uncached ids paint nothing; a
 * known icon has its rectangle cleared to the background before draw_icon runs.
 */
#include "console/windows/cell_icons.h"

#include <QPainter>

#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"
#include "console/windows/window_colour_roles.h"

bool icon_is_known(uint32_t icon_id) { return icon_id != 0 && find_cached_icon(icon_id) != nullptr; }

bool draw_cell_icon(QPainter& painter, const QRect& rect, uint32_t icon_id, bool plain) {
    IconEntry* entry = icon_id != 0 ? find_cached_icon(icon_id) : nullptr;
    if (entry == nullptr) return false;
    painter.fillRect(rect, scheme_colour(SchemeRole::background));
    return draw_icon(painter, rect.topLeft(), rect.width(), rect.height(), entry, false, !plain, false) != 0;
}
