#include "core/show/layout_item_seam.h"

#include <vector>

#include "core/show/object_store.h"

namespace {
std::vector<LayoutItem*>& items() {
    static std::vector<LayoutItem*> list;
    return list;
}
}  // namespace

LayoutItem* find_layout_item(uint32_t id) {
    for (LayoutItem* i : items())
        if (i->id == id) return i;
    return nullptr;
}

void register_layout_item(LayoutItem* item) {
    if (item) items().push_back(item);
}

void clear_layout_items() {
    for (LayoutItem* i : items()) free_layout_item(i);
    items().clear();
}
