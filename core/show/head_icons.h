#pragma once
// The built-in icons of heads and groups (ids 0x21000000 + n), chosen from the head type's kind,
// colour mixing and element grid, or from words in its name and the head's text.
#include <cstdint>

// The icon of the head at channel ch; 0 for channel 0, an unpatched channel or no match.
uint32_t head_icon_id(uint32_t ch);
// The icon of the first member of group n; 0 for a missing or empty group.
uint32_t group_icon_id(uint32_t n);
// The icon a text names (lower-cased, first matching word wins); full adds the mover words.
uint32_t word_icon_id(const char* text, bool full);
