#pragma once
// Built-in key sequences ("Rec Merge", "Layout 3", "GO" ...) made into untimed key macros of key
// words, and the re-linking of macros named "CS<stack> TRK<track>" to their stack's track slot.
#include <cstdint>

// The name of a command id, null when the table has none.
const char* command_macro_name(uint32_t id);
// 0 when number is above 500, the slot is taken or the id has no sequence; else 1 (also when an
// allocation failed on the way: the allocator reports it).
int make_command_key_macro(uint16_t number, uint32_t id);
// An empty macro in the (empty) slot, named from the table; 0 when it cannot be allocated.
int new_command_key_macro(uint16_t number, uint32_t id);
// Macro number one step longer; 1 also when the slot is empty, 0 when allocation fails.
int append_key_macro_step(uint16_t number, uint16_t kind, uint16_t code, uint32_t value, uint32_t param);
// K down, K up; with_shift wraps them in SHIFT down, SHIFT up.
void key_macro_from_key(uint16_t number, uint32_t id, uint16_t key, bool with_shift);
void key_macro_from_keys(uint16_t number, uint32_t id, uint32_t arg, uint16_t key, bool with_shift);
// The number of track slots filled.
int link_stack_track_macros();
