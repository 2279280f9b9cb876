#pragma once
// The programmer's attribute filter state. The programmer owns it; the fixture library only
// toggles types in it, so it is declared here until the programmer takes it over.
#include "core/heads/attributes.h"

struct ProgrammerAttributeFilter {
    uint16_t type_flags;           // bits 1, 2, 4, 8: intensity, position, colour, beam selected
    AttributeMask filter;
    AttributeMask previous_filter;
    bool refresh_programmer_window;
    bool refresh_attribute_window;
};

extern ProgrammerAttributeFilter programmer_attribute_filter;
