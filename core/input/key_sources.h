#pragma once
// The sources of buttons: the front panel, the wings and the PC keyboard each turn their raw
// button events into key words for the dispatcher, keeping the held keys current on the way.
#include <cstdint>

// The show's desk lock: input is refused with "Desk is locked".
extern bool desk_locked;

// state 1 press, 0 release; source 1 the on-screen panel, 0 the hardware panels.
int handle_board_key(uint32_t index, uint32_t state, int32_t source);
// With "Swap Palette and Cursor Page buttons" on a front panel of kind 3, the palette and cursor
// page buttons trade indexes; any other index comes back as it is.
uint32_t remap_swapped_panel_key(uint32_t index);
int handle_wing_key(uint32_t wing, uint32_t button, uint32_t state);
// A translated PC key; type 1 press, 2 release; arg goes on to the dispatcher.
int handle_pc_key(uint32_t code, int type, uint32_t arg);

// A Qt key event as the console widgets see it: the Qt key, the first character of its text
// (Latin-1, 0 when none), its modifier bits (Qt::KeyboardModifiers) and type 1 press, 2 release.
int handle_keyboard_event(int qt_key, int text_char, uint32_t modifiers, int type);
