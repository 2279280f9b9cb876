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
    uint16_t choice_count;
    const SelectChoice* choices;   // null for a typed value
    uint8_t store;                 // where the value is kept (cue_stack_options.cpp)
    uint32_t bit;                  // a flag's bit, or the index of a time or word
};

constexpr uint32_t cue_stack_option_ids = 131;
// The highest id the options view of a stack shows; the defaults view shows them all.
constexpr uint32_t cue_stack_last_stack_option = 100;
constexpr uint32_t cue_stack_option_pages = 12;

extern const CueStackOption cue_stack_option_table[cue_stack_option_ids];
const CueStackOption& cue_stack_option(uint32_t id);
// Page p shows the ids from its first up to, not including, its end.
uint32_t cue_stack_page_first(uint32_t page);
uint32_t cue_stack_page_end(uint32_t page);

// Mode 0 is a stack's options (stack given), 1 the single-cue and 2 the multi-cue defaults (no
// stack). chase is the record whose chase block is meant: the stack itself, or the defaults'
// shared block held in a stack record (default_chase_block).
// The setting text of option id; returns its value: the choice value, the flag or the number.
int format_cue_stack_option(char* out, unsigned size, uint32_t word_a, uint32_t step_word, uint32_t word_b,
                            uint32_t attribute_word, const CueStack& chase, uint32_t id, const CueStack* stack,
                            int mode);
// SET from the typed command line text (empty text toggles flags and steps the choice lists); 1.
int set_cue_stack_option(uint32_t id, uint32_t& word_a, uint32_t& step_word, uint32_t& word_b,
                         uint32_t& attribute_word, CueStack& chase, CueStack* stack, int mode);
// The defaults' chase block (shared by single-cue and multi-cue stacks) in a stack record, and back.
CueStack default_chase_block();
void store_default_chase_block(const CueStack& chase);
