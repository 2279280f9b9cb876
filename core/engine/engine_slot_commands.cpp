/*
 * Loads, activates, holds, releases, resets, updates and moves playbacks, which live in fixed
 * slots. A loaded slot owns a stack and references the cue it will play next; activating it puts
 * it on the priority-ordered active list, except for the preview programmer, and starts its step.
 * Deactivating gives the channels back and rewinds the playback but keeps the stack, while a reset
 * empties the slot. Stacks arrive by pointer, and a replaced or refused one goes back through
 * ev_free_stack. Cue references follow next_cue and cue_number, so code that changes these must
 * keep the references in step.
 */
#include "core/engine/engine_bookkeeping.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_playback_levels.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_rest.h"
#include "core/engine/pixel_map_fx.h"

namespace engine {

namespace {

bool on_active_list(const EnginePlayback& p) {
    for (const EnginePlayback* q = es.active_playbacks; q; q = q->next)
        if (q == &p) return true;
    return false;
}

// Keeps the list sorted from high to low priority, a newcomer going ahead of its equals: with 90,
// 50, 50 on the list, another 50 lands right after the 90.
void insert_active(EnginePlayback& p) {
    EnginePlayback** link = &es.active_playbacks;
    while (*link && (*link)->priority > p.priority) link = &(*link)->next;
    p.next = *link;
    *link = &p;
    renumber_active_playbacks();
}

void remove_active(EnginePlayback& p) {
    for (EnginePlayback** link = &es.active_playbacks; *link; link = &(*link)->next)
        if (*link == &p) {
            *link = p.next;
            p.next = nullptr;
            break;
        }
    renumber_active_playbacks();
}

void reset_fx_slots(EnginePlayback& p) {
    // No slot in use and a free list in place means there is nothing to rebuild.
    if (!p.fx_active && p.fx_free) return;
    p.fx_free = p.fx_active = nullptr;
    // Runs from the last slot to the first, which leaves slot 0 at the head of the free list.
    for (int k = fx_slots_per_playback - 1; k >= 0; --k) {
        FxSlot& s = p.fx_slots[k];
        s.number = uint32_t(k);
        s.next = p.fx_free;
        p.fx_free = &s;
    }
}

// True for the preview programmer while the engine works on the live channel array; a timed
// release and a reload then back out before they touch a channel.
bool live_array_for_preview(const EnginePlayback& p) {
    return p.slot_index == slot_preview_programmer && es.current == es.live_channels;
}

// The slot sits in the low half of the word. One out of range gives null, which the command
// handlers test before use.
EnginePlayback* slot_of_command(uint32_t word) {
    const uint32_t slot = low16(word);
    return slot < uint32_t(playback_slot_count) ? &es.engine_playback_slots[slot] : nullptr;
}

// 0 means no cue, for a missing step as well as for a step without one, so callers test for it
// before taking a reference.
uint16_t step_cue(const EnginePlayback& p, uint32_t step) {
    const CueStep* s = stack_step(p, step);
    return s ? s->cue_number : 0;
}

// Starts a loaded playback. One that is already active is left alone, unless it is held or in a
// timed release: then it is shut down first and started afresh.
void activate(EnginePlayback& p, uint16_t level, int16_t solo, uint16_t options, uint16_t level_b, uint16_t time_rate,
              uint16_t fx_rate, uint16_t priority, uint16_t go_time) {
    alloc_playback_channel_nodes(p.slot_index);
    if (!p.stack) return;
    const uint32_t opt_a = first_options(p), opt_b = second_options(p);
    if (p.flags & pb_active) {
        if (p.release_countdown) {
            p.release_countdown = 0;
            // Read before the shutdown, which rewrites the flags; for the same reason
            // pb_snap_intensity is set a second time afterwards.
            const bool held = (p.flags & pb_held) != 0;
            // This flag also makes deactivate_playback keep the slot's cues, which the start that
            // follows may need again.
            p.flags |= pb_snap_intensity;
            deactivate_playback(p);
            if (held) p.flags |= pb_snap_intensity;
        } else if (p.flags & pb_held) {
            p.flags |= pb_snap_intensity;
            deactivate_playback(p);
            p.flags |= pb_snap_intensity;
        } else {
            return;
        }
    } else if (opt_b & so_htp_always) {
        p.flags |= pb_snap_intensity;
    }
    // The gate that keeps unloaded slots and master stacks off the active list.
    if (!(p.flags & pb_loaded) || (opt_a & so_master_bits)) return;

    p.start_tick = engine_tick.load(std::memory_order_relaxed);
    p.flags |= pb_active;
    p.chase_fraction = 0;
    p.clock_offset_s = p.clock_offset_cs = 0;
    p.clock_start_s = uint32_t(engine_clock_seconds.load());
    p.clock_start_cs = uint32_t(engine_clock_hundredths.load());
    p.priority = priority;
    p.tc_last = 0xffffffffu;
    p.tc_next = 0;
    p.release_countdown = 0;
    // The preview programmer stays out of the solo count and off the active list.
    if (p.slot_index == slot_preview_programmer) {
        p.solo = 0;
        renumber_active_playbacks();
    } else {
        // solo_count is the number of playbacks with a solo, so it moves only when solo changes
        // between zero and non-zero, not from one non-zero value to another.
        if (solo && !p.solo) ++es.solo_count;
        if (!solo && p.solo && es.solo_count) --es.solo_count;
        p.solo = solo;
        // Linking a playback that is already on the list would break the chain, so it is logged
        // and left where it is.
        if (on_active_list(p)) {
            log_engine_event(2, p.slot_index, level);
            return;
        }
        insert_active(p);
    }
    // 256 is full level, and a higher request is cut to it.
    p.level = p.requested_level = level > 256 ? 256 : level;
    p.level_b = p.requested_level_b = level_b;
    // The fader's step is where the start below begins.
    if (opt_b & so_fader_jumps_to_step)
        if (const int i = step_at_level(p); i >= 0 && i != p.next_step) set_next_step(p, uint16_t(i));
    p.time_rate = time_rate;
    p.fx_rate = fx_rate;
    p.flags &= ~uint32_t(pb_levels_changed);
    // go_time counts only together with option 0x800; without it a time of 0 is stored.
    if (options & 0x800) {
        p.flags |= pb_timed_go;
        p.go_time = go_time;
    } else {
        p.flags &= ~uint32_t(pb_timed_go);
        p.go_time = 0;
    }
    p.flags &= ~uint32_t(pb_waiting_cue | pb_range_lock | pb_take_htp | pb_fx_paused);
    if (options & 0x400) p.flags |= pb_take_htp;
    apply_channel_list(p);
    // A stack without steps leaves the playback active, with its level and channel list applied,
    // but there is nothing to start.
    if (stack_step_count(p) == 0) return;

    const CueStep* next = stack_step(p, p.next_step);
    const uint32_t f = next ? next->step_flags : 0;
    if (options & 0x40) p.flags |= pb_range_lock;
    // A step that waits for a schedule, a remote or timecode is not started by the activation: the
    // playback comes up halted and posts its status. Option 0x40, the range lock, lifts the wait
    // for timecode but not the other two.
    const bool waits = (f & (st_schedule | st_remote)) || ((f & st_timecode) && !(p.flags & pb_range_lock));
    if (waits) p.flags &= ~uint32_t(pb_running | pb_go_received);
    if (opt_b & so_all_ltp) p.flags |= pb_all_ltp;
    if (opt_b & so_block_fx) p.flags |= pb_block_fx;
    const CueStep* cur = stack_step(p, p.step);
    if ((opt_a & so_skip_first_times) && cur && (cur->step_flags & st_chase)) {
        p.flags |= pb_first_chase_untimed;
        // pb_keep_running records whether the playback was running at this point.
        if (p.flags & pb_running) p.flags |= pb_keep_running;
        else p.flags &= ~uint32_t(pb_keep_running);
    }
    if (options & 0x100) p.flags |= pb_held;
    else p.flags &= ~uint32_t(pb_held);
    if (opt_b & so_htp_always) p.flags |= pb_htp_always;
    else p.flags &= ~uint32_t(pb_htp_always);

    if (waits) {
        p.flags |= pb_halted;
        post_step_status(p);
    } else {
        if (opt_b & so_manual_xfade) p.flags = (p.flags & ~uint32_t(pb_go_received)) | pb_running;
        else p.flags |= pb_running | pb_go_received;
        advance_step(p, true);
    }
    if (es.settings.stomp_mode) {
        es.ownership_changed = true;
        p.flags |= pb_report_ownership;
    }
}

// Gives a stack to an empty slot, which then owns it; a slot that is already loaded keeps its own
// stack and hands the new one back. The playback begins dark, with no channels, at step 0 or at
// start_step.
void load(EnginePlayback& p, EngineStack* st, uint16_t priority, uint16_t start_step) {
    alloc_playback_channel_nodes(p.slot_index);
    if (!st) return;
    if (p.flags & pb_loaded) {
        post_engine_block_event(ev_free_stack, st);
        return;
    }
    p.next = nullptr;
    p.level = 0;
    p.solo = 0;
    p.priority = priority;
    p.start_tick = 0;
    p.function_level = 256;
    p.active_channels = nullptr;
    p.stack = st;
    p.stack_first_options = st->options.option_a;
    p.cue_data = nullptr;
    p.step_flags = 0;
    p.step_ticks = 0;
    p.cue_number = p.step = p.next_cue = p.next_step = 0;
    const uint16_t n = stack_step_count(p);
    // start_step counts only when it lies inside the stack and the stack does not go back to its
    // first step on release.
    if (!(st->options.option_a & so_release_resets) && start_step < n) p.step = p.next_step = start_step;
    p.chase = st->chase;
    p.repeats_left = p.chase.repeats;
    p.chase_fraction = 0;
    // Requests the cues that follow mark steps ahead of time. Writing i + 1 < n also copes with an
    // empty stack, where n - 1 would wrap in the unsigned comparison.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const CueStep* s = stack_step(p, i);
        if (!(s->step_flags & st_mark)) continue;
        if (uint16_t cue = step_cue(p, s->next_step)) ref_engine_cue(p, cue);
    }
    if (n) {
        // next_step equals step after a load, so the first GO plays the step the playback stands
        // on and not the one after it.
        p.next_cue = step_cue(p, p.step);
        if (p.next_cue) ref_engine_cue(p, p.next_cue);
    }
    // Assigned rather than or-ed, so flags from an earlier use of the slot, pb_active among them,
    // are gone.
    p.flags = pb_loaded | pb_go_received | pb_running;
}

}  // namespace

