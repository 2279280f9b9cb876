#include "vis/layout_move.h"

#include "core/show/layout_items.h"
#include "vis/room_slots.h"

bool vis_set_head_position(uint32_t itemId, const QVector3D& v, bool relative, bool) {
    const LayoutItem* item = find_layout_item(itemId);
    if (!item) return false;
    const QVector3D by = relative ? v : v - QVector3D(item->x, item->y, item->z);
    // The room's layout move: the items hanging on it go with it, and the followed console hears.
    vis_move_layout_item(itemId, by, true);
    return true;
}
