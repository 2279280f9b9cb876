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

extern uint16_t wing_section_mode;
extern uint16_t previous_wing_section_mode;   // where a tap of the mode button returns to
extern uint16_t saved_wing_section_mode;      // the mode when the mode button went down
extern uint32_t mode_button_tick;             // engine tick of the mode button's press, 0 after it
extern uint32_t mode_chosen;                  // 1 when a mode was chosen while the button was held
extern uint16_t wing_section_page_offsets[wing_section_modes];   // each mode's first object

// The page offsets go back to 0 (the control surface's reset); the modes are show data and stay.
void clear_wing_section_pages();
// Button n of the Wexley pair of wing w, pressed or released: 0-71 items, 72-77 page and media
// range buttons, 78 the mode button.
void wing_section_button(uint32_t wing, uint32_t n, bool pressed);
// Sets the legend and lamps of position m (0-23) of wing w; 0 when it is no section position.
int wing_section_legend(uint32_t wing, uint32_t m);
