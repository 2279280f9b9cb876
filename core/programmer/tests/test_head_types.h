#pragma once
// Head types for tests: one channel per attribute, intensity HTP and the rest LTP.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/heads/personality.h"

// Registers a head type `name` with the given attributes and options; `types` adds type bits per
// channel, in channel order.
Personality* make_test_head_type(const char* name, std::initializer_list<int> attributes, uint32_t options = 0,
                                 std::initializer_list<uint32_t> types = {});

struct TestRange {
    uint8_t low, high;
    uint16_t type;   // the range type code (top four bits of the type word)
    int32_t value;
    const char* name;
};
// Gives one channel of the head type these ranges, in order, as the type's whole range table.
void give_test_ranges(Personality* p, uint16_t channel, const std::vector<TestRange>& ranges);
