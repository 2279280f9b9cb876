/*
 * Moves a playback from one step of its cue stack to the next. advance_step makes the chosen next
 * step current, picks its successor and, unless the step's cue is still awaited, calls start_step,
 * which works out the times, starts the FX and the cue entries' fades, and then settles the
 * channels of earlier steps. The two halves of a start talk through the playback's channel
 * records: phase bit 0x01, set while entries start, tells settle_old_channels which channels this
 * step holds. Large cues are split among the walk helpers, which only start channels the playback
 * already holds; everything that changes shared lists stays on the engine thread.
 */
#include <algorithm>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_walk_team.h"
#include "core/engine/pixel_map_fx.h"
#include "core/engine/time_conversions.h"

namespace engine {

namespace {

bool is_chase(const CueStep* s) { return s && (s->step_flags & st_chase); }

// A random step of the run of chase steps around `step`; the linked step when the run is short.
uint16_t random_chase_step(const EnginePlayback& p, uint16_t step, uint16_t linked) {
    const uint16_t n = stack_step_count(p);
    // The run is the unbroken stretch of chase steps that holds `step`. With steps 3 to 7 as chase
    // steps and `step` 5, lo is 3, hi is 7 and the pick is 3 plus a random 0 to 4.
    uint16_t lo = step, hi = step;
    while (lo > 0 && is_chase(stack_step(p, lo - 1))) --lo;
    while (hi + 1 < n && is_chase(stack_step(p, hi + 1))) ++hi;
    const uint32_t run = uint32_t(hi - lo) + 1;
    // This also keeps the redraw below finite: in a run of one step every pick would equal `step`.
    if (run < 3) return linked;
    uint16_t pick;
    do pick = uint16_t(lo + engine_random() % run);
    while (pick == step);
    return pick;
}

void post_step_changed(EnginePlayback& p) {
    EngineCommand ev;
    ev.type = ev_step_changed;
    ev.args[0] = pack16(p.slot_index, p.step);
    ev.args[1] = (p.flags & pb_running) ? 1 : 0;
    post_engine_event(ev);
}

uint16_t step_cue(const EnginePlayback& p, uint32_t step) {
    const CueStep* s = stack_step(p, step);
    return s ? s->cue_number : 0;
}

void ref_if_cue(EnginePlayback& p, uint16_t cue) {
    if (cue) ref_engine_cue(p, cue);
}

// The value a channel starts its new fade from, as this playback sees it.
uint32_t start_point(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    // An LTP channel fades from what it shows now. Otherwise the playback's own source gives the
    // value, its 16.8 form shifted down to 16 bits; with pb_all_ltp that source counts only while
    // it is the winner. Without a usable source of its own the fade starts from the value below,
    // and a playback with no role on the channel starts from 0.
    if (c.flags() & ch_ltp) return present_value(c);
    const int k = source_slot_of(c, p);
    if (k >= 0 && (!(p.flags & pb_all_ltp) || k == c.winner)) return c.source(k).value >> 8;
    if (k >= 0 || (rec.owner & 0x0f)) return value_below(p, c);
    return 0;
}

// A new HTP source that wins the channel takes it over at its present output.
bool takes_over(const EnginePlayback& p, const EngineChannel& c) {
    const bool takes = (p.flags & (uint32_t(pb_all_ltp) | pb_take_htp)) ||
                       (p.slot_index == slot_programmer && es.settings.programmer_htp_mode != 0);
    if (!takes || (c.flags() & ch_ltp)) return false;
    // The source must already be in a slot and the winner chosen, so this is asked only after
    // add_channel_source.
    const int k = source_slot_of(c, p);
    return k >= 0 && k == c.winner;
}

uint32_t takeover_point(const EngineChannel& c) {
    uint32_t v = c.level();
    // The scaler is divided out, so that scaling the result again gives the present level: level
    // 0x4000 at scaler 128 yields 0x8000. Scaler 0 is left alone because it cannot be divided by,
    // and 256 changes nothing.
    if (c.scaler() != 0 && c.scaler() != 256) v = uint32_t((uint64_t(v) << 8) / c.scaler());
    return std::min<uint32_t>(v, 0xffff);
}

bool blocks_fx(const EnginePlayback& p, const Cue* cue) {
    return (cue && (cue->cue_options & 0x1)) || (p.flags & pb_block_fx);
}

// A channel taken over while FX are blocked: the FX another playback drives on it stops as that
// playback's own stop would stop it.
void stop_taken_over_fx(EnginePlayback& p, EngineChannel& c, uint32_t number) {
    EnginePlayback* o = c.fx_owner;
    if (!o || o == &p || !o->channels) return;
    PlaybackChannel& r = o->channels[number];
    if (r.owner & fx_source_role) stop_channel_fx(*o, r, c);
}

uint16_t release_time_for(const EnginePlayback& p, const EngineChannel& c) {
    uint16_t t = p.stack ? p.stack->options.release_time : 0;
    // Only a chase step falls back to its class fade time. Any other step without a release time
    // gives 0, which makes release_or_drop drop the role at once.
    if (t == 0 && (p.step_flags & st_chase)) t = uint16_t(class_times(p, c, p.cue_data, true).fade);
    return t;
}

// A tracked channel let go with the release time; false when it loses its level role instead.
bool release_or_drop(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    // The result becomes `keep` in settle_old_channels, so true leaves the record on the active
    // list.
    const uint16_t t = release_time_for(p, c);
    if (t) {
        fade_channel_release(p, rec, c, t);
        return true;
    }
    return drop_level_role(p, rec, c) == 0;
}

// A level of the cue on a channel whose FX are blocked: its own earlier FX ends (faded when it
// can), and without one it becomes an FX source so that other playbacks' FX stay off it.
void block_other_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    if (!(rec.owner & fx_source_role)) {
        add_fx_source(p, rec, c);
        stop_channel_fx(p, rec, c);
    } else if (c.fx_owner == &p && fade_out_channel_fx(p, rec, c) == 0) {
        rec.phase |= fx_phase_fading_out;
    } else {
        stop_channel_fx(p, rec, c);
    }
    // The in-cue mark makes settle_old_channels pass over its earlier-FX handling for this record
    // later in the same pass.
    rec.owner &= uint8_t(~0x10);
    rec.phase |= fx_phase_in_cue_fx;
}

// Channels that earlier steps left behind: tracked, zeroed, released or dropped.
void settle_old_channels(EnginePlayback& p) {
    // Arriving at step 0 zeroes old intensities even without the step flag, so a stack that comes
    // round to its start does not carry them along.
    const bool zero_htp = (p.step_flags & st_zero_old_htp) || p.step == 0;
    const bool release_old = (p.step_flags & st_release_old) != 0;
    const bool zero_fx = (p.step_flags & st_zero_old_fx) != 0;
    const bool fx_blocked = blocks_fx(p, p.cue_data);
    ActiveListRebuild kept;
    for (PlaybackChannel* r = p.active_channels; r;) {
        // The successor is read first because the handling below may drop the record or relink it.
        PlaybackChannel* next = r->next;
        if (next) __builtin_prefetch(next->next);
        // Records are indexed by channel, so the distance from the array's start is the channel
        // number.
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        bool keep = c != nullptr;
        if (c) {
            // The channel's record is read only where a rule needs it: a channel that stays in
            // the cue without FX needs nothing but the playback's record of it, and the record's
            // line may lie in another core's cache after the step start.
            const bool in_cue = r->phase & 0x01, in_prev = r->phase & 0x02;
            const auto intensity = [c] { return (c->flags() & ch_intensity) != 0; };
            // A playback with pb_htp_always is exempt from FX blocking on its channels that are
            // not LTP.
            const bool blocked = fx_blocked && !((p.flags & pb_htp_always) && !(c->flags() & ch_ltp));
            // This is noted before the branches because block_other_fx can give the record the FX
            // role on the way.
            const bool had_fx = (r->owner & fx_source_role) != 0;
            // Phase 0x01 means the step just started holds the channel, 0x02 that the step before
            // did. A channel in cue 1 but not in cue 2 gets 0x02 when cue 1 settles, then arrives
            // in the next branch when cue 2 settles and turns from level source (0x02) into
            // tracked (0x01).
            if ((r->owner & 0x02) && in_cue) {
                r->phase |= 0x02;
                if (blocked && !(had_fx && (r->phase & fx_phase_in_cue_fx))) block_other_fx(p, *r, *c);
            } else if ((r->owner & 0x02) && in_prev) {
                r->phase &= uint8_t(~0x02);
                // A channel-list value outlives the cue's level, so the role changes but no fade,
                // zeroing or release is started.
                if (r->owner & 0x04) {
                    r->owner = uint8_t((r->owner & ~0x02) | 0x01);
                } else if (intensity() && zero_htp) {
                    if (p.flags & pb_all_ltp) {
                        r->owner = uint8_t((r->owner & ~0x02) | 0x01);
                        r->start_value = r->target_value;
                        keep = release_or_drop(p, *r, *c);
                    } else {
                        fade_channel_out(p, *r, *c);
                    }
                } else if (intensity()) {
                    r->owner = uint8_t((r->owner & ~0x02) | 0x01);
                    // This takes the playback level back out of the target: target 32640 at level
                    // 128 gives 255 * 256 = 65280. Dividing first drops the remainder. At level 0
                    // nothing can be recovered and the start value stays as it was.
                    if (p.level) r->start_value = uint16_t(std::min<uint32_t>(uint32_t(r->target_value) / p.level * 256, 0xffff));
                } else {
                    r->owner = uint8_t((r->owner & ~0x02) | 0x01);
                    if (c->timing_mode() < 0x40000) r->start_value = r->target_value;
                    if (release_old) keep = release_or_drop(p, *r, *c);
                }
            } else if (r->owner & 0x02) {
                // A level source that neither this step nor the previous one holds keeps its role
                // until its fade has ended; only then is it tracked, zeroed or dropped.
                if (fade_phase(*r) != fade_running) {
                    r->owner &= uint8_t(~0x02);
                    if (!(r->owner & 0x04)) {
                        r->owner |= 0x01;
                        if (intensity() && zero_htp) zero_channel(p, *r, *c);
                        if (release_old) keep = drop_level_role(p, *r, *c) == 0;
                    }
                }
            } else if ((r->owner & 0x01) && !(r->owner & 0x04)) {
                if (intensity() && zero_htp) fade_channel_out(p, *r, *c);
                if (release_old) keep = drop_level_role(p, *r, *c) == 0;
            }
            if (keep && (r->owner & fx_source_role) && !(r->phase & fx_phase_in_cue_fx))
                keep = settle_earlier_fx(p, *r, *c, {blocked, in_cue, zero_fx, true});
            if (had_fx) settle_fx_restart_mark(*r, *c);
            // With no bit left in the low half of `owner` the playback has no role on the channel,
            // so the record leaves the active list.
            if (keep && !(r->owner & 0x0f)) keep = false;
        }
        if (keep) {
            // Bit 0x01 must be gone before the next step starts, or that step would take the
            // channel for one of its own. Bit 0x02 stays as the memory of this step.
            r->phase &= uint8_t(~0x05);
            kept.keep(*r);
        } else if (!c) {
            // Only a record whose number is no channel of the console is cleared here.
            clear_record(*r);
        }
        r = next;
    }
    p.active_channels = kept.head;
}

}  // namespace

