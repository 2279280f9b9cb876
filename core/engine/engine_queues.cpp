#include "core/engine/engine_queues.h"

#include <atomic>

#include "core/engine/engine_clock.h"
#include "core/input/console_log.h"

namespace engine {

EngineRing engine_command_queue;
EngineRing engine_event_queue;

namespace {

std::vector<EngineCommand> overflow;

uint16_t advance(uint16_t index) { return index + 1 >= ring_slots ? 0 : uint16_t(index + 1); }

// Written by the engine and by GUI-side builders: the write position is claimed atomically.
EngineLogEntry log_ring[event_log_size];
std::atomic<uint32_t> log_claimed{0};     // entries claimed so far (wraps the ring)
std::atomic<uint32_t> log_published{0};   // entries whose words are written
uint32_t log_read = 0;                    // GUI thread only
uint32_t code_counts[event_log_codes];
bool log_silent = false;

}  // namespace

bool event_returns_block(uint16_t type) {
    return type == ev_free_block || type == ev_free_stack || type == ev_free_cue || type == ev_free_fx_list ||
           type == ev_snapshot_done || type == ev_levels_read || type == ev_dmx_read ||
           type == ev_channel_data || type == ev_dmx_test_done || type == ev_engine_values_read ||
           type == ev_receiver_counters_read;
}

int post_engine_command(const EngineCommand& cmd) {
    std::lock_guard<std::mutex> lock(engine_command_queue.mutex);
    EngineRing& r = engine_command_queue;
    uint16_t next = advance(r.write_index);
    if (next == r.read_index) {
        log_engine_event(10, cmd.type, r.read_index);
        return 0;
    }
    r.slots[r.write_index] = cmd;
    r.slots[r.write_index].tick = 0;
    r.write_index = next;
    return 1;
}

void take_engine_command(EngineCommand& out) {
    std::lock_guard<std::mutex> lock(engine_command_queue.mutex);
    EngineRing& r = engine_command_queue;
    out.type = 0;
    if (r.read_index == r.write_index) return;
    out = r.slots[r.read_index];
    out.tick = engine_tick.load(std::memory_order_relaxed);
    r.read_index = advance(r.read_index);
}

int post_engine_event(const EngineCommand& ev) {
    std::lock_guard<std::mutex> lock(engine_event_queue.mutex);
    EngineRing& r = engine_event_queue;
    EngineCommand stamped = ev;
    stamped.tick = engine_tick.load(std::memory_order_relaxed);
    uint16_t next = advance(r.write_index);
    if (next == r.read_index) {
        log_engine_event(11, ev.type, r.read_index);
        if (event_returns_block(ev.type)) overflow.push_back(stamped);
        return 0;
    }
    r.slots[r.write_index] = stamped;
    r.write_index = next;
    return 1;
}

std::vector<EngineCommand>& engine_event_overflow() { return overflow; }

uint16_t ring_count(const EngineRing& ring) {
    int n = int(ring.write_index) - int(ring.read_index);
    return uint16_t(n < 0 ? n + ring_slots : n);
}

void clear_engine_rings() {
    for (EngineRing* r : {&engine_command_queue, &engine_event_queue}) {
        std::lock_guard<std::mutex> lock(r->mutex);
        r->read_index = r->write_index = 0;
    }
    std::lock_guard<std::mutex> lock(engine_event_queue.mutex);
    overflow.clear();
}

void log_engine_event(uint16_t code, uint32_t a, uint32_t b) {
    uint32_t n = log_claimed.fetch_add(1, std::memory_order_acq_rel);
    EngineLogEntry& e = log_ring[n % event_log_size];
    e = {code, engine_tick.load(std::memory_order_relaxed), a, b};
    // Publish in claim order so the reader never sees a half-written entry.
    uint32_t expected = n;
    while (!log_published.compare_exchange_weak(expected, n + 1, std::memory_order_release)) expected = n;
}

void flush_engine_event_log() {
    uint32_t start_tick = engine_tick.load(std::memory_order_relaxed);
    uint32_t published = log_published.load(std::memory_order_acquire);
    // A full ring overwrote the oldest entries: skip to the oldest one still held.
    if (published - log_read > uint32_t(event_log_size)) log_read = published - event_log_size;
    while (log_read != published && engine_tick.load(std::memory_order_relaxed) == start_tick) {
        EngineLogEntry e = log_ring[log_read % event_log_size];
        if (e.code < event_log_codes && code_counts[e.code] < 100) {
            if (!log_silent) write_trace_line(15, e.code, e.a, e.b);
            code_counts[e.code]++;
        }
        log_read++;
    }
}

void set_engine_log_silent(bool silent) { log_silent = silent; }

void clear_engine_event_log() {
    log_read = log_published.load(std::memory_order_acquire);
    for (uint32_t& c : code_counts) c = 0;
}

std::vector<EngineLogEntry> pending_engine_log_entries() {
    std::vector<EngineLogEntry> out;
    uint32_t published = log_published.load(std::memory_order_acquire);
    uint32_t from = published - log_read > uint32_t(event_log_size) ? published - event_log_size : log_read;
    for (uint32_t i = from; i != published; ++i) out.push_back(log_ring[i % event_log_size]);
    return out;
}

}  // namespace engine
