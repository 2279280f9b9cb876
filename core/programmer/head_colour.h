#pragma once
// The colour a head shows (or would show) in the windows, worked out from its colour-mixing and
// white channels as one value source gives them: the output, a cue, or the raw DMX bytes.
// 0xRRGGBB; 0xffffff (white) also means nothing gave a colour, 0 an unpatched channel.
#include <cstdint>

// The DMX value of a channel, or `fallback` when the source has none for it.
struct HeadValueSource {
    uint8_t (*value)(const void* context, uint32_t channel, uint8_t fallback);
    const void* context;
};

uint32_t head_display_colour(uint32_t channel, const HeadValueSource& source);
uint32_t head_output_colour(uint32_t channel);
uint32_t head_dmx_colour(uint32_t channel, bool input);
