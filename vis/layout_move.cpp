#include "vis/layout_move.h"

#include "core/show/layout_items.h"
#include "vis/vis_hooks.h"

bool vis_set_head_position(uint32_t itemId, const QVector3D& v, bool relative, bool) {
    LayoutItem* item = find_layout_item(itemId);
    if (!item) return false;
    const QVector3D by = relative ? v : v - QVector3D(item->x, item->y, item->z);
    if (move_layout_item(item, by.x(), by.y(), by.z(), true) <= 0) return false;
    if (vis_hooks().send_layout_item_move) vis_hooks().send_layout_item_move(itemId, by, false, true);
    return true;
}
