#pragma once
// A stored FX that plays a cue of the cue table is given its own copy of that cue, with the
// channels it drives mapped by head type, so the FX survives the cue and travels alone in files.
#include <cstdint>

struct Cue;
struct Fx;

// A new FX n whose map holds every channel the cue's FX drive (in patch order) with its head
// type's index among the names; its name is the cue's. Null when it cannot be allocated.
Fx* build_fx_from_cue(const Cue& cue, uint16_t n);
// 1 when FX n is (now) self-contained, or when its rebuild failed after the copy; 0 for no FX, no
// cue behind it, no free cue number or a failed copy.
int make_fx_self_contained(uint16_t n);
