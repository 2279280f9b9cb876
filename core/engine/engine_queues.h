#pragma once
// The two rings between the GUI side and the engine thread, and the engine's diagnostic event log.
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/engine/engine_command.h"

namespace engine {

constexpr uint16_t ring_slots = 2500;   // at most 2499 records wait

struct EngineRing {
    EngineCommand slots[ring_slots];
    uint16_t write_index = 0;
    uint16_t read_index = 0;
    std::mutex mutex;
};

extern EngineRing engine_command_queue;
extern EngineRing engine_event_queue;

// Any non-engine thread. 0 when the ring is full (logged as code 10); the caller keeps its blocks.
int post_engine_command(const EngineCommand& cmd);
// Engine thread: out.type is 0 when nothing waits.
void take_engine_command(EngineCommand& out);
// Engine thread (and GUI-side posters of event 141). 0 when the ring is full (code 11); an event
// that hands a block back is then kept aside and delivered by the next drain, so no block is lost.
int post_engine_event(const EngineCommand& ev);
// Events kept aside because the ring was full; read under the event mutex.
std::vector<EngineCommand>& engine_event_overflow();
bool event_returns_block(uint16_t type);
// Number of records waiting (tests and diagnostics).
uint16_t ring_count(const EngineRing& ring);
// Empties both rings and the overflow (test fixtures only, never while the engine runs).
void clear_engine_rings();

// The engine's diagnostic log: codes with two values, flushed to the console log by the GUI side.
struct EngineLogEntry {
    uint16_t code;
    uint32_t tick;
    uint32_t a;
    uint32_t b;
};
constexpr int event_log_size = 200;
constexpr int event_log_codes = 34;

void log_engine_event(uint16_t code, uint32_t a, uint32_t b);
// GUI thread: writes waiting entries as trace lines (15, code, a, b), at most 100 per code.
void flush_engine_event_log();
void set_engine_log_silent(bool silent);   // the no-log flag
void clear_engine_event_log();
// Tests: the entries not yet flushed, oldest first.
std::vector<EngineLogEntry> pending_engine_log_entries();

}  // namespace engine
