/*
 * Turns the band levels of the last command into fader levels and step changes for playbacks.
 * engine_audio_levels stores the bands, then walks the playback slots, queueing levels again where
 * sound controls the fader and calling go_now where a beat or a band level moves the stack.
 * sound_controlled_levels does the level arithmetic from the same stored bands. Both keep their
 * state between calls in the playback's audio_envelope: a 0-255 envelope for the level modes, a
 * count of beats to skip for the bumps.
 */
#include "core/engine/engine_sound.h"

#include <algorithm>
#include <cstring>

#include "core/engine/engine_playback.h"

namespace engine {

namespace {

constexpr uint32_t audio_controls_level = 0x40000000;
constexpr uint32_t audio_bumps_go = 0x80000000;
constexpr uint32_t audio_jumps_to_step = 0x20;   // second option word

uint8_t band_levels[audio_band_count];

// An audio channel without a band reads as 0, the same as a silent band.
uint32_t band_level(const EngineStackOptions& o) {
    return o.audio_channel < audio_band_count ? band_levels[o.audio_channel] : 0;
}

// x × y / 255 for the 0-256 levels and 0-255 band values here; never wider than 16 bits.
uint16_t scale255(uint32_t x, uint32_t y) { return uint16_t(std::min<uint64_t>(uint64_t(x) * y / 255, 0xffff)); }

}  // namespace

const uint8_t* audio_band_levels() { return band_levels; }
void reset_audio_band_levels() { std::memset(band_levels, 0, sizeof band_levels); }

// Each call moves the envelope by one step, so the speed of holds and decays follows how often
// this is called. Without the option bit both levels pass through and the envelope is untouched.
SoundLevels sound_controlled_levels(EnginePlayback& p, uint16_t L, uint16_t B) {
    if (!p.stack || !(p.stack->options.option_a & audio_controls_level)) return {L, B};
    const EngineStackOptions& o = p.stack->options;
    const uint32_t m = band_level(o);
    const uint32_t T = std::min<uint32_t>(o.audio_level, 255);
    const uint32_t d = o.audio_parameter_2 ? o.audio_parameter_2 : 1;
    // A larger parameter falls more slowly: 50 gives a step of 5, so 255 reaches 0 after 51 calls.
    // Parameter 0 drops it in one.
    const uint32_t e = o.audio_parameter_2 ? 255 / o.audio_parameter_2 : 255;
    uint32_t E = std::min<uint32_t>(p.audio_envelope, 255);
    // The cases below change only what differs from this start: level as given, level b scaled by
    // the band.
    uint16_t b = scale255(m, B), l = L;
    switch (o.audio_parameter_1) {
        case 1:   // peak hold
            // Testing E > e first keeps the unsigned subtraction from wrapping. With E 200 and e
            // 5, a band of 150 gives 195 and a band of 198 gives 198.
            E = (E > e && E - e > m) ? E - e : m;
            b = scale255(B, E);
            l = scale255(L, E);
            break;
        case 2:   // trigger and hold
            // A running hold ignores new peaks; the threshold counts again only once the envelope
            // is 0.
            if (E != 0) {
                E = E <= e ? 0 : E - e;
                b = B;
            } else if (m > T) {
                E = 255;
                b = B;
            } else {
                l = 0;
            }
            break;
        case 3:   // trigger and decay
            // Unlike the hold, a new peak restarts the decay at any time.
            if (m > T) {
                E = 255;
                l = scale255(L, m);
            } else if (E == 0) {
                b = l = 0;
            } else if (E > e) {
                E -= e;
                l = scale255(L, E);
                b = scale255(B, E);
            } else {
                E = 0;
                b = l = 0;
            }
            break;
        case 4:   // gate
            if (m > T) {
                E = 255;
                b = B;
            } else {
                E = 0;
                b = l = 0;
            }
            break;
        case 5:   // follow with slew d
            // Equality counts as falling, so the envelope swings around a steady band: with d 10
            // and m 105, 100 goes to 110 and then back to 100.
            if (E < m) {
                if (E + d >= 256) {
                    E = 255;
                    b = B;
                } else {
                    E += d;
                    l = scale255(L, E);
                    b = scale255(B, E);
                }
            } else if (d >= E) {
                E = 0;
                b = l = 0;
            } else {
                E -= d;
                l = scale255(L, E);
                b = scale255(B, E);
            }
            break;
        default:   // threshold scaling
            if (T == 0) {
                E = m;
                l = scale255(L, m);
            } else if (T == 255 || m < T) {
                E = 0;
                b = l = 0;
            } else {
                // Stretches the range above the threshold to 0-255: m 180 with T 105 gives 75 *
                // 255 / 150 = 127.
                E = (m - T) * 255 / (255 - T);
                b = scale255(B, E);
                l = scale255(L, E);
            }
            break;
    }
    p.audio_envelope = uint16_t(E);
    return {l, b};
}

void engine_audio_levels(const EngineCommand& c) {
    std::memcpy(band_levels, &c.args[1], audio_band_count);
    const uint16_t beats = high16(c.args[0]);
    for (int s = 0; s <= 201; ++s) {
        EnginePlayback& p = es.engine_playback_slots[s];
        if (!p.stack || !(p.flags & pb_active)) continue;
        const EngineStackOptions& o = p.stack->options;
        if (o.option_a & audio_controls_level) {
            p.pending_level = p.requested_level;
            p.pending_level_b = p.requested_level_b;
            p.pending_solo = uint16_t(p.solo);
            p.pending_function_level = p.function_level;
            p.flags |= pb_levels_changed;
        }
        // The limit of 16 keeps the shift inside the beat word.
        const bool beat = o.audio_channel < 16 && (beats >> o.audio_channel) & 1u;
        if ((o.option_a & audio_bumps_go) && beat) {
            const uint32_t n = o.audio_parameter_1;
            if (n >= 2 && n <= 64) {
                // With n 4 the first beat goes and stores 3, the next three count down to 0, and
                // the fifth goes again. Values of n outside 2-64 go on every beat.
                if (p.audio_envelope != 0) {
                    --p.audio_envelope;
                    continue;
                }
                p.audio_envelope = uint16_t(n - 1);
            }
            go_now(p);
        } else if ((o.option_b & audio_jumps_to_step) && stack_step_count(p) > 0) {
            const uint32_t n = stack_step_count(p);
            const uint32_t v = band_level(o), T = std::min<uint32_t>(o.audio_level, 255);
            uint32_t i;
            if (T == 0) i = n * v / 255;
            else if (T == 255 || v < T) i = 0;
            else i = n * ((v - T) * 255 / (255 - T)) / 255;
            // A full band gives n itself, one past the last step: with 8 steps, 255 yields 8 and
            // is held to 7.
            i = std::min(i, n - 1);
            set_next_step(p, uint16_t(i));
            go_now(p);
        }
    }
}

}  // namespace engine
