#pragma once
// Cues and cue stacks, and the tables that hold them by number (cues 1-5000, stacks 1-2000).
// Records are made and destroyed only through the allocators and frees below.
#include <cstdint>

#include "core/engine/cue_layout.h"

extern Cue* cue_table[max_cue_number + 1];
extern CueStack* cue_stack_table[max_cue_stack_number + 1];

// The defaults every new stack copies: a one-second chase crossfading over the whole step, running
// forward. The chase times are derived once the stack exists (their zeros follow the crossfade).
struct GlobalStackDefaults {
    uint32_t chase_step_ms = 1000;
    uint16_t times[10] = {};   // delays and fades in the order of CueStack
    uint16_t default_words[4] = {256, 0, 1, 1};   // crossfade, repeat type, running, direction (1 forward)
    uint32_t default_dword = 0;
};
extern GlobalStackDefaults global_stack_defaults;

// A zeroed cue in one block with n entries and room for m channel times (the times pointer only
// when n and m are non-zero); null after "Out of space for scene data".
Cue* new_cue(uint16_t number, uint32_t n, uint32_t m);
void free_cue(Cue* cue);
CueStack* new_cue_stack(uint16_t number);
void free_cue_stack(CueStack* stack);
CueStep* new_cue_steps(uint16_t n);
void free_cue_steps(CueStep* steps, uint16_t n);
// The header and its n entries in one block.
OverrideList* new_override_list(uint32_t n);
void free_override_list(OverrideList* list);
// A copy of text in show memory (null for null), or null after "Out of space for text".
char* dup_show_text(const char* text);
void free_show_text(char* text);

// Frees every cue and stack (with their steps and lists) and empties both tables.
void clear_cue_tables();

// Longest delay, fade and total over the group times, the own channel times and the FX fades.
int recalc_cue_max_times(Cue* cue);
