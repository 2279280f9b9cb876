#pragma once
// The options view of the CUE STACK window: its option rows, their texts and SET on them.
#include <cstdint>

struct CueStack;

struct CueStackOption {
    uint16_t id;
    const char* name;
};

// The rows of the options view (the "All" page holds every option this window edits).
uint32_t cue_stack_option_count();
const CueStackOption& cue_stack_option(uint32_t row);
// The setting text of option row on the stack.
void format_cue_stack_option(const CueStack* stack, uint32_t row, char* out, unsigned size);
// SET with the typed text (empty text steps the choice lists). 1 when the option changed.
int set_cue_stack_option(CueStack* stack, uint32_t row, const char* text);
// The same rows over the defaults new stacks take, single-cue (multi 0) or multi-cue (multi 1);
// the chase timing is shared by both, and per-stack settings have no default.
void format_cue_stack_default(uint32_t row, int multi, char* out, unsigned size);
int set_cue_stack_default(uint32_t row, int multi, const char* text);
