#pragma once
// The recorded part of the large benchmark show: 10 waves, 5000 cues of 200 entries (every fifth
// with an FX), 500 stacks of 20 steps on the pages and 1000 palettes of 100 entries, over a
// patch of the given number of channels.
#include <cstdint>

void add_large_show_records(uint32_t channels);
