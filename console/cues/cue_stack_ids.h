#pragma once
// SET on the cue list's Cue id column: one step's id, or a chosen run of steps renumbered.
#include <cstdint>

struct CueStack;

// The typed id for the step at index (an empty text only tidies the ids). A single step keeps its
// place while its id fits between its neighbours, else moves where the id orders it once the
// operator confirms. A chosen run takes ids from the typed one on, each the last + 1, or + 0.1 or
// + 0.01 where a larger step would reach the next id; where they do not fit the run moves, once
// confirmed, and later steps the new ids reach are raised. An item_op_* result.
int cue_stack_set_cue_id(int id, CueStack* s, uint32_t index);
