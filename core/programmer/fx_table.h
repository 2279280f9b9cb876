#pragma once
// FX waves (wave_list, ids 1-199), FX instances hung on cues, and the FX store (fx_table, 1-1000).
#include <cstdint>

struct Cue;

struct FxWave {
    uint16_t id;
    char name[16];
    FxWave* next;   // wave_list stays sorted by id
    uint16_t heads, attribs, steps;
    uint16_t* samples;   // heads x attribs x steps; low byte value, high byte curve
    uint32_t* attributes;   // one per wave attribute
    uint16_t flags;         // bit 15 inbuilt wave
    uint16_t default_period, default_size, default_spread, default_word, flags2, default_width;
    uint32_t icon_id;
    uint32_t change_count;
    uint16_t pixel_map_fx;
    uint16_t pixel_map_spare[3];
};

struct FxChannelEntry {
    uint32_t channel;   // a group number when the instance's layout bit 13 is set
    int32_t period_ms;
    uint16_t xfade;     // per mille
    int16_t size;
    uint16_t offset;    // per mille
    uint16_t options;
};

struct FxInstance {
    FxInstance* next;
    FxWave* wave;
    uint32_t channel_count;
    FxChannelEntry* channels;
    uint16_t marker;   // 58205 while valid
    uint16_t options;
    uint16_t fade_in, fade_out;   // ticks
    uint32_t period_ms;
    uint16_t xfade;
    uint16_t size;
    uint32_t spread;   // thousandths of a cycle
    uint16_t segments;
    uint16_t layout_flags;   // bit 13: the channels are group numbers
    uint16_t width;
    uint16_t extra_words[3];
    uint32_t link_word;
    uint16_t init_offset;
    uint32_t fx_palettes[10];
    uint32_t area_columns;   // optional per-instance data: a byte area and two-word pairs
    uint8_t* area;
    uint32_t pair_count;
    uint32_t* pairs;
};

struct FxMapEntry {
    uint32_t channel;
    uint16_t head_type;
    uint16_t attribute;
};

struct Fx {
    uint16_t id;
    char name[16];
    uint16_t cue_number;
    uint16_t fx_word;
    uint32_t fx_flags;
    uint32_t change_count;
    uint32_t map_count;
    FxMapEntry* channel_map;
    uint16_t type_count;
    char (*head_types)[16];
    Cue* body;   // a generic FX's own cue, never in cue_table
};

constexpr uint16_t max_fx_number = 1000;
constexpr uint16_t fx_instance_marker = 58205;
// Layout flag: the channel entries hold group numbers, so channel checks leave the list alone.
constexpr uint16_t fx_on_groups = 0x2000;
constexpr uint16_t max_fx_head_types = 99;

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
void free_fx_instance(FxInstance* fx);
Fx* new_fx(uint16_t id, uint32_t map_count, uint16_t type_count);
void free_fx(Fx* fx);

FxWave* find_wave(uint16_t id);
// Inserts before the first wave with a higher id.
void insert_wave(FxWave* wave);
void unlink_wave(FxWave* wave);

// Frees every FX and wave and empties fx_table and wave_list.
void clear_fx_tables();