const CueStep* stack_step(const EnginePlayback& p, uint32_t step) {
    // Null covers an empty playback, a stack without steps and an index past the end, so callers
    // can pass any link and test the result.
    if (!p.stack || !p.stack->stack.steps || step >= p.stack->stack.step_count) return nullptr;
    return &p.stack->stack.steps[step];
}
uint16_t stack_step_count(const EnginePlayback& p) {
    return p.stack && p.stack->stack.steps ? p.stack->stack.step_count : 0;
}

void compute_step_times(EnginePlayback& p) {
    const bool manual = (second_options(p) & so_manual_xfade) != 0;
    uint32_t ticks = p.step_ticks, fade;
    // The first chase step runs without chase timing: one tick, or the hold value 255 under manual
    // crossfade.
    if (p.flags & pb_first_chase_untimed) {
        ticks = manual ? 255 : 1;
        fade = 1;
    } else if (p.step_flags & st_chase) {
        const uint32_t s = engine_ms_to_sixteenth_ticks(p.chase.speed_ms);
        ticks = s / 16;
        // A tick count cannot hold the remainder, so it is spread over 16 steps. For s = 40 the
        // step is 2 ticks with remainder 8: fractions 0 to 7 add a tick and 8 to 15 do not, so 16
        // steps take 32 + 8 = 40 ticks, an average of 2.5.
        if (s % 16) {
            if (s % 16 > p.chase_fraction) ++ticks;
            p.chase_fraction = uint16_t((p.chase_fraction + 1) % 16);
        }
        fade = p.chase.xfade_ticks;
        if (p.time_rate != 256) {
            ticks = scale_by_rate(std::min<uint32_t>(ticks, 0xffff), p.time_rate);
            fade = std::max<uint32_t>(scale_by_rate(fade, p.time_rate), 1);
        }
    } else if (!p.stack || !p.cue_data) {
        // With no cue to measure, the step length already in step_ticks is kept.
        fade = 1;
    } else {
        fade = p.cue_data->longest_total;
        const CueStep* next = stack_step(p, p.next_step);
        // How long this step lasts is decided by the next one: it either waits for this cue's
        // longest total time or brings its own wait. With no next step the result is 0, raised to
        // 1 below.
        if (next && (next->step_flags & st_follows_last)) ticks = p.cue_data->longest_total;
        else ticks = next ? (next->wait & 0xffff) : 0;
        if (p.time_rate != 256) {
            fade = std::max<uint32_t>(scale_by_rate(fade, p.time_rate), 1);
            ticks = std::max<uint32_t>(scale_by_rate(ticks, p.time_rate), 1);
        }
    }
    if (manual && ticks <= 1) ticks = 255;
    // A timed step needs at least one tick, since start_step uses a remaining count of 0 for a
    // step that never ends.
    if (ticks == 0) ticks = 1;
    p.step_ticks = uint16_t(std::min<uint32_t>(ticks, 0xffff));
    p.step_fade_ticks = uint16_t(std::min<uint32_t>(fade, 0xffff));
}

