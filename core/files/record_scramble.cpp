#include "core/files/record_scramble.h"

// Digits, '-' and '.' at positions below masked_float_max_chars map to printable characters that
// are never a quote, comma, semicolon, backslash, blank, tab or line end (the tests check it).
char mask_float_char(char c, int position) {
    return char(uint8_t((uint8_t(c) + unsigned(position) + masked_float_add) % 256u) ^ masked_float_mask);
}

char unmask_float_char(char c, int position) {
    return char(uint8_t((uint8_t(uint8_t(c) ^ masked_float_mask) + 256u - (unsigned(position) + masked_float_add) % 256u) % 256u));
}
