#include "core/engine/engine_queues.h"

#include <atomic>

#include "core/engine/engine_clock.h"
#include "core/input/console_log.h"

namespace engine {

namespace {

// Written by the engine and by GUI-side builders: the write position is claimed atomically.
EngineLogEntry engine_event_log[event_log_size];
std::atomic<uint32_t> log_claimed{0};     // entries claimed so far (wraps the ring)
std::atomic<uint32_t> log_published{0};   // entries whose words are written
uint32_t log_read = 0;                    // GUI thread only
uint32_t code_counts[event_log_codes];
bool log_silent = false;

}  // namespace

void log_engine_event(uint16_t code, uint32_t a, uint32_t b) {
    uint32_t n = log_claimed.fetch_add(1, std::memory_order_acq_rel);
    EngineLogEntry& e = engine_event_log[n % event_log_size];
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
        EngineLogEntry e = engine_event_log[log_read % event_log_size];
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
    for (uint32_t i = from; i != published; ++i) out.push_back(engine_event_log[i % event_log_size]);
    return out;
}

}  // namespace engine
