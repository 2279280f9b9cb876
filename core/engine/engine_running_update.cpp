/*
 * Changes what a playback's running step plays without a GO. update_running_cue swaps in the
 * replacement copy of the cue, restarts the step's timing, aims the entries at their new values
 * and then settles the records the new copy lacks; phase bits set on the way tell the later pass
 * what the earlier ones did. A tracked jump marks the held records as unconfirmed, then
 * replay_tracking walks back from the target step, where a later step's value wins over an earlier
 * one's, and finally prunes what stayed unconfirmed. Both paths end by rebuilding the playback's
 * active list.
 */
#include "core/engine/engine_running_update.h"

#include <algorithm>

#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_fx.h"
#include "core/engine/pixel_map_fx.h"
#include "core/engine/time_conversions.h"

namespace engine {

namespace {

// Marks on `owner` while a replay runs.
constexpr uint8_t level_unconfirmed = 0x40, fx_unconfirmed = 0x80;
// Marks on `phase` during an update.
constexpr uint8_t in_new_copy = 0x01, in_old_copy = 0x02, fx_set_here = 0x04, fx_fading_out = 0x08,
                  fx_stopping = 0x10;
constexpr uint32_t channel_list_blocks_fx = 0x800;   // second option word

// The channel's FX stands still under P: it becomes an FX source of P when it was not one.
void stop_fx_here(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    if (!(rec.owner & 0x08)) add_fx_source(p, rec, c);
    stop_channel_fx(p, rec, c);
    rec.owner &= uint8_t(~0x10);
    // settle_after_update reads this bit and leaves the FX role alone instead of treating it as
    // one carried over from before.
    rec.phase |= fx_set_here;
}

// The step walked to from `step` going back: its backward link when that lies before it.
uint16_t step_before(const EnginePlayback& p, uint16_t step) {
    const CueStep* s = stack_step(p, step);
    // A link to the same or a later step is ignored, so the result falls with each call until it
    // reaches 0, and the loops that walk back come to an end.
    if (s && s->second_step < step) return s->second_step;
    return step ? uint16_t(step - 1) : 0;
}

// Restarts the clocks of the step from the new copy: a chase step takes its times from the chase
// block, another step from the cue's longest time and the wait of the step after it.
void retime_running_step(EnginePlayback& p, const Cue& cue) {
    if (p.step_flags & st_chase) {
        const int32_t t = engine_ms_to_ticks(p.chase.speed_ms);
        // A negative result becomes the longest time the 16-bit field holds.
        p.step_ticks = uint16_t(t < 0 ? 0xffff : t);
        p.step_fade_ticks = p.chase.xfade_ticks;
    } else {
        p.step_fade_ticks = cue.longest_total;
        const CueStep* next = stack_step(p, p.next_step);
        if (next && (next->step_flags & st_follows_last)) p.step_ticks = cue.longest_total;
        else p.step_ticks = next ? uint16_t(next->wait & 0xffff) : 0;
    }
    // At least one tick, because a step_remaining of 0 is kept for a last step that never ends.
    if (p.step_ticks == 0) p.step_ticks = 1;
    const uint16_t n = stack_step_count(p);
    const bool last = n && p.step == n - 1;
    const bool never_ends = last && ((first_options(p) & so_halt_at_last_step) || (p.stack->options.summary & 0x80));
    p.step_remaining = never_ends ? 0 : p.step_ticks;
    // When schedule_step_event returns false, the end of the fade is reported here at once.
    if (!schedule_step_event(p, p.step, p.step_fade_ticks)) post_step_fade_done(p, p.step);
}

// The new copy's entries: sources keep their present values and fade to the new ones.
void retarget_entries(EnginePlayback& p, const Cue& cue) {
    for (uint32_t i = 0; i < cue.entry_count; ++i) {
        EngineChannel* c = channel_at(cue.entries[i].channel);
        if (!c) continue;
        PlaybackChannel& rec = p.channels[c->channel];
        const bool intensity = (c->flags() & ch_intensity) != 0;
        if (rec.owner & 0x02) {
            // With 0x04 set no level fade starts; the mark is still needed, or settle_after_update
            // would take the record for one the new copy dropped.
            if (rec.owner & 0x04) {
                rec.phase |= in_new_copy;
                continue;
            }
            if (intensity) rec.target_value = uint16_t(source_start_value(p, *c));
        } else {
            // The roles are tested before add_channel_source is handed the new one, so a record
            // that held none takes its start from source_start_value.
            if (!(rec.owner & 0x07) && intensity) rec.target_value = uint16_t(source_start_value(p, *c));
            add_channel_source(p, rec, *c, 0x02);
            rec.phase &= uint8_t(~in_old_copy);
            if (rec.owner & 0x04) {
                rec.phase |= in_new_copy;
                continue;
            }
        }
        // An LTP channel fades from its present value; this also replaces the value taken above on
        // a channel with both flags.
        if (c->flags() & ch_ltp) rec.target_value = present_value(*c);
        rec.entry_index = i;
        start_channel_fade(p, rec, *c, cue, i);
        rec.phase |= in_new_copy;
    }
}

// Records of the old copy that the new one no longer has: tracked, faded, dropped; FX settled.
void settle_after_update(EnginePlayback& p, const Cue& cue, const Cue* old, bool restart) {
    // Must run after update_cue_fx and retarget_entries, whose phase bits choose the branch. A
    // record with owner 0x02 is in the new copy, or was in the old copy alone, or is in neither;
    // the last kind gains the tracked role 0x01 and is dropped if the step releases old levels.
    const bool fx_blocked = (cue.cue_options & 0x1) || (p.flags & pb_block_fx);
    // Step 0 has no earlier step to track from, so it zeroes old HTP levels like a step that asks
    // for it.
    const bool zero_htp = (p.step_flags & st_zero_old_htp) || p.step == 0;
    const bool release_old = (p.step_flags & st_release_old) != 0;
    const bool list_blocks_fx = (second_options(p) & channel_list_blocks_fx) != 0;
    ActiveListRebuild kept;
    for (PlaybackChannel* r = p.active_channels; r;) {
        // Read first, since the record may be cleared or linked into the rebuilt list before the
        // loop moves on.
        PlaybackChannel* next = r->next;
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        if (!c) {
            clear_record(*r);
            r = next;
            continue;
        }
        // pb_htp_always spares channels that are not LTP from FX blocking, whether by the cue, the
        // playback or its channel list.
        const bool exempt = (p.flags & pb_htp_always) && !(c->flags() & ch_ltp);
        const bool blocked = fx_blocked && !exempt;
        const bool intensity = (c->flags() & ch_intensity) != 0;
        const bool in_new = r->phase & in_new_copy, in_old = r->phase & in_old_copy;
        const bool had_fx = (r->owner & 0x08) != 0;
        bool keep = true;
        if ((r->owner & 0x02) && in_new) {
            // Membership is handed on to the next update: in_new_copy is cleared at the end of
            // this pass, while in_old_copy stays.
            r->phase |= in_old_copy;
            if (blocked && (!(r->phase & fx_set_here) || !(r->owner & 0x08))) stop_fx_here(p, *r, *c);
        } else if ((r->owner & 0x02) && in_old) {
            r->phase &= uint8_t(~in_old_copy);
            if (r->owner & 0x04) {
                r->owner = uint8_t((r->owner & ~0x02) | 0x01);
            } else {
                if (intensity && zero_htp) {
                    const bool done = fade_channel_out(p, *r, *c);
                    // Unless the fade is already done or this is a restart, the record stays on
                    // the list to carry the fade out.
                    if (done || restart) keep = drop_level_role(p, *r, *c) == 0;
                } else if (intensity) {
                    r->owner = uint8_t((r->owner & ~0x02) | 0x01);
                    // Divides the playback level out again, 256 being full: a target of 16384 at
                    // level 128 gives 16384 / 128 * 256 = 32768. Low levels can exceed 16 bits,
                    // hence the cap, and level 0 leaves the start value as it was.
                    if (p.level) r->start_value = uint16_t(std::min<uint32_t>(uint32_t(r->target_value) / p.level * 256, 0xffff));
                } else {
                    r->owner = uint8_t((r->owner & ~0x02) | 0x01);
                    r->start_value = r->target_value;
                }
                // An FX that has no slot or is already fading out ends together with the level.
                if (keep && (r->owner & 0x08) && !(r->phase & fx_set_here) &&
                    (r->fx_slot == no_fx_slot || (r->phase & fx_fading_out)))
                    keep = drop_fx_role(p, *r, *c) == 0;
            }
        } else if (r->owner & 0x02) {
            r->owner |= 0x01;
            if (release_old && !(r->owner & 0x04)) keep = drop_level_role(p, *r, *c) == 0;
        }
        if (keep && (r->owner & 0x04) && list_blocks_fx && !exempt && !((r->owner & 0x08) && (r->phase & fx_set_here)))
            stop_fx_here(p, *r, *c);
        if (keep && (r->owner & 0x08) && !(r->phase & fx_set_here)) {
            // Marks the FX as carried over, as opposed to set by this update;
            // prune_channels_after_jump lets go of an FX only when it has this mark.
            r->owner |= 0x10;
            // A slot still running the old copy is settled here, before update_running_cue
            // releases that copy. The fade is tried for the programmer alone, and only where it
            // owns the channel's FX; otherwise the role is dropped at once.
            if (fx_slot_runs_cue(p, *r, old)) {
                if (p.slot_index == slot_programmer && c->fx_owner == &p && fade_out_channel_fx(p, *r, *c) == 0) {
                    leave_fx_slot(p, *r);
                    r->phase |= fx_fading_out;
                } else {
                    r->phase &= uint8_t(~(fx_fading_out | fx_stopping));
                    keep = drop_fx_role(p, *r, *c) == 0;
                }
            } else {
                keep = settle_earlier_fx(p, *r, *c, {blocked, in_new, (p.step_flags & st_zero_old_fx) != 0, false});
            }
        }
        if (had_fx) settle_fx_restart_mark(*r, *c);
        // None of the four roles is left, so the marks in the upper bits go too and the record
        // leaves the list.
        if (keep && !(r->owner & 0x0f)) {
            r->owner = r->phase = 0;
            keep = false;
        }
        if (keep) {
            r->phase &= uint8_t(~(in_new_copy | fx_set_here));
            kept.keep(*r);
        } else {
            r->next = nullptr;
        }
        r = next;
    }
    p.active_channels = kept.head;
}

// The replayed value of a level on a channel P does not hold as a source of the step.
void replay_level(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const Cue& cue, uint32_t i) {
    // The record holds 0x02 while its value is worked out and is handed to the tracked 0x01 at the
    // end; with 0x04 set it returns early and keeps 0x02.
    add_channel_source(p, rec, c, 0x02);
    // From here on the earlier steps of the replay pass the record by and pruning keeps its level.
    rec.owner &= uint8_t(~level_unconfirmed);
    if (rec.owner & 0x04) return;
    const uint32_t v = (c.flags() & ch_intensity) ? source_start_value(p, c) : (c.source(0).value >> 8);
    rec.start_value = rec.target_value = uint16_t(std::min<uint32_t>(v, 0xffff));
    rec.entry_index = i;
    update_channel_target(p, rec, c, cue, i, p.track_snap != 0);
    if (!(c.flags() & ch_intensity)) rec.start_value = rec.target_value;
    rec.owner = uint8_t((rec.owner & ~0x02) | 0x01);
}

// Debug mode 1: the programmer's first intensity channel that another playback holds first, or
// whose value is far from the output, is logged.
void check_programmer_channels(EnginePlayback& p, const Cue& cue) {
    if (es.settings.debug_word != 1 || p.slot_index != slot_programmer || cue.entry_count == 0) return;
    for (const PlaybackChannel* r = p.active_channels; r; r = r->next) {
        const EngineChannel* c = channel_at(uint32_t(r - p.channels));
        if (!c || !(c->flags() & ch_intensity)) continue;
        const EnginePlayback* first = c->source(0).playback;
        if (first != &p) {
            log_engine_event(27, c->channel, first ? first->slot_index : 0);
            return;
        }
        // The shift brings the source value to the scale of level(), and 64 bits keep the sign of
        // the difference.
        const int64_t diff = int64_t(c->source(0).value >> 8) - int64_t(c->level());
        if (diff > 8192 || diff < -8192) {
            log_engine_event(28, c->channel, uint32_t(diff < 0 ? -diff : diff));
            return;
        }
    }
}

// Like stop_fx_here, but also confirms the FX role, so that pruning leaves the stopped FX in
// place.
void stop_tracked_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    if (!(rec.owner & 0x08)) add_fx_source(p, rec, c);
    stop_channel_fx(p, rec, c);
    rec.phase |= fx_set_here;
    rec.owner &= uint8_t(~(0x10 | fx_unconfirmed));
}

}  // namespace