int schedule_step_event(EnginePlayback& p, uint16_t step, uint32_t ticks) {
    // A return of 0 means nothing was queued, and start_step then reports the fade as done itself.
    if (ticks == 0) return 0;
    for (TimedStepEvent* e = p.timed_events; e; e = e->next)
        if (e->step == step) {
            // A playback has at most one event per step, so starting the same step again restarts
            // its countdown instead of using another node.
            e->countdown = ticks;
            return 1;
        }
    TimedStepEvent* e = es.engine_channel_buffers.step_event_free;
    // The nodes come from one pool shared by the playbacks. When it is empty the event is logged
    // and refused, and the caller reports completion at once.
    if (!e) {
        log_engine_event(16, p.slot_index, step);
        return 0;
    }
    es.engine_channel_buffers.step_event_free = e->next;
    e->step = step;
    e->countdown = ticks;
    e->next = p.timed_events;
    p.timed_events = e;
    return 1;
}

void preset_next_cue_when_dark(EnginePlayback& p) {
    const CueStep* cur = stack_step(p, p.step);
    const bool mark = cur && (cur->step_flags & st_mark);
    if (((first_options(p) & so_move_when_dark) || mark) && !(p.flags & pb_held)) {
        // The move is given one tick less than the step's fade but never less than 1: a fade of 10
        // gives 9, a fade of 0 or 1 gives 1.
        uint32_t ticks = p.step_fade_ticks > 1 ? p.step_fade_ticks - 1u : 1u;
        const CueStep* ns = stack_step(p, p.next_step);
        if ((first_options(p) & so_move_when_dark) && !mark && ns && (ns->step_flags & st_halts)) ticks = 99;
        // When no move is started, completion is posted here so that the report still comes.
        if (!move_next_cue_when_dark(p, installed_engine_cue(p.next_cue), uint16_t(ticks))) post_dark_move_done(p, p.step);
    }
}

