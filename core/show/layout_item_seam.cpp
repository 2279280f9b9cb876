/*
 * Keeps registered layout items in one list that lookups scan in order, so the first item with a
 * matching id is found; clearing frees the items themselves, and the rechannel call just counts
 * its calls.
 */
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

namespace {
uint32_t rechannel_calls = 0;
}
void rechannel_head_layout_items(uint32_t, uint32_t) { ++rechannel_calls; }
uint32_t rechannel_layout_calls() { return rechannel_calls; }
