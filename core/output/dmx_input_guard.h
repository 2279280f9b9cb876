#pragma once
// Who may feed a universe's network DMX input: only hosts of the console's own subnet. Engine
// thread only.
#include <cstdint>

#include "core/output/output_seams.h"

// True when source (network byte order) lies in the console's own subnet and is not the console.
bool dmx_input_source_allowed(uint32_t source);
