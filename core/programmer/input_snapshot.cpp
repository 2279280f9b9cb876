#include "core/programmer/input_snapshot.h"

#include "core/engine/engine_state.h"
#include "core/input/engine_tick_source.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"

#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t universe_slots = 512;

struct KeptInput {
    uint8_t levels[universe_slots];
    uint32_t tick;   // when it was kept; 0 = nothing kept
};

// Written by the engine thread, read by the GUI thread: the lock is held for one copy.
std::mutex kept_lock;
KeptInput kept[engine::max_universes];

}  // namespace

void keep_universe_input(uint32_t u, const uint8_t* data) {
    if (u >= engine::max_universes || !data) return;
    const uint32_t tick = current_engine_tick();
    std::lock_guard<std::mutex> hold(kept_lock);
    std::memcpy(kept[u].levels, data, universe_slots);
    kept[u].tick = tick ? tick : 1;
}

int snapshot_universe_input(uint32_t u) {
    if (u >= engine::max_universes) return 0;
    uint8_t levels[universe_slots];
    {
        std::lock_guard<std::mutex> hold(kept_lock);
        // A universe that never received anything has no levels to hold.
        if (kept[u].tick == 0) return 0;
        std::memcpy(levels, kept[u].levels, universe_slots);
    }
    if (!capture_universe_input(u, levels)) return 0;
    request_programmer_update(0);
    return 1;
}

int capture_universe_input(uint32_t u, const uint8_t* levels) {
    if (u >= engine::max_universes || !levels) return 0;
    int taken = 0;
    for (uint32_t k = 0; k < universe_slots; ++k) {
        const uint32_t ch = u * universe_slots + k + 1;
        ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) continue;
        activate_programmer_channel(ch);
        s->selection_flags &= ~(prog_timed | prog_recorded);
        // An inverted channel's input is the operator's level upside down.
        s->value = (s->patch_flags & patch_inverted) ? uint8_t(~levels[k]) : levels[k];
        s->programmer_half = 0;
        mark_channel_for_recalc(ch);
        ++taken;
    }
    programmer_update_pending = true;
    programmer_sync_flags.display_changed = true;
    return taken ? 1 : 0;
}

void forget_universe_inputs() {
    std::lock_guard<std::mutex> hold(kept_lock);
    for (KeptInput& k : kept) k.tick = 0;
}
