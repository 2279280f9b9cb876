/*
 * Swaps the list of fixed channel values a playback's stack carries while that playback stays in
 * its slot. set_playback_channel_list marks the records both lists share, lets go of the rest,
 * returns the old block and then applies the new list; owner bits on the records carry the state
 * between those steps. The order matters, because the marks must stand before channels are dropped
 * and are used up when the new list is applied.
 */
#include "core/engine/engine_channel_list.h"

#include <algorithm>

#include "core/engine/engine_list_seam.h"
#include "core/engine/engine_queues.h"

namespace engine {

namespace {

constexpr uint8_t owner_roles = 0x07;
constexpr uint8_t owner_list = 0x04;
constexpr uint8_t owner_fx = 0x08;
constexpr uint8_t owner_fx_stopping = 0x10;
constexpr uint8_t owner_kept = 0x20;
constexpr uint32_t no_fx_slot = 0xffff;
constexpr uint32_t so_list_takes_fx = 0x800;   // second option word

// A list that travelled by command 17 goes back apart; the one inside the stack block never.
void return_list(const EngineStack& st, OverrideList* list) {
    if (list && list != st.own_list) post_engine_free(list);
}

uint32_t list_channel(const OverrideList& list, uint32_t i) { return list.entries ? list.entries[i].channel : 0; }

// The value a record's channel shows now, as this playback holds it (8.8).
uint16_t held_value(EnginePlayback& p, EngineChannel& c) {
    // An LTP channel is read as it stands; other channels give the value this playback
    // contributes, or 0 when it has no source there. Dropping the low 8 bits turns a stored
    // 0x800000 into 0x8000.
    if (c.flags & ch_ltp) return present_value(c);
    const int k = source_slot_of(c, p);
    return k >= 0 ? uint16_t(std::min<uint32_t>(c.sources[k].value >> 8, 0xffff)) : 0;
}

}  // namespace

void return_stack_copy(EngineStack* st) {
    if (!st) return;
    if (st->stack.override_list != st->own_list) {
        return_list(*st, st->stack.override_list);
        // The stack must stop pointing at a list that has already gone back before the stack
        // itself is posted.
        st->stack.override_list = st->own_list;
    }
    post_engine_block_event(ev_free_stack, st);
}

void mark_kept_channels(EnginePlayback& p, const OverrideList* list) {
    // Old marks go first, so a null list leaves nothing marked and the list's channels are then
    // let go.
    for (PlaybackChannel* r = p.active_channels; r; r = r->next)
        if (r->owner & owner_list) r->owner &= uint8_t(~owner_kept);
    if (!list || !p.channels) return;
    for (uint32_t i = 0; i < list->count; ++i) {
        const uint32_t n = list_channel(*list, i);
        if (n == 0 || n > es.channel_count) continue;
        PlaybackChannel& rec = p.channels[n];
        if (rec.owner & owner_list) rec.owner |= owner_kept;
    }
}

void reassert_playback_channels(EnginePlayback& p) {
    if (!p.channels) return;
    PlaybackChannel* kept = nullptr;
    PlaybackChannel** tail = &kept;
    for (PlaybackChannel* r = p.active_channels; r;) {
        PlaybackChannel* next = r->next;
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        bool keep = true;
        if (c && (r->owner & owner_list) && !(r->owner & owner_kept)) {
            // An effect role without a slot is what apply_channel_list sets for a list that takes
            // effects, so it ends with the list. The effect is handed on only if this playback
            // still owns it.
            if ((r->owner & owner_fx) && r->fx_slot == no_fx_slot) {
                if (c->fx_owner == &p) list_seam::hand_fx_to_next(p, *c);
                r->owner &= uint8_t(~(owner_fx | owner_fx_stopping));
                r->fx_row = 0;
            }
            // If the list was the record's sole level role, a nonzero result from drop_level_role
            // takes the record off the chain. With another role present, just the list bit goes.
            if ((r->owner & owner_roles) == owner_list)
                keep = drop_level_role(p, *r, *c) == 0;
            else
                r->owner &= uint8_t(~owner_list);
        }
        if (keep) {
            r->next = nullptr;
            *tail = r;
            tail = &r->next;
        }
        r = next;
    }
    p.active_channels = kept;

    const Cue* cue = p.cue_data;
    if (!cue || !cue->entries) return;
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        const uint32_t n = cue->entries[i].channel;
        EngineChannel* c = channel_at(n);
        if (!c) continue;
        PlaybackChannel& rec = p.channels[n];
        // Records still under the list role are left alone, since the new list is about to set
        // them. The others point back at their cue entry and resume from the value held now, which
        // avoids a jump.
        if (!(rec.owner & 0x02) || (rec.owner & owner_list)) continue;
        rec.entry_index = i;
        rec.target_value = held_value(p, *c);
        resume_channel_fade(p, rec, *c, true);
    }
}

void apply_channel_list(EnginePlayback& p) {
    if (!(p.flags & pb_active) || !p.stack || !p.stack->stack.override_list) return;
    alloc_playback_channel_nodes(p.slot_index);
    const OverrideList& list = *p.stack->stack.override_list;
    const EngineStackOptions& o = p.stack->options;
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t n = list_channel(list, i);
        EngineChannel* c = channel_at(n);
        if (!c) continue;
        PlaybackChannel& rec = p.channels[n];
        // With an old list of 5 and 6 and a new one of 6 and 7, channel 6 arrives marked and keeps
        // its source, while 7 gets one added.
        if (rec.owner & owner_kept)
            rec.owner &= uint8_t(~owner_kept);
        else
            add_channel_source(p, rec, *c, owner_list);
        set_channel_from_list(p, rec, *c, list, i);
        if ((o.option_b & so_list_takes_fx) && !(rec.owner & owner_fx)) {
            add_channel_source(p, rec, *c, owner_fx);
            rec.fx_slot = no_fx_slot;
            rec.fx_row = 0;
            list_seam::stop_channel_fx(p, rec, *c);
            rec.phase |= 0x04;
        }
        if (c->flags2 & f2_pixmap_instance) {
            // Function code 4 drives both sizes, 3 only B and 2 only A. The option_a bits are
            // tested first and pick level_b instead; 256 stands when neither applies.
            const bool size_b_from_function = o.function_code == 3 || o.function_code == 4;
            const bool size_a_from_function = o.function_code == 2 || o.function_code == 4;
            list_seam::set_pixmap_instance_size_b(
                *c, (o.option_a & 0x10000) ? p.level_b : size_b_from_function ? p.function_level : 256);
            list_seam::set_pixmap_instance_size_a(
                *c, (o.option_a & 0x20000) ? p.level_b : size_a_from_function ? p.function_level : 256);
        }
    }
}

void set_playback_channel_list(uint32_t slot, OverrideList* list) {
    // The list is taken over even when the slot cannot use it, so it is posted back here instead
    // of leaking.
    if (slot >= uint32_t(playback_slot_count) || !es.slots[slot].stack) {
        if (list) post_engine_free(list);
        return;
    }
    EnginePlayback& p = es.slots[slot];
    alloc_playback_channel_nodes(int(slot));
    EngineStack& st = *p.stack;
    mark_kept_channels(p, list);
    if (OverrideList* old = st.stack.override_list) {
        reassert_playback_channels(p);
        return_list(st, old);
    }
    st.stack.override_list = list;
    if (list) apply_channel_list(p);
}

void engine_set_channel_list(const EngineCommand& c) {
    set_playback_channel_list(low16(c.args[0]), get_pointer<OverrideList>(c, 1));
}

}  // namespace engine
