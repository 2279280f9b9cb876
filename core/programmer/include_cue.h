#pragma once
// INC of a cue: its values (with palette references and own times), group times, options, icon
// and copies of its FX come into the programmer, under the record options' attribute filter and
// channel choice. GUI thread.
#include <cstdint>

struct CueStack;

// Cue n, or with "Entire State" the state the stack outputs at step (when a stack is given).
// "@<percent>" on the command line scales the intensities. 1, or 0 when there is no cue.
int include_cue_in_programmer(const CueStack* stack, uint32_t step, uint32_t n);
