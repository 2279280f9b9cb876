#pragma once
// The front panel's service chords: with LEFT, RIGHT and DOWN held a key resets the network
// address, the touch monitors or the program, reloads the show, and so on; CTRL + DBO quits; with
// HELP held or the help mode on a key shows its help instead. Also the panel's extra buttons.
#include <cstdint>

// 1 when the key (a key code, state 1 press, 0 release) was taken.
int handle_power_on_combination(uint32_t code, uint32_t state);
// Front-panel buttons above 222.
void handle_panel_extra_key(uint32_t index, uint32_t state);
