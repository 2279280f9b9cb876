#pragma once
// Wing section pages: the mode button of a Wexley pair turns 72 of its buttons into a page of
// other objects (EXECUTE items, heads, palettes, media, cues, a head test). Here are the mode, its
// choice while the mode button is held, what each item and page button does, and the legends and
// lamps the sections show.
#include <cstdint>

// Mode 0 leaves the buttons to the playbacks; 0xffff is the choice row, shown while the mode
// button is held.
constexpr uint16_t wing_section_choosing = 0xffff;
constexpr uint32_t wing_section_modes = 24, wing_section_items = 72;
// Button numbers beyond the 72 items.
constexpr uint32_t wing_section_previous_page = 72, wing_section_next_page = 73, wing_section_mode_button = 78;

struct WingSections {
    uint16_t mode = 0;
    uint16_t previous_mode = 0;   // where a tap of the mode button returns to
    uint16_t saved_mode = 0;      // the mode when the mode button went down
    uint32_t mode_button_tick = 0;
    bool mode_chosen = false;
    uint16_t page_offsets[wing_section_modes] = {};   // each mode's first object
};
extern WingSections wing_sections;

// The page offsets go back to 0 (the control surface's reset); the modes are show data and stay.
void clear_wing_section_pages();
// Button n of the Wexley pair of wing w, pressed or released: 0-71 items, 72-77 page and media
// range buttons, 78 the mode button.
void wing_section_button(uint32_t wing, uint32_t n, bool pressed);
// Sets the legend and lamps of position m (0-23) of wing w; 0 when it is no section position.
int wing_section_legend(uint32_t wing, uint32_t m);