int update_running_cue(EnginePlayback& p, bool restart) {
    EngineCueSlot* slot = engine_cue_slot(p.cue_number);
    if (!p.cue_data || !slot || !slot->replacement || !p.channels) return 0;
    const bool was_untimed = (p.flags & pb_first_chase_untimed) != 0;
    // A restart borrows this flag for the length of the update and gives it back below, unless it
    // was set before.
    if (restart) p.flags |= pb_first_chase_untimed;
    const Cue* old = p.cue_data;
    Cue* installed = slot->installed;   // the copy the table owns, normally the running one
    Cue* cue = slot->replacement;
    if (p.level == 0) reset_dark_start_values(p);
    slot->installed = cue;
    slot->replacement = nullptr;
    p.cue_data = cue;

    retime_running_step(p, *cue);
    // Comes before settling, which relies on fx_set_here to tell newly set FX from old ones.
    update_cue_fx(p, *cue);
    retarget_entries(p, *cue);
    settle_after_update(p, *cue, old, restart);
    settle_pixel_map_step_fx(p, cue);

    // The old copy has to last until here, because settle_after_update compares the FX slots with
    // it.
    release_cue_copy(installed);
    p.cue_data = cue;
    preset_next_cue_when_dark(p);
    check_programmer_channels(p, *cue);
    if (restart && !was_untimed) p.flags &= ~uint32_t(pb_first_chase_untimed);
    if (p.pending_go_state == 1) p.pending_go_state = 2;
    return 1;
}

