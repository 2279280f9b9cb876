#pragma once
// The inbuilt FX waves: generated here from a shape per attribute, written to the FX folder as
// ".wve" files beside the user's own waves. The data is deterministic: the same names always give
// the same samples.
#include <cstdint>

struct FxWave;

// The wave of an inbuilt FX name (any case), not linked into wave_list; null for any other name
// or when memory runs out. The wave carries flag bit 15, so save_all_waves never writes it back.
FxWave* build_inbuilt_fx_wave(const char* name);

// 1-7 for an inbuilt FX name (folders and a three-letter extension ignored, any case), 0 otherwise.
int inbuilt_fx_kind(const char* path);

int inbuilt_fx_wave_count();
const char* inbuilt_fx_wave_name(int index);
int inbuilt_fx_wave_kind(int index);
