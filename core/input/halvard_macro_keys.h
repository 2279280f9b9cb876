#pragma once
// The twelve MACRO buttons of the Halvard front panel (codes 235-246) act on a bank: exec grid
// items, key macros, wing 1's playbacks, group, position, colour, beam or FX palettes, or window
// layouts. The panel's page keys choose the bank (with SHIFT) and its page.
#include <cstdint>

extern uint16_t halvard_macro_bank_type;       // 0 exec grid ... 8 layouts
extern uint16_t halvard_macro_bank_page[9];    // each type's own page
extern uint32_t halvard_macro_in_mode;         // the last press came while a command mode was on

// A page key of the Halvard panel: next or previous; with SHIFT the bank type steps instead.
void step_halvard_macro_bank(bool next, bool shift);
// Key class 10; 1 when it acted.
int handle_halvard_macro_key(uint32_t key);
