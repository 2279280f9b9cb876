/*
 * Works out and steers the fades that playbacks run on engine channels. The playback's record for
 * a channel keeps start, target, phase and owner bits, the channel's source slot keeps the moving
 * value, the increment per tick and the ticks left, and the channel itself keeps what must outlast
 * a delay. Targets are 8.8 and slot values carry eight more fraction bits. start_channel_fade sets
 * a fade going from a cue entry, channel_fade_phase moves it on when a phase ends, and the resume,
 * retime and crossfade functions place it again from the step's clock or the fader.
 */
#include <algorithm>
#include <cstdint>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_live_palettes.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_rest.h"

namespace engine {

namespace {

// The source slot a playback fades on this channel: the LTP owner's slot 0, or its HTP slot.
// Inlined into the fade starts, thousands of which run in one step.
[[gnu::always_inline]] inline ChannelSource* fade_slot_of(EnginePlayback& p, EngineChannel& c) {
    // Null means the playback has nothing to fade here: it does not own slot 0 of an LTP channel,
    // or holds no slot on an HTP one. Callers must test for it.
    if (c.flags() & ch_ltp) return c.source(0).playback == &p ? &c.source(0) : nullptr;
    const int k = source_slot_of(c, p);
    return k >= 0 ? &c.source(k) : nullptr;
}

}  // namespace

ChannelSource* fade_slot(EnginePlayback& p, EngineChannel& c) { return fade_slot_of(p, c); }

namespace {

constexpr uint32_t sat16(uint64_t v) { return v > 0xffff ? 0xffff : uint32_t(v); }

bool has_entry_times(const Cue* cue, uint32_t i) {
    return cue && cue->channel_times && i < cue->channel_time_count && (cue->channel_times[i].flags & 1);
}

bool is_chase_step(const EnginePlayback& p) { return (p.step_flags & st_chase) != 0; }

bool manual_xfade(const EnginePlayback& p) { return (second_options(p) & so_manual_xfade) != 0; }

// Applies to a cue level with no channel-list value over it. The value and the phase stay as just
// placed and only the motion is taken away, so this has to run after the fade is set up.
void keep_still_without_go(EnginePlayback& p, PlaybackChannel& rec, ChannelSource& s) {
    if ((rec.owner & 0x06) == 0x02 && !(p.flags & pb_go_received)) {
        s.increment = 0;
        s.counter = 0;
    }
}

// Lands exactly on the target, which also removes the rounding left by the increments. The
// record's target is not written here: a caller with a new one sets it too.
void set_done(PlaybackChannel& rec, ChannelSource& s, uint32_t target) {
    s.value = target << 8;
    s.increment = 0;
    s.counter = 0;
    set_fade_phase(rec, fade_done);
}

// A fade's distance in 16.8 over its ticks. Fades of 16-bit levels fit 32 bits, whose division
// costs a fraction of the 64-bit one, and thousands of fades start in one step.
int32_t increment_over(int64_t distance, uint32_t ticks) {
    // The division truncates: 0 to 65280 over 100 ticks is 16711680 / 100 = 167116 a tick, 80
    // short at the end, which set_done makes up.
    if (ticks == 0) ticks = 1;
    if (distance >= INT32_MIN && distance <= INT32_MAX && ticks <= uint32_t(INT32_MAX))
        return int32_t(distance) / int32_t(ticks);
    return int32_t(distance / int64_t(ticks));
}

int32_t step_increment(int64_t from, int64_t to, uint32_t ticks) { return increment_over((to - from) * 256, ticks); }

// Places a fade from `start` to `target` (8.8) at elapsed point e of its delay D and fade F.
void place_fade(EngineChannel& c, PlaybackChannel& rec, ChannelSource& s, uint32_t start, uint32_t target,
                ChannelTimes t, uint32_t e) {
    rec.target_value = uint16_t(target);
    c.stored_fade = t.fade;
    c.stored_target = uint16_t(target);
    // With delay 40 and fade 100, point 30 holds the start for 10 more ticks, point 90 lies
    // halfway through the fade with 50 ticks left, and point 140 is done.
    const uint64_t end = uint64_t(t.delay) + t.fade;
    if (e < t.delay) {
        s.value = start << 8;
        s.increment = 0;
        s.counter = uint16_t(t.delay - e);
        set_fade_phase(rec, fade_idle);
    } else if (e < end) {
        s.increment = step_increment(start, target, t.fade);
        s.value = uint32_t(int64_t(start) * 256 + int64_t(s.increment) * (e - t.delay));
        s.counter = uint16_t(sat16(end - e));
        set_fade_phase(rec, fade_running);
        if (((c.timing_mode() >> 16) & 0xf) >= 4) c.curve_ticks = uint16_t(t.fade);
    } else {
        set_done(rec, s, target);
    }
}

// The record remembers only an index, which may come from an earlier step's cue. Comparing the
// channel at that index in the present cue tells a level it sets from one tracked through.
bool is_current_cue_source(const EnginePlayback& p, const PlaybackChannel& rec, const EngineChannel& c) {
    const Cue* cue = p.cue_data;
    return (rec.owner & 0x02) && cue && rec.entry_index < cue->entry_count &&
           cue->entries[rec.entry_index].channel == channel_number(c);
}

uint32_t elapsed_ticks(const EnginePlayback& p) {
    return p.step_ticks > p.step_remaining ? uint32_t(p.step_ticks - p.step_remaining) : 0;
}

}  // namespace

// Returns the list's count for not found, and 0 for no list, so callers check both the list and
// the index. The remembered index is tried first; the scan serves a list where the channel sits
// elsewhere.
uint32_t channel_list_index(const OverrideList* list, const PlaybackChannel& rec, const EngineChannel& c) {
    if (!list || !list->entries) return list ? list->count : 0;
    const uint32_t n = channel_number(c);
    if (rec.entry_index < list->count && list->entries[rec.entry_index].channel == n) return rec.entry_index;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->entries[i].channel == n) return i;
    return list->count;
}