// Position 0 is the highest priority; the numbers have to be redone whenever the list changes.
void renumber_active_playbacks() {
    uint16_t k = 0;
    for (EnginePlayback* q = es.active_playbacks; q; q = q->next) q->list_position = k++;
}

// args[0] packs the slot in its low half and the priority in its high half; args[3] is the start
// step, capped at 0xffff so that a large number cannot wrap to a valid step.
void engine_load_playback(const EngineCommand& c) {
    EngineStack* st = get_pointer<EngineStack>(c, 1);
    EnginePlayback* p = slot_of_command(c.args[0]);
    if (!p) {
        post_engine_block_event(ev_free_stack, st);
        return;
    }
    load(*p, st, high16(c.args[0]), uint16_t(c.args[3] > 0xffff ? 0xffff : c.args[3]));
}

// Unpacks two 16-bit values per word: slot and level, solo alone, options and second level, time
// and FX rate, priority and go time, low half first. An args[0] of 0x01000003 is slot 3 at level
// 256.
void engine_activate_playback(const EngineCommand& c) {
    EnginePlayback* p = slot_of_command(c.args[0]);
    if (!p) return;
    activate(*p, high16(c.args[0]), int16_t(low16(c.args[1])), low16(c.args[2]), high16(c.args[2]), low16(c.args[3]),
             high16(c.args[3]), low16(c.args[4]), high16(c.args[4]));
}