namespace {

// One cue entry's part of a step start: the channel takes its place in the step and starts its
// fade. Only a channel the playback already holds at level (or skips) counts as `local`: that
// start changes nothing but the channel's record and the playbacks' records of it.
enum class EntryStart { local, needs_engine_thread };

// With `local_only` this runs on a helper thread. Both returns of needs_engine_thread come before
// anything is written, so the engine thread can later start the same entry from the beginning.
template <bool local_only>
EntryStart start_cue_entry(EnginePlayback& p, const Cue& cue, uint32_t i, StepClassTimes& times) {
    const uint32_t number = cue.entries[i].channel;
    EngineChannel* c = channel_at(number);
    if (!c) return EntryStart::local;
    if ((c->flags() & ch_ltp) && (p.flags & pb_held)) return EntryStart::local;
    // A pixel-map instance's size and speed are shared by all its channels: set on this thread.
    if (local_only && (c->flags2() & f2_pixmap_instance)) return EntryStart::needs_engine_thread;
    PlaybackChannel& rec = p.channels[number];
    uint32_t from;
    if (!(rec.owner & 0x02)) {
        if (local_only) return EntryStart::needs_engine_thread;
        const bool fresh = (rec.owner & 0x0f) == 0;
        // The start point is read before the new source is added, because it depends on the roles
        // and sources the channel has at this moment.
        from = fresh ? 0 : start_point(p, rec, *c);
        add_channel_source(p, rec, *c, 0x02);
        if (c->flags() & ch_ltp) from = present_value(*c);
        if (fresh && !(c->flags() & ch_ltp)) {
            const bool takes = takes_over(p, *c);
            from = takes ? takeover_point(*c) : 0;
            // The source is given its starting value only once it has a slot, and the takeover
            // test above needs the slot and winner too; without a takeover a fresh HTP source
            // rises from 0.
            if (int k = source_slot_of(*c, p); k >= 0) c->source(k).value = from << 8;
            if (takes && blocks_fx(p, &cue)) stop_taken_over_fx(p, *c, number);
        }
    } else {
        from = start_point(p, rec, *c);
        if ((p.flags & pb_jumped) && !(c->flags() & ch_ltp)) choose_winner(*c);
    }
    rec.target_value = uint16_t(from);
    rec.start_value = uint16_t(from);
    // A channel-list value holds the channel, so the cue's own level starts no fade. The channel
    // still counts as part of the step below.
    if (!(rec.owner & 0x04)) {
        rec.entry_index = i;
        start_channel_fade(p, rec, *c, cue, i, &times);
    }
    // settle_old_channels reads this bit, so it must be set for every entry before that runs.
    rec.phase |= 0x01;
    if constexpr (!local_only) apply_pixmap_fader(p, *c);
    return EntryStart::local;
}

// Always inlined: out of line, the compiler takes a function of nothing but fetches for one
// without effect and drops its calls.
[[gnu::always_inline]] inline void fetch_entry(const EnginePlayback& p, const Cue& cue, uint32_t i) {
    const uint32_t m = cue.entries[i].channel;
    if (m >= 1 && m <= es.channel_count) {
        __builtin_prefetch(&es.current[m].lane(), 1);        // the fade start writes its source there
        __builtin_prefetch(&es.current[m].stored_fade, 1);   // and its stored fade
        __builtin_prefetch(&p.channels[m]);
    }
}

// Starts entries [first, end), fetching each one's channel and record lines a few entries
// early; with `local_only`, the entries left to the engine thread go to `left`.
template <bool local_only>
void start_cue_entry_run(EnginePlayback& p, const Cue& cue, uint32_t first, uint32_t end,
                         std::vector<uint32_t>* left) {
    constexpr uint32_t ahead = 16;
    // Each run has its own times object, so helpers working on different chunks do not share one.
    StepClassTimes times;
    for (uint32_t i = first; i < end && i < first + ahead; ++i) fetch_entry(p, cue, i);
    for (uint32_t i = first; i < end; ++i) {
        // The loop above fetched the first 16 entries and this keeps 16 ahead. For 100 entries,
        // step 0 fetches entry 16 and step 83 the last one, 99, so each is fetched once.
        if (i + ahead < end) fetch_entry(p, cue, i + ahead);
        const EntryStart started = start_cue_entry<local_only>(p, cue, i, times);
        if constexpr (local_only)
            if (started == EntryStart::needs_engine_thread) left->push_back(i);
    }
}

constexpr uint32_t least_entry_chunk = 64;
uint32_t share_threshold = 8192;

struct EntryChunk {
    std::vector<uint32_t> left;   // entries the engine thread starts afterwards, in order
};

struct SharedEntries {
    EnginePlayback* p;
    const Cue* cue;
    EntryChunk chunks[max_walk_chunks];
};

void start_entry_chunk(uint32_t chunk, uint32_t first, uint32_t end, void* context) {
    SharedEntries& job = *static_cast<SharedEntries*>(context);
    std::vector<uint32_t>& left = job.chunks[chunk].left;
    // The job outlives a single step start, so the list may still hold entries of an earlier one.
    // A helper writes only to its own chunk's list.
    left.clear();
    start_cue_entry_run<true>(*job.p, *job.cue, first, end, &left);
}

// Entries in strictly rising channel order name every channel once, so no two chunks can meet
// on a channel.
bool channels_rise(const Cue& cue) {
    for (uint32_t i = 1; i < cue.entry_count; ++i)
        if (cue.entries[i].channel <= cue.entries[i - 1].channel) return false;
    return true;
}

// Every entry of the step's cue, in entry order as far as it matters: the starts the helpers
// share touch only their own channel, and the rest (a channel the playback takes on, with its
// list and hand-over bookkeeping) then run here in entry order.
void start_cue_entries(EnginePlayback& p, const Cue& cue) {
    const uint32_t n = cue.entry_count;
    // A chunk has at least 64 entries, so a cue of 100 gives one chunk and stays on this thread
    // however low the threshold is set.
    const uint32_t chunks = std::min<uint32_t>(n / least_entry_chunk, max_walk_chunks);
    if (n >= share_threshold && chunks >= 2 && walk_helper_count() > 0 && channels_rise(cue)) {
        // Being static, the job keeps its lists' memory from one start to the next; it also means
        // only one step start may use it at a time.
        static SharedEntries job;
        job.p = &p;
        job.cue = &cue;
        run_team_chunks(n, chunks, start_entry_chunk, &job);
        StepClassTimes times;
        for (uint32_t k = 0; k < chunks; ++k)
            for (uint32_t i : job.chunks[k].left) start_cue_entry<false>(p, cue, i, times);
        return;
    }
    start_cue_entry_run<false>(p, cue, 0, n, nullptr);
}

}  // namespace

