#pragma once
// Editing the steps of cue stacks: copying stacks linked or unlinked, putting stacks and cues on
// playbacks, inserting, deleting, moving and copying steps with their ring of links and their
// ids, the steps' start times and the stack's summary flags, and the step ids typed on the
// command line.
#include <cstdint>

#include "core/show/show_records.h"

struct TypedStep {
    float id;
    uint32_t index;
};
extern TypedStep last_typed_step;
extern uint16_t last_edited_stack;
extern uint32_t last_edited_step;

int copy_cue_stack(uint32_t source, uint32_t destination, bool unlinked, int mode);
int assign_stack_to_playback(uint32_t page, uint32_t playback, uint32_t stack);
int record_cue_to_playback(uint32_t page, uint32_t playback, uint32_t cue, bool replace);
int store_cue_in_stack(uint32_t stack, uint32_t cue, bool replace);

// x = 0 chooses the id from the neighbours; no_derive leaves the new step's timing to the caller.
int insert_cue_step(CueStack* stack, uint32_t cue, uint32_t position, float x, bool no_derive);
int delete_stack_step(CueStack* stack, uint32_t index);
int move_stack_step(CueStack* stack, uint32_t from, uint32_t to, float x, bool no_derive);
int resort_stack_step(CueStack* stack, uint32_t index);
int copy_step_within_stack(CueStack* stack, uint32_t source, uint32_t position);
int make_step_unlinked(CueStack* stack, uint32_t index);

void recalc_stack_step_times(CueStack* stack);
void recalc_stack_flags(CueStack* stack);
void fix_step_ids(CueStack* stack);
void renumber_step_ids(CueStack* stack);
int order_timecode_steps(CueStack* stack);
int set_step_triggers(CueStack* stack, bool mode, int32_t wait_time);
int set_step_hold_bits(CueStack* stack, bool clear);
void renumber_stack_in_key_macros(const CueStack* stack, uint16_t old_number, uint16_t new_number);

// The typed step id of stack n: 1 when it names an existing step, 0 for a place to insert.
int parse_step_number_text(uint32_t stack, uint32_t* index, float* id);
// Marks the steps a typed list names ("1+3>5"); 1 when a number was read or a wrong character shown.
int select_steps_from_text(uint32_t stack);
// A typed list of steps ("1+3>5") marks its steps: 1. One typed step or none clears the marks: 0.
// A list with another character or a step the stack lacks: the error shown, -1.
int mark_typed_steps(CueStack* stack);