void start_tracked_jump(EnginePlayback& p, uint16_t step) {
    const uint16_t n = stack_step_count(p);
    if (!(p.flags & pb_active) || !(first_options(p) & so_recalculate_on_jumps) || n <= 1 || step >= n) return;
    // Asking again for the same target lets the replay under way go on instead of starting over.
    if (p.track_pending && p.track_target == step) return;
    p.track_pending = 1;
    p.track_target = p.track_cursor = step;
    // What earlier steps may still contribute: FX, HTP levels, and levels as a whole. The flags of
    // the steps passed clear these one by one, and the replay ends early once all three are 0.
    p.track_fx = p.track_htp = p.track_all = 1;
    p.track_snap = (p.flags & pb_first_chase_untimed) ? 1 : 0;
    p.pending_go_state = 0;
    p.pending_go_step = 0;
    // Requests the cues along the same way back that the replay will take, since it stops at a
    // step until that step's cue is installed.
    for (uint16_t j = step;; j = step_before(p, j)) {
        if (const CueStep* s = stack_step(p, j); s && s->cue_number) ref_engine_cue(p, s->cue_number);
        if (j == 0) break;
    }
    // What is held now counts as doubtful until the target step or a replayed cue claims it.
    for (PlaybackChannel* r = p.active_channels; r; r = r->next) r->owner |= level_unconfirmed | fx_unconfirmed;
}