uint32_t step_start_share_threshold() { return share_threshold; }
void set_step_start_share_threshold(uint32_t entries) { share_threshold = std::max<uint32_t>(entries, 1); }

void start_step(EnginePlayback& p) {
    p.go_tick = engine_tick.load(std::memory_order_relaxed);
    const Cue* cue = p.cue_data;
    if (cue) {
        // The times come first: the remaining count, the fade event and the move in the dark below
        // all read them.
        compute_step_times(p);
        const uint16_t n = stack_step_count(p);
        const bool last = n && p.step == n - 1;
        // `last` is true only with a nonzero step count, which requires a loaded stack, so p.stack
        // can be read here.
        const bool never_ends = last && ((first_options(p) & so_halt_at_last_step) || (p.stack->options.summary & 0x80));
        p.step_remaining = never_ends ? 0 : p.step_ticks;
        p.dark_move_deadline = 0;
        if (!schedule_step_event(p, p.step, p.step_fade_ticks)) post_step_fade_done(p, p.step);
        start_step_fx(p, *cue);
        start_cue_entries(p, *cue);
    } else {
        post_step_fade_done(p, p.step);
        p.step_remaining = 1;
        p.step_ticks = 1;
    }
    // This must follow the entries, since a channel of the new cue not yet marked 0x01 would be
    // treated as left behind.
    settle_old_channels(p);
    settle_pixel_map_step_fx(p);
    preset_next_cue_when_dark(p);
    // These flags apply to one step start. The entry starts read pb_jumped and pb_take_htp, so
    // they are cleared only after the channels are done.
    p.flags &= ~uint32_t(pb_snap_intensity | pb_jumped | pb_take_htp);
    // State 1 was set by advance_step; it moves on only once the step has really started, so it
    // waits while the cue is awaited.
    if (p.pending_go_state == 1) p.pending_go_state = 2;
}

