/*
 * Holds a per-channel copy of output levels: a posted read asks the engine, its answer overwrites
 * part of the table, and lookups return what was last stored.
 */
#include "core/remote/control_head_levels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/show/channel_slots.h"

namespace {

std::vector<uint8_t> levels;   // index = channel, 0 unused

}  // namespace

void store_control_head_levels(uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (first < 1 || !bytes) return;
    const uint32_t channels = patch_channel_count();
    // A changed patch size zeroes every kept level.
    if (levels.size() != channels + 1) levels.assign(channels + 1, 0);
    if (first >= levels.size()) return;
    // With 512 channels the table has 513 entries, so 10 bytes from channel 510 are cut to 3.
    count = std::min<uint32_t>(count, uint32_t(levels.size() - first));
    std::memcpy(levels.data() + first, bytes, count);
}

uint8_t control_head_level(uint32_t channel) { return channel < levels.size() ? levels[channel] : 0; }

void request_control_head_levels(uint32_t last_channel) {
    if (last_channel) engine::engine_post_read_channel_levels(1, last_channel, control_head_levels_request);
}
