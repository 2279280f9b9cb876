#pragma once
// The key sequence of the scrambled record form, shared by the reader and the writer. Keys stay
// between 1 and 127, so a scrambled byte always has its high bit set.
#include <cstdint>

constexpr uint8_t record_scramble_seed = 90;

inline uint8_t next_scramble_key(uint8_t key) { return uint8_t((key * 37u + 11u) % 127u + 1u); }

// Masked floats: each character c at position i becomes ((c + i + add) % 256) ^ mask.
constexpr uint8_t masked_float_add = 3;
constexpr uint8_t masked_float_mask = 0x75;
// The transform keeps every character printable for texts of up to 16 characters; the writer
// clamps values so that their "%.2f" text never gets longer.
constexpr int masked_float_max_chars = 16;
char mask_float_char(char c, int position);
char unmask_float_char(char c, int position);
