#include "core/output/dmx_input_guard.h"

#include "core/engine/engine_state.h"

#include <cstring>

bool dmx_input_source_allowed(uint32_t source) {
    const uint32_t own = output_engine.ip_address, mask = output_engine.subnet_mask;
    if (source == 0 || own == 0 || source == own) return false;
    return (source & mask) == (own & mask);
}

void release_dmx_input(int universe, uint8_t* input_frames) {
    if (universe < 0 || universe >= max_universes) return;
    if (input_frames) std::memset(input_frames + size_t(universe) * dmx_slots, 0, dmx_slots);
}
