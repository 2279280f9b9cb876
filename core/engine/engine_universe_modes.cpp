/*
 * Works on whole buffers of channel bytes rather than on single playbacks. One pass puts test
 * patterns, input or copies into the output universes, and further stages fill the preview and lay
 * camera values over the output where a mask asks for them. The input watches compare incoming DMX
 * with the values last reported and post an event on a change. The stages share the buffers in es,
 * and a lock for each watch guards its report while another thread copies it.
 */
#include "core/engine/engine_universe_modes.h"

#include <cstring>
#include <cstdlib>
#include <mutex>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"

namespace engine {

void apply_universe_modes() {
    bool counted = false;   // a counting or test universe was handled in this pass
    // The first counting universe of the pass decides how the counter moves; it moves after
    // the pass, so every counting universe of one step shows the same value.
    bool advanced = false;
    uint32_t advance_top = 0;
    const uint32_t tick = engine_tick.load(std::memory_order_relaxed);
    for (uint32_t t = 1; t <= es.universe_count; ++t) {
        uint32_t mapping = es.universe_mapping[t - 1];
        uint32_t mode = mapping & 0x78;
        // Any mode but the plain one may write the universe over the walk's bytes.
        if (mode != 0 || (mapping & 0x80)) es.frame_overwritten = true;
        uint8_t* o = es.engine_channel_buffers.output + (t - 1) * universe_size;
        const uint8_t* in = es.engine_channel_buffers.dmx_input + (t - 1) * universe_size;
        auto advance = [&](uint32_t top) {
            if (advanced) return;
            advanced = true;
            advance_top = top;
        };
        switch (mode) {
            case 0:
                if (mapping & 0x80) {
                    // The source counts from 0, so a mapping of 0x0280 copies the third universe.
                    // A source before this one has already had its own mode applied in this pass;
                    // a later one has not.
                    uint32_t s = (mapping >> 8) & 0xff;
                    if (s < es.universe_count && s != t - 1) std::memcpy(o, es.engine_channel_buffers.output + s * universe_size, universe_size);
                }
                break;
            case 8: std::memset(o, int(t & 0xff), universe_size); break;
            case 16:
                for (uint32_t k = 0; k < universe_size; ++k)
                    if (in[k] > o[k]) o[k] = in[k];
                break;
            case 24: std::memset(o, 0, universe_size); break;
            case 32: {
                counted = true;
                // Only the first counting universe of a pass may draw a new pattern, so the others
                // send the same one. Every byte must differ from its last value, so an input still
                // carrying the old pattern shows up as errors.
                if (!advanced && es.test_counter == 0) {
                    for (uint8_t& b : es.test_pattern) {
                        uint8_t v;
                        do v = uint8_t(engine_random()); while (v == b);
                        b = v;
                    }
                }
                std::memcpy(o, es.test_pattern, universe_size);
                uint32_t h = 6;
                if (es.settings.debug_word & 0x80) {
                    o[0] = uint8_t(es.test_counter);
                    h = (es.settings.debug_word & 0xf) + 6;
                }
                advance(h);
                // By count h the pattern has gone out in h earlier steps, which gives the
                // returning input time to catch up before it is compared.
                if (t <= 4 && es.test_counter == h) {
                    for (uint32_t k = 0; k < universe_size; ++k)
                        if (in[k] != es.test_pattern[k] && es.loopback_errors[t - 1][k] < 255) es.loopback_errors[t - 1][k]++;
                }
                break;
            }
            case 40: std::memset(o, 255, universe_size); break;
            case 48:
                for (uint32_t k = 0; k < universe_size; ++k) o[k] = uint8_t(k & 0xff);
                break;
            case 56:
            case 104:
                // 16.66665 ticks of 33 light: tick mod 33 up to 16 is on.
                std::memset(o, (tick % 33) <= 16 ? 255 : 0, universe_size);
                if (mode == 104) o[0] = uint8_t(t);
                break;
            case 64:
                // 128 and 127 differ in all eight bits, so every bit flips on each tick.
                std::memset(o, (tick % 2) == 0 ? 128 : 127, universe_size);
                o[0] = uint8_t(t);
                break;
            case 72:
                counted = true;
                std::memset(o, uint8_t(es.test_counter), universe_size);
                advance(254);
                break;
            case 88: {
                counted = true;
                uint32_t c = es.test_counter;
                // A band of 49 channels runs up the universe and wraps round: count 100 lights
                // indexes 101 to 149, and count 500 lights 501 to 511 and 0 to 37.
                for (uint32_t k = 0; k < universe_size; ++k)
                    o[k] = ((c < k && k <= c + 49) || (c > 462 && k < c - 462)) ? 255 : 0;
                advance(510);
                break;
            }
            case 120: std::memcpy(o, in, universe_size); break;
            default: break;
        }
    }
    // The counter goes one past the top before it restarts: a top of 6 gives 0 to 7, and 254 gives
    // 0 to 255, so every byte value is sent.
    if (advanced) es.test_counter = es.test_counter > advance_top ? 0 : uint16_t(es.test_counter + 1);
    if (counted) {
        es.loopback_errors_held = true;
    } else {
        es.test_counter = 0;
        // Error counts last as long as a counting test runs and are cleared once, in the first
        // pass without one.
        if (es.loopback_errors_held) {
            std::memset(es.loopback_errors, 0, sizeof es.loopback_errors);
            es.loopback_errors_held = false;
        }
    }
}

void update_preview_output() {
    if (es.vis_flags & 0x2) return;
    if (!engine_hooks().wyg_link_is_live()) return;
    alloc_preview_channels();
    uint8_t* p = es.engine_channel_buffers.preview_output;
    const uint8_t* out = es.engine_channel_buffers.output;
    if (!p) return;
    const uint8_t* mask = es.engine_channel_buffers.camera_mask;
    if (!mask) {
        std::memcpy(p, out, es.channel_count);
        return;
    }
    uint32_t mask_len = es.engine_channel_buffers.camera_mask_length;
    // Masked channels keep their old preview value here; the live and linked lists below then copy
    // theirs whatever the mask says.
    for (uint32_t j = 0; j < es.channel_count; ++j)
        if (j >= mask_len || mask[j] == 0) p[j] = out[j];
    for (uint32_t i = 0; i < es.live_active.count; ++i) {
        uint32_t k = es.live_active.channels[i];
        p[k - 1] = out[k - 1];
    }
    for (uint32_t i = 0; i < es.linked_count; ++i) {
        uint32_t k = es.linked_channels[i];
        if (k >= 1 && k <= es.channel_count) p[k - 1] = out[k - 1];
    }
}

void apply_camera_mask() {
    const uint8_t* mask = es.engine_channel_buffers.camera_mask;
    if (!mask) return;
    es.frame_overwritten = true;   // the camera values stand over the walk's bytes
    uint32_t len = es.engine_channel_buffers.camera_mask_length;
    if (len > es.channel_count) len = es.channel_count;
    for (uint32_t b = 0; b * 32 < len; ++b) {
        // A mask byte works only while the flag of its block of 32 is set, so mask and flags must
        // be kept in step. With len 1000 the last block covers 992 to 999.
        if (!es.camera_block_flags[b]) continue;
        for (uint32_t j = b * 32; j < b * 32 + 32 && j < len; ++j)
            if (mask[j]) es.engine_channel_buffers.output[j] = es.engine_channel_buffers.camera_values[j];
    }
}

namespace {
// Watch i owns the pairs from i * 24 on, so watch 2 starts at pair 48.
constexpr uint32_t pairs_per_watch = 24;
std::mutex report_locks[input_watch_count];
}  // namespace

void watch_input_ranges() {
    for (int i = 0; i < input_watch_count; ++i) {
        InputWatch& w = es.watches[i];
        if (w.count == 0 || !w.armed) continue;
        uint32_t base = uint32_t(i) * pairs_per_watch;
        if (base + w.count > uint32_t(input_watch_pairs)) continue;
        bool changed = false;
        for (uint32_t j = 0; j < w.count; ++j) {
            uint32_t ch = uint32_t(w.first_channel) + j;
            if (ch < 1 || ch > es.channel_count) break;
            uint8_t v = es.engine_channel_buffers.dmx_input[ch - 1];
            uint8_t* pair = es.watch_pairs[base + j];
            pair[1] = 0;
            // The pair keeps the last value taken over, so slow drift adds up: with threshold 8,
            // going from 100 to 106 is ignored but 109 counts. A change to 0 counts whatever its
            // size, so a falling level does not stay just above zero.
            if (pair[0] != v && (std::abs(int(v) - int(pair[0])) > int(w.threshold) || v == 0)) {
                pair[1] = 1;
                pair[0] = v;
                changed = true;
            }
        }
        if (!changed) continue;
        {
            std::lock_guard<std::mutex> lock(report_locks[i]);
            // The event points at this copy, which is written under the lock, while the working
            // pairs are written without it.
            std::memcpy(es.watch_report[base], es.watch_pairs[base], 2u * w.count);
        }
        EngineCommand ev;
        ev.type = ev_input_watch;
        ev.args[0] = uint32_t(i);
        ev.args[1] = w.first_channel;
        ev.args[2] = w.count;
        put_pointer(ev, 3, es.watch_report[base]);
        post_engine_event(ev);
        // Gives one report per arming: the watch is skipped until armed is set again.
        w.armed = 0;
    }
}

uint32_t copy_input_watch_report(uint32_t watch, uint8_t* out, uint32_t count) {
    if (watch >= uint32_t(input_watch_count) || !out) return 0;
    if (count > pairs_per_watch) count = pairs_per_watch;
    std::lock_guard<std::mutex> lock(report_locks[watch]);
    std::memcpy(out, es.watch_report[watch * pairs_per_watch], 2u * count);
    return count;
}

void camera_copy_universe(const uint8_t* data, uint32_t u, uint32_t camera) {
    if (!data || u >= es.universe_count || !es.engine_channel_buffers.camera_values) return;
    const uint8_t* mask = es.engine_channel_buffers.camera_mask;
    if (!mask) return;
    for (uint32_t k = 0; k < universe_size; ++k) {
        uint32_t j = u * universe_size + k;
        // Takes only the channels whose mask names this camera, so several cameras can share a
        // universe.
        if (j < es.engine_channel_buffers.camera_mask_length && mask[j] == camera) es.engine_channel_buffers.camera_values[j] = data[k];
    }
}

}  // namespace engine
