#pragma once
// Stacks with "Audio sets BPM" take their chase speed from the beats the sound-to-light
// analyser hears on their audio channel. GUI thread only.
#include <cstdint>

// Records the beats of one analyser frame (bit c: beat channel c, 0 the overall beat) and sets
// the chase speed of every active stack following its channel's tempo.
void update_beat_tempo(uint16_t beats);
// Forgets the recorded beats (program start, tests).
void reset_beat_tempo();
