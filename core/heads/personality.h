/*
 * Lays out a head type as plain structs: a Personality holds pointer-and-count pairs for its
 * channels, ranges, slots and elements, and linked lists with a count for presets and macros.
 * Ranges, preset entries and macros refer to a channel by its index in the channels array, so a
 * change of channel order has to be carried through all three. The option bits decide how the
 * channel count and an offset within a head are read. The structs have no destructors, so whoever
 * replaces a pointer also has to deal with the old block.
 */
#pragma once
// A head type: one mode of one fixture, with its channels, ranges, presets, macros, elements and
// physical data. Every patched channel points at the head type of its head.
#include <cstdint>

#include "core/heads/attribute_range.h"

// PersonalityChannel::type bits.
constexpr uint32_t channel_htp = 0x1;
constexpr uint32_t channel_ltp = 0x2;
constexpr uint32_t channel_coarse = 0x4;        // 16-bit high
constexpr uint32_t channel_fine = 0x8;          // 16-bit low
// A two-bit field, so compare the masked value instead of testing one bit: position, 0x30,
// contains both the beam and the colour bit.
constexpr uint32_t channel_class_mask = 0x30;   // 0x10 beam, 0x20 colour, 0x30 position
constexpr uint32_t channel_invert = 0x100;
constexpr uint32_t channel_pan_tilt_swap = 0x200;
constexpr uint32_t channel_inverted_colour = 0x2000;
constexpr uint32_t channel_tilt_pan_swap = 0x4000;
constexpr uint32_t channel_instant = 0x8000;
constexpr uint32_t channel_slow_encoder = 0x20000;
constexpr uint32_t channel_24bit_high = 0x2000000;
constexpr uint32_t channel_independent_element = 0x40000000;
constexpr uint32_t channel_not_selectable = 0x80000000u;

// Personality::options bits.
constexpr uint32_t person_moving_yoke = 0x1;
constexpr uint32_t person_rgb_mixing = 0x2;
constexpr uint32_t person_virtual_channels = 0x4;
constexpr uint32_t person_hsi_mixing = 0x10;
constexpr uint32_t person_elements_before = 0x100;  // "Before (old)"
constexpr uint32_t person_elements_after = 0x200;   // "After (old)"
constexpr uint32_t person_repeat = 0x400;           // "Repeat (old)"
constexpr uint32_t person_master = 0x800;
constexpr uint32_t person_amber_mix = 0x1000;
constexpr uint32_t person_white_mix = 0x2000;
constexpr uint32_t person_duplicate = 0x10000;
constexpr uint32_t person_tracking = 0x20000;
constexpr uint32_t person_library_marks = 0xc0000000u;
constexpr uint32_t person_multi_head_kinds = person_elements_before | person_elements_after |
                                             person_repeat | person_master | person_duplicate;

// Personality::options2 bits.
constexpr uint32_t person2_pan_invert = 0x1;
constexpr uint32_t person2_tilt_invert = 0x2;
constexpr uint32_t person2_virtual_dimmer = 0x4;
constexpr uint32_t person2_uv_mix = 0x10;

constexpr uint16_t no_channel_index = 255;

struct PersonalityChannel {
    int32_t attribute;
    // This and first_range are derived from the range array by recount_channel_ranges; an edit of
    // the ranges makes them stale until that runs.
    uint16_t range_count;
    uint16_t first_range;
    // 0x1ff is set to 255, 0x100 is set to 0 and 0x000 is not set, so a zero low byte alone does
    // not tell the last two apart.
    uint16_t locate, default_level, lowlight, highlight;  // bit 0x100 = set, low byte = DMX value
    // personality_duplicate_element_count takes the highest number found here, and 0 adds no
    // element.
    uint16_t element;
    uint32_t type;
    uint32_t type2;  // low byte = encoder code
    uint32_t icon;
    char name[16];
};

struct PresetEntry {
    uint32_t channel;
    uint32_t value;
};