namespace {

// The class times and the channel times read no more of the channel than these flag bits.
constexpr uint32_t timing_flags = ch_intensity | 0x30 | ch_never_fades;

// Picks one pair out of five: 0 in, 1 out, 2 colour, 3 beam, 4 position. A channel with neither
// the intensity flag nor a class in bits 0x30 uses the in and out pairs by direction, as an
// intensity does. On a chase step the chase block's times replace the cue's.
ChannelTimes class_times_of(const EnginePlayback& p, uint32_t flags, const Cue* cue, bool out) {
    int k;
    if (flags & ch_intensity) k = out ? 1 : 0;
    else k = (flags & 0x30) == 0x10 ? 3 : (flags & 0x30) == 0x20 ? 2 : (flags & 0x30) == 0x30 ? 4 : (out ? 1 : 0);
    if (is_chase_step(p)) return {p.chase.delays[k], p.chase.fades[k]};
    if (!cue) return {0, 0};
    switch (k) {
        case 0: return {cue->int_in_delay, cue->int_in_fade};
        case 1: return {cue->int_out_delay, cue->int_out_fade};
        case 2: return {cue->colour_delay, cue->colour_fade};
        case 3: return {cue->beam_delay, cue->beam_fade};
        default: return {cue->pos_delay, cue->pos_fade};
    }
}

}  // namespace

ChannelTimes class_times(const EnginePlayback& p, const EngineChannel& c, const Cue* cue, bool out) {
    return class_times_of(p, c.flags(), cue, out);
}

// 256 is the neutral rate: 128 turns 100 ticks into 50, 512 into 200.
uint32_t scale_by_rate(uint32_t ticks, uint16_t rate) {
    if (rate == 256) return ticks;
    return sat16((uint64_t(ticks) * rate) >> 8);
}

// Relies on the entries being sorted by channel: the search walks from the coarse entry towards
// the fine channel and stops once past it. With channel 10 at index 4, fine channel 11 is looked
// for from index 5 on. A fine channel without an entry counts as 0.
uint8_t fine_value_lookup(const CueEntry* entries, uint32_t count, uint32_t from, uint32_t fine_channel) {
    if (!entries || from >= count) return 0;
    if (fine_channel > entries[from].channel) {
        for (uint32_t i = from + 1; i < count && entries[i].channel <= fine_channel; ++i)
            if (entries[i].channel == fine_channel) return entries[i].level;
    } else {
        for (uint32_t i = from; i-- > 0 && entries[i].channel >= fine_channel;)
            if (entries[i].channel == fine_channel) return entries[i].level;
    }
    return 0;
}

namespace {

// The entry's value in 8.8, the fine byte of a 16-bit channel with it.
[[gnu::always_inline]] inline uint32_t entry_value_of(const EngineChannel& c, const Cue& cue, uint32_t i) {
    // Level 200 with fine byte 50 gives 200 * 256 + 50 = 51250.
    uint32_t v = uint32_t(cue.entries[i].level) << 8;
    if (c.flags() & ch_16bit) v |= fine_value_lookup(cue.entries, cue.entry_count, i, c.fine_channel);
    return v;
}

// The target has three forms: an intensity scaled by the playback level, a value crossfaded by a
// fader from the record's start, or the plain entry value. The record's start must be right before
// this is called.
[[gnu::always_inline]] inline uint16_t entry_target_of(const EnginePlayback& p, const PlaybackChannel& rec,
                                                       const EngineChannel& c, const Cue& cue, uint32_t i) {
    const uint32_t v = entry_value_of(c, cue, i);
    const EngineStack* st = p.stack;
    bool by_fader;
    if (c.flags() & ch_intensity) {
        // A stack run all LTP whose fader works its LTP channels only crossfades its intensities
        // by that fader as well, instead of scaling them by the level.
        by_fader = st && (st->options.option_b & so_all_ltp) && (st->options.option_a & 0x30) == 0x20;
        if (!by_fader) return uint16_t((v * p.level) >> 8);
    } else {
        by_fader = st && ((st->options.option_a & 0x20) || (st->options.option_b & 0x200000) ||
                          st->options.function_code == 6);
    }
    if (by_fader) {
        const uint32_t L = st->options.function_code == 6 ? p.function_level : p.level_b;
        const int64_t start = rec.start_value;
        // From 10000 to 20000 with the fader at 64 gives 12500.
        return uint16_t(start + (int64_t(v) - start) * int64_t(std::min<uint32_t>(L, 256)) / 256);
    }
    return uint16_t(v);
}

}  // namespace

