/*
 * Carries a new fader level into the engine state. apply_playback_levels stores the level first,
 * then either hands a master stack to master_level or, for an active playback, settles the solo
 * count and walks the held channels, rescaling intensities by new over old level and resuming
 * fades on some others. Masters act instead on the channels listed in the cue of step 0, through
 * scalers where 256 is unity. Several intensity masters can share a channel's scaler, so it is
 * rebuilt from all slots rather than adjusted.
 */
#include "core/engine/engine_playback_levels.h"

#include <algorithm>

#include "core/engine/engine_fx.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_sound.h"
#include "core/engine/cue_layout.h"

namespace engine {

namespace {

// These bits live in three different words: the first five are tested in the first option word,
// the next two in the second, and the last in the playback's own flags.
constexpr uint32_t fader_controls_htp = 0x10;
constexpr uint32_t fader_controls_ltp = 0x20;
constexpr uint32_t intensity_master = 0x1000000;
constexpr uint32_t size_master = 0x2000000;
constexpr uint32_t speed_master = 0x4000000;
constexpr uint32_t intensity_master_double = 0x100000;
constexpr uint32_t fader_controls_absolute = 0x200000;
constexpr uint32_t intensity_master_in_force = 0x40000;

// The installed cue of step 0 whose entries a master stack acts on; null when it has none.
const Cue* master_cue(const EnginePlayback& p) {
    const CueStep* s = stack_step(p, 0);
    if (!s) return nullptr;
    const Cue* cue = installed_engine_cue(s->cue_number);
    return cue && cue->entries && cue->entry_count ? cue : nullptr;
}

template <typename F>
void for_each_master_channel(const EnginePlayback& p, F f) {
    const Cue* cue = master_cue(p);
    if (!cue) return;
    for (uint32_t i = 0; i < cue->entry_count; ++i)
        if (EngineChannel* c = channel_at(cue->entries[i].channel)) f(*c);
}

// v × to / from in a wide type, clamped to [lo, hi]; from is never 0 here.
int64_t rescale(int64_t v, uint32_t to, uint32_t from, int64_t lo, int64_t hi) {
    return std::clamp(v * int64_t(to) / int64_t(from), lo, hi);
}

// l0 is the level before the change and l1 the one after. Normally target, running value and
// increment all scale by l1 / l0, so a fade under way keeps its timing: a target of 30000 going
// from 200 to 100 becomes 15000. A level of 0 at either end has no usable ratio and takes its own
// branch.
void rescale_intensity(EnginePlayback& p, PlaybackChannel& r, EngineChannel& c, uint32_t l0, uint32_t l1) {
    const int k = source_slot_of(c, p);
    if (!(r.owner & 0x07) || k < 0) return;
    const bool marked_start = !(r.owner & 0x01) && (r.phase & 0x02);
    if ((second_options(p) & so_all_ltp) && (first_options(p) & fader_controls_ltp) &&
        !(first_options(p) & fader_controls_htp)) {
        resume_channel_fade(p, r, c, false);
        return;
    }
    ChannelSource& s = c.source(k);
    // Nothing can be scaled up from 0, so the fade is resumed at the new level. The start value
    // was left normalised to level 256 by the l1 == 0 branch and is brought down to l1 here.
    if (l0 == 0) {
        if (marked_start) r.start_value = r.target_value = uint16_t(std::min<uint32_t>(l1 * r.start_value / 256, 0xffff));
        resume_channel_fade(p, r, c, false);
        return;
    }
    if (l1 == 0) {
        r.target_value = 0;
        s.value = 0;
        s.increment = 0;
        // Keeps the start value as it would be at level 256, so it survives the time at 0. With
        // 20000 at level 128 this stores 156 * 256 = 39936, and a return to 128 gives 19968.
        if (marked_start) r.start_value = uint16_t(std::min<uint32_t>((r.start_value / l0) * 256, 0xffff));
        return;
    }
    r.target_value = uint16_t(rescale(r.target_value, l1, l0, 0, 0xffff));
    if (marked_start) r.start_value = uint16_t(rescale(r.start_value, l1, l0, 0, 0xffff));
    s.value = uint32_t(rescale(s.value, l1, l0, 0, 0xffffff));
    if (s.increment != 0) {
        const int64_t inc = s.increment;
        // Large increments are divided first to keep the product small; smaller ones are
        // multiplied first, which keeps the precision. An increment of 1000 going from 256 to 128
        // becomes 500.
        const int64_t scaled = (inc >= 0x1000000 || inc <= -0x1000000) ? int64_t(l1) * (inc / int64_t(l0))
                                                                        : inc * int64_t(l1) / int64_t(l0);
        s.increment = int32_t(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
    }
}

}  // namespace

void apply_intensity_masters() {
    wake_all_channels();
    // Starting again from unity keeps repeated calls from compounding. Each master then multiplies
    // in: two at 128 on the same channel leave 256 * 128 / 256 * 128 / 256 = 64.
    for (uint32_t n = 1; n <= es.channel_count; ++n) es.current[n].scaler() = 256;
    for (int s = 0; s < playback_slot_count; ++s) {
        EnginePlayback& p = es.engine_playback_slots[s];
        if (!(p.flags & intensity_master_in_force) || !(first_options(p) & intensity_master) || !stack_step_count(p))
            continue;
        // A shift of 7 doubles the effect, so level 128 already leaves the scaler unchanged and
        // 256 doubles it.
        const uint32_t shift = (second_options(p) & intensity_master_double) ? 7 : 8;
        const uint32_t b = p.level_b;
        for_each_master_channel(p, [&](EngineChannel& c) {
            c.scaler() = uint16_t(std::min<uint32_t>((b * c.scaler()) >> shift, 0xffff));
        });
    }
}

void engine_remote_solo(uint16_t value) {
    wake_all_channels();
    // Only a change between zero and nonzero moves the count; going from 3 to 5 just stores the
    // new value.
    if (es.remote_solo && !value) {
        if (es.solo_count) --es.solo_count;
    } else if (!es.remote_solo && value) {
        ++es.solo_count;
    }
    es.remote_solo = value;
}

int step_at_level(const EnginePlayback& p) {
    const uint32_t n = stack_step_count(p);
    if (n == 0) return -1;
    // With 4 steps, levels 0 to 63 give step 0, 64 gives step 1 and 128 gives step 2. Level 255
    // would give 4, so the result is capped at the last step, 3.
    return int(std::min<uint32_t>(n * uint32_t(p.level_b) / 255, n - 1));
}

void choose_step_by_level(EnginePlayback& p) {
    const int i = step_at_level(p);
    // Fader movement inside the current step's band must not start that step again.
    if (i < 0 || i == p.step) return;
    set_next_step(p, uint16_t(i));
    // A playback that is only loaded starts there once activated; were it to go now, it would
    // hold channels that no release reaches.
    if (p.flags & pb_active) go_now(p);
}

void master_level(EnginePlayback& p, uint16_t previous_level_b) {
    const uint32_t opts = first_options(p);
    uint32_t b = p.level_b;
    if (opts & intensity_master) {
        // The flag is set once the level leaves 256 and is not cleared on the way back, where the
        // master simply counts with 256.
        if (b != 256) p.flags |= intensity_master_in_force;
        apply_intensity_masters();
        // Only the speed branch below sees this minimum of 1; the size branch reads p.level_b
        // itself.
        if (b == 0) b = 1;
    }
    if (!stack_step_count(p) || !master_cue(p)) return;
    if (opts & size_master) {
        const Cue* cue = master_cue(p);
        for_each_master_channel(p, [&](EngineChannel& c) {
            const uint16_t target = p.level_b;
            c.master_size_target = target;
            const int32_t t = int32_t(class_times(p, c, cue, !(c.master_size < target)).fade);
            if (t != 0 && target != c.master_size) {
                // The size moves by a whole amount per fade unit. From 50 to 100 over 200 the
                // division gives 0, so the increment is forced to 1, or -1 going down; otherwise
                // the size would never move.
                int32_t inc = (int32_t(target) - int32_t(c.master_size)) / t;
                if (inc == 0) inc = target > c.master_size ? 1 : -1;
                c.master_size_increment = inc;
            } else {
                c.master_size = target;
                c.master_size_increment = 0;
            }
        });
    }
    if (opts & speed_master) {
        // A jump from 0 or 1 straight to 256 yields 255; other levels pass through, limited to 16
        // bits.
        const uint16_t rate = (b == 256 && previous_level_b < 2) ? 255 : uint16_t(std::min<uint32_t>(b, 0xffff));
        for_each_master_channel(p, [&](EngineChannel& c) {
            c.fx_rate_scaler = rate;
            rederive_fx_speed(c);
        });
    }
}

void master_off(EnginePlayback& p) {
    const uint32_t opts = first_options(p);
    // The rebuild skips this playback only if its in-force flag is already clear, which is not
    // done here.
    if (opts & intensity_master) apply_intensity_masters();
    if (!stack_step_count(p) || !master_cue(p)) return;
    if (opts & size_master)
        for_each_master_channel(p, [](EngineChannel& c) {
            c.master_size = c.master_size_target = 256;
            c.master_size_increment = 0;
        });
    if (opts & speed_master) {
        for_each_master_channel(p, [](EngineChannel& c) {
            c.fx_rate_scaler = 256;
            rederive_fx_speed(c);
        });
    }
}

void apply_pixmap_fader(const EnginePlayback& p, const EngineChannel& c) {
    if (!(c.flags2() & f2_pixmap_instance) || !p.stack) return;
    const uint32_t opts = first_options(p);
    const uint16_t code = p.stack->options.function_code;
    // A fader option takes precedence over the function code. Without one, code 4 applies the
    // function level to both size and speed, 3 to size alone and 2 to speed alone; whatever is not
    // controlled gets 256.
    const uint16_t size = (opts & so_fader_fx_size) ? p.level_b : (code == 3 || code == 4) ? p.function_level : 256;
    const uint16_t speed = (opts & so_fader_fx_speed) ? p.level_b : (code == 2 || code == 4) ? p.function_level : 256;
    set_pixmap_instance_size_b(c.channel, size);
    set_pixmap_instance_size_a(c.channel, speed);
}

void apply_playback_levels(EnginePlayback& p, uint16_t level, int16_t solo, uint16_t level_b, uint32_t function_level) {
    if (!p.stack) {
        // The programmer and master slots hold no stack: their level is only stored.
        p.level = std::min<uint16_t>(level, 256);
        p.level_b = level_b;
        if (function_level != 0xffffffffu) p.function_level = uint16_t(function_level);
        return;
    }
    // Both old values must be read before they are overwritten: l0 is the divisor for rescaling
    // and previous_b is needed by master_level.
    const uint32_t l0 = p.level;
    const uint16_t previous_b = p.level_b;
    const SoundLevels heard = sound_controlled_levels(p, std::min<uint16_t>(level, 256), level_b);
    p.level = std::min<uint16_t>(heard.level, 256);
    p.level_b = heard.level_b;
    if (second_options(p) & so_fader_jumps_to_step) choose_step_by_level(p);
    // All ones: the poster had no stack to take a function level from, so it stays.
    if (function_level != 0xffffffffu) p.function_level = uint16_t(function_level);
    if (first_options(p) & so_master_bits) {
        master_level(p, previous_b);
        return;
    }
    // The levels are already stored, but an inactive playback changes neither its solo state nor
    // the shared count.
    if (!(p.flags & pb_active)) return;
    if (p.solo && !solo) {
        if (es.solo_count) --es.solo_count;
    } else if (!p.solo && solo) {
        ++es.solo_count;
    }
    p.solo = solo;
    const uint32_t l1 = p.level;
    const uint32_t opts = first_options(p);
    for (PlaybackChannel* r = p.active_channels; r;) {
        // Read before the calls below, so the walk does not depend on r staying linked.
        PlaybackChannel* next = r->next;
        // A record's position in p.channels is its channel number.
        EngineChannel* c = channel_at(uint32_t(r - p.channels));
        if (c && (c->flags() & ch_intensity)) {
            rescale_intensity(p, *r, *c, l0, l1);
        } else if (c) {
            const ChannelSource& s0 = c->source(0);
            const bool ltp_owner = c->source_count() && s0.playback == &p && (opts & fader_controls_ltp);
            // Channels without intensity follow the fader only when this playback is their first
            // source under the LTP option, or under the absolute option or function code 6.
            if (ltp_owner || (second_options(p) & fader_controls_absolute) ||
                (p.stack->options.function_code == 6))
                resume_channel_fade(p, *r, *c, false);
        }
        if (c) apply_pixmap_fader(p, *c);
        r = next;
    }
    apply_playback_fx_levels(p);
}

}  // namespace engine
