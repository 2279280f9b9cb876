/*
 * Keeps a playback slot's channel records in step with its channel list, and finds active
 * playbacks that no longer hold a channel. A new list passes through a fixed order: channels it
 * shares with the old list are marked, records only the old list held are let go, the stack is
 * copied with the new list inside, and the list is applied. Owner bits carry the state between
 * these stages: 0x02 for the cue, 0x04 for the list, 0x08 for FX. The stomp check runs apart from
 * this and uses status_word as its counter.
 */
#include "core/engine/engine_bookkeeping.h"

#include <algorithm>

#include "core/engine/engine_playback.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_stack_copy.h"

namespace engine {

namespace {

// Owner bit for a channel that the incoming list also holds. mark_kept_channels sets it,
// reassert_playback_channels reads it and apply_channel_list clears it.
constexpr uint8_t kept_by_new_list = 0x20;
constexpr uint32_t list_blocks_fx = 0x800;        // second option word
constexpr uint32_t stomp_counts_all = 0x8;        // second option word

const OverrideList* channel_list_of(const EnginePlayback& p) {
    return p.stack ? p.stack->stack.override_list : nullptr;
}

// The stack copy is one block with its steps and list, so that one free returns all of it: a
// new list is taken by copying the stack with it. False when there was no memory.
bool stack_takes_list(EnginePlayback& p, const OverrideList* list) {
    // Only the list pointer is swapped in this local value; copy_stack_for_engine builds the new
    // block from it. On failure p.stack is untouched and keeps its old list.
    CueStack with = p.stack->stack;
    with.override_list = const_cast<OverrideList*>(list);
    EngineStack* copy = copy_stack_for_engine(with, p.stack->options);
    if (!copy) return false;
    copy->chase = p.stack->chase;
    post_engine_block_event(ev_free_stack, p.stack);
    p.stack = copy;
    return true;
}

void count(EnginePlayback* p) {
    if (p) ++p->status_word;
}

// Mode 1 counts each source. Mode 2 stops at the first playback in active order that has the
// highest value or is pb_all_ltp, and may add the recorded winner. With plain sources at 120, 200
// and 200, m is 200 and the 120 is passed over. Other modes count no intensity source.
void count_intensity(EngineChannel& c, uint32_t mode) {
    const int n = std::min<int>(c.source_count(), source_slot_count);
    if (mode == 1) {
        for (int i = 0; i < n; ++i) count(c.source(i).playback);
        return;
    }
    if (mode != 2) return;
    uint32_t m = 0;
    for (int i = 0; i < n; ++i) m = std::max(m, c.source(i).value);
    for (EnginePlayback* q = es.active_playbacks; q; q = q->next) {
        const int k = source_slot_of(c, *q);
        if (k < 0 || !((q->flags & pb_all_ltp) || c.source(k).value == m)) continue;
        if (q->flags & pb_all_ltp) {
            count(q);
        } else if (second_options(*q) & stomp_counts_all) {
            for (int i = 0; i < n; ++i) count(c.source(i).playback);
        } else {
            count(q);
            EnginePlayback* w = c.winner < n ? c.source(c.winner).playback : nullptr;
            if (w && w != q) count(w);
        }
        return;
    }
}

bool any_channel_taken_by_programmer(const EnginePlayback& p) {
    for (const PlaybackChannel* r = p.active_channels; r; r = r->next) {
        const uint32_t n = uint32_t(r - p.channels);
        if (n < 1 || n > es.channel_count) continue;
        const EnginePlayback* owner = es.live_channels[n].source(0).playback;
        if (owner && owner->slot_index == slot_programmer) return true;
    }
    return false;
}

}  // namespace

void engine_playback_channel_list(const EngineCommand& c) {
    set_playback_channel_list(low16(c.args[0]), get_pointer<OverrideList>(c, 1));
}

void set_playback_channel_list(uint32_t slot, OverrideList* list) {
    // This function takes the list over, so it is released even when the slot cannot use it.
    if (slot >= uint32_t(playback_slot_count) || !es.engine_playback_slots[slot].stack) {
        if (list) post_engine_free(list);
        return;
    }
    EnginePlayback& p = es.engine_playback_slots[slot];
    alloc_playback_channel_nodes(int(slot));
    // An empty list is no list.
    const OverrideList* usable = list && list->entries && list->count ? list : nullptr;
    // Marking must come before the reassert, which takes the list role from each record without
    // the mark. A null list leaves no marks, so the old list lets go of all its channels.
    mark_kept_channels(p, usable);
    if (channel_list_of(p)) reassert_playback_channels(p);
    const bool taken = stack_takes_list(p, usable);
    if (list) post_engine_free(list);   // its entries now live in the stack copy
    if (taken && usable) apply_channel_list(p);
}

void mark_kept_channels(EnginePlayback& p, const OverrideList* list) {
    for (PlaybackChannel* r = p.active_channels; r; r = r->next)
        if (r->owner & 0x04) r->owner &= uint8_t(~kept_by_new_list);
    if (!list || !p.channels) return;
    for (uint32_t i = 0; i < list->count; ++i) {
        const uint32_t ch = list->entries[i].channel;
        if (ch < 1 || ch > es.channel_count) continue;
        PlaybackChannel& rec = p.channels[ch];
        if (rec.owner & 0x04) rec.owner |= kept_by_new_list;
    }
}

void reassert_playback_channels(EnginePlayback& p) {
    ActiveListRebuild kept;
    for (PlaybackChannel* r = p.active_channels; r;) {
        PlaybackChannel* next = r->next;
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        bool keep = c != nullptr;
        if (c && (r->owner & 0x04) && !(r->owner & kept_by_new_list)) {
            if ((r->owner & 0x08) && r->fx_slot == no_fx_slot) {
                // The list held the FX off; another playback's FX on the channel shows again.
                if (c->fx_owner == &p) hand_fx_to_next(p, *c, 0);
                r->owner &= uint8_t(~0x18);
                r->fx_row = 0;
            }
            // Owner 0x04 alone means only the list held the level: the record then stays only if
            // drop_level_role returns 0. Owner 0x06 just becomes 0x02, and the cue loop below
            // resumes its fade.
            if ((r->owner & 0x07) == 0x04) keep = drop_level_role(p, *r, *c) == 0;
            else r->owner &= uint8_t(~0x04);
        }
        if (keep) {
            kept.keep(*r);
        } else {
            clear_record(*r);
        }
        r = next;
    }
    p.active_channels = kept.head;
    const Cue* cue = p.cue_data;
    if (!cue) return;
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        EngineChannel* c = channel_at(cue->entries[i].channel);
        if (!c) continue;
        PlaybackChannel& rec = p.channels[c->channel];
        if (!(rec.owner & 0x02) || (rec.owner & 0x04)) continue;
        rec.entry_index = i;
        const ChannelSource* s = fade_slot(p, *c);
        if (c->flags() & ch_ltp) rec.target_value = uint16_t(c->source(0).value >> 8);
        else if (s) rec.target_value = uint16_t(s->value >> 8);
        resume_channel_fade(p, rec, *c, true);
    }
}

