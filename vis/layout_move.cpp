#include "vis/layout_move.h"

#include "core/show/layout_items.h"

bool vis_set_head_position(uint32_t itemId, const QVector3D& v, bool relative, bool) {
    LayoutItem* item = find_layout_item(itemId);
    if (!item) return false;
    if (relative) return move_layout_item(item, v.x(), v.y(), v.z(), true) > 0;
    return move_layout_item(item, v.x() - item->x, v.y() - item->y, v.z() - item->z, true) > 0;
}
