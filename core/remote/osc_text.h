#pragma once
// OSC messages written as one line of text: an address, then arguments separated by commas
// ("/pb/1,0.5" or "/label ,hello world,7"). Digits give an int, digits with '.' a float, anything
// else a string ("\," stands for a comma inside one).
#include <cstddef>
#include <cstdint>

constexpr size_t osc_text_max = 99;

// The encoded message length, or 0 when the text does not start with '/' (after blanks). Only the
// first osc_text_max characters count; the arguments end at the first token that fails (a control
// character, a lone trailing backslash, an integer outside 32 bits).
size_t build_osc_text_message(const char* text, uint8_t* out, size_t capacity);
