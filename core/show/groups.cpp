#include "core/show/groups.h"

#include "core/show/channel_slots.h"
#include "core/show/object_store.h"

Group* group_table[max_groups + 1] = {};

namespace {
// One cache for all membership checks: checking a group's members in order costs one step each.
const Group* cached_group = nullptr;
uint32_t cached_position = 0;
}  // namespace

Group* group_at(uint32_t n) { return n >= 1 && n <= max_groups ? group_table[n] : nullptr; }

void recount_all_groups_vdim_entries() {
    for (uint32_t n = 1; n <= max_groups; ++n) {
        Group* g = group_table[n];
        if (!g) continue;
        uint16_t count = 0;
        for (uint32_t i = 0; i < g->member_count; ++i) {
            ChannelSlot* s = slot_of(g->members[i]);
            if (s && (s->selection_flags & SEL_VDIM_ENTRY)) ++count;
        }
        g->vdim_count = count;
    }
}

bool group_has_member(const Group* group, uint32_t head_start) {
    if (!group || group->member_count == 0) return false;
    const uint32_t n = group->member_count;
    uint32_t from = cached_group == group && cached_position < n ? cached_position : 0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = (from + k) % n;
        if (group->members[i] == head_start) {
            cached_group = group;
            cached_position = i;
            return true;
        }
    }
    return false;
}

void clear_group_table() {
    for (uint32_t n = 1; n <= max_groups; ++n) {
        free_group(group_table[n]);
        group_table[n] = nullptr;
    }
    cached_group = nullptr;
}
