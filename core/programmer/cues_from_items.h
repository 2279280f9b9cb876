#pragma once
// Cues made from a palette or a group, as copying either onto a playback records them: the
// palette's values on the selected heads it holds, or the group's heads at full intensity.
#include <cstdint>

// 1 when cue `number` (an empty slot) now holds the palette's values of the selected channels;
// 0 for a missing palette, a used slot or no memory.
int make_cue_from_palette(uint16_t palette, uint32_t number);
// 1 when cue `number` (an empty slot) holds each member head's intensity at full; 0 for a
// missing or empty group, a used slot or no memory.
int make_cue_from_group(uint32_t group, uint32_t number);
