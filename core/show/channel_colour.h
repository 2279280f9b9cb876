#pragma once
// The display colour of a channel's current value, for the grid cells: the built-in colour of its
// range, white at the value of the palette the channel refers to, or a colour guessed from the
// range name's first letters.
#include <cstdint>

// The colour of a channel at its current value, 0x00BBGGRR (red in the low byte), the byte order
// the grid painter takes. values holds a four-byte word per channel, indexed by channel; the
// 8-bit value is its byte 1.
uint32_t channel_value_colour(const uint32_t* values, uint32_t channel);
// 0xRRGGBB to 0x00BBGGRR and back (the same swap).
inline uint32_t swap_red_blue(uint32_t colour) {
    return (colour & 0xff) << 16 | (colour & 0xff00) | (colour >> 16 & 0xff);
}
