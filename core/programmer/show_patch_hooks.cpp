/*
 * Lets the engine look up a show group's heads through a hook; a missing group gives null and a
 * count of 0.
 */
#include "core/programmer/show_patch_hooks.h"

#include "core/engine/engine_hooks.h"
#include "core/show/groups.h"

namespace {

const uint32_t* group_head_starts(uint16_t number, uint32_t* count) {
    const Group* g = group_at(number);
    if (count) *count = g ? g->member_count : 0;
    return g ? g->members : nullptr;
}

}  // namespace

void install_show_patch_hooks() { engine::engine_hooks().group_heads = &group_head_starts; }