void engine_tracked_jump(const EngineCommand& c) {
    // The low half is the slot and the high half the target step: 0x00050002 jumps slot 2 to step
    // 5.
    const uint32_t slot = low16(c.args[0]);
    if (slot >= uint32_t(playback_slot_count)) return;
    start_tracked_jump(es.engine_playback_slots[slot], high16(c.args[0]));
}

void replay_tracking(EnginePlayback& p) {
    if (!p.track_pending) return;
    auto finish = [&] {
        p.track_cursor = 0;
        prune_channels_after_jump(p);
        p.track_pending = 0;
    };
    if (!p.channels) {
        p.track_pending = 0;
        return;
    }
    // Bounds the work of one call; track_cursor keeps the place, so a longer way back goes on at
    // the next call.
    for (int budget = 50; budget > 0; --budget) {
        const uint16_t j = p.track_cursor;
        const CueStep* s = stack_step(p, j);
        if (!s) {
            finish();
            return;
        }
        // A cue-only step is passed over completely: neither its cue nor its zero and release
        // flags count.
        if (!(s->step_flags & st_cue_only)) {
            // The target's own cue is not replayed here; a target without a cue number has its
            // step started, untimed.
            if (j == p.track_target) {
                if (s->cue_number == 0) {
                    p.flags |= pb_first_chase_untimed;
                    if (p.flags & pb_running) p.flags |= pb_keep_running;
                    else p.flags &= ~uint32_t(pb_keep_running);
                    start_step(p);
                }
            } else if (s->cue_number) {
                const Cue* cue = installed_engine_cue(s->cue_number);
                if (!cue) return;   // requested when the jump started; the replay waits for it
                apply_tracked_cue(p, *cue);
            }
            // Read after the step's cue was applied, so a step that zeroes or releases still
            // counts itself and cuts off just the ones before it.
            if (s->step_flags & st_zero_old_htp) p.track_htp = 0;
            if (s->step_flags & st_zero_old_fx) p.track_fx = 0;
            if (s->step_flags & st_release_old) p.track_all = 0;
        }
        if ((!p.track_htp && !p.track_fx && !p.track_all) || j == 0) {
            finish();
            return;
        }
        p.track_cursor = step_before(p, j);
    }
}