void advance_step(EnginePlayback& p, bool keep) {
    p.flags &= ~uint32_t(pb_halted);
    if (!keep) {
        const CueStep* cur = stack_step(p, p.step);
        // A pending go is noted when leaving a cue-only step, or on a jump with recalculation on:
        // from step 3, going to 7 counts as a jump and going to 4 does not.
        if ((cur && (cur->step_flags & st_cue_only)) ||
            ((first_options(p) & so_recalculate_on_jumps) && p.next_step != p.step + 1)) {
            p.pending_go_state = 1;
            p.pending_go_step = p.next_step;
        }
        const uint16_t old_cue = p.cue_number;
        const bool had = p.cue_data != nullptr;
        p.step = p.next_step;
        p.cue_number = p.next_cue;
        if (had) {
            // cue_data still points to the cue being left, which the reset needs, so this comes
            // before the release and before cue_data is replaced.
            if (p.level == 0) reset_dark_start_values(p);
            // cue_number already names the new cue here, so a cue used by both steps is not
            // released.
            release_cue_if_unused(p, old_cue);
        }
    } else {
        p.step = p.next_step;
        p.cue_number = p.next_cue;
    }
    const CueStep* s = stack_step(p, p.step);
    p.step_flags = s ? s->step_flags : 0;
    p.cue_data = installed_engine_cue(p.cue_number);
    if (p.cue_data) {
        mark_cue_running(p, p.cue_number);
    } else if (p.cue_number) {
        // The step's number and successor are still settled below, but start_step is held back
        // until the cue is there. Cue number 0 is different: that step starts at once as an empty
        // one.
        p.flags |= pb_waiting_cue;
        cue_awaited(p.cue_number);
    }

    const uint16_t n = stack_step_count(p);
    if (s) {
        uint32_t next;
        if (s->step_flags & st_chase) {
            if (p.chase.direction == 1) {
                next = s->next_step;
                // In bounce mode a forward link that leads to a lower step marks the end of the
                // chase. At step 5 of a chase 2 to 5, with next_step 2 and second_step 4, the
                // chase goes to 4 and turns backward.
                if (p.chase.repeat_type == 1 && next < p.step) {
                    next = s->second_step;
                    p.chase.direction = 2;
                }
            } else {
                next = s->second_step;
                if (p.chase.repeat_type == 1 && p.chase.direction == 2 && next > p.step) {
                    next = s->next_step;
                    p.chase.direction = 1;
                }
            }
            if (p.chase.repeat_type == 2) next = random_chase_step(p, p.step, uint16_t(next));
        } else {
            next = s->next_step;
        }
        // A link past the end is held to the last step; the current step exists, so n is at least
        // 1.
        if (next >= n) next = n - 1u;
        p.next_step = uint16_t(next);
        p.next_cue = step_cue(p, next);
        ref_if_cue(p, p.next_cue);
        const CueStep* ns = stack_step(p, next);
        const CueStep* after = ns ? stack_step(p, ns->next_step) : nullptr;
        if ((first_options(p) & so_move_when_dark) || (ns && (ns->step_flags & st_mark)) ||
            (after && (after->step_flags & st_mark)))
            preload_linked_cues(p, p.next_step);
    }
    // The change is posted before the start, so it precedes a fade-done event that start_step may
    // post at once.
    post_step_changed(p);
    if (!(p.cue_data == nullptr && p.cue_number != 0)) start_step(p);
}

