#pragma once
// The options and defaults views of the CUE STACK window: the option table by id, its pages,
// the value texts and SET on them.
#include <cstdint>

struct CueStack;
struct SelectChoice;

enum CueStackOptionKind : uint16_t {
    option_kind_number = 0x0,
    option_kind_ticks = 0x3,    // engine ticks, typed and shown in seconds
    option_kind_ms = 0x16,      // milliseconds, typed and shown in seconds
    option_kind_flag = 0x30,
    option_kind_section = 0x100,   // a heading, or a blank line when the name is empty
};

struct CueStackOption {
    uint16_t kind;
    const char* name;
};

constexpr uint32_t cue_stack_option_ids = 131;
// The highest id the options view of a stack shows; the defaults view shows them all.
constexpr uint32_t cue_stack_last_stack_option = 100;
constexpr uint32_t cue_stack_option_pages = 12;

const CueStackOption& cue_stack_option(uint32_t id);
// Page p shows the ids from its first up to, not including, its end.
uint32_t cue_stack_page_first(uint32_t page);
uint32_t cue_stack_page_end(uint32_t page);

// The setting text of option id on the stack.
void format_cue_stack_option(const CueStack* stack, uint32_t id, char* out, unsigned size);
// SET with the typed text (empty text toggles flags and steps the choice lists). 1 when set.
int set_cue_stack_option(CueStack* stack, uint32_t id, const char* text);
// The same options over the defaults new stacks take, single-cue (multi 0) or multi-cue (multi 1);
// the chase timing, the step times and the FX defaults are shared by both, and per-stack
// settings (group, audio, rate divisor) have no default.
void format_cue_stack_default(uint32_t id, int multi, char* out, unsigned size);
int set_cue_stack_default(uint32_t id, int multi, const char* text);
// The choice list of option id (count 0 for typed values) and the entry its value now holds;
// mode 0 reads the stack, 1 the single-cue and 2 the multi-cue defaults.
int cue_stack_option_choices(uint32_t id, const CueStack* stack, int mode, const SelectChoice** list, int* current);