uint16_t cue_entry_target(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const Cue& cue, uint32_t i) {
    return entry_target_of(p, rec, c, cue, i);
}

namespace {

// The order matters: base times, then the entry's mode, then either a timed go or the rate, then
// the snap flags, and manual crossfade last. The products are formed in 64 bits and cut to 16 at
// the end.
ChannelTimes channel_times_of(const EnginePlayback& p, uint32_t flags, const Cue* cue, uint32_t i, uint16_t target,
                              uint16_t current) {
    uint64_t D, F;
    const bool own = has_entry_times(cue, i);
    const uint32_t mode = own ? (cue->channel_times[i].flags & 0xf0000) : 0;
    if (is_chase_step(p)) {
        ChannelTimes t = class_times_of(p, flags, cue, target < current);
        D = t.delay;
        F = t.fade;
        // Entry times spread the channels over the chase fade in proportion to longest_total: fade
        // 100, total 200, entry delay 50 and entry fade 100 add 25 to the delay and leave a fade
        // of 50. The delay is worked out first because it needs the whole fade.
        if (own && cue->longest_total) {
            D += F * cue->channel_times[i].delay / cue->longest_total;
            F = F * cue->channel_times[i].fade / cue->longest_total;
        }
    } else if (own) {
        D = cue->channel_times[i].delay;
        F = cue->channel_times[i].fade;
    } else {
        ChannelTimes t = class_times_of(p, flags, cue, target < current);
        D = t.delay;
        F = t.fade;
    }
    // With delay 20 and fade 80, mode 0x20000 jumps after 20 ticks and mode 0x30000 after 100. The
    // never-fades flag counts only while the entry's mode is 0.
    if (mode == 0x20000) F = 0;
    else if (mode == 0x30000) D += F, F = 0;
    else if (flags & ch_never_fades && mode == 0) F = 0;

    // A timed go replaces the cue's times and leaves the rate out. Entry times are scaled so that
    // the cue's longest fade lasts the go time: go 50, longest 200, delay 40 and fade 100 become
    // 10 and 25.
    if ((p.flags & pb_timed_go) && !is_chase_step(p) && cue) {
        const uint64_t G = p.go_time, W = cue->longest_fade;
        if (own && W) {
            D = D * G / W;
            F = F * G / W;
        } else if (own) {
            D = 0;
            F = G;
        } else {
            // A class with no fade stays a jump when the cue fades elsewhere; in a cue without
            // fades the whole go time is used.
            const bool zero_stays = F == 0 && W != 0;
            D = 0;
            F = zero_stays ? 0 : G;
        }
    } else if (!(p.flags & pb_timed_go)) {
        // Scaled first, saturated after: a spread chase delay may pass 16 bits before a faster rate.
        D = scale_by_rate(uint32_t(std::min<uint64_t>(D, 0xffffffffu)), p.time_rate);
        F = scale_by_rate(uint32_t(std::min<uint64_t>(F, 0xffffffffu)), p.time_rate);
    }
    // A snapped fade still gets a length under a manual crossfade: with 0 the fade start would
    // jump to the target before the fader moves.
    if ((p.flags & pb_first_chase_untimed) || ((flags & ch_intensity) && (p.flags & (pb_snap_intensity | pb_held)))) {
        D = 0;
        F = manual_xfade(p) ? 255 : 0;
    }
    if (manual_xfade(p) && F == 0) F = 255;
    return {sat16(D), sat16(F)};
}

// An entry's times in a step start: from the step's table unless the entry has times of its own.
ChannelTimes entry_times(StepClassTimes& table, const EnginePlayback& p, uint32_t flags, const Cue& cue, uint32_t i,
                         uint16_t target, uint16_t current) {
    if (has_entry_times(&cue, i)) return channel_times_of(p, flags, &cue, i, target, current);
    const bool out = target < current;
    // Intensity takes bit 0, the class bits 1 and 2, never-fades bit 3 and the direction bit 4:
    // class 0x20 going down is 4 + 16 = 20. Playback and cue are not in the key, so a table serves
    // one step start of one playback.
    const uint32_t key = ((flags & ch_intensity) ? 1u : 0u) | ((flags >> 3) & 0x6u) |
                         ((flags & ch_never_fades) ? 8u : 0u) | (out ? 16u : 0u);
    if (!(table.known & (1u << key))) {
        // The flags are masked to the bits in the key, so a shared result cannot depend on another
        // bit of the first channel that asked.
        table.times[key] = channel_times_of(p, flags & timing_flags, &cue, i, target, current);
        table.known |= 1u << key;
    }
    return table.times[key];
}

}  // namespace

ChannelTimes channel_times(EnginePlayback& p, EngineChannel& c, const Cue* cue, uint32_t i, uint16_t target,
                           uint16_t current) {
    return channel_times_of(p, c.flags(), cue, i, target, current);
}

