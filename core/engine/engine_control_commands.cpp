/*
 * Carries out the commands that steer playbacks: go, stop and jump, reassertion, manual crossfade
 * and rates. engine_control_playback decodes the control bits, deals with stops and inactive slots
 * itself, and sends the rest to go_path or jump_path, which change the step flags and call
 * advance_step or go_now. The other handlers change the playback's own state first and then walk
 * its active channel records, so the fades follow the new order, position or rate.
 */
#include "core/engine/engine_fx.h"
#include "core/engine/engine_bookkeeping.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_running_update.h"

namespace engine {

namespace {

template <typename F>
void for_each_record(EnginePlayback& p, F f) {
    // The next link is read before the callback runs, so the callback may unlink the record it
    // gets. A record's channel number is its index in p.channels.
    for (PlaybackChannel* r = p.active_channels; r;) {
        PlaybackChannel* next = r->next;
        if (EngineChannel* c = channel_at(uint32_t(r - p.channels))) f(*r, *c);
        r = next;
    }
}

void jump_path(EnginePlayback& p, uint16_t t, uint16_t control) {
    const uint16_t n = stack_step_count(p);
    if (t >= n) return;
    // A jump to the step already running can refresh its cue in place, provided no other step uses
    // that cue; if the update declines, the normal jump rules go on.
    if ((control & 0x2) && t == p.step && is_sole_cue_user(p, p.cue_number) && update_running_cue(p, (control & 0x10) != 0))
        return;
    if (control & 0x10) {
        if (p.flags & pb_running) p.flags |= pb_first_chase_untimed | pb_keep_running;
        else p.flags = (p.flags | pb_first_chase_untimed) & ~uint32_t(pb_keep_running);
    }
    if (control & 0x80) p.flags |= pb_stop_after_step;
    if (control & 0x1) {
        if (t == p.step) {
            // Jumping to the current step does nothing, except on a scheduled step 0 that has not
            // started, which falls through to the go rule.
            const CueStep* s0 = stack_step(p, 0);
            if (!(p.step == 0 && !(p.flags & (pb_running | pb_go_received)) && s0 && (s0->step_flags & st_schedule)))
                return;
        } else {
            if (control & 0x20) {
                // Walking the links rather than the nodes lets the head be removed like any other
                // event. The event for the step being left goes to the free list and its fade is
                // reported done now, since it will not fire later.
                for (TimedStepEvent** link = &p.timed_events; *link; link = &(*link)->next)
                    if ((*link)->step == p.step) {
                        TimedStepEvent* e = *link;
                        *link = e->next;
                        e->next = es.engine_channel_buffers.step_event_free;
                        es.engine_channel_buffers.step_event_free = e;
                        post_step_fade_done(p, p.step);
                        break;
                    }
            }
            set_next_step(p, t);
            p.flags = (p.flags & ~uint32_t(pb_halted)) | pb_running | pb_go_received;
            const CueStep* target = stack_step(p, t);
            const CueStep* cur = stack_step(p, p.step);
            // Entering a chase from a step outside one can skip the first chase times, if the
            // stack asks for it.
            if (target && (target->step_flags & st_chase) && !(cur && (cur->step_flags & st_chase)) &&
                (first_options(p) & so_skip_first_times))
                p.flags |= pb_first_chase_untimed | pb_keep_running;
            advance_step(p, false);
            return;
        }
    }
    // The go rule.
    if (p.flags & pb_running) {
        // A one-step stack has no other step to move to, so a go runs the same step again; the
        // programmer slot is exempt.
        if (n == 1 && p.slot_index != slot_programmer) {
            p.flags |= pb_go_received;
            advance_step(p, true);
            return;
        }
        const CueStep* ns = stack_step(p, p.next_step);
        // The next step starts by itself after this one, so a go in between is ignored.
        if (ns && (ns->step_flags & st_follows_last)) return;
        advance_step(p, false);
    } else if (p.flags & pb_halted) {
        go_now(p);
    } else {
        p.flags |= pb_running | pb_go_received;
    }
}

void go_path(EnginePlayback& p) {
    const uint16_t n = stack_step_count(p);
    if (!p.stack) {
        if (p.flags & pb_running) {
            advance_step(p, false);
            return;
        }
    } else if (p.chase.repeats && p.repeats_left == 0) {
        // A used-up repeat count is refilled, so a go starts another full round.
        p.repeats_left = p.chase.repeats;
    }
    if (!(p.flags & pb_running)) {
        p.flags |= pb_running | pb_go_received;
        if (p.flags & pb_halted) {
            p.flags &= ~uint32_t(pb_halted);
            advance_step(p, false);
        } else {
            // A playback that was stopped in mid-fade, not halted between steps, has its fades
            // retimed instead of moving to another step.
            for_each_record(p, [&](PlaybackChannel& r, EngineChannel& c) { retime_channel_fade(p, r, c); });
        }
        return;
    }
    if (n == 0) {
        advance_step(p, false);
        return;
    }
    if (first_options(p) & so_go_jumps_out_of_loop) {
        const CueStep* cur = stack_step(p, p.step);
        if (!(cur->step_flags & st_chase)) {
            advance_step(p, false);
            return;
        }
        for (uint32_t k = p.step; k < n; ++k) {
            // The first step from here on that points backwards closes the loop. With five steps
            // where step 4 leads back to 2, a go at step 3 finds k = 4 and, as there is no step 5,
            // continues at 0. If no step points back, nothing happens.
            if (stack_step(p, k)->next_step < k) {
                set_next_step(p, k + 1 < n ? uint16_t(k + 1) : 0);
                go_now(p);
                return;
            }
        }
        return;
    }
    if (const CueStep* cur = stack_step(p, p.step); cur && (cur->step_flags & st_chase)) restart_short_node_fades(p);
    advance_step(p, false);
}

}  // namespace

void engine_control_playback(const EngineCommand& cmd) {
    const uint32_t slot = low16(cmd.args[0]);
    if (slot >= uint32_t(playback_slot_count)) return;
    EnginePlayback& p = es.engine_playback_slots[slot];
    const uint16_t t = high16(cmd.args[0]);
    uint16_t control = low16(cmd.args[1]);
    alloc_playback_channel_nodes(int(slot));
    // The preview programmer is controlled only while the engine's current array is not the live
    // one.
    if (slot == uint32_t(slot_preview_programmer) && es.current == es.live_channels) return;
    const uint16_t n = stack_step_count(p);
    // With this bit the command just chooses the next step; the other bits are not looked at.
    if (control & 0x200) {
        if (p.stack && t < n) set_next_step(p, t);
        return;
    }
    if (control & 0x800) {
        p.go_time = high16(cmd.args[1]);
        p.flags |= pb_timed_go;
    } else {
        p.go_time = 0;
        p.flags &= ~uint32_t(pb_timed_go);
    }
    if (!(p.flags & pb_active)) {
        if (p.stack && t < n) {
            set_next_step(p, t);
            // An inactive playback only gets its step and flags prepared. Stop is handled before
            // go, so a command with both bits leaves it set to run.
            if (control & 0x8) p.flags &= ~uint32_t(pb_running | pb_go_received);
            if (control & 0x4) p.flags |= pb_running | pb_go_received;
            if (control & 0x10) p.flags |= pb_first_chase_untimed;
        }
        return;
    }
    if (!es.active_playbacks && slot != uint32_t(slot_preview_programmer)) return;
    if (control & 0x8) {
        p.flags &= ~uint32_t(pb_running);
        // Fades are paused only if a go was in effect, so a repeated stop does not pause them
        // twice; the status is posted either way.
        if (p.flags & pb_go_received) {
            p.flags &= ~uint32_t(pb_go_received);
            for_each_record(p, [&](PlaybackChannel& r, EngineChannel& c) { pause_channel_fade(p, r, c); });
        }
        post_step_status(p);
        return;
    }
    bool go;
    // A jump to the current step can count as a go. When stopped at step 3 without a halt it
    // resumes; when halted there it goes to jump_path, which leaves it alone. Step 0 with a
    // timecode flag starts even when halted.
    if ((control & 0x1) && t == p.step) {
        if (control & 0x4) {
            go = true;
        } else if ((p.flags & pb_running) || n == 0) {
            go = false;
        } else {
            const CueStep* s = stack_step(p, p.step);
            const bool halted = (p.flags & pb_halted) != 0;
            go = !halted || (p.step == 0 && s && (s->step_flags & st_timecode));
            if (go) control |= 0x4;
        }
    } else {
        go = (control & 0x4) != 0;
    }
    if (go) go_path(p);
    else jump_path(p, t, control);
}

void engine_reassert_playback(const EngineCommand& cmd) {
    const uint32_t slot = low16(cmd.args[0]);
    if (slot >= uint32_t(slot_preview_programmer)) return;
    EnginePlayback& p = es.engine_playback_slots[slot];
    const uint16_t options = high16(cmd.args[0]);
    if (!(p.flags & pb_active) || !es.active_playbacks) return;
    // The active list runs from high to low priority, so this finds the first playback p may stand
    // in front of. With A at 90, B and C at 50 and p at 50, the order becomes A, p, B, C.
    EnginePlayback* place = es.active_playbacks;
    while (place && place->priority > p.priority) place = place->next;
    if (place == &p) return;
    EnginePlayback** link = place ? &place->next : nullptr;
    bool found = false;
    for (; link && *link; link = &(*link)->next)
        if (*link == &p) {
            *link = p.next;
            found = true;
            break;
        }
    // The search began behind the chosen place, so a miss means p is not in that part of the list;
    // it is logged and the order stays as it was.
    if (!found) {
        log_engine_event(24, slot, 0);
        return;
    }
    EnginePlayback** at = &es.active_playbacks;
    while (*at != place) at = &(*at)->next;
    p.next = place;
    *at = &p;
    renumber_active_playbacks();

    p.flags |= pb_jumped;
    // Unless 0x2 is set, the fades below resume against the full step time. The old remainder
    // returns at the end if neither 0x1 nor 0x2 is given.
    const uint16_t remembered = p.step_remaining;
    if (!(options & 0x2)) p.step_remaining = p.step_ticks;
    for_each_record(p, [&](PlaybackChannel& r, EngineChannel& c) {
        if ((r.owner & 0x08) && c.fx_owner != &p && stands_before(p, c.fx_owner))
            reassert_channel_fx(p, r, c, !(options & 0x2));
        if (c.flags() & ch_ltp) {
            EnginePlayback* owner = c.source(0).playback;
            if ((r.owner & 0x07) && owner != &p && stands_before(p, owner)) {
                // Option 0x1 leaves channels whose only level role is 0x01 with their present
                // owner, unless 0x10 is given too.
                if ((options & 0x1) && (r.owner & 0x07) == 0x01 && !(options & 0x10)) return;
                c.source(0).playback = &p;
                // The fade starts from the value shown now, so changing the owner causes no jump.
                r.target_value = uint16_t(c.source(0).value >> 8);
                resume_channel_fade(p, r, c, false);
            }
            return;
        }
        if ((p.flags & pb_all_ltp) && !(p.flags & pb_htp_always)) {
            // 0x10 takes kept levels after all, beside 0x1 too.
            if ((options & 0x1) && !(options & 0x10) && stack_step_count(p) != 1 && (r.owner & 0x07) == 0x01) {
                choose_winner(c);
                return;
            }
            choose_winner(c);
            if (source_slot_of(c, p) >= 0) {
                uint32_t v = c.level();
                // The scaler is divided out so that it is not applied twice: level 0x4000 at
                // scaler 128 gives 0x8000. A scaler of 256 is unity, and 0 is skipped because it
                // cannot divide.
                if (c.scaler() != 0 && c.scaler() != 256) v = uint32_t((uint64_t(v) << 8) / c.scaler());
                r.target_value = uint16_t(v > 0xffff ? 0xffff : v);
                resume_channel_fade(p, r, c, false);
            }
            return;
        }
        choose_winner(c);
    });
    if (!(options & 0x3)) p.step_remaining = remembered;
    if (es.settings.stomp_mode) {
        es.ownership_changed = true;
        p.flags |= pb_report_ownership;
    }
}

void engine_manual_crossfade(const EngineCommand& cmd) {
    const uint32_t slot = low16(cmd.args[0]);
    if (slot >= uint32_t(playback_slot_count)) return;
    EnginePlayback& p = es.engine_playback_slots[slot];
    const uint16_t in_pos = high16(cmd.args[0]), out_pos = uint16_t(cmd.args[1] > 256 ? 256 : cmd.args[1]);
    if (p.flags & pb_running) return;
    if (!(p.flags & pb_active)) log_engine_event(1, slot, in_pos);
    for_each_record(p, [&](PlaybackChannel& r, EngineChannel& c) {
        if (r.owner & 0x07) position_channel_in_xfade(p, r, c, in_pos, out_pos);
    });
    if (p.step_ticks) {
        // With 300 step ticks, of which 200 are fade, a position of 128 leaves 300 - 128 * 200 /
        // 256 = 200 ticks; a negative result becomes 0.
        const int64_t left = int64_t(p.step_ticks) - int64_t(in_pos) * p.step_fade_ticks / 256;
        p.step_remaining = uint16_t(left < 0 ? 0 : left);
    }
}

void apply_playback_rates(EnginePlayback& p, uint16_t r, uint16_t f) {
    if (r != p.time_rate) {
        if (p.time_rate && p.step_remaining && p.step_ticks) {
            // Times scale with the rate: going from 100 to 200 turns 50 remaining ticks into 100.
            // The result stays at 1 or more, because a 0 would read as no time left and be skipped
            // at the next change.
            uint64_t rem = uint64_t(r) * p.step_remaining / p.time_rate;
            uint64_t ticks = uint64_t(r) * p.step_ticks / p.time_rate;
            p.step_remaining = uint16_t(rem == 0 ? 1 : rem > 0xffff ? 0xffff : rem);
            p.step_ticks = uint16_t(ticks == 0 ? 1 : ticks > 0xffff ? 0xffff : ticks);
        }
        p.time_rate = r;
        for_each_record(p, [&](PlaybackChannel& rec, EngineChannel& c) {
            if (!(rec.owner & 0x07)) return;
            // An intensity channel can hold sources from several playbacks, so owning one is
            // enough; other channels follow the playback in source 0.
            const bool mine = (c.flags() & ch_intensity) ? source_slot_of(c, p) >= 0 : c.source(0).playback == &p;
            if (mine) retime_channel_fade(p, rec, c);
        });
    }
    if (f != p.fx_rate) {
        p.fx_rate = f;
        refresh_cue_fx_speeds(p);
    }
}

void engine_set_rates(const EngineCommand& cmd) {
    const uint32_t slot = low16(cmd.args[0]);
    const uint16_t time_rate = high16(cmd.args[0]), options = low16(cmd.args[1]), fx_rate = high16(cmd.args[1]);
    auto one = [&](EnginePlayback& p) {
        if (options & 0x1) {
            // Option 0x4 asks for a pause, 0x2 alone toggles, and neither bit resumes. When a
            // pause is already pending, 0x2 leads to fx_pause_at_boundary instead of an immediate
            // pause.
            if ((options & 0x4) && !(p.flags & pb_fx_paused)) {
                if ((p.flags & pb_fx_pause_pending) && (options & 0x2)) fx_pause_at_boundary(p);
                else p.flags |= pb_fx_paused;
            } else if (options & 0x2) {
                if (p.flags & (pb_fx_paused | pb_fx_pause_pending)) fx_pause_at_boundary(p);
                else p.flags |= pb_fx_paused;
            } else if (!(options & 0x4)) {
                p.flags &= ~uint32_t(pb_fx_paused);
            }
            refresh_cue_fx_speeds(p);
            return;
        }
        apply_playback_rates(p, time_rate, fx_rate);
    };
    // Slot 0xffff addresses slots 0 to 201 together; other numbers must name one existing slot.
    if (slot == 0xffff) {
        for (int s = 0; s <= 201; ++s) one(es.engine_playback_slots[s]);
    } else if (slot < uint32_t(playback_slot_count)) {
        one(es.engine_playback_slots[slot]);
    }
}

}  // namespace engine
