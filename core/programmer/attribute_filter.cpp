/*
 * Keeps the chosen attribute types and the mask built from them in step, and asks for a window
 * refresh only when a toggle really alters the mask.
 */
#include "core/programmer/attribute_filter.h"

#include "core/programmer/record_cues.h"

ProgrammerAttributeFilter programmer_attribute_filter{};

int toggle_attribute_type_filter(uint16_t type) {
    const AttributeMask* mask = attribute_type_mask(type);
    if (!mask) return 0;
    ProgrammerAttributeFilter& f = programmer_attribute_filter;
    // The old mask is kept first, so the comparison below can tell whether anything changed.
    copy_attribute_mask(&f.previous_filter, &f.filter);
    if (f.type_flags & type) {
        f.type_flags = static_cast<uint16_t>(f.type_flags & ~type);
        remove_attribute_mask(&f.filter, mask);
    } else {
        f.type_flags = static_cast<uint16_t>(f.type_flags | type);
        merge_attribute_mask(&f.filter, mask);
    }
    if (attribute_masks_differ(&f.filter, &f.previous_filter)) {
        f.refresh_programmer_window = true;
        f.refresh_attribute_window = true;
        programmer_filter_on = true;
        f.by_type = true;
    }
    return 1;
}
