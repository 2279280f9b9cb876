#pragma once
// The programmer's attribute filter: which attribute types (intensity, position, colour, beam)
// are selected, the attribute mask they make and the windows to refresh when it changes.
#include "core/heads/attributes.h"

struct ProgrammerAttributeFilter {
    uint16_t type_flags;           // bits 1, 2, 4, 8: intensity, position, colour, beam selected
    AttributeMask filter;
    AttributeMask previous_filter;
    bool refresh_programmer_window;
    bool refresh_attribute_window;
    bool by_type;                  // the filter was built from attribute types
};

extern ProgrammerAttributeFilter programmer_attribute_filter;

// Toggles one attribute type in the filter; a changed filter is switched on as a filter by types.
// 0 for a type that is not one of the four.
int toggle_attribute_type_filter(uint16_t type);
