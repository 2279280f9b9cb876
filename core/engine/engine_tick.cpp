/*
 * Runs the engine's periodic tick: it stamps the clock, advances the timecode, drains commands and
 * then performs one or two steps on the shared state es. A step works out levels, passes them
 * through the universe modes, playbacks and DMX dispatch, and copies the finished frames under
 * publish_mutex. read_published_frame and read_channel_trace serve only those copies, so their
 * callers do not touch es. Nothing happens until engine_is_ready holds.
 */
#include "core/engine/engine_tick.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/engine/engine_bookkeeping.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_universe_modes.h"
#include "core/platform/clock.h"

namespace engine {

namespace {

// Guards the published frames and the published trace, for writers and readers alike; es is not
// covered by it.
std::mutex publish_mutex;
std::vector<uint8_t> published[3];
uint8_t published_trace[1000];
uint16_t published_trace_position = 0;

uint32_t frame_rate(uint32_t type) { return type == 0 ? 25 : (type == 1 || type == 2) ? 30 : 24; }

// Timecode values hold seconds times 100 plus frames, so 1220 is 12 seconds and 20 frames. A state
// of 0 means no news since the last tick, and the other bits select a simulated or a received
// timecode.
void advance_timecode() {
    const uint32_t f = frame_rate(es.timecode_frame_type);
    const uint32_t tick = engine_tick.load(std::memory_order_relaxed);
    uint16_t state = timecode_state.load(std::memory_order_acquire);
    int32_t value = timecode_value.load(std::memory_order_acquire);
    if (state == 0) {
        uint32_t d = tick - es.last_frame_tick;
        // A short gap is bridged by extrapolating from the last received value, which stays
        // unchanged; outside this range the current timecode simply holds.
        if (d > 4 && d < es.timecode_continue_ticks) {
            int64_t g = int64_t(d) * f * 3 / 100;   // frames elapsed at 33.3333 ticks a second
            int64_t v = value + (g % f) + (g / f) * 100;
            // Carries surplus frames into the seconds. At 25 frames, 10 ticks after 1220 give 7
            // frames and 1227, which becomes 1302.
            if (v % 100 > int64_t(f) - 1) v = v - f + 100;
            es.current_timecode = int32_t(v);
            current_timecode_published.store(es.current_timecode, std::memory_order_release);
        }
        return;
    }
    if (state & 0x4) {
        if (state & 0x2) {
            // The atomic and clears this bit alone, so bits set by another thread since the load
            // survive.
            timecode_state.fetch_and(uint16_t(~0x2));
            es.sim_start_second = 0;
            es.sim_start_hundredth = 0;
            es.sim_base = value;
        } else if (state & 0x8) {
            int32_t secs = engine_clock_seconds.load(), hund = engine_clock_hundredths.load();
            // Zero marks a simulation without a start time; the first running tick latches the
            // clock and the base value.
            if (es.sim_start_second == 0) {
                es.sim_start_second = secs;
                es.sim_start_hundredth = hund;
                es.sim_base = value;
            }
            int32_t e = (secs - es.sim_start_second) * 100 + hund - es.sim_start_hundredth;
            // Elapsed hundredths become whole seconds plus frames: at 25 frames and base 0, 250
            // hundredths give 212.
            value = es.sim_base + (e / 100) * 100 + ((e % 100) * int32_t(f)) / 100;
            timecode_value.store(value, std::memory_order_release);
        } else {
            es.sim_start_second = 0;
            es.sim_start_hundredth = 0;
        }
    } else if (state & 0x1) {
        timecode_state.fetch_and(uint16_t(~0x1));
        es.last_frame_tick = tick;
    } else if (state & 0x2) {
        timecode_state.fetch_and(uint16_t(~0x2));
        es.last_frame_tick = 0;
    }
    es.current_timecode = value;
    current_timecode_published.store(value, std::memory_order_release);
}

void publish_frames() {
    std::lock_guard<std::mutex> lock(publish_mutex);
    const uint32_t n = es.channel_count;
    const uint8_t* src[3] = {es.engine_channel_buffers.output, es.engine_channel_buffers.dmx_input, es.engine_channel_buffers.preview_output};
    for (int i = 0; i < 3; ++i) {
        if (!src[i]) {
            // An empty copy makes read_published_frame return 0 for this frame.
            published[i].clear();
            continue;
        }
        published[i].resize(n);
        if (n) std::memcpy(published[i].data(), src[i], n);
    }
}

// The trace is a ring of 1000 samples covering ten seconds, one slot per hundredth.
void trace_channel() {
    auto& t = es.channel_trace;
    if (t.channel < 1 || t.channel > es.channel_count) return;
    uint8_t b = t.source_output ? es.engine_channel_buffers.output[t.channel - 1] : es.engine_channel_buffers.dmx_input[t.channel - 1];
    uint16_t p = uint16_t((engine_clock_seconds.load() % 10) * 100 + engine_clock_hundredths.load());
    if (p >= 1000) p = 0;
    // Fills every slot passed since the last tick with the present level, wrapping at the end:
    // from position 995 to 3 it writes 995 to 999, then 0 to 2.
    for (uint16_t i = t.position; i != p; i = uint16_t(i + 1 >= 1000 ? 0 : i + 1)) t.samples[i] = b;
    t.position = p;
    std::lock_guard<std::mutex> lock(publish_mutex);
    std::memcpy(published_trace, t.samples, sizeof published_trace);
    published_trace_position = p;
}

}  // namespace

uint8_t* engine_output_frame() { return es.engine_channel_buffers.output; }
uint32_t engine_output_channel_count() { return es.channel_count; }
int engine_steps_per_tick() { return es.steps_per_tick; }
uint32_t engine_tick_call_count() { return es.tick_call_count; }
int32_t engine_current_timecode() { return current_timecode_published.load(); }

void reset_tick_state() {
    es.tick_running = false;
    es.tick_call_count = 0;
    es.steps_per_tick = 1;
    es.catchup_last_seconds = 0;
    es.last_frame_tick = 0;
    es.sim_start_second = es.sim_start_hundredth = es.sim_base = 0;
    engine_tick.store(0);
    timecode_state.store(0);
    timecode_value.store(0);
    current_timecode_published.store(0);
    remote_trigger_latch.store(0);
    // Zeroing also sets the traced channel to 0, which trace_channel treats as no trace.
    std::memset(&es.channel_trace, 0, sizeof es.channel_trace);
    reset_engine_wall_clock();
}

void run_engine_step() {
    run_active_channels();
    // The grids wrote into the output frame: the next walk writes every resting channel's byte again.
    if (engine_hooks().feed_grids()) es.frame_overwritten = true;
    // Not marked as overwritten: the walk would write the console's own resting levels over them.
    engine_hooks().read_link_dmx(es.engine_channel_buffers.output);
    if (es.preview_channels) {
        // The preview set borrows es.current for one pass; it must point back at the live set
        // before the rest of the step.
        es.current = es.preview_channels;
        run_active_channels();
        es.current = es.live_channels;
    }
    apply_universe_modes();
    update_preview_output();
    apply_camera_mask();
    watch_input_ranges();
    tick_all_playbacks();
    dispatch_dmx_output(es.steps_per_tick);
    publish_frames();
    clear_merged_universes();
    // Counts steps, not timer calls, so a tick with two steps advances it by 2 and lost time is
    // made up.
    engine_tick.fetch_add(1, std::memory_order_acq_rel);
}

void engine_tick_once() {
    if (!engine_is_ready() || es.tick_running) return;
    es.tick_running = true;
    if (es.steps_per_tick < 1) es.steps_per_tick = 1;

    int64_t ms = engine_wall_ms();
    engine_clock_seconds.store(int32_t(ms / 1000), std::memory_order_release);
    engine_clock_hundredths.store(int32_t((ms % 1000) / 10), std::memory_order_release);

    // Taking and clearing the latch in one operation keeps a trigger that arrives during this tick
    // for the next one.
    es.remote_trigger_this_tick = remote_trigger_latch.exchange(0);
    advance_timecode();

    // 166 calls of 30 ms should take about 5 seconds. If more than 6 have passed, the next 166
    // calls run two steps each; the earliest such decision falls on call count 332, once a full
    // interval has been measured.
    if (es.tick_call_count % 166 == 0) {
        int64_t seconds = engine_wall_ms() / 1000;
        es.steps_per_tick = 1;
        if (es.tick_call_count > 166 && seconds - es.catchup_last_seconds > 6) es.steps_per_tick = 2;
        es.catchup_last_seconds = seconds;
    }
    es.tick_call_count++;
    // Cleared before the commands and steps, so the check after them sees only changes made in
    // this tick.
    es.ownership_changed = false;

    drain_engine_commands();

    for (int i = 0; i < es.steps_per_tick; ++i) run_engine_step();

    if (es.ownership_changed && es.settings.stomp_mode != 0) {
        wake_all_channels();
        stomp_check();
        es.ownership_changed = false;
    }
    trace_channel();
    es.tick_running = false;
}

uint32_t read_published_frame(PublishedFrame which, uint32_t first_channel, uint8_t* dst, uint32_t count) {
    std::lock_guard<std::mutex> lock(publish_mutex);
    const std::vector<uint8_t>& v = published[int(which)];
    if (!dst || first_channel < 1 || first_channel > v.size()) return 0;
    uint32_t n = count;
    // Clamps to the channels left: with 512 published, asking for 10 from channel 510 copies 3.
    if (n > v.size() - (first_channel - 1)) n = uint32_t(v.size() - (first_channel - 1));
    std::memcpy(dst, v.data() + first_channel - 1, n);
    return n;
}

// The caller's buffer must hold all 1000 samples; position may be null.
void read_channel_trace(uint8_t samples[1000], uint16_t* position) {
    std::lock_guard<std::mutex> lock(publish_mutex);
    std::memcpy(samples, published_trace, sizeof published_trace);
    if (position) *position = published_trace_position;
}

}  // namespace engine
