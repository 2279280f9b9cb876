/*
 * Compares the masked addresses; while the console's own address is 0, every source is refused.
 */
#include "core/output/dmx_input_guard.h"

#include "core/engine/engine_state.h"

bool dmx_input_source_allowed(uint32_t source) {
    const uint32_t own = output_engine.ip_address, mask = output_engine.subnet_mask;
    if (source == 0 || own == 0 || source == own) return false;
    return (source & mask) == (own & mask);
}
