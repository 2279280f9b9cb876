#include "core/programmer/step_timing.h"

#include "core/engine/time_conversions.h"
#include "core/heads/attributes.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/channel_slots.h"

#include <algorithm>

namespace {

// FxInstance::options bits: the in and out times follow the cue's times.
constexpr uint16_t fx_in_follows_cue = 0x10;
constexpr uint16_t fx_out_follows_cue = 0x20;

// 0x00 intensity, 0x10 beam, 0x20 colour, 0x30 position; -1 for a channel outside the patch.
int patched_channel_class(uint32_t ch) {
    if (!valid_channel(ch) || !channel_slot_table[ch].personality) return -1;
    return int(attribute_class_bits(channel_slot_table[ch].attribute));
}

// Bits of Cue::individual_time_flags for a channel of that class and value; 0 for an unknown class.
uint32_t individual_time_bits(int attribute_class, uint8_t value) {
    switch (attribute_class) {
        case 0x00: return value ? 0x21 : 0x42;
        case 0x10: return 0x108;
        case 0x20: return 0x84;
        case 0x30: return 0x210;
        default: return 0;
    }
}

uint16_t clamp16(uint32_t v) { return uint16_t(std::min<uint32_t>(v, 0xFFFF)); }

}  // namespace

void recalc_chase_timing(ChaseTimingBlock* c) {
    if (!c) return;
    int32_t ticks = engine_ms_to_ticks(c->step_ms);
    uint16_t step = uint16_t(ticks);   // -1 (too long) reads as the longest step
    if (step == 0) step = 1;
    // A crossfade longer than the step would make the wait wrap; it fills the step at most.
    uint16_t xfade = uint16_t(std::min<uint32_t>((uint32_t(step) * c->xfade_fraction) >> 8, step));
    if (xfade == 0) xfade = 1;
    // Fades that followed the crossfade keep following it.
    for (uint16_t& fade : c->fades)
        if (fade == c->xfade_ticks) fade = xfade;
    c->xfade_ticks = xfade;
    for (int k = 0; k < time_group_count; ++k) {
        if (c->flags & (1u << k))
            c->fades[k] = c->delays[k] < step ? uint16_t(step - c->delays[k]) : 0;   // no wrap past the step
        else
            c->delays[k] = uint16_t(step - xfade);
    }
    c->wait_ticks = uint16_t(step - xfade);
    for (uint16_t& fade : c->fades)
        if (fade == 0) fade = 1;
    c->step_ticks = step;
}

void recalc_stack_chase_timing(CueStack* s) {
    if (!s) return;
    // Group order: Int In, Int Out, Colour, Beam, Pos.
    uint16_t* delays[time_group_count] = {&s->int_in_delay, &s->int_out_delay, &s->colour_delay, &s->beam_delay,
                                          &s->pos_delay};
    uint16_t* fades[time_group_count] = {&s->int_in_fade, &s->int_out_fade, &s->colour_fade, &s->beam_fade,
                                         &s->pos_fade};
    ChaseTimingBlock b{};
    b.step_ms = s->chase_step_ms;
    for (int k = 0; k < time_group_count; ++k) {
        b.delays[k] = *delays[k];
        b.fades[k] = *fades[k];
    }
    b.xfade_ticks = s->chase_xfade_ticks;
    b.xfade_fraction = s->chase_crossfade;
    b.flags = s->chase_flags;
    // A stack whose chase times were never worked out (a derived crossfade is never 0) has only
    // the defaults' times: every fade follows the crossfade, so each step reaches its level.
    if (s->chase_xfade_ticks == 0)
        for (uint16_t& fade : b.fades) fade = 0;
    recalc_chase_timing(&b);
    for (int k = 0; k < time_group_count; ++k) {
        *delays[k] = b.delays[k];
        *fades[k] = b.fades[k];
    }
    s->chase_xfade_ticks = b.xfade_ticks;
    s->chase_wait_ticks = b.wait_ticks;
    s->chase_step_ticks = b.step_ticks;
    note_chase_times_current(s);
}

void adopt_loaded_chase_timing(CueStack* s) {
    if (!s) return;
    // The derived values of the stored speed and Xfade, the stored times kept as they are: a fade
    // that followed the crossfade follows it again, one set by hand keeps its value.
    ChaseTimingBlock b{};   // only its derived values are taken
    b.step_ms = s->chase_step_ms;
    b.xfade_fraction = s->chase_crossfade;
    recalc_chase_timing(&b);
    s->chase_xfade_ticks = b.xfade_ticks;
    s->chase_wait_ticks = b.wait_ticks;
    s->chase_step_ticks = b.step_ticks;
    // The record holds no chase flags: a stack it replaces (a synchronised console's) keeps none.
    s->chase_flags = 0;
    note_chase_times_current(s);
}

void note_chase_times_current(CueStack* s) {
    s->chase_timed_step_ms = s->chase_step_ms;
    s->chase_timed_crossfade = s->chase_crossfade;
}

bool chase_times_current(const CueStack& s) {
    return s.chase_timed_step_ms == s.chase_step_ms && s.chase_timed_crossfade == s.chase_crossfade;
}

int recalc_cue_max_times(Cue* cue) {
    if (!cue) return 0;
    cue->individual_time_flags = 0;
    // Group order: Int In, Int Out, Colour, Beam, Pos.
    const uint16_t delays[] = {cue->int_in_delay, cue->int_out_delay, cue->colour_delay, cue->beam_delay,
                               cue->pos_delay};
    const uint16_t fades[] = {cue->int_in_fade, cue->int_out_fade, cue->colour_fade, cue->beam_fade,
                              cue->pos_fade};
    uint32_t d = 0, f = 0, t = 0;
    for (int k = 0; k < time_group_count; ++k) {
        d = std::max<uint32_t>(d, delays[k]);
        f = std::max<uint32_t>(f, fades[k]);
        t = std::max<uint32_t>(t, uint32_t(delays[k]) + fades[k]);
    }
    for (uint32_t i = 0; cue->channel_times && i < cue->channel_time_count; ++i) {
        const CueTimeEntry& e = cue->channel_times[i];
        if (!(e.flags & 1)) continue;
        f = std::max<uint32_t>(f, e.fade);
        d = std::max<uint32_t>(d, e.delay);
        t = std::max<uint32_t>(t, uint32_t(e.delay) + e.fade);
        if (i < cue->entry_count && cue->entries) {
            const CueEntry& entry = cue->entries[i];
            cue->individual_time_flags |= individual_time_bits(patched_channel_class(entry.channel), entry.level);
        }
    }
    const FxInstance* fx = cue->fx_list;
    for (uint32_t n = 0; fx && n < cue->fx_count; ++n, fx = fx->next) {
        if (!(fx->options & fx_in_follows_cue) && fx->fade_in > f) {
            f = fx->fade_in;
            t = std::max<uint32_t>(t, fx->fade_in);
        }
        if (!(fx->options & fx_out_follows_cue) && fx->fade_out > f) {
            f = fx->fade_out;
            t = std::max<uint32_t>(t, fx->fade_out);
        }
    }
    // A sum beyond 16 bits is kept at the longest time a field holds rather than wrapped short.
    cue->longest_delay = clamp16(d);
    cue->longest_fade = clamp16(f);
    cue->longest_total = clamp16(t);
    return 1;
}