// Begins the fade of entry i, which must exist in the cue. Without a delay the channel starts
// moving at once. With one, a movement still under way from the last step is carried on through
// the new delay, and channel_fade_phase then starts the new fade from where it ended.
void start_channel_fade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const Cue& cue, uint32_t i,
                        StepClassTimes* step_times) {
    wake_channel(c);
    const uint8_t old_phase = fade_phase(rec);
    set_fade_phase(rec, fade_idle);
    uint32_t from = rec.target_value;
    const uint32_t target = entry_target_of(p, rec, c, cue, i);
    rec.target_value = uint16_t(target);
    ChannelSource* s = fade_slot_of(p, c);
    if (!s) return;
    c.palette_ref = cue.entries[i].reference;
    c.raw_value = cue.entries[i].level;
    // A live palette's levels are offsets about 128: the fade starts from where the channel is.
    if (es.palette_count || (c.flags2() & f2_live_offset)) from = apply_live_palette(c, channel_number(c), from);
    const ChannelTimes t = step_times ? entry_times(*step_times, p, c.flags(), cue, i, uint16_t(target), uint16_t(from))
                                      : channel_times_of(p, c.flags(), &cue, i, uint16_t(target), uint16_t(from));
    c.timing_mode() = has_entry_times(&cue, i) ? cue.channel_times[i].flags : 0;
    if (p.slot_index <= 201) c.last_step = p.step;
    if (t.delay > 0) {
        // The old delay ends before the new one, so its stored fade still runs, cut to fit: 10
        // ticks left, stored fade 60 and new delay 50 give a fade of 40.
        if ((old_phase == fade_idle || old_phase == fade_delay_stored) && s->counter && s->counter < t.delay) {
            set_fade_phase(rec, fade_delay_stored);
            if (uint32_t(s->counter) + c.stored_fade > t.delay) c.stored_fade = uint16_t(t.delay - s->counter);
        } else if ((old_phase == fade_running || old_phase == fade_stored_running) && s->counter) {
            // The running fade keeps its old increment, but lasts no longer than the new delay: 80
            // ticks left under a delay of 50 become 50.
            set_fade_phase(rec, fade_stored_running);
            if (s->counter > t.delay) s->counter = uint16_t(t.delay);
        } else {
            s->counter = uint16_t(t.delay);
            s->increment = 0;
            s->value = from << 8;
            c.stored_fade = uint16_t(t.fade);
            // Raw: a delay that ends in a stored fade takes the level as it is then.
            c.stored_target = uint16_t(entry_value_of(c, cue, i));
        }
    } else {
        if (t.fade > 0) {
            s->increment = step_increment(from, target, t.fade);
            s->counter = uint16_t(t.fade);
            s->value = from << 8;
            set_fade_phase(rec, fade_running);
            if (((c.timing_mode() >> 16) & 0xf) >= 4) c.curve_ticks = uint16_t(t.fade);
        } else {
            set_done(rec, *s, target);
        }
        c.stored_fade = uint16_t(t.fade);
        c.stored_target = uint16_t(target);
    }
    keep_still_without_go(p, rec, *s);
}

// Finds the step that set a tracked level, walking back from the current one, and takes its step
// number, palette and raw level into the channel. If no step matches, these stay as they were.
void trace_channel_source_step(const EnginePlayback& p, const PlaybackChannel& rec, EngineChannel& c) {
    const uint32_t number = channel_number(c);
    uint32_t step = p.step;
    // Each step is looked at once at most, however its backward links run.
    for (uint32_t looked = 0, n = stack_step_count(p); looked < n; ++looked) {
        const CueStep* s = stack_step(p, step);
        if (!s) return;
        const Cue* cue = installed_engine_cue(s->cue_number);
        if (cue && cue->entries && rec.entry_index < cue->entry_count && cue->entries[rec.entry_index].channel == number) {
            c.last_step = uint16_t(step);
            c.palette_ref = cue->entries[rec.entry_index].reference;
            c.raw_value = cue->entries[rec.entry_index].level;
            return;
        }
        if (step == 0) return;
        // A link is followed only if it leads backwards: from step 7, link 3 goes to 3, while link
        // 9 falls back to 6.
        step = s->second_step < step ? s->second_step : step - 1;
    }
}

namespace {

// The step's times of an intensity the current cue does not set: the HTP out pair of the chase
// block or the cue, none without either.
ChannelTimes other_intensity_times(const EnginePlayback& p, const EngineChannel& c) {
    ChannelTimes t = p.cue_data || is_chase_step(p) ? class_times(p, c, p.cue_data, true) : ChannelTimes{0, 0};
    if (!(p.flags & pb_timed_go)) t = {scale_by_rate(t.delay, p.time_rate), scale_by_rate(t.fade, p.time_rate)};
    return t;
}

}  // namespace