void engine_release_playback(const EngineCommand& c) {
    EnginePlayback* p = slot_of_command(c.args[0]);
    if (!p) return;
    // Not only active playbacks: a master stack never runs, and its release ends what it scales.
    const uint16_t time = high16(c.args[0]);
    // Bit 0 asks for a hold: the playback stays active and gives up just its LTP channels.
    if (c.args[1] & 1) {
        p->flags |= pb_held;
        hold_playback(*p, time);
        return;
    }
    p->flags &= ~uint32_t(pb_held);
    if (time == 0) deactivate_playback(*p);
    else release_playback_timed(*p, time);
}

// Starts the fades and sets the countdown but ends nothing yet: the playback stays active and
// keeps its channels. An activate that arrives meanwhile sees the countdown and restarts it.
void release_playback_timed(EnginePlayback& p, uint16_t ticks) {
    if (live_array_for_preview(p)) return;
    p.release_countdown = ticks;
    for (PlaybackChannel* r = p.active_channels; r; r = r->next)
        if (EngineChannel* c = channel_at(uint32_t(r - p.channels))) fade_channel_release(p, *r, *c, ticks);
    release_pixel_map_fx(p, ticks);
}

// Lets go of LTP channels and leaves the others with the playback. With ticks the channels fade to
// their release; with 0 they are unlinked and released on the spot.
void hold_playback(EnginePlayback& p, uint16_t ticks) {
    p.release_countdown = ticks;
    for (PlaybackChannel* r = p.active_channels; r;) {
        // Read before unlink_playback_channel takes the record off the list that is being walked.
        PlaybackChannel* next = r->next;
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        if (c && (c->flags() & ch_ltp)) {
            if (ticks) {
                fade_channel_release(p, *r, *c, ticks);
            } else {
                unlink_playback_channel(p, *r);
                release_channel(p, *r, *c);
            }
        }
        r = next;
    }
}

