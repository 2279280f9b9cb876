#pragma once
// The tag colour the windows mark a head with, chosen by the "Col tags" option: by head type,
// parked state, universe or the current user's control.
#include <cstdint>

// 1 with the colour (0xRRGGBB) in out when the head has a tag colour; else 0 and out 0.
int get_head_display_colour(uint32_t channel, uint32_t* out);
