/*
 * Releases loaded head types that are not in use, after giving patched types with a zero usage
 * count a count of 1 so that they survive.
 */
#include "core/show/unused_head_types.h"

#include "core/heads/head_index.h"
#include "core/heads/personality_memory.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"

int free_unused_personalities(bool announce) {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && s->head_offset == 0 && s->personality->usage_count == 0) s->personality->usage_count = 1;
    // Free from the outside in: an additional head is released once its owner is gone.
    for (bool freed = true; freed;) {
        freed = false;
        for (Personality* r = personality_list; r; r = r->next) {
            if (personality_in_use(r)) continue;
            unlink_personality(r, announce);
            free_personality(r);
            freed = true;
            // r is gone, so r->next cannot be read. The search restarts from the list head, which
            // also finds types this release left unused.
            break;
        }
    }
    mark_loaded_head_files();
    return 1;
}
