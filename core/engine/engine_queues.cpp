/*
 * Passes commands to the engine thread and events back through two fixed rings, each under its own
 * mutex. Writers fill the slot at write_index and the reader empties the one at read_index; equal
 * indices mean empty. Events that return a block go to the overflow list when their ring is full.
 */
#include "core/engine/engine_queues.h"

#include "core/engine/engine_clock.h"

namespace engine {

EngineRing engine_command_queue;
EngineRing engine_event_queue;

namespace {

std::vector<EngineCommand> overflow;

uint16_t advance(uint16_t index) { return index + 1 >= ring_slots ? 0 : uint16_t(index + 1); }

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
    // One slot stays unused, since filling it would make the indices equal and a full ring look
    // empty.
    if (next == r.read_index) {
        log_engine_event(10, cmd.type, r.read_index);
        return 0;
    }
    r.slots[r.write_index] = cmd;
    // The tick is set when the command is taken, not when it is posted.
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
        // The result is still 0 although the event is kept, so posting it again would deliver it
        // twice.
        if (event_returns_block(ev.type)) overflow.push_back(stamped);
        return 0;
    }
    r.slots[r.write_index] = stamped;
    r.write_index = next;
    return 1;
}

std::vector<EngineCommand>& engine_event_overflow() { return overflow; }

uint16_t ring_count(const EngineRing& ring) {
    // A negative difference means the writer has wrapped: write 3 and read 2498 give -2495 + 2500
    // = 5.
    int n = int(ring.write_index) - int(ring.read_index);
    return uint16_t(n < 0 ? n + ring_slots : n);
}

void clear_engine_rings() {
    for (EngineRing* r : {&engine_command_queue, &engine_event_queue}) {
        std::lock_guard<std::mutex> lock(r->mutex);
        r->read_index = r->write_index = 0;
    }
    // The loop has released this mutex by now; std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(engine_event_queue.mutex);
    overflow.clear();
}

}  // namespace engine