// Sets the channel going again by what owns it: a list value is set at once, a kept level is
// reached in one tick, a level of the present cue or a tracked intensity is placed at the step's
// elapsed point, and other tracked levels are done. from_start places the fade at its beginning
// instead.
void resume_channel_fade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, bool from_start) {
    wake_channel(c);
    ChannelSource* s = fade_slot(p, c);
    if (!s) return;
    const uint32_t start = rec.target_value;
    if (rec.owner & 0x04) {
        // The list's value under the level now: a level of 0 on the way left the target at 0.
        const OverrideList* list = p.stack ? p.stack->stack.override_list : nullptr;
        if (const uint32_t i = channel_list_index(list, rec, c); list && i < list->count)
            set_channel_from_list(p, rec, c, *list, i);
        else
            set_done(rec, *s, rec.target_value);
        return;
    }
    if ((rec.owner & 0x07) == 0x01) {
        uint32_t goal = rec.start_value;
        if (c.flags() & ch_intensity) goal = (goal * p.level) >> 8;
        rec.target_value = uint16_t(goal);
        s->increment = int32_t(int64_t(goal) * 256 - int64_t(s->value));
        s->counter = 1;
        set_fade_phase(rec, fade_running);
        trace_channel_source_step(p, rec, c);
        return;
    }
    uint32_t target, from = start;
    ChannelTimes t;
    if (is_current_cue_source(p, rec, c)) {
        target = cue_entry_target(p, rec, c, *p.cue_data, rec.entry_index);
        t = channel_times(p, c, p.cue_data, rec.entry_index, uint16_t(target), uint16_t(start));
    } else if (c.flags() & ch_intensity) {
        target = rec.target_value;
        // The record keeps an intensity's start unscaled, so the level is applied here: 40000 at
        // level 128 starts from 20000.
        from = (uint32_t(rec.start_value) * p.level) >> 8;
        t = other_intensity_times(p, c);
    } else {
        set_done(rec, *s, rec.target_value);
        return;
    }
    // A step shorter than the channel's delay and fade gives no elapsed point: the fade has ended.
    uint32_t e = from_start ? 0 : elapsed_ticks(p);
    if (!from_start && p.step_ticks < uint64_t(t.delay) + t.fade) e = t.delay + t.fade;
    place_fade(c, rec, *s, from, target, t, e);
    keep_still_without_go(p, rec, *s);
}

// The value, target and phase are left standing, so that resume_channel_fade can place the fade
// again from the step's clock.
void pause_channel_fade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    wake_channel(c);
    if (rec.owner & 0x04) return;
    if (ChannelSource* s = fade_slot(p, c)) {
        s->increment = 0;
        s->counter = 0;
    }
}

// Applies the times and rate as they are now to a fade in progress. The value does not jump: the
// distance still to go is spread over the ticks left.
void retime_channel_fade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    wake_channel(c);
    ChannelSource* s = fade_slot(p, c);
    if (!s || (rec.owner & 0x04)) return;
    ChannelTimes t{0, 0};
    if (is_current_cue_source(p, rec, c))
        t = channel_times(p, c, p.cue_data, rec.entry_index, rec.target_value, uint16_t(s->value >> 8));
    else if (c.flags() & ch_intensity)
        t = other_intensity_times(p, c);
    const uint32_t e = elapsed_ticks(p);
    const uint64_t end = uint64_t(t.delay) + t.fade;
    if (e < t.delay) {
        s->counter = uint16_t(t.delay - e);
        s->increment = 0;
        c.stored_fade = uint16_t(t.fade);
        set_fade_phase(rec, fade_idle);
    } else if (e < end) {
        // With fade 100 and 40 ticks gone, 60 are left: from 20480 to 51200 that is 30720 * 256 /
        // 60 = 131072 a tick.
        const uint32_t left = uint32_t(end - e);
        s->increment = int32_t((int64_t(rec.target_value) * 256 - int64_t(s->value)) / left);
        s->counter = uint16_t(sat16(left));
        set_fade_phase(rec, fade_running);
    } else {
        s->increment = 0;
        s->counter = 0;
        set_fade_phase(rec, fade_done);
    }
}

// Returns true when nothing is left to fade: no slot, already at 0, or neither delay nor fade.
// Otherwise the target is 0 and the later phases finish the job.
bool fade_channel_out(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    wake_channel(c);
    ChannelSource* s = fade_slot(p, c);
    uint32_t start = rec.target_value;
    if (s && !(c.flags() & ch_ltp)) start = s->value >> 8;
    rec.start_value = uint16_t(start);
    rec.target_value = 0;
    if (!s) return true;
    if (s->value == 0) {
        set_done(rec, *s, 0);
        return true;
    }
    ChannelTimes t = class_times(p, c, p.cue_data, start != 0);
    if (c.flags() & ch_never_fades) t.fade = 0;
    if (p.flags & pb_first_chase_untimed) t = {0, 0};
    t = {scale_by_rate(t.delay, p.time_rate), scale_by_rate(t.fade, p.time_rate)};
    c.stored_fade = uint16_t(t.fade);
    c.stored_target = 0;
    bool done = false;
    if (t.delay) {
        s->increment = 0;
        s->counter = uint16_t(t.delay);
        set_fade_phase(rec, fade_idle);
    } else if (t.fade) {
        s->increment = step_increment(start, 0, t.fade);
        s->counter = uint16_t(t.fade);
        set_fade_phase(rec, fade_running);
    } else {
        set_done(rec, *s, 0);
        done = true;
    }
    if (!(p.flags & pb_go_received) && !(rec.owner & 0x04)) {
        s->increment = 0;
        s->counter = 0;
    }
    return done;
}

