#pragma once
// Keeping a cue's FX consistent: one FX per head, and sizes matched across cues.
#include <cstdint>

struct Cue;
struct FxInstance;

// Removes from the cue's FX the heads that a later FX of the cue also holds (the later FX is the
// one that plays); an FX left without heads is freed. Non-zero when any head was removed.
int remove_duplicate_fx_heads(Cue* cue);
// Copies the FX's size and per-head sizes to every other FX, in any cue, that has the same wave
// and the same heads in the same order. How many FX took them.
int update_similar_fx_size(const FxInstance* fx);
