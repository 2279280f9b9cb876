/*
 * Sets the chase speed of active playbacks from incoming beats. Each call stamps the engine tick
 * into the ring of every channel whose bit is set. Each active stack with the option then takes
 * the mean beat interval of its audio channel as step time, has its chase timing recalculated and
 * is posted to the engine.
 */
#include "core/programmer/audio_tempo.h"

#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_stack_copy.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/show/cue_table.h"

namespace {

constexpr int beat_channels = 15;
constexpr int ring_length = 8;
constexpr uint32_t audio_sets_bpm = 0x10;   // second option word

// The engine ticks of each channel's last eight beats; the oldest sits where the next goes.
uint32_t beat_ticks[beat_channels][ring_length];
uint8_t ring_position[beat_channels];

}  // namespace

void update_beat_tempo(uint16_t beats) {
    const uint32_t now = engine::engine_tick.load(std::memory_order_relaxed);
    for (int c = 0; c < beat_channels; ++c) {
        if (!(beats >> c & 1u)) continue;
        beat_ticks[c][ring_position[c]] = now;
        ring_position[c] = uint8_t((ring_position[c] + 1) % ring_length);
    }
    PlaybackHooks& h = playback_hooks();
    for (uint16_t p = 0; p < playback_count; ++p) {
        CueStack* s = playback_state.stack[p];
        if (!s || !playback_state.active[p] || !stack_has_b(s, audio_sets_bpm)) continue;
        const engine::EngineStackOptions o = engine::engine_stack_options(*s);
        if (o.audio_channel >= beat_channels) continue;
        const uint32_t oldest = beat_ticks[o.audio_channel][ring_position[o.audio_channel]];
        // Seven intervals of 30 ms ticks: their mean in milliseconds.
        const uint32_t ms = uint32_t(double(now - oldest) * 1000.0 / 233.3331);
        // Beats 17 ticks apart span 119 ticks, which gives 510 ms. Until eight beats have come in,
        // the oldest entry is 0, so an engine tick above 2333 gives more than 9999 ms and the
        // stack keeps its step time.
        if (ms < 1 || ms > 9999) continue;
        s->chase_step_ms = ms;
        h.recalc_chase_timing(s);
        engine::engine_post_stack_update(p, s, o, 0);
    }
}

void reset_beat_tempo() {
    std::memset(beat_ticks, 0, sizeof beat_ticks);
    std::memset(ring_position, 0, sizeof ring_position);
}