void zero_channel(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    wake_channel(c);
    rec.start_value = rec.target_value = 0;
    if (ChannelSource* s = fade_slot(p, c)) set_done(rec, *s, 0);
    else set_fade_phase(rec, fade_done);
}

namespace {

// A shaped fade's value at crossfade position pos (0..255), read off its curve as a running fade
// reads it at the same share of its ticks.
int64_t shaped_at_position(EngineChannel& c, ChannelSource& s, uint32_t pos) {
    // The channel's curve fields are borrowed and put back afterwards. 256 ticks with 257 - pos
    // left make curve_fade_value see pos / 256 as progress: position 64 gives counter 193 and a
    // quarter of the way.
    const uint32_t ticks = c.curve_ticks;
    const uint16_t counter = s.counter;
    c.curve_ticks = 256;
    s.counter = uint16_t(257 - pos);
    int slot = 0;
    while (slot + 1 < source_slot_count && &c.source(slot) != &s) ++slot;
    const int64_t v = curve_fade_value(c, slot) >> 8;
    c.curve_ticks = ticks;
    s.counter = counter;
    return v;
}

}  // namespace

// Sets the level straight from the crossfade position. Falling or unchanged intensities follow
// out_pos, as does a playback without cue data; the rest follow in_pos.
void position_channel_in_xfade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint16_t in_pos,
                               uint16_t out_pos) {
    // Only the step's level sources crossfade; a list value or a kept level stands.
    if ((rec.owner & 0x06) != 0x02) return;
    ChannelSource* s = fade_slot(p, c);
    if (!s) return;
    const int64_t start = (c.flags() & ch_intensity) ? (int64_t(rec.start_value) * p.level) >> 8 : rec.start_value;
    const int64_t target = rec.target_value;
    int64_t v;
    if ((c.flags() & ch_intensity) && p.level == 0) {
        v = target;
    } else {
        const uint32_t pos = ((c.flags() & ch_intensity) && start >= target) || !p.cue_data ? out_pos : in_pos;
        const ChannelTimes t = is_current_cue_source(p, rec, c)
                                   ? channel_times(p, c, p.cue_data, rec.entry_index, uint16_t(target), uint16_t(start))
                                   : ChannelTimes{0, 0};
        // The position becomes a point in the step's fade: 200 ticks at position 128 are point
        // 100, so a delay of 40 has passed and one of 120 has not.
        const uint64_t d = (uint64_t(p.step_fade_ticks) * pos) >> 8;
        if (pos >= 255) v = target;
        else if (t.delay || t.fade) {
            if (d < t.delay) v = start;
            else if (d >= uint64_t(t.delay) + t.fade) v = target;
            else if (((c.timing_mode() >> 16) & 0xf) >= 4) v = shaped_at_position(c, *s, pos);
            else v = start + ((int64_t(pos) * (target - start)) >> 8);
        } else if (p.cue_data && (p.cue_data->longest_delay || p.cue_data->longest_fade)) {
            // The cue has times but this channel has none, so it jumps instead of following the
            // fader.
            v = target;
        } else {
            v = start + ((int64_t(pos) * (target - start)) >> 8);
        }
    }
    s->value = uint32_t(std::clamp<int64_t>(v, 0, 0xffff)) << 8;
    s->increment = 0;
    s->counter = 0;
}

// The caller sets the record's start and target first. The deadline is moved only when a fade
// really starts, not when the level is set at once.
void fade_channel_to(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint16_t ticks) {
    wake_channel(c);
    ChannelSource* s = fade_slot(p, c);
    if (!s) return;
    if ((c.flags() & ch_never_fades) || rec.start_value == rec.target_value || ticks == 0) {
        set_done(rec, *s, rec.target_value);
        return;
    }
    s->value = uint32_t(rec.start_value) << 8;
    s->increment = step_increment(rec.start_value, rec.target_value, ticks);
    s->counter = ticks;
    set_fade_phase(rec, fade_running);
    p.dark_move_deadline = engine_tick.load(std::memory_order_relaxed) + ticks;
}

