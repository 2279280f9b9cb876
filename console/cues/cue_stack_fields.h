#pragma once
// SET on the cue list's cells other than the cue id: the End row's release time, Status, Cue
// text, Wait, Halt, Delay, Fade, Cue, Timing, Block FX, Macro, Comment, Audio and Media.
#include <cstdint>

struct CueStack;

// The typed command line text on row's cell of that column kind. An item operation result.
int cue_stack_set_field(int id, CueStack* s, uint32_t row, int kind);
