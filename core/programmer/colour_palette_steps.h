#pragma once
// The programmer's manual colour steps (the GO and PAUSE of a Prog Master stack): each head type
// in the programmer cycles through the colour palettes its heads refer to.
#include <cstdint>

// direction 1 the next palette of each head type's list (after the last, the first), 0 the previous.
void programmer_step_key(int direction);