struct PersonalityPreset {
    PersonalityPreset* next;
    uint16_t entry_count;
    PresetEntry* entries;
    uint16_t preset_flags;
    uint32_t icon;
    char name[16];
};

struct PersonalityMacro {
    PersonalityMacro* next;
    uint16_t channel_count;
    uint16_t step_count;
    uint32_t icon;
    // channel_count index bytes come first, then step_count rows of one time byte and
    // channel_count values. With 3 channels and 2 steps that is 3 + 2 * 4 = 11 bytes.
    uint8_t* data;
    char name[16];
};

struct PersonalityElement {
    uint32_t element_word;
    float x, y, z, x_rotation, y_rotation, z_rotation, radius, width, scale;
};

struct MultiPatchSlot {
    char head_file[50];
    char manufacturer[50];
    char short_name[16];
    char mode[50];
    uint32_t slot_word;
    uint16_t head_number_index;
    // Multiplies the library channel count of the slot's head in a master's total.
    uint16_t head_count;
    uint16_t dmx_offset;
    uint16_t head_number_offset;
};

struct Personality {
    Personality* next;
    PersonalityChannel* channels;
    uint16_t channel_count;
    uint16_t range_count;
    AttributeRange* ranges;
    uint16_t preset_count;
    PersonalityPreset* presets;
    uint16_t macro_count;
    PersonalityMacro* macros;
    uint16_t slot_count;
    MultiPatchSlot* slots;
    uint16_t element_entry_count;
    PersonalityElement* element_entries;
    uint16_t pan_range, tilt_range;
    uint16_t dmx_divby, dmx_min, dmx_max, dmx_offset;
    uint16_t framing_type;
    uint32_t options, options2, filters;
    float rot_speed_slow, rot_speed_fast;
    float zoom_narrow, zoom_wide;
    float strobe_slow, strobe_fast;
    float pan_speed, tilt_speed;
    uint16_t coarse_channel_of[64];
    uint16_t fine_channel_of[64];
    uint32_t attribute_channel_count[64];
    uint8_t encoder_attribute[256];
    uint16_t head_kind;  // colour kind: 2 mixing, 1 wheel, 0 none
    char file_name[50];
    char short_name[16];
    char manufacturer[50];
    char description[50];
    char mode[50];
    char old_file_name[50];
    uint16_t element_count;
    // Channels of one element in a two-part type; element_count * part_channels is the size of the
    // element block.
    uint16_t part_channels;
    uint16_t grid_width, grid_height;
    uint16_t element_order;
    uint32_t part_word;
    // Describes the element channels of a two-part type; while it is null, offsets in the element
    // block resolve to no part.
    Personality* other_part;
    char other_file_name[50];
    char other_short_name[16];
    char other_manufacturer[50];
    char other_mode[50];
    char wysiwyg_name[50];
    char capture_make[50], capture_name[50];
    uint16_t esta_manufacturer_id, rdm_model_id, rdm_personality;
    int32_t file_version, save_date;
    uint16_t dimmer_curve;
    uint16_t media_server_type, media_server_version, media_head_number_index, media_layer_count;
    uint32_t media_options;
    uint32_t shape;
    int16_t base_width, base_depth, base_height, head_width, head_height, opening_width, total_height;
    float weight;
    uint32_t clamp_type, clamp_position, lamp_type, min_lumens, max_lumens;
    uint32_t power_position, power_type, min_voltage, max_voltage, min_current, max_current;
    uint32_t controls_position, network, dmx_connectors;
    // Above zero, inserting, deleting or moving channels or changing their number is refused.
    uint16_t usage_count;
    uint16_t id;
    uint32_t analysis_flags;
    uint32_t head_file_word;
    int32_t change_counter;
};

inline bool personality_is_two_part(const Personality* p) {
    return p && (p->options & (person_elements_before | person_elements_after)) != 0;
}
// Master types answer false here although person_multi_head_kinds includes them.
inline bool personality_is_multi_element(const Personality* p) {
    return p && (p->options & (person_elements_before | person_elements_after | person_repeat | person_duplicate)) != 0;
}
