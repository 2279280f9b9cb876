#pragma once
// The twelve MACRO buttons of the Halvard front panel (codes 235-246) act on a bank: exec grid
// items, key macros, wing 1's playbacks, group, position, colour, beam or FX palettes, or window
// layouts. The panel's page keys choose the bank (with SHIFT) and its page.
#include <cstdint>

struct HalvardMacroBanks {
    uint16_t type = 0;          // 0 exec grid ... 8 layouts
    uint16_t page[9] = {};      // each type's own page
    bool in_mode = false;       // the last press came while a command mode was on
};
extern HalvardMacroBanks halvard_macro_banks;

// A page key of the Halvard panel: next or previous; with SHIFT the bank type steps instead.
void step_halvard_macro_bank(bool next, bool shift);
// Key class 10; 1 when it acted.
int handle_halvard_macro_key(uint32_t key);