void preload_linked_cues(EnginePlayback& p, uint16_t from) {
    const bool backward = (p.step_flags & st_chase) && p.chase.direction != 1;
    uint16_t s = from;
    // It looks two links ahead: with links 4 to 5 to 6, starting at 4 references the cues of 5 and
    // 6. A link back to the starting step or past the end stops it, so a short loop is not
    // referenced twice.
    for (int k = 0; k < 2; ++k) {
        const CueStep* st = stack_step(p, s);
        if (!st) return;
        const uint16_t link = backward ? st->second_step : st->next_step;
        if (link == from || link >= stack_step_count(p)) return;
        ref_if_cue(p, step_cue(p, link));
        s = link;
    }
}

void preload_step_cues(EnginePlayback& p, uint16_t step) {
    if (stack_step_count(p) && step < stack_step_count(p)) preload_linked_cues(p, step);
}

void release_cue_if_unused(EnginePlayback& p, uint16_t cue) {
    // The cue stays while the current step or one of the playback's FX slots still runs it.
    if (cue == 0 || cue == p.cue_number || fx_slots_run_cue(p, cue)) return;
    stop_running_cue(p, cue);
}

void reset_dark_start_values(EnginePlayback& p) {
    if (!p.cue_data || p.level != 0) return;
    const Cue& cue = *p.cue_data;
    for (PlaybackChannel* r = p.active_channels; r; r = r->next) {
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        if (!c || !(c->flags() & ch_intensity)) continue;
        if (r->owner & 0x04) {
            const OverrideList* list = p.stack ? p.stack->stack.override_list : nullptr;
            // The index is used only when there is a list and it lies inside it. The 8-bit level
            // becomes the high byte, so 255 gives 0xff00.
            if (const uint32_t i = channel_list_index(list, *r, *c); list && i < list->count)
                r->start_value = uint16_t(list->entries[i].level << 8);
            continue;
        }
        // entry_index may date from an earlier cue, so the entry is used only if it exists in this
        // cue and names this very channel.
        if ((r->owner & 0x02) && (r->phase & 0x02) && r->entry_index < cue.entry_count &&
            cue.entries[r->entry_index].channel == channel_number(*c))
            r->start_value = uint16_t(cue.entries[r->entry_index].level << 8);
    }
}

void set_next_step(EnginePlayback& p, uint16_t step) {
    // The old next cue's reference is given back before the new one is taken, so next_cue stands
    // for one reference, or none when it is 0.
    if (p.next_cue) unref_engine_cue(p, p.next_cue);
    p.next_step = step;
    p.next_cue = step_cue(p, step);
    ref_if_cue(p, p.next_cue);
}

void go_now(EnginePlayback& p) {
    // The running flag is set before the advance so that the step-changed event reports the
    // playback as running.
    p.flags = (p.flags & ~uint32_t(pb_halted)) | pb_running | pb_go_received;
    advance_step(p, false);
}

}  // namespace engine
