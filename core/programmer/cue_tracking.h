#pragma once
// Tracking stacks: the state a stack outputs at a step when earlier steps track into it, and the
// operations built on it: blocking and unblocking a step's cue, cue-only recording (the next
// step keeps what it had), recording the programmer into chosen steps, and checking cues
// against the patch. GUI thread.
#include <cstdint>

struct Cue;
struct CueStack;

// A new cue (not stored; the caller owns it) numbered like the target step's cue, holding every
// value, time and FX the step outputs. defaults 1 (cue-only recording): earlier steps give only
// the programmer's channels, and programmer channels no step sets take their default values.
// Null for a missing stack, step or cue.
Cue* build_tracked_cue_state(const CueStack* stack, uint32_t target, int defaults);

// Steps are indexes 0 .. step count - 1; step 0 has nothing tracked into it.
int block_cue(CueStack* stack, uint32_t step);
int unblock_cue(CueStack* stack, uint32_t step);
int make_step_cue_only(CueStack* stack, uint32_t step);
int record_into_step(CueStack* stack, uint32_t step);
int record_into_stack_steps(CueStack* stack);

// 1 when the cue is consistent (or empty); repair fills an all-empty head from a like head.
int check_cue_channels(Cue* cue, bool repair);
int check_all_cues();
int fix_all_cues();
