/*
 * Advances the active playbacks by one engine tick. tick_playback works through releases, pending
 * jumps, timed step events, dark moves, the FX pause, the step's remaining time, the remote
 * trigger and timecode, in that order. When the step time runs out, end_of_step decides whether
 * the playback advances or halts. Progress is reported through the event queue. The remote trigger
 * is shared by the whole pass and cleared only after the last playback has seen it.
 */
#include "core/engine/engine_fx.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_running_update.h"
#include "core/engine/engine_timecode.h"
#include "core/engine/pixel_map_fx.h"
#include "core/engine/engine_tick.h"
#include "core/engine/engine_clock.h"

namespace engine {

namespace {

void post_slot_event(uint16_t type, uint32_t w0, uint32_t w1 = 0) {
    EngineCommand ev;
    ev.type = type;
    ev.args[0] = w0;
    ev.args[1] = w1;
    post_engine_event(ev);
}

void count_down_step_events(EnginePlayback& p) {
    // link points at the pointer that leads to the current event, so unlinking needs no previous
    // node. After a removal it already leads to the next event and must not move. Expired events
    // go to the shared free list; an event whose countdown is already 0 stays and does not fire.
    for (TimedStepEvent** link = &p.timed_events; *link;) {
        TimedStepEvent* e = *link;
        if (e->countdown && --e->countdown == 0) {
            *link = e->next;
            post_step_fade_done(p, e->step);
            e->next = es.engine_channel_buffers.step_event_free;
            es.engine_channel_buffers.step_event_free = e;
        } else {
            link = &e->next;
        }
    }
}

bool waits_for_trigger(const CueStep* s) {
    return s && (s->step_flags & (st_halts | st_timecode | st_schedule | st_remote));
}

// Closes the step whose time has run out. One-shot flags are settled first, then the repeat limit
// may change the next step, and only then is that step examined to decide between advancing and
// halting.
void end_of_step(EnginePlayback& p) {
    if (p.flags & pb_first_chase_untimed) {
        // pb_keep_running records whether the playback was running before the untimed chase step
        // was set up; without it the playback stops here. The step times are computed again once
        // the untimed flag is gone.
        const bool keep = (p.flags & pb_keep_running) != 0;
        p.flags &= ~uint32_t(pb_first_chase_untimed | pb_keep_running);
        if (!keep) p.flags &= ~uint32_t(pb_running);
        compute_step_times(p);
    }
    p.go_time = 0;
    if (p.flags & pb_stop_after_step) p.flags &= ~uint32_t(pb_stop_after_step | pb_running | pb_timed_go);
    else p.flags &= ~uint32_t(pb_timed_go);
    if (p.flags & pb_report_ownership) {
        p.flags &= ~uint32_t(pb_report_ownership);
        es.ownership_changed = true;
    }
    const CueStep* cur = stack_step(p, p.step);
    if (p.repeats_left && cur && (cur->step_flags & st_chase)) {
        const bool forward = p.chase.direction == 1;
        // The chase wraps when the next step lies against its direction. Going forward from step 5
        // to 2 uses up one repeat; on the last, step 6 becomes the next if it exists, otherwise
        // the playback stops. A count that is already 0 is left alone, so the chase goes on.
        const bool wraps = forward ? p.next_step < p.step : p.next_step > p.step;
        if (wraps && --p.repeats_left == 0) {
            const int32_t out = forward ? int32_t(p.step) + 1 : int32_t(p.step) - 1;
            if (out >= 0 && out < stack_step_count(p)) set_next_step(p, uint16_t(out));
            else p.flags &= ~uint32_t(pb_running);
            p.repeats_left = p.chase.repeats;
        }
    }
    // Looked up only now because the repeat limit may have chosen another next step.
    const CueStep* ns = stack_step(p, p.next_step);
    if (waits_for_trigger(ns)) {
        p.flags &= ~uint32_t(pb_running);
    } else if (ns && (ns->step_flags & st_chase) && (first_options(p) & so_skip_first_times) &&
               !(cur && (cur->step_flags & st_chase))) {
        p.flags |= pb_first_chase_untimed;
        if (p.flags & pb_running) p.flags |= pb_keep_running;
        else p.flags &= ~uint32_t(pb_keep_running);
    }
    if (p.flags & pb_running) {
        advance_step(p, false);
        return;
    }
    p.flags |= pb_halted;
    post_step_status(p);
    if (first_options(p) & so_move_when_dark) {
        move_next_cue_when_dark(p, installed_engine_cue(p.next_cue), 99);
        // No deadline after the move means there is nothing to wait for, so it is reported at
        // once. Otherwise tick_playback reports it when the deadline has passed.
        if (p.dark_move_deadline == 0) post_dark_move_done(p, p.step);
    }
}

}  // namespace

void post_step_status(EnginePlayback& p) {
    uint32_t elapsed = p.step_ticks > p.step_remaining ? uint32_t(p.step_ticks - p.step_remaining) : 0;
    uint32_t remaining = p.step_remaining;
    // Converts the counters to time at the current rate: at rate 128, 100 ticks left are reported
    // as 200. Rate 0 would divide by zero, so the raw counts are sent.
    if (p.time_rate != 0 && p.time_rate != 256) {
        elapsed = uint32_t(uint64_t(elapsed) * 256 / p.time_rate);
        remaining = uint32_t(uint64_t(remaining) * 256 / p.time_rate);
    }
    EngineCommand ev;
    ev.type = ev_playback_status;
    ev.args[0] = pack16(p.slot_index, (p.flags & pb_running) ? 8 : 0);
    ev.args[1] = p.start_tick;
    ev.args[2] = pack16(p.step, p.next_step);
    // Each half holds 16 bits, so longer times are reported as 65535 instead of wrapping.
    ev.args[3] = pack16(remaining > 0xffff ? 0xffff : remaining, elapsed > 0xffff ? 0xffff : elapsed);
    ev.args[4] = p.status_word;
    post_engine_event(ev);
}

void post_step_fade_done(EnginePlayback& p, uint16_t step) {
    post_slot_event(ev_step_done, pack16(p.slot_index, step), pack16(0, 0));
}

// Shares its event type with post_step_fade_done; the 1 in the last word tells them apart.
void post_dark_move_done(EnginePlayback& p, uint16_t step) {
    post_slot_event(ev_step_done, pack16(p.slot_index, step), pack16(0, 1));
}

void tick_playback(EnginePlayback& p) {
    step_pixel_map_fx_fades(p);
    // Counting down leaves the channels as they are; the rarer actions below wake every channel
    // of the playback, and a step start wakes each channel it changes.
    if (p.release_countdown) {
        // When the countdown ends, a held playback is held and the tick continues, while any other
        // is deactivated and the tick ends. While it is still counting, only a held playback does
        // the rest of the tick.
        if (--p.release_countdown == 0) {
            post_slot_event(ev_playback_audio, p.slot_index);
            PlaybackWake wake(p);
            if (p.flags & pb_held) {
                hold_playback(p, 0);
            } else {
                EnginePlayback* next = p.next;
                deactivate_playback(p);
                // The link is put back so that a walk standing on this playback can still move on.
                p.next = next;
                return;
            }
        } else if (!(p.flags & pb_held)) {
            return;
        }
    }
    if (p.track_pending) {
        PlaybackWake wake(p);
        replay_tracking(p);
    }
    if (p.pending_go_state == 2) {
        PlaybackWake wake(p);
        start_tracked_jump(p, p.pending_go_step);
        p.pending_go_state = 0;
    }
    if (p.flags & pb_go_received) count_down_step_events(p);
    const uint32_t now = engine_tick.load(std::memory_order_relaxed);
    // The comparison is strict: a deadline of 100 is reported at tick 101. Zero means none is set.
    if (p.dark_move_deadline && p.dark_move_deadline < now) {
        post_dark_move_done(p, p.step);
        p.dark_move_deadline = 0;
    }
    if ((p.flags & pb_fx_pause_pending) && fx_pause_reached(p)) {
        PlaybackWake wake(p);
        p.flags |= pb_fx_paused;
        refresh_cue_fx_speeds(p);   // the speeds are now 0: the FX stand at the boundary
    }
    // Time stands still while the playback is stopped or waiting for a cue. Only the change from 1
    // to 0 ends the step, so a step with no time left is not ended again on later ticks.
    if (p.step_remaining && (p.flags & pb_running) && !(p.flags & pb_waiting_cue)) {
        if (--p.step_remaining == 0) end_of_step(p);   // a new step wakes each channel it changes
    }
    if (!p.stack) return;
    const uint32_t summary = p.stack->options.summary;
    if ((summary & 0x40) && es.remote_trigger_this_tick) {
        const CueStep* ns = stack_step(p, p.next_step);
        if (ns && (ns->step_flags & st_remote)) {
            PlaybackWake wake(p);
            // A halted playback starts the next step at once, with the halted flag cleared first.
            // One that is still in a step is only marked as running and triggered.
            if (p.flags & pb_halted) {
                p.flags = (p.flags & ~uint32_t(pb_halted)) | pb_running | pb_go_received;
                advance_step(p, false);
            } else {
                p.flags |= pb_running | pb_go_received;
            }
        }
    }
    if (summary & 0x80) {
        PlaybackWake wake(p);
        follow_playback_timecode(p);
    }
}

void tick_all_playbacks() {
    for (EnginePlayback* p = es.active_playbacks; p;) {
        EnginePlayback* before = p->next;
        tick_playback(*p);
        // A tick can deactivate its playback, so the successor saved beforehand is used in that
        // case. An active one is asked again, as its successor may have changed during the tick.
        p = (p->flags & pb_active) ? p->next : before;
    }
    if (es.preview_channels && (es.vis_flags & 0x2)) {
        // Code that works through es.current acts on the preview channels until the live ones are
        // put back, which must happen before anything else uses them.
        es.current = es.preview_channels;
        tick_playback(es.engine_playback_slots[slot_preview_programmer]);
        es.current = es.live_channels;
    }
    es.remote_trigger_this_tick = 0;
}

}  // namespace engine