// Ends a playback in an order that matters: its channels are released before the FX slots are
// reset, the cue references are dropped while cue_number and next_cue still name them, and
// rewind_playback, which overwrites both, comes last.
void deactivate_playback(EnginePlayback& p) {
    if (first_options(p) & so_master_bits) {
        p.flags &= ~0x40000u;
        master_off(p);
        // A master stack is never activated; one that became a master by a stack update while
        // it ran still holds its channels, and lets them go as any playback does.
    }
    if (!(p.flags & pb_active)) return;
    if (p.solo) {
        if (es.solo_count) --es.solo_count;
        p.solo = 0;
        // The playbacks the solo kept dark light again, at the end of a timed release too.
        wake_all_channels();
    }
    release_playback_channels(p);
    p.status_word = 0xffffffffu;
    free_pixel_fx_slots(p);
    reset_fx_slots(p);
    if (p.slot_index != slot_preview_programmer) remove_active(p);
    if (p.cue_data) {
        // Dropped here because rewind_playback takes a fresh reference on the cue that comes next.
        if (p.next_cue) unref_engine_cue(p, p.next_cue);
        stop_running_cue(p, p.cue_number);
        unref_engine_cue(p, p.cue_number);
    }
    // activate sets pb_snap_intensity before a restart, and then the cues stay with the slot.
    if (!(p.flags & pb_snap_intensity)) {
        p.cue_data = nullptr;
        release_slot_cues(p);
    }
    // Fades still waiting for their end are reported as done, so none stays open, and the events
    // return to the shared free list. The list head moves on before e->next is overwritten.
    while (TimedStepEvent* e = p.timed_events) {
        p.timed_events = e->next;
        post_step_fade_done(p, e->step);
        e->next = es.engine_channel_buffers.step_event_free;
        es.engine_channel_buffers.step_event_free = e;
    }
    rewind_playback(p);
}

