#include "core/programmer/input_snapshot.h"

#include "core/engine/engine_state.h"
#include "core/input/engine_tick_source.h"
#include "core/programmer/programmer.h"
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

int snapshot_universe_input(uint32_t u, uint32_t max_age_ticks) {
    if (u >= engine::max_universes) return 0;
    uint8_t levels[universe_slots];
    {
        std::lock_guard<std::mutex> hold(kept_lock);
        const uint32_t tick = kept[u].tick;
        if (tick == 0 || current_engine_tick() - tick > max_age_ticks) return 0;
        std::memcpy(levels, kept[u].levels, universe_slots);
        // One takeover holds one input: the next snapshot waits for input to arrive again.
        kept[u].tick = 0;
    }
    bool any = false;
    for (uint32_t k = 0; k < universe_slots; ++k) {
        const uint32_t ch = u * universe_slots + k + 1;
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) continue;
        set_channel_programmer_value(ch, levels[k], nullptr);
        any = true;
    }
    if (!any) return 0;
    request_programmer_update(0);
    return 1;
}

void forget_universe_inputs() {
    std::lock_guard<std::mutex> hold(kept_lock);
    for (KeptInput& k : kept) k.tick = 0;
}
