#include "console/windows/icon_cache.h"

#include "core/engine/engine_clock.h"

#include <algorithm>
#include <cstring>

IconEntry icon_cache[icon_cache_capacity];
int icon_cache_count = 0;
uint8_t show_icon_in_use[show_icon_count];

namespace {

IconEntry* lower_bound_of(uint32_t id) {
    return std::lower_bound(icon_cache, icon_cache + icon_cache_count, id,
                            [](const IconEntry& e, uint32_t key) { return e.id < key; });
}

}  // namespace

IconEntry* find_cached_icon(uint32_t id) {
    IconEntry* e = lower_bound_of(id);
    return e != icon_cache + icon_cache_count && e->id == id ? e : nullptr;
}

IconEntry* touch_icon_cache_entry(uint32_t id) {
    IconEntry* e = lower_bound_of(id);
    if (e == icon_cache + icon_cache_count || e->id != id) {
        if (icon_cache_count == icon_cache_capacity) return nullptr;
        std::move_backward(e, icon_cache + icon_cache_count, icon_cache + icon_cache_count + 1);
        ++icon_cache_count;
        *e = IconEntry();
        e->id = id;
    }
    e->last_used = engine::engine_tick.load(std::memory_order_relaxed);
    e->icon = QIcon();
    e->selected_icon = QIcon();
    return e;
}

void reset_icon_cache_entries() {
    for (int i = 0; i < icon_cache_count; ++i) icon_cache[i] = IconEntry();
    icon_cache_count = 0;
}

void clear_icon_cache() {
    reset_icon_cache_entries();
    std::memset(show_icon_in_use, 0, sizeof show_icon_in_use);
}
