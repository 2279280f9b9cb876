#pragma once
// The lamp head: the first patched head of the type "Generic" "cvlamps" drives the console's own
// panel lamps. While its first channel is at 255 the second is a master and the next four set the
// white and blue desk lamps, the display backlights and the LEDs. GUI thread.
#include <cstddef>
#include <cstdint>

// After every patch change: records the first lamp head's channel (0 = none).
void find_lamp_head();
uint32_t lamp_head_channel();
// The display-status stage: takes the head's ten levels and refreshes the panel lamps when they
// changed or the head went away.
void update_lamp_head();
// The panel lamps' question: fills master, white, blue, backlight and LEDs (five bytes) and
// returns true while the head takes the lamps over.
bool lamp_head_feedback(uint8_t* out, size_t size);
