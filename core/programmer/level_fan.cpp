/*
 * Counts runs of equal fan keys; a key returning after another counts again.
 */
#include "core/programmer/level_fan.h"

uint32_t count_positions(const std::vector<ChannelSlot*>& channels) {
    uint32_t n = 0;
    FanKey last;
    for (const ChannelSlot* s : channels)
        if (n == 0 || fan_key(*s) != last) ++n, last = fan_key(*s);
    return n;
}