void apply_channel_list(EnginePlayback& p) {
    const OverrideList* list = channel_list_of(p);
    if (!(p.flags & pb_active) || !list || !list->entries) return;
    alloc_playback_channel_nodes(p.slot_index);
    if (!p.channels) return;
    const bool blocks_fx = (second_options(p) & list_blocks_fx) != 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        EngineChannel* c = channel_at(list->entries[i].channel);
        if (!c) continue;
        PlaybackChannel& rec = p.channels[c->channel];
        // A kept channel still has its source from the old list, so clearing the mark is enough.
        // Only a channel new to the list needs a source added.
        if (rec.owner & kept_by_new_list) rec.owner &= uint8_t(~kept_by_new_list);
        else add_channel_source(p, rec, *c, 0x04);
        // A snapshot finds the list entry (and its palette) of a channel the list alone holds.
        if (!(rec.owner & 0x02)) rec.entry_index = i;
        set_channel_from_list(p, rec, *c, *list, i);
        if (blocks_fx && !(rec.owner & 0x08)) {
            add_fx_source(p, rec, *c);
            stop_channel_fx(p, rec, *c);
            rec.phase |= 0x04;
        }
        apply_pixmap_fader(p, *c);
    }
}

void restart_short_node_fades(EnginePlayback& p) {
    p.step_remaining = 0;
    for (PlaybackChannel* r = p.active_channels; r; r = r->next) {
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        if (c && (r->owner & 0x07) == 0x02 && r->phase < 0x20) resume_channel_fade(p, *r, *c, false);
    }
}

// During the count only zero or non-zero matters, so counting a playback twice on one channel does
// no harm. Afterwards 0xffffffff marks a slot that is inactive or exempt, which keeps it apart
// from a real count of 0.
void stomp_check() {
    for (int s = 0; s < playback_slot_count; ++s) es.engine_playback_slots[s].status_word = 0;
    const uint32_t mode = es.settings.stomp_mode;
    const ActiveList& list = es.live_active;
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t n = list.channels[i];
        if (n < 1 || n > es.channel_count) continue;
        EngineChannel& c = es.live_channels[n];
        if ((c.flags() & ch_ltp) && c.source_count()) {
            EnginePlayback* owner = c.source(0).playback;
            count(owner);
            // With this option on the owner, playbacks lying under it on the channel count too, so
            // losing the channel to it does not stomp them.
            if (c.source_count() > 1 && owner && (second_options(*owner) & stomp_counts_all))
                for (EnginePlayback* q = es.active_playbacks; q; q = q->next)
                    if (q->channels && (q->channels[n].owner & 0x07)) count(q);
        } else if ((c.flags() & ch_intensity) && c.source_count()) {
            count_intensity(c, mode);
        }
        count(c.fx_owner);
    }
    for (int s = 0; s < 208; ++s) {
        EnginePlayback& p = es.engine_playback_slots[s];
        if (!(p.flags & pb_active)) {
            p.status_word = 0xffffffffu;
        } else if (p.status_word == 0) {
            // A playback without records, or with a channel the programmer has taken, is exempt;
            // the others left at zero are posted.
            if (!p.active_channels || any_channel_taken_by_programmer(p)) p.status_word = 0xffffffffu;
            else post_step_status(p);
        }
    }
}

}  // namespace engine