// Sets a stopped playback up for its next start: where it will begin, which cue that needs, and
// clocks at zero.
void rewind_playback(EnginePlayback& p) {
    p.cue_data = nullptr;
    p.cue_number = 0;
    p.next_cue = 0;
    p.repeats_left = p.chase.repeats;
    if (p.stack) {
        // so_release_resets goes back to step 0. Otherwise the same step plays again, unless
        // so_release_steps_one leaves next_step as it was, already pointing onward.
        if (first_options(p) & so_release_resets) p.step = p.next_step = 0;
        else if (!(second_options(p) & so_release_steps_one)) p.next_step = p.step;
        if (stack_step_count(p)) {
            p.next_cue = step_cue(p, p.next_step);
            if (p.next_cue) ref_engine_cue(p, p.next_cue);
            const CueStep* ns = stack_step(p, p.next_step);
            const CueStep* after = ns ? stack_step(p, ns->next_step) : nullptr;
            // Cues are also preloaded when moves happen in the dark or when the next step or the
            // one after it is a mark step.
            if ((first_options(p) & so_move_when_dark) || (ns && (ns->step_flags & st_mark)) ||
                (after && (after->step_flags & st_mark)))
                preload_step_cues(p, p.next_step);
        }
    } else {
        p.next_step = p.step;
    }
    p.clock_start_s = p.clock_start_cs = p.clock_offset_s = p.clock_offset_cs = 0;
    p.flags = (p.flags & ~0x1ff204u) | pb_running | pb_go_received;
}

// Empties a slot whatever its state, so that load accepts it again: the playback is ended, the
// stack handed back and the flags cleared.
void engine_reset_playback(uint32_t slot) {
    if (slot >= uint32_t(playback_slot_count)) return;
    EnginePlayback& p = es.engine_playback_slots[slot];
    alloc_playback_channel_nodes(int(slot));
    // A master stack is never active, yet its effect must end with the slot.
    if ((p.flags & pb_active) || (first_options(p) & so_master_bits)) deactivate_playback(p);
    if (p.stack) {
        // After a deactivation this is the reference rewind_playback has just taken; on a slot
        // that was merely loaded it is the one from load.
        if (stack_step_count(p) && p.next_cue) unref_engine_cue(p, p.next_cue);
        p.next_cue = 0;
        post_engine_block_event(ev_free_stack, p.stack);
        p.stack = nullptr;
    }
    // Copies this slot still holds on the idle list would otherwise wait for an engine reset.
    release_slot_cues(p);
    p.start_tick = 0;
    p.priority = 0;
    p.level = p.level_b = 0;
    p.solo = 0;
    p.flags = 0;
    p.step_remaining = 0;
    p.status_word = 0xffffffffu;
}

void engine_reset(const EngineCommand& c) {
    if (c.args[0] == 4) return;
    // The slots come first, because each gives up its own cue references before the cues
    // themselves are released.
    for (int s = 0; s < playback_slot_count; ++s) engine_reset_playback(uint32_t(s));
    release_all_engine_cues();
    engine_init();
}

namespace {

// The playback runs the chase times of the copy it was last sent; a bounce keeps the way it goes.
void take_chase_block(EnginePlayback& p, const EngineStack& st) {
    const uint8_t direction = p.chase.direction;
    p.chase = st.chase;
    if (p.chase.repeat_type == 1) p.chase.direction = direction;
    // A count still running goes on with what it has left: with 3 left and a new count of 2, the 3
    // stay. A count at 0 starts over, and a chase without repeats keeps 0.
    if (p.chase.repeats && p.repeats_left == 0) p.repeats_left = p.chase.repeats;
    if (!p.chase.repeats) p.repeats_left = 0;
}

}  // namespace

// The slot starts over on the new copy, active again when it was.
void reload_playback(EnginePlayback& p, EngineStack* st) {
    if (live_array_for_preview(p)) {
        post_engine_block_event(ev_free_stack, st);   // the copy is not kept: hand it back
        return;
    }
    const bool was_active = (p.flags & pb_active) != 0;
    // Copied out first, because engine_reset_playback clears level, priority and solo.
    const uint16_t level = p.level, priority = p.priority, time_rate = p.time_rate, fx_rate = p.fx_rate,
                   go_time = p.go_time;
    const int16_t solo = p.solo;
    engine_reset_playback(p.slot_index);
    load(p, st, priority, 0);
    if (was_active) activate(p, level, solo, 0, level, time_rate, fx_rate, priority, go_time);
}

