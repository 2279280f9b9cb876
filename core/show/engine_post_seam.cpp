#include "core/show/engine_post_seam.h"

#include <cstdlib>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_state.h"
#include "core/show/channel_slots.h"
#include "core/show/dimmer_curves.h"
#include "core/show/groups.h"

namespace {

// Queues a pair list the engine takes over (and hands back for freeing); the list stays ours
// when the queue is full.
int post_pairs(uint16_t type, int pointer_word, engine::ChannelPair* pairs, uint32_t count) {
    engine::EngineCommand c;
    c.type = type;
    c.args[0] = count;
    engine::put_pointer(c, pointer_word, pairs);
    if (engine::post_engine_command(c)) return 1;
    std::free(pairs);
    return 0;
}

}  // namespace

// The engine's own builder reads the patch records of patched channels only, and an extra
// address is an unpatched slot: the links are listed here from the slots.
int engine_post_channel_links(uint32_t first, uint32_t count) {
    const uint32_t total = patch_channel_count();
    if (first < 1 || first > total) return 0;
    const uint32_t last = count > total - first ? total : first + count - 1;
    uint32_t n = 0;
    for (uint32_t ch = first; ch <= last; ++ch) n += (channel_slot_table[ch].patch_flags & patch_extra_address) != 0;
    engine::ChannelPair* pairs = nullptr;
    if (n) {
        pairs = static_cast<engine::ChannelPair*>(std::calloc(n, sizeof(engine::ChannelPair)));
        if (!pairs) {
            engine::log_engine_event(5, first, count);
            return 0;
        }
        uint32_t k = 0;
        for (uint32_t ch = first; ch <= last; ++ch)
            if (channel_slot_table[ch].patch_flags & patch_extra_address) pairs[k++] = {ch, channel_slot_table[ch].extra_source};
    }
    return post_pairs(engine::cmd_channel_links, 1, pairs, n);
}

// The engine scales a channel by the partner it is given, which for the show is the
// virtual-dimmer link.
int engine_post_channel_pairs(uint16_t) {
    uint32_t n = 0;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && s->vdim_link) ++n;
    auto* pairs = static_cast<engine::ChannelPair*>(std::calloc(n ? n : 1, sizeof(engine::ChannelPair)));
    if (!pairs) {
        engine::log_engine_event(6, 0, 1);
        return 0;
    }
    uint32_t k = 0;
    for (const ChannelSlot* s = patched_head_list; s && k < n; s = s->next_patched)
        if (s->personality && s->vdim_link) pairs[k++] = {s->channel, s->vdim_link};
    return post_pairs(engine::cmd_channel_pairs, 2, pairs, k);
}

int clear_all_channels_in_engine() { return engine::engine_post_clear_channel_range(1, patch_channel_count()); }

int send_patch_to_engine() {
    const uint32_t total = patch_channel_count();
    uint32_t first = 0;
    for (uint32_t ch = 1; ch <= total + 1; ++ch) {
        const bool in = ch <= total && (channel_slot_table[ch].selection_flags & SEL_PATCHED_LIST);
        if (in && !first) first = ch;
        if (!in && first) {
            engine::engine_post_channel_range(first, ch - first);
            first = 0;
        }
    }
    for (uint32_t n = 1; n <= user_curve_count; ++n) {
        const Curve* c = user_curve_table[n];
        if (!c) continue;
        // With its own table count: the engine takes the entries from there on as full.
        engine::engine_post_dimmer_curve(static_cast<uint16_t>(n + 3), c->points, c->point_count);
        engine::engine_post_curve(static_cast<uint16_t>(n + 19), c->points, c->point_count);
    }
    return 1;
}

int engine_post_group(uint32_t n, uint32_t) {
    const Group* g = group_at(n);
    if (!g) return 0;
    return engine::engine_post_group_copy(static_cast<uint16_t>(n), g->members, g->member_count);
}