// Moves LTP channels of the given cue into place ahead of time while the dark_channel they name is
// out. Returns 1 when at least one of those dark channels has a target of 0, still lit or not,
// even where the move itself is held back.
int move_when_dark(EnginePlayback& p, const Cue& cue, uint16_t ticks) {
    int result = 0;
    for (uint32_t i = 0; i < cue.entry_count; ++i) {
        EngineChannel* c = channel_at(cue.entries[i].channel);
        if (!c || !(c->flags() & ch_ltp) || !c->dark_channel) continue;
        EngineChannel* d = channel_at(c->dark_channel);
        if (!d) continue;
        const PlaybackChannel& dr = p.channels[channel_number(*d)];
        // Lit is what goes out: a preheat's low limit shows the head even at level 0.
        const uint8_t* out = current_output();
        if (out ? out[c->dark_channel - 1] != 0 : d->level() != 0) {
            if (dr.target_value == 0) result = 1;
            continue;
        }
        if (dr.target_value != 0) continue;
        result = 1;
        const bool lit_by_cue = (dr.owner & 0x02) && (dr.phase & 0x02) && p.cue_data &&
                                dr.entry_index < p.cue_data->entry_count &&
                                p.cue_data->entries[dr.entry_index].channel == channel_number(*d) &&
                                p.cue_data->entries[dr.entry_index].level != 0;
        // At level 0 a zero target proves little, since scaling alone can cause it: the move waits
        // if the record's start or the present cue's entry holds a level that raising the fader
        // would show.
        if (!(p.level != 0 || (dr.start_value == 0 && !lit_by_cue))) continue;
        PlaybackChannel& rec = p.channels[channel_number(*c)];
        if (rec.owner & 0x04) continue;
        const uint16_t present = present_value(*c);
        if (!(rec.owner & 0x02)) add_channel_source(p, rec, *c, 0x02);
        uint32_t v = uint32_t(cue.entries[i].level) << 8;
        if (c->flags() & ch_16bit) v |= fine_value_lookup(cue.entries, cue.entry_count, i, c->fine_channel);
        rec.start_value = present;
        rec.target_value = uint16_t(v);
        fade_channel_to(p, rec, *c, ticks);
    }
    return result;
}

int move_next_cue_when_dark(EnginePlayback& p, const Cue* cue, uint16_t ticks) {
    return cue && cue->entry_count ? move_when_dark(p, *cue, ticks) : 0;
}

// Gives the slot's value for the present tick of a shaped fade, worked out from the ticks left
// rather than the last value, so rounding does not add up. A slot without a playback takes a plain
// linear step.
uint32_t curve_fade_value(EngineChannel& c, int slot) {
    ChannelSource& s = c.source(slot);
    EnginePlayback* p = s.playback;
    if (!p || !p->channels) return uint32_t(std::clamp<int64_t>(int64_t(s.value) + s.increment, 0, 0xffffff));
    const PlaybackChannel& rec = p->channels[channel_number(c)];
    const uint32_t mode = c.timing_mode() & 0xf0000;
    const uint16_t* table = es.shapes[mode == 0x50000 ? 2 : mode == 0x60000 ? 1 : 7];
    const uint32_t n = c.curve_ticks, k = s.counter;
    int64_t y;
    if (n != 0 && n + 1 >= k) {
        // Progress in 16.16: the first tick of 100 gives 1/100, 51 ticks left give a half, which
        // is table index 128, and the last tick gives 1. The low eight bits blend an entry with
        // the next; index 256 at the end is held to 255.
        const uint32_t progress = uint32_t((uint64_t(n + 1 - k) << 16) / n);
        const uint32_t i = progress >> 8, f = progress & 255;
        const int64_t a = table[std::min<uint32_t>(i, 255)], b = table[std::min<uint32_t>(i + 1, 255)];
        y = a + (((b - a) * f) >> 8);
    } else {
        y = table[255];
    }
    const int64_t start = rec.start_value, target = rec.target_value;
    // The curve value is a share of 65536: 32768 between 0 and 51200 gives 25600 in 8.8. The clamp
    // keeps the result in 24 bits.
    return uint32_t(std::clamp<int64_t>(start * 256 + ((y * (target - start)) >> 8), 0, 0xffffff));
}

namespace {

// The fade that follows a delay, taken again as the step has it now (a hold during the delay
// counts): a cue's level source by its entry or class, a kept level by the fade it was given, a
// channel-list value none.
uint32_t fade_after_delay(const EnginePlayback& p, const PlaybackChannel& rec, const EngineChannel& c,
                          const ChannelSource& s) {
    if (rec.owner & 0x04) return 0;
    if (!(rec.owner & 0x02)) return c.stored_fade;
    const uint16_t now = uint16_t(std::min<uint32_t>(s.value >> 8, 0xffff));
    if (is_current_cue_source(p, rec, c))
        return channel_times_of(p, c.flags(), p.cue_data, rec.entry_index, rec.target_value, now).fade;
    if (!p.cue_data && !is_chase_step(p)) return c.stored_fade;
    uint32_t F = (c.flags() & ch_never_fades) ? 0 : class_times_of(p, c.flags(), p.cue_data, rec.target_value < now).fade;
    if (!(p.flags & pb_timed_go)) F = scale_by_rate(F, p.time_rate);
    return F;
}

}  // namespace

// Foretells whether channel_fade_phase can end this phase within the channel and its record. False
// marks the paths that go on to resume_channel_fade or restart an FX. It mirrors that function's
// switch, so the two must change together.
bool fade_phase_ends_locally(const EngineChannel& c, int slot) {
    const ChannelSource& s = c.source(slot);
    const EnginePlayback* p = s.playback;
    if (!p || !p->channels) return true;
    const PlaybackChannel& rec = p->channels[channel_number(c)];
    if (!(rec.owner & 0x07)) return true;
    switch (fade_phase(rec)) {
        case fade_delay_stored: return c.stored_fade != 0;
        case fade_stored_running: return false;
        case fade_idle: return !((c.flags2() & f2_fx_restart) && (rec.owner & fx_source_role));
        default: return true;
    }
}