// Takes a new copy of a stack in one of two ways. With bit 0 of the high half of args[0] clear,
// its options, chase and step settings are written into the present stack and the copy goes back;
// with the bit set, the copy replaces the stack and the playback is put on the matching step.
void engine_update_playback_stack(const EngineCommand& c) {
    EngineStack* st = get_pointer<EngineStack>(c, 1);
    EnginePlayback* p = slot_of_command(c.args[0]);
    if (!st) return;
    if (!p || !p->stack) {
        post_engine_block_event(ev_free_stack, st);
        return;
    }
    EngineStack& old = *p->stack;
    if (!(high16(c.args[0]) & 1)) {
        take_chase_block(*p, *st);
        old.options = st->options;
        old.chase = st->chase;
        p->stack_first_options = old.options.option_a;
        if (old.options.option_b & so_all_ltp) p->flags |= pb_all_ltp;
        if (old.options.option_b & so_block_fx) p->flags |= pb_block_fx;
        renumber_active_playbacks();
        // Step settings carry over by position, so they are copied only between equally long
        // stacks; cue numbers and ids stay as they are.
        if (old.stack.steps && st->stack.steps && old.stack.step_count == st->stack.step_count)
            for (uint32_t i = 0; i < old.stack.step_count; ++i) {
                CueStep& d = old.stack.steps[i];
                const CueStep& s = st->stack.steps[i];
                d.step_flags = s.step_flags;
                d.wait = s.wait;
                d.trigger_time = s.trigger_time;
                d.next_step = s.next_step;
                d.second_step = s.second_step;
            }
        post_engine_block_event(ev_free_stack, st);
        return;
    }
    const uint16_t old_n = stack_step_count(*p);
    const uint16_t new_n = st->stack.steps ? st->stack.step_count : 0;
    // A running playback that rests in a last step without end becomes halted, since further steps
    // may now follow that step.
    if (p->step_remaining == 0 && (p->flags & pb_running) && old_n && p->step == old_n - 1) {
        p->flags &= ~uint32_t(pb_running);
        p->flags |= pb_halted;
    }
    // Looks for the present step in the new copy: the same position with the same cue, then the
    // same cue number and id anywhere, then the id alone, then the step before. If a step is
    // inserted ahead of step 2, position 2 holds another cue and the second search finds the old
    // one at 3.
    int32_t found = -1;
    if (p->step < new_n && st->stack.steps[p->step].cue_number == p->cue_number) found = p->step;
    const float old_id = p->step < old_n ? old.stack.steps[p->step].cue_id : 0.0f;
    for (uint32_t i = 0; found < 0 && i < new_n; ++i)
        if (st->stack.steps[i].cue_number == p->cue_number && st->stack.steps[i].cue_id == old_id) found = int32_t(i);
    for (uint32_t i = 0; found < 0 && i < new_n; ++i)
        if (st->stack.steps[i].cue_id == old_id) found = int32_t(i);
    if (found < 0 && p->step > 0 && new_n) found = p->step - 1;
    // With no step to stand on, the slot starts over from step 0 of the new copy.
    if (found < 0 || new_n == 0) {
        reload_playback(*p, st);
        return;
    }
    p->step = uint16_t(found);
    EngineStack* previous = p->stack;
    p->stack = st;
    p->stack_first_options = st->options.option_a;
    // A new copy carries the stack's chase as it is now (its speed or crossfade may have changed).
    take_chase_block(*p, *st);
    if (p->flags & pb_active) {
        // The next step may be another one in the new copy, so the reference moves from the old
        // next cue to the new one; a link past the end leads to step 0.
        if (p->next_cue) unref_engine_cue(*p, p->next_cue);
        const CueStep* s = stack_step(*p, p->step < new_n ? p->step : 0);
        p->next_step = s && s->next_step < new_n ? s->next_step : 0;
        p->next_cue = step_cue(*p, p->next_step);
        if (p->next_cue) ref_engine_cue(*p, p->next_cue);
    }
    // Handed back only now: the steps of the old stack were read for the search above, and the
    // playback no longer points to it.
    post_engine_block_event(ev_free_stack, previous);
    post_step_status(*p);
}

