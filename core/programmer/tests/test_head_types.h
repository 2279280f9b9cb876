#pragma once
// Head types for tests: one channel per attribute, intensity HTP and the rest LTP.
#include <cstdint>
#include <initializer_list>

#include "core/heads/personality.h"

// Registers a head type `name` with the given attributes and options; `types` adds type bits per
// channel, in channel order.
Personality* make_test_head_type(const char* name, std::initializer_list<int> attributes, uint32_t options = 0,
                                 std::initializer_list<uint32_t> types = {});
