#pragma once
// The records of FX waves, FX instances and the FX store as the show holds them and the engine
// copies them.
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

namespace engine {
struct PixelMapInstance;
}

// The runtime words of a pixel-map FX copy: the engine's timing of its instance.
struct PixelMapFxTiming {
    uint32_t base_cycle_ms = 0;
    uint16_t own_fade_out = 0;        // ticks; used when the playback has no cue
    uint32_t fade_level = 0x10000;    // 16.16, 0x10000 = full
    int32_t fade_step = 0;            // per tick
    uint16_t flags = 0;               // pixel_map_fx_running, _set_here, _releasing
    uint16_t size_scale = 256, size_target = 256;
    int32_t size_step = 0;            // per tick
    uint32_t cycle_ms = 0;            // what the renderer and the effects use
    uint16_t seen_level_b = 0, seen_function_level = 0;   // the fader as the size fade last saw it
};
constexpr uint16_t pixel_map_fx_running = 0x1, pixel_map_fx_set_here = 0x2, pixel_map_fx_releasing = 0x4;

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
    uint16_t width;            // tenths of a per cent; only a width FX reads it
    uint16_t extra_words[3];   // attack of a width FX, colour-mix code, the value given on applying
    uint32_t link_word;        // base attribute: the attribute a single-attribute wave drives
    uint16_t init_offset;
    uint16_t state;   // bit 5: changed since the programmer was last sent to the other consoles
    uint32_t fx_palettes[10];
    uint32_t area_columns;   // optional per-instance data: a byte area and two-word pairs
    uint32_t area_width;     // bytes per area column
    uint8_t* area;
    uint32_t pair_count;
    uint32_t* pairs;
    // An engine copy of a pixel-map FX: its timing and its grid control block (null on the
    // show's instances and on copies without an automatic grid).
    PixelMapFxTiming pixel_map_run;
    engine::PixelMapInstance* pixel_map;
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
    uint32_t icon_id;   // 0: none
};

constexpr uint16_t max_fx_number = 1000;
constexpr uint16_t fx_instance_marker = 58205;
// State bit: the instance was created or edited since the last programmer sync.
constexpr uint16_t fx_state_changed = 0x20;
// Layout flag: the channel entries hold group numbers, so channel checks leave the list alone.
constexpr uint16_t fx_on_groups = 0x2000;
constexpr uint16_t max_fx_head_types = 99;
// The words of FxInstance::extra_words.
constexpr int fx_word_attack = 0, fx_word_mix_code = 1, fx_word_user_value = 2;