// Moves a fade on when its phase has run out: a delay becomes a fade or ends at the target, a
// running fade becomes done, an older delay becomes the older fade, and the older fade gives way
// to the step's own one.
void channel_fade_phase(EngineChannel& c, int slot) {
    ChannelSource& s = c.source(slot);
    EnginePlayback* p = s.playback;
    if (!p || !p->channels) {
        s.increment = 0;
        return;
    }
    PlaybackChannel& rec = p->channels[channel_number(c)];
    if (!(rec.owner & 0x07)) {
        // A slot no playback step drives: the value stands where the fade left it.
        s.increment = 0;
        return;
    }
    switch (fade_phase(rec)) {
        case fade_running: set_done(rec, s, rec.target_value); break;
        case fade_delay_stored: {
            set_fade_phase(rec, fade_stored_running);
            // Stored raw: an intensity takes the playback's level as it is now.
            uint32_t goal = c.stored_target;
            if (c.flags() & ch_intensity) goal = std::min<uint32_t>((goal * p->level) >> 8, 0xffff);
            if (c.stored_fade) {
                s.increment = increment_over(int64_t(goal) * 256 - int64_t(s.value), c.stored_fade);
                s.counter = c.stored_fade;
            } else {
                s.value = goal << 8;
                rec.target_value = uint16_t(goal);
                resume_channel_fade(*p, rec, c, false);
            }
            break;
        }
        case fade_stored_running:
            // resume_channel_fade starts a cue level from the record's target, so the value
            // reached has to be stored there first.
            rec.target_value = uint16_t(std::min<uint32_t>(s.value >> 8, 0xffff));
            resume_channel_fade(*p, rec, c, false);
            break;
        case fade_idle: {
            // The delay is over: an FX that restarts on each step starts with the fade.
            if ((c.flags2() & f2_fx_restart) && (rec.owner & fx_source_role)) restart_channel_fx(*p, rec, c);
            const uint32_t F = fade_after_delay(*p, rec, c, s);
            if (F > 0) {
                set_fade_phase(rec, fade_running);
                s.increment = increment_over(int64_t(rec.target_value) * 256 - int64_t(s.value), F);
                s.counter = uint16_t(F);
                if (((c.timing_mode() >> 16) & 0xf) >= 4) c.curve_ticks = uint16_t(F);
            } else {
                set_done(rec, s, rec.target_value);
            }
            break;
        }
        default: s.increment = 0; break;
    }
}

}  // namespace engine

namespace engine {

// Level 200 with fine byte 50 is 51250; an intensity at playback level 128 gets 25625.
uint32_t list_entry_value(const EnginePlayback& p, const EngineChannel& c, const CueEntry& e) {
    uint32_t v = uint32_t(e.level) << 8;
    if (c.flags() & ch_16bit) v |= e.spare;   // the list carries the fine byte beside the value
    if (c.flags() & ch_intensity) v = (v * p.level) >> 8;
    return std::min<uint32_t>(v, 0xffff);
}

// Puts a list value on the channel with no fade. An entry equal to the count, which
// channel_list_index returns for not found, changes nothing.
void set_channel_from_list(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const OverrideList& list,
                           uint32_t entry) {
    if (!list.entries || entry >= list.count) return;
    wake_channel(c);
    const uint32_t v = list_entry_value(p, c, list.entries[entry]);
    rec.target_value = uint16_t(v);
    ChannelSource* s = fade_slot(p, c);
    if (!s) return;
    // The list entry's palette reaches the output readback, the programmer's included.
    c.palette_ref = list.entries[entry].reference;
    c.raw_value = list.entries[entry].level;
    if (p.slot_index <= 201) c.last_step = 0;
    set_done(rec, *s, v);
}

// Takes the channel from its last target to the entry's value over the class fade, without a
// delay, or at once when snap is set. Entry times are not used, and i must be a valid entry.
void update_channel_target(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const Cue& cue, uint32_t i,
                           bool snap) {
    wake_channel(c);
    const uint32_t from = rec.target_value;
    const uint32_t target = cue_entry_target(p, rec, c, cue, i);
    c.palette_ref = cue.entries[i].reference;
    c.raw_value = cue.entries[i].level;
    if (p.slot_index <= 201) c.last_step = p.track_cursor;
    uint32_t fade = (c.flags() & ch_never_fades) ? 0 : class_times(p, c, &cue, target < from).fade;
    fade = scale_by_rate(std::min<uint32_t>(fade, 0xffff), p.time_rate);
    rec.target_value = uint16_t(target);
    // Kept unscaled, so that a later playback level can be applied to it afresh.
    if (c.flags() & ch_intensity) rec.start_value = uint16_t(entry_value_of(c, cue, i));
    ChannelSource* s = fade_slot(p, c);
    if (!s) return;
    c.stored_fade = uint16_t(fade);
    c.stored_target = uint16_t(target);
    if (!snap && fade) {
        s->value = from << 8;
        s->increment = int32_t((int64_t(target) - int64_t(from)) * 256 / int64_t(fade));
        s->counter = uint16_t(fade);
        set_fade_phase(rec, fade_running);
    } else {
        s->value = target << 8;
        s->increment = 0;
        s->counter = 0;
        set_fade_phase(rec, fade_done);
    }
}

}  // namespace engine
