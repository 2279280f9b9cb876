#pragma once
// OSC messages written as one line of text: an address, then arguments separated by commas
// ("/pb/1,0.5" or "/label ,hello world,7"). Digits give an int, digits with '.' a float, anything
// else a string ("\," stands for a comma inside one).
#include <cstddef>
#include <cstdint>

constexpr size_t osc_text_max = 99;

// The encoded message length, or 0 when the text is not such a line: no leading '/', longer than
// osc_text_max, anything but a comma after the address's blanks, an argument with a control
// character or a lone trailing backslash, or an integer outside 32 bits.
size_t build_osc_text_message(const char* text, uint8_t* out, size_t capacity);
