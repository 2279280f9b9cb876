#pragma once
// Attribute values as the windows show them (by the "Attribute display" option) and a number
// typed on the command line stored into an attribute of the selected heads in the same units.
#include <cstddef>
#include "core/input/setup_options.h"
#include <cstdint>

// "Attribute display": 0 Normal, 1 Percent, 2 16bit, 3 P/T Percent, 4 DMX Values.

// value is coarse x 256 + fine for widths of 2 or more, else a level 0-255. The text goes into
// buffer (size bytes, cut to fit); 0 only for a null or empty buffer.
int format_attribute_value(char* buffer, size_t size, uint32_t value, int width, uint32_t attribute, uint32_t channel);

// Stores the typed command-line number into the attribute of the selected heads (channel: the
// slot whose patch and head type decide the units). 0, with nothing stored and the typed text
// kept, when the number is out of range; a negative number is out of range except where the
// entry clamps (percent and degrees), which clamps it to the bottom.
int store_typed_attribute_value(uint32_t attribute, uint32_t channel);
