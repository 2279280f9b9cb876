/*
 * Keeps one slot per cue number for the engine's cue copies and decides when a copy is given up.
 * Playbacks register in three bit sets per slot: wanted, running and held. A cue is referenced,
 * marked running once its copy is taken, then stopped and unreferenced, which parks the copy idle
 * instead of freeing it. A missing copy is requested by event and arrives later as a command,
 * which can start the playbacks waiting for it. A copy arriving while the cue runs is kept as a
 * replacement until the last runner stops, unless a sole user takes it at once.
 */
#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_running_update.h"
#include "core/engine/pixel_map_fx.h"

namespace engine {

namespace {

// A cue's number is its index in slots, and the lists only thread through that array. A slot is on
// the in-use list, on the idle list or on neither, and its flags say which.
struct CueTable {
    EngineCueSlot slots[engine_cue_count];
    EngineCueSlot* in_use;
    EngineCueSlot* idle_head;
    EngineCueSlot* idle_tail;
    EngineGroupCopy* groups[engine_group_count + 1];
};
CueTable& engine_cue_table() {
    static CueTable t;
    return t;
}

// Seven words hold 224 playback bits, so s must stay below 224. Slot 37 is bit 5 (37 & 31) of word
// 1 (37 >> 5).
inline void set_bit(uint32_t (&w)[7], uint16_t s) { w[s >> 5] |= 1u << (s & 31); }
inline void clear_bit(uint32_t (&w)[7], uint16_t s) { w[s >> 5] &= ~(1u << (s & 31)); }
inline bool has_bit(const uint32_t (&w)[7], uint16_t s) { return (w[s >> 5] >> (s & 31)) & 1u; }
inline bool any_bit(const uint32_t (&w)[7]) {
    uint32_t a = 0;
    for (uint32_t x : w) a |= x;
    return a != 0;
}
bool wanted_or_running(const EngineCueSlot& s) { return any_bit(s.wanted) || any_bit(s.running); }

// Unlinks the slot from the list its flags name. The flags choose which head to repair when there
// is no predecessor, so they are cleared last. Only the idle list keeps a tail.
void leave_lists(EngineCueSlot& s) {
    CueTable& t = engine_cue_table();
    if (!(s.flags & (cs_idle | cs_in_use))) return;
    if (s.previous) s.previous->next = s.next;
    else if (s.flags & cs_idle) t.idle_head = s.next;
    else t.in_use = s.next;
    if (s.next) s.next->previous = s.previous;
    else if (s.flags & cs_idle) t.idle_tail = s.previous;
    s.next = s.previous = nullptr;
    s.flags &= uint16_t(~(cs_idle | cs_in_use));
}

void join_in_use(EngineCueSlot& s) {
    if (s.flags & cs_in_use) return;
    leave_lists(s);
    CueTable& t = engine_cue_table();
    s.next = t.in_use;
    if (t.in_use) t.in_use->previous = &s;
    t.in_use = &s;
    s.flags |= cs_in_use;
}

// Puts the slot at the head, so the cue that fell idle last comes first. One that is already idle
// moves to the front.
void join_idle(EngineCueSlot& s) {
    leave_lists(s);
    CueTable& t = engine_cue_table();
    s.next = t.idle_head;
    if (t.idle_head) t.idle_head->previous = &s;
    else t.idle_tail = &s;
    t.idle_head = &s;
    s.flags |= cs_idle;
}

// Both copies go back and the slot is emptied (its playback bits stay with the caller).
void drop_copies(EngineCueSlot& s) {
    // Unlinking reads the list flags, so it has to come before they are zeroed below. That zeroing
    // also cancels a deferred drop or an await.
    leave_lists(s);
    if (s.replacement && s.replacement != s.installed) release_cue_copy(s.replacement);
    if (s.installed) release_cue_copy(s.installed);
    s.installed = s.replacement = nullptr;
    s.flags = 0;
}

void post_cue_needed(uint16_t slot, uint16_t cue) {
    EngineCommand ev;
    ev.type = ev_cue_needed;
    ev.args[0] = pack16(slot, cue);
    post_engine_event(ev);
}

// The playbacks a cue event looks at: active ones, and the preview slot when it runs.
template <typename F>
void for_each_running_playback(F f) {
    for (EnginePlayback* p = es.active_playbacks; p; p = p->next) f(*p);
    EnginePlayback& preview = es.engine_playback_slots[slot_preview_programmer];
    if (es.preview_channels && (es.vis_flags & 0x2) && (preview.flags & pb_active)) {
        // The callback must see the preview's channels through es.current for this one call; live
        // is put back straight after.
        es.current = es.preview_channels;
        f(preview);
        es.current = es.live_channels;
    }
}

}  // namespace

EngineCueSlot* engine_cue_slot(uint16_t cue) { return cue < engine_cue_count ? &engine_cue_table().slots[cue] : nullptr; }
Cue* installed_engine_cue(uint16_t cue) { return cue < engine_cue_count ? engine_cue_table().slots[cue].installed : nullptr; }
EngineGroupCopy* engine_group_copy(uint16_t g) { return g >= 1 && g <= engine_group_count ? engine_cue_table().groups[g] : nullptr; }

// Forgets the pointers without releasing them, so copies still in the table must be handed back
// first, as release_all_engine_cues does.
void reset_engine_cue_table() { std::memset(&engine_cue_table(), 0, sizeof(CueTable)); }

// Removes the references to a copy before giving it up: its FX are detached and each playback
// whose cue_data points at it gets null. The table's own pointers are left for the caller to clear
// or overwrite.
void release_cue_copy(Cue* copy) {
    if (!copy) return;
    detach_cue_copy_fx(copy);
    for (int s = 0; s < playback_slot_count; ++s)
        if (es.engine_playback_slots[s].cue_data == copy) {
            es.engine_playback_slots[s].cue_data = nullptr;
            log_engine_event(21, uint32_t(s), copy->number);
        }
    if (!hold_pixel_map_cue_copy(copy)) post_engine_block_event(ev_free_cue, copy);
}

// With no copy installed, only the bits are set and the copy is requested; the slot joins the
// in-use list when engine_cue_copy installs it.
void ref_engine_cue(EnginePlayback& p, uint16_t cue) {
    EngineCueSlot* s = engine_cue_slot(cue);
    if (!s) return;
    if (s->installed) join_in_use(*s);
    else post_cue_needed(p.slot_index, cue);
    set_bit(s->wanted, p.slot_index);
    set_bit(s->held, p.slot_index);
}

void mark_cue_running(EnginePlayback& p, uint16_t cue) {
    EngineCueSlot* s = engine_cue_slot(cue);
    if (!s) return;
    set_bit(s->running, p.slot_index);
    clear_bit(s->wanted, p.slot_index);
}

// Drops the want, and retires the cue only when no playback wants or runs it. The copy is then
// parked idle with its held bits intact, unless drop_engine_cue marked it to go once unused.
void unref_engine_cue(EnginePlayback& p, uint16_t cue) {
    EngineCueSlot* s = engine_cue_slot(cue);
    if (!s) return;
    clear_bit(s->wanted, p.slot_index);
    if (wanted_or_running(*s)) return;
    if (s->flags & cs_in_use) leave_lists(*s);
    if (s->flags & cs_drop_when_unused) {
        drop_copies(*s);
        std::memset(s->held, 0, sizeof s->held);
    } else if (s->installed) {
        join_idle(*s);
    }
}

void stop_running_cue(EnginePlayback& p, uint16_t cue) {
    EngineCueSlot* s = engine_cue_slot(cue);
    if (!s) return;
    clear_bit(s->running, p.slot_index);
    // The last runner to leave swaps in the replacement. This precedes unref_engine_cue so that
    // the newer copy is the one parked.
    if (s->replacement && !any_bit(s->running)) {
        release_cue_copy(s->installed);
        s->installed = s->replacement;
        s->replacement = nullptr;
    }
    if (!has_bit(s->wanted, p.slot_index)) unref_engine_cue(p, cue);
}

// Throws out the installed copy and asks for a fresh one. A running copy is only flagged, and
// unref_engine_cue drops it later. At most one request is posted: for p if it wants or runs the
// cue, otherwise for the lowest slot that does. A null p drops without asking.
void drop_engine_cue(EnginePlayback* p, uint16_t cue, bool also_want) {
    EngineCueSlot* s = engine_cue_slot(cue);
    if (!s) return;
    if (s->installed) {
        if (s->flags & cs_idle) drop_copies(*s);
        else if (any_bit(s->running)) s->flags |= cs_drop_when_unused;
        else drop_copies(*s);
    }
    if (!p) return;
    if (also_want) {
        set_bit(s->wanted, p->slot_index);
        set_bit(s->held, p->slot_index);
    }
    if (has_bit(s->wanted, p->slot_index) || has_bit(s->running, p->slot_index)) {
        post_cue_needed(p->slot_index, cue);
        return;
    }
    for (uint16_t k = 0; k < playback_slot_count; ++k)
        if (has_bit(s->wanted, k) || has_bit(s->running, k)) {
            post_cue_needed(k, cue);
            return;
        }
}

void cue_awaited(uint16_t cue) {
    if (EngineCueSlot* s = engine_cue_slot(cue)) s->flags |= cs_awaited;
}

// Here held decides the fate of a copy: an idle cue stays while another playback still holds it,
// and goes when the last holder leaves.
void release_slot_cues(EnginePlayback& p) {
    for (EngineCueSlot* list : {engine_cue_table().idle_head, engine_cue_table().in_use}) {
        for (EngineCueSlot* s = list; s;) {
            // Read first, because drop_copies unlinks s and nulls its next.
            EngineCueSlot* next = s->next;
            clear_bit(s->held, p.slot_index);
            clear_bit(s->wanted, p.slot_index);
            clear_bit(s->running, p.slot_index);
            if (!any_bit(s->held)) {
                drop_copies(*s);
                std::memset(s->wanted, 0, sizeof s->wanted);
                std::memset(s->running, 0, sizeof s->running);
            }
            s = next;
        }
    }
}

int is_sole_cue_user(EnginePlayback& p, uint16_t cue) {
    EngineCueSlot* s = engine_cue_slot(cue);
    if (!s) return 0;
    const bool mine = has_bit(s->running, p.slot_index);
    int other = -1;
    for (uint16_t k = 0; k < playback_slot_count && other < 0; ++k)
        if (k != p.slot_index && has_bit(s->running, k)) other = k;
    // Each reason is logged, both when both hold.
    if (!mine) log_engine_event(30, p.slot_index, cue);
    if (other >= 0) log_engine_event(29, uint32_t(other), cue);
    return mine && other < 0;
}

void move_slot_cue_refs(EnginePlayback& from, EnginePlayback& to) {
    for (EngineCueSlot* s = engine_cue_table().in_use; s; s = s->next) {
        for (uint32_t (*w)[7] : {&s->wanted, &s->running, &s->held}) {
            // The target's old bit goes first, so it ends with exactly what the source had. The
            // two slots must differ, or the bit would be lost.
            clear_bit(*w, to.slot_index);
            if (has_bit(*w, from.slot_index)) set_bit(*w, to.slot_index);
            clear_bit(*w, from.slot_index);
        }
    }
}

void release_all_engine_cues() {
    CueTable& t = engine_cue_table();
    if (t.in_use) log_engine_event(12, 0, 0);
    if (t.idle_head) log_engine_event(13, 0, 0);
    // Walks the array rather than the lists, so slots on neither list are covered too. Nothing is
    // unlinked on the way, since the reset at the end zeroes it all.
    for (uint16_t k = 0; k < engine_cue_count; ++k) {
        EngineCueSlot& s = t.slots[k];
        if (s.installed) {
            log_engine_event(17, k, 0);
            release_cue_copy(s.installed);
        }
        if (s.replacement && s.replacement != s.installed) {
            log_engine_event(18, k, 0);
            release_cue_copy(s.replacement);
        }
    }
    for (EngineGroupCopy*& g : t.groups) {
        if (g) post_engine_free(g);
        g = nullptr;
    }
    reset_engine_cue_table();
}

void engine_cue_copy(const EngineCommand& c) {
    const uint16_t cue = high16(c.args[0]);
    Cue* copy = get_pointer<Cue>(c, 2);
    if (!copy) return;
    if (cue >= engine_cue_count) {
        post_engine_block_event(ev_free_cue, copy);
        return;
    }
    EngineCueSlot& s = engine_cue_table().slots[cue];
    if (!s.installed) {
        join_in_use(s);
        s.installed = copy;
    } else if (any_bit(s.running)) {
        if (s.replacement) release_cue_copy(s.replacement);
        s.replacement = copy;
        // A cue changed under its only user is taken at once, in place.
        for_each_running_playback([&](EnginePlayback& p) {
            if ((p.flags & pb_waiting_cue) || p.cue_number != cue || !is_sole_cue_user(p, cue)) return;
            update_running_cue(p, (c.args[1] & cue_copy_restart) != 0);
        });
    } else {
        release_cue_copy(s.installed);
        s.installed = copy;
    }
    if (s.flags & cs_awaited) {
        for_each_running_playback([&](EnginePlayback& p) {
            if (!(p.flags & pb_waiting_cue) || p.cue_number != cue) return;
            p.flags &= ~uint32_t(pb_waiting_cue);
            // Takes installed rather than copy: while another playback runs the cue, the new copy
            // may still be waiting as the replacement.
            p.cue_data = s.installed;
            mark_cue_running(p, cue);
            if (!(p.flags & pb_halted)) start_step(p);
        });
        s.flags &= uint16_t(~cs_awaited);
    }
    for (EnginePlayback* p = es.active_playbacks; p; p = p->next)
        if (p->pending_go_state == 1) p->pending_go_state = 2;
}

// Clamping before the cast keeps a large number from wrapping onto a low cue: 0x10005 becomes
// 0xffff, not 5.
void engine_remove_cue(const EngineCommand& c) { drop_engine_cue(nullptr, uint16_t(c.args[0] > 0xffff ? 0xffff : c.args[0]), false); }

void engine_cue_fx_update(const EngineCommand& c) { engine_fx_list_update(c); }

// Drops the cues of an inclusive step range and requests them again where needed. Both ends are
// clamped to the last step: with 5 steps, a range of 2 to 900 becomes 2 to 4.
void engine_reload_step_cues(const EngineCommand& c) {
    const uint16_t slot = low16(c.args[0]);
    if (slot >= playback_slot_count) return;
    EnginePlayback& p = es.engine_playback_slots[slot];
    const uint16_t n = stack_step_count(p);
    if (n == 0) return;
    uint32_t first = high16(c.args[0]);
    uint32_t last = c.args[1];
    if (first > uint32_t(n - 1)) first = n - 1;
    if (last > uint32_t(n - 1)) last = n - 1;
    const bool tracking = (first_options(p) & so_recalculate_on_jumps) != 0;
    auto want = [&](uint32_t j) { return tracking && p.step != 0 && p.step >= j; };
    if ((p.flags & pb_active) && p.step < n) {
        // Works back from the current step, then forward, so the cue now playing is requested
        // first. At step 3 with a range of 1 to 5 the order is 3, 2, 1, 4, 5. j is signed so that
        // the countdown can pass 0.
        for (int32_t j = p.step; j >= 0; --j)
            if (uint32_t(j) >= first && uint32_t(j) <= last) drop_engine_cue(&p, stack_step(p, j)->cue_number, want(j));
        for (uint32_t j = p.step + 1u; j <= last; ++j)
            if (j >= first) drop_engine_cue(&p, stack_step(p, j)->cue_number, want(j));
    } else {
        for (uint32_t j = first; j <= last; ++j) drop_engine_cue(&p, stack_step(p, j)->cue_number, false);
    }
    // A whole replay is armed: a bare pending flag would walk from a stale cursor.
    if ((p.flags & pb_active) && tracking && p.step != 0 && p.step >= first) start_tracked_jump(p, p.step);
}

void engine_group_copy_command(const EngineCommand& c) {
    EngineGroupCopy* g = get_pointer<EngineGroupCopy>(c, 1);
    if (!g) return;
    if (g->number < 1 || g->number > engine_group_count) {
        post_engine_free(g);
        return;
    }
    // The table owns the new copy from here on, so the one it displaces is posted for freeing
    // first.
    EngineGroupCopy*& slot = engine_cue_table().groups[g->number];
    if (slot) post_engine_free(slot);
    slot = g;
}

}  // namespace engine