void apply_tracked_cue(EnginePlayback& p, const Cue& cue) {
    // FX come before the levels, because the loop below looks at the FX roles to decide what
    // blocking has to stop.
    if (p.track_fx && apply_tracked_fx(p, cue)) mark_cue_running(p, cue.number);
    const bool blocks = (cue.cue_options & 0x1) || (p.flags & pb_block_fx);
    for (uint32_t i = 0; i < cue.entry_count; ++i) {
        if (cue.entries[i].channel == 0) continue;
        EngineChannel* c = channel_at(cue.entries[i].channel);
        if (!c) continue;
        PlaybackChannel& rec = p.channels[c->channel];
        // A source of the step outranks any tracked level, so at most its FX is touched.
        if (rec.owner & 0x02) {
            if (blocks && !(rec.owner & 0x08)) stop_tracked_fx(p, rec, *c);
            continue;
        }
        // The replay runs from later steps to earlier ones, so a tracked level already confirmed
        // wins over this cue.
        const bool confirmed_kept = (rec.owner & 0x01) && !(rec.owner & level_unconfirmed);
        if (confirmed_kept || !p.track_all || (!(c->flags() & ch_ltp) && !p.track_htp)) continue;
        replay_level(p, rec, *c, cue, i);
        if (!blocks || ((rec.owner & 0x08) && !(rec.owner & 0x10))) continue;
        stop_tracked_fx(p, rec, *c);
    }
}

// Finishes a jump by letting go of roles that are still unconfirmed. A lit intensity fades out and
// other levels drop at once; an FX fades if this playback owns the channel's FX and the fade can
// start.
void prune_channels_after_jump(EnginePlayback& p) {
    ActiveListRebuild kept;
    for (PlaybackChannel* r = p.active_channels; r;) {
        PlaybackChannel* next = r->next;
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        bool keep = c != nullptr;
        // Purely tracked levels alone are let go: a record that also has 0x02 or 0x04 keeps its
        // level even without confirmation.
        if (c && (r->owner & level_unconfirmed) && (r->owner & 0x07) == 0x01) {
            if ((c->flags() & ch_intensity) && r->target_value != 0) fade_channel_out(p, *r, *c);
            else keep = drop_level_role(p, *r, *c) == 0;
        }
        if (keep && (r->owner & 0x08) && (r->owner & 0x10) && (r->owner & fx_unconfirmed)) {
            if (c->fx_owner == &p && fade_out_channel_fx(p, *r, *c) == 0) r->phase |= fx_fading_out;
            else keep = drop_fx_role(p, *r, *c) == 0;
        }
        if (keep && !(r->owner & 0x0f)) keep = false;
        if (keep) {
            r->owner &= uint8_t(~(level_unconfirmed | fx_unconfirmed));
            kept.keep(*r);
        } else {
            clear_record(*r);
        }
        r = next;
    }
    p.active_channels = kept.head;
}

}  // namespace engine
