/*
 * Finds and clears heads that two head FX of one cue both drive. Clashes are judged by head, so
 * two FX on different channels of the same head still collide. Each FX is compared only with those
 * after it in fx_list, which leaves a head with its last holder: with FX A on heads 1 and 2 and a
 * later B on 2 and 3, A keeps only head 1. FX on groups are passed over on both sides.
 */
#include "core/programmer/fx_cue_tidy.h"

#include "core/engine/cue_layout.h"
#include "core/engine/engine_copy_frees.h"
#include "core/engine/fx_layout.h"
#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"

namespace {

// The head an FX channel entry drives: its first channel; an unpatched channel stands alone.
uint32_t head_of(uint32_t channel) {
    const ChannelSlot* slot = slot_of(channel);
    return slot && slot->head_start ? slot->head_start : channel;
}

bool holds_head(const FxInstance* fx, uint32_t head) {
    for (uint32_t i = 0; i < fx->channel_count; ++i)
        if (head_of(fx->channels[i].channel) == head) return true;
    return false;
}

bool on_heads(const FxInstance* fx) { return fx && !(fx->layout_flags & fx_on_groups); }

// Whether a head FX of the cue drives a head that a later head FX of the cue also holds.
bool has_duplicate_fx_heads(const Cue* cue) {
    for (const FxInstance* fx = cue->fx_list; fx; fx = fx->next) {
        if (!on_heads(fx)) continue;
        for (uint32_t i = 0; i < fx->channel_count; ++i) {
            const uint32_t head = head_of(fx->channels[i].channel);
            for (const FxInstance* l = fx->next; l; l = l->next)
                if (on_heads(l) && holds_head(l, head)) return true;
        }
    }
    return false;
}

}  // namespace

// A cue counts once, however many of its heads clash. Numbers start at 1, and empty table places
// are skipped.
int check_cue_fx_errors() {
    int errors = 0;
    for (uint32_t n = 1; n <= max_cue_number; ++n)
        if (const Cue* cue = cue_table[n]; cue && has_duplicate_fx_heads(cue)) ++errors;
    return errors;
}

int remove_duplicate_fx_heads(Cue* cue) {
    if (!cue) return 0;
    int removed = 0;
    for (FxInstance* fx = cue->fx_list; fx; fx = fx->next) {
        if (!on_heads(fx)) continue;
        // Runs from the last entry down, so a removal cannot shift entries still to be examined.
        for (uint32_t i = fx->channel_count; i-- > 0;) {
            const uint32_t head = head_of(fx->channels[i].channel);
            bool later = false;
            for (const FxInstance* l = fx->next; l && !later; l = l->next) later = on_heads(l) && holds_head(l, head);
            if (later && remove_channel_from_fx(fx->channels[i].channel, fx)) ++removed;
        }
    }
    // FX without heads left play nothing: they go.
    FxInstance** link = &cue->fx_list;
    // link addresses the pointer that leads to fx, so the first FX unlinks like the others; next
    // is read before the free.
    while (*link) {
        FxInstance* fx = *link;
        if (on_heads(fx) && fx->channel_count == 0) {
            *link = fx->next;
            free_fx_instance(fx);
            if (cue->fx_count) --cue->fx_count;
        } else {
            link = &fx->next;
        }
    }
    if (removed) cue->flags |= cue_flag_changed;
    return removed;
}
