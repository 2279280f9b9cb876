#pragma once
// Cue stacks linked to a group (an Intensity, Size or Speed Master with a group number): their one
// cue holds a zero entry for every channel of the group's heads that the stack masters, rebuilt
// whenever the group changes.
#include <cstdint>

struct CueStack;

// The linked stack's group (0 none) and the attribute filter of a stack that is not
// intensities-only: 0 every channel, 1 pan and tilt, 2 pan, 3 tilt, 4 intensity, 5 colour, 6 zoom.
uint16_t stack_group(const CueStack* stack);
void link_stack_to_group(CueStack* stack, uint16_t group);

// Rebuilds the linked stack's cue (its first step's, or a new step 1.0); 0 when the stack is not
// linked to an existing group or no channel of the group passes (the old cue is then gone).
int rebuild_group_stack_cue(CueStack* stack);
// Every stack linked to the group; 1.
int rebuild_group_stack_cues(uint32_t group);

// A group moved from number `from` to `to`: every cue's group FX follow it (the cue is marked
// changed).
void retarget_group_fx_entries(uint32_t from, uint32_t to);
