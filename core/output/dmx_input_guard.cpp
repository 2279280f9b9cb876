#include "core/output/dmx_input_guard.h"

#include "core/engine/engine_state.h"
#include "core/platform/clock.h"

#include <cstring>

namespace {

struct Hold {
    bool held;
    uint64_t until_ms;
};
Hold holds[max_universes];

}  // namespace

bool dmx_input_source_allowed(uint32_t source) {
    const uint32_t own = output_engine.ip_address, mask = output_engine.subnet_mask;
    if (source == 0 || own == 0 || source == own) return false;
    return (source & mask) == (own & mask);
}

void note_dmx_input_held(int universe, uint64_t timeout_ms) {
    if (universe < 0 || universe >= max_universes) return;
    holds[universe] = {true, platform::monotonic_ms() + timeout_ms};
    engine::note_dmx_input_seen(uint32_t(universe));
}

void expire_dmx_input(uint8_t* input_frames) {
    const uint64_t now = platform::monotonic_ms();
    for (int u = 0; u < max_universes; ++u)
        if (holds[u].held && now >= holds[u].until_ms) release_dmx_input(u, input_frames);
}

void release_dmx_input(int universe, uint8_t* input_frames) {
    if (universe < 0 || universe >= max_universes) return;
    holds[universe].held = false;
    if (input_frames) std::memset(input_frames + size_t(universe) * dmx_slots, 0, dmx_slots);
}

void reset_dmx_input_guard() { std::memset(holds, 0, sizeof holds); }
