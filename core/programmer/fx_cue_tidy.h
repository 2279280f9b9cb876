#pragma once
// Keeping a cue's FX consistent: one FX per head.
#include <cstdint>

struct Cue;
struct FxInstance;

// Removes from the cue's FX the heads that a later FX of the cue also holds (the later FX is the
// one that plays); an FX left without heads is freed. Non-zero when any head was removed.
int remove_duplicate_fx_heads(Cue* cue);
// The cues whose FX have that error (a head in two FX of the cue); changes nothing.
int check_cue_fx_errors();
