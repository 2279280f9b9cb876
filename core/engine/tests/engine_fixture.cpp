/*
 * Puts the engine's global state at a known start before each test and gives tests short ways to
 * feed it commands and read back its events. Commands are applied directly, without passing
 * through the command ring. Larger parameters travel in heap blocks whose pointers are packed into
 * the command; blocks that come back as events are freed when those events are drained. That is
 * why setup, the patch and universe helpers and teardown each drain the events.
 */
#include "core/engine/tests/engine_fixture.h"

#include <cstdlib>
#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_tick.h"

namespace engine_test {

void EngineTest::SetUp() {
    clock.wall_base_s = 1700000000;
    platform::set_clock(&clock);
    // Hooks, handlers, show source, senders and the random source outlive a single test, so
    // whatever an earlier one installed is cleared here before engine_init runs.
    reset_engine_hooks();
    engine_event_handlers() = EngineEventHandlers{};
    engine_show_source() = EngineShowSource{};
    for (int s = 0; s < int(SenderSlot::count); ++s) install_dmx_sender(SenderSlot(s), nullptr);
    set_engine_random(nullptr);
    clear_engine_rings();
    reset_tick_state();
    engine_init();
    (void)take_events();
    es.settings.output_holdoff = 166;
    // The engine's reset keeps the copy of the frame last sent; a fresh program's copy is zeros.
    if (es.engine_channel_buffers.last_sent) std::memset(es.engine_channel_buffers.last_sent, 0, size_t(es.universe_capacity) * universe_size);
    configure_universes(max_universes, 0);
    clear_engine_event_log();
}

void EngineTest::TearDown() {
    (void)take_events();
    clear_engine_rings();
    platform::set_clock(nullptr);
}

void EngineTest::apply(const EngineCommand& c) { apply_engine_command(c); }

void EngineTest::configure_universes(uint32_t count, uint32_t flags, uint32_t mapping) {
    // Room for three runs of `count` words plus one: flags first, then mappings, the rest left
    // zero by calloc. With count 2, the mapping of universe 1 sits in word 3.
    auto* block = static_cast<uint32_t*>(std::calloc(3 * count + 1, sizeof(uint32_t)));
    for (uint32_t u = 0; u < count; ++u) {
        block[u] = flags;
        block[count + u] = mapping;
    }
    EngineCommand c;
    c.type = cmd_universe_config;
    c.args[0] = count;
    put_pointer(c, 1, block);
    apply(c);
    (void)take_events();
}

void EngineTest::set_output_settings(uint32_t output_mode, uint32_t holdoff) {
    EngineCommand c;
    c.type = cmd_settings_b;
    c.args[0] = output_mode;
    c.args[1] = 1;
    c.args[2] = holdoff;
    c.args[4] = 166;
    apply(c);
}

void EngineTest::patch_record(const ChannelPatchRecord& r) {
    // The command carries only a pointer, so the record is copied to the heap instead of pointing
    // at the caller's local.
    auto* rec = static_cast<ChannelPatchRecord*>(std::calloc(1, sizeof(ChannelPatchRecord)));
    *rec = r;
    EngineCommand c;
    c.type = cmd_channel_patch;
    c.args[0] = 1;
    put_pointer(c, 1, rec);
    apply(c);
    rebuild_channel_index();
    (void)take_events();
}

void EngineTest::patch(uint32_t channel, uint32_t flags, uint16_t low, uint16_t high, uint16_t home, uint16_t curve,
                       uint32_t fine) {
    ChannelPatchRecord r{};
    r.channel = channel;
    r.flags = flags;
    r.low_limit = low;
    r.high_limit = high;
    r.home = home;
    r.curve = curve;
    r.fine_channel = fine;
    patch_record(r);
}

// Writes the source straight into the channel without running a playback. It takes the place at
// the old count and raises the count, so a second call adds a second source behind the first.
void EngineTest::hold(uint32_t channel, int slot, uint32_t value, int32_t increment) {
    EngineChannel& c = es.current[channel];
    ChannelSource& s = c.source(c.source_count()++);
    s.value = value;
    s.increment = increment;
    s.playback = &es.engine_playback_slots[slot];
    activate_channel(c);
}

std::vector<EngineCommand> EngineTest::take_events() {
    std::vector<EngineCommand> out;
    std::lock_guard<std::mutex> lock(engine_event_queue.mutex);
    EngineRing& r = engine_event_queue;
    while (r.read_index != r.write_index) {
        out.push_back(r.slots[r.read_index]);
        r.read_index = r.read_index + 1 >= ring_slots ? 0 : uint16_t(r.read_index + 1);
    }
    for (const EngineCommand& e : engine_event_overflow()) out.push_back(e);
    engine_event_overflow().clear();
    // The returned events still hold the pointers of blocks freed here, so a test may count or
    // compare events but must not follow those pointers.
    for (const EngineCommand& e : out) {
        if (e.type == ev_free_block || e.type == ev_free_stack) std::free(get_pointer<void>(e, 0));
        if (e.type == ev_free_cue) free_cue_copy(get_pointer<void>(e, 0));
        if (e.type == ev_free_fx_list) free_fx_list_block(get_pointer<void>(e, 0));
        if (e.type == ev_levels_read || e.type == ev_dmx_read) free_engine_read_block(get_pointer<EngineReadBlock>(e, 2));
    }
    return out;
}

}  // namespace engine_test
