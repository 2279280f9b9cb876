#pragma once
// The wave list operations (create, copy, compatibility, parts, free unused, save, clear the FX
// folder), FX directions and the FX name tables. GUI thread.
#include <cstdint>

#include "core/programmer/text_helpers.h"

struct FxWave;
struct FxInstance;

// FxWave::flags bits.
constexpr uint16_t wave_single_attribute = 0x1;
constexpr uint16_t wave_no_crossfade = 0x2;
constexpr uint16_t wave_random_repeat = 0x4;   // made from a stack that repeats at random
constexpr uint16_t wave_palette = 0x80;
// The palette kind a wave's samples name: 0x10 position, 0x20 colour, 0x30 beam (0 none).
constexpr uint16_t wave_palette_class = 0x30;
constexpr uint16_t wave_not_saved = 0x8000;   // not written back to the FX folder (inbuilt waves)
// FxWave::flags2 (pixel flags) bit.
constexpr uint16_t wave_pixel_map = 0x2;
// Waves made in the console take ids below this one.
constexpr uint16_t wave_id_limit = 200;
// Waves above this id are never freed as unused.
constexpr uint16_t max_unused_wave_id = 200;

// The defaults record's FX fields (owned by the programming defaults; 20 ticks after a reset).
struct FxDefaults {
    uint16_t fx_speed = 20;   // ticks
    uint16_t fx_in_time = 0, fx_out_time = 0;
};
extern FxDefaults fx_defaults;

FxWave* create_fx_wave(const char* name, uint16_t heads, uint16_t attributes, uint16_t steps);
FxWave* copy_fx_wave(const FxWave* wave, const char* new_name);
int waves_have_same_attributes(const FxWave* a, const FxWave* b);
int waves_compatible(const FxWave* a, const FxWave* b);
int replace_instance_wave(FxInstance* fx, FxWave* wave);
int fx_direction_id(const FxInstance* fx);
int set_fx_direction(FxInstance* fx, int id);
int fx_wave_part_count(const FxWave* wave);
int free_unused_waves();
// Frees the wave of that id when no FX plays it (nothing is announced); false when it is played,
// missing or above max_unused_wave_id.
bool free_wave_if_unused(uint16_t id);
int clear_fx_folder();
// "show folder/fx/name.wve" into out; false when the name could leave the folder or does not fit.
bool fx_wave_file_path(char* out, unsigned out_size, const char* wave_name);

extern const ValueNameEntry fx_direction_names[16];
extern const ValueNameEntry fade_type_names[7];
extern const ValueNameEntry fx_add_mode_names[4];
extern const ValueNameEntry fx_group_mode_names[3];
