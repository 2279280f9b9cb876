#include "core/platform/utf8_cut.h"

#include <cstdint>

size_t utf8_cut_length(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t n = limit;
    // Back over the continuation bytes to the first byte of the character the cut falls in.
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
    return n;
}
