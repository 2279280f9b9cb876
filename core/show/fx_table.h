#pragma once
// FX waves (wave_list, ids 1-199), FX instances hung on cues, and the FX store (fx_table, 1-1000).
#include <cstdint>

#include "core/engine/engine_copy_frees.h"
#include "core/engine/fx_layout.h"

extern FxWave* wave_list;
extern Fx* fx_table[max_fx_number + 1];
// The FX last applied to the programmer from the FX window, and the one last included (0: none).
extern uint16_t last_selected_fx, last_included_fx;

// Sample data a wave may hold (32 MiB): the sizes alone allow 65535 heads x 64 attributes x 509
// steps, gigabytes that a typed size or a damaged file must not claim.
constexpr uint64_t max_wave_samples = uint64_t(1) << 24;

FxWave* new_fx_wave(uint16_t id, uint16_t heads, uint16_t attribs, uint16_t steps);
// 1 at once when the sizes are unchanged; otherwise keeps the samples inside both sizes. 0 after
// "Out of space for wave data" with the wave unchanged.
int resize_fx_wave(FxWave* wave, uint16_t heads, uint16_t attribs, uint16_t steps);
void free_fx_wave(FxWave* wave);
// The header, the channel entries (pointer set also for none), an area of columns x width bytes
// when width > 0 and the word pairs when there are any, all in one zeroed block; marker set,
// options 0x30. Null after "Out of space for wave inst data".
FxInstance* new_fx_instance(uint32_t channels, uint32_t area_width, uint32_t area_columns, uint32_t pairs);
Fx* new_fx(uint16_t id, uint32_t map_count, uint16_t type_count);
void free_fx(Fx* fx);

FxWave* find_wave(uint16_t id);
// Inserts before the first wave with a higher id.
void insert_wave(FxWave* wave);
void unlink_wave(FxWave* wave);

// Frees every FX and wave and empties fx_table and wave_list.
void clear_fx_tables();