// Moves a running playback to another slot while it keeps its channels and its place among the
// active playbacks. Both slots must lie below the preview programmer, and the destination must not
// be active. The source ends up empty.
void engine_move_playback(const EngineCommand& c) {
    const uint32_t from = high16(c.args[0]), to = c.args[1];
    if (from >= uint32_t(slot_preview_programmer) || to >= uint32_t(slot_preview_programmer) || from == to) return;
    EnginePlayback& src = es.engine_playback_slots[from];
    EnginePlayback& dst = es.engine_playback_slots[to];
    if ((dst.flags & pb_active) || !(src.flags & pb_active)) return;
    // A stack only loaded in the destination goes back with its cue references, as by a reset:
    // the copy below would otherwise lose it.
    if (dst.stack) engine_reset_playback(to);
    alloc_playback_channel_nodes(int(to));
    // Saved because copying the whole record replaces this pointer with the source's array.
    PlaybackChannel* dst_channels = dst.channels;
    // The destination takes the whole record; its list and FX links are rebased onto its arrays.
    const EnginePlayback copy = src;
    dst = copy;
    dst.channels = dst_channels;
    dst.slot_index = uint16_t(to);
    // Turns a pointer into the source's FX slots into one to the same index in the destination;
    // null stays null, which ends the lists.
    auto rebase_fx = [&](FxSlot* s) { return s ? &dst.fx_slots[s - src.fx_slots] : nullptr; };
    dst.fx_free = rebase_fx(src.fx_free);
    dst.fx_active = rebase_fx(src.fx_active);
    for (int k = 0; k < fx_slots_per_playback; ++k) dst.fx_slots[k].next = rebase_fx(src.fx_slots[k].next);
    move_pixel_map_fx(dst);
    dst.active_channels = nullptr;
    // tail is the link to fill next, so the rebuilt list keeps the order of the source's.
    PlaybackChannel** tail = &dst.active_channels;
    for (PlaybackChannel* r = src.active_channels; r; r = r->next) {
        // The index of a record in its array is the channel number, so the same number serves the
        // new array and the channel.
        const uint32_t n = uint32_t(r - src.channels);
        dst.channels[n] = *r;
        dst.channels[n].next = nullptr;
        *tail = &dst.channels[n];
        tail = &dst.channels[n].next;
        if (EngineChannel* ch = channel_at(n)) {
            // The channel refers to its playback by pointer, in its sources and as FX owner; left
            // alone, these would still name the emptied source slot.
            for (int k = 0; k < source_slot_count; ++k)
                if (ch->source(k).playback == &src) ch->source(k).playback = &dst;
            if (ch->fx_owner == &src) set_channel_fx_owner(*ch, &dst);
        }
    }
    // The destination takes over the source's link. Its next pointer and list_position came with
    // the copy, so the order holds without renumbering.
    for (EnginePlayback** link = &es.active_playbacks; *link; link = &(*link)->next)
        if (*link == &src) {
            *link = &dst;
            break;
        }
    move_slot_cue_refs(src, dst);
    // The source's records are cleared in a second pass, because the first one still followed
    // their links.
    for (PlaybackChannel* r = src.active_channels; r;) {
        PlaybackChannel* next = r->next;
        *r = PlaybackChannel{};
        r->fx_slot = 0xffff;
        r = next;
    }
    reset_engine_playback(int(from));
    // The destination took over these events with the copy; the same list must not be freed by two
    // slots.
    src.timed_events = nullptr;
    rewind_playback(src);
    src.stack = nullptr;
    src.start_tick = 0;
    src.level = 0;
    src.flags = 0;
    src.step_remaining = 0;
}

}  // namespace engine
