#pragma once
// Tests of the Halvard MACRO keys and what shows their bank: the banks back to their start.
#include "core/input/halvard_macro_keys.h"

#include <cstdint>

inline void clear_halvard_banks() {
    halvard_macro_bank_type = 0;
    for (uint16_t& page : halvard_macro_bank_page) page = 0;
    halvard_macro_in_mode = 0;
}
