#pragma once
// The compact forms in which the console names a head type: its feature bits and one-line mode
// description, the short attribute summary of the file manager, and the name of its body shape.
#include <cstddef>
#include <cstdint>

struct Personality;

constexpr uint32_t head_feature_rgb = 0x1;
constexpr uint32_t head_feature_rgba = 0x2;
constexpr uint32_t head_feature_rgbaw = 0x4;
constexpr uint32_t head_feature_position_vector = 0x8;
constexpr uint32_t head_feature_colour_vector = 0x10;
constexpr uint32_t head_feature_beam_vector = 0x20;
constexpr uint32_t head_feature_position_16bit_split = 0x40;
constexpr uint32_t head_feature_position_16bit = 0x80;
constexpr uint32_t head_feature_colour_16bit = 0x100;
constexpr uint32_t head_feature_intensity_16bit = 0x200;

// Whether any channel of the head type carries the attribute; 64 + a asks for the fine channel of a.
bool personality_has_attribute(const Personality* p, int32_t attribute);
uint32_t head_mode_features(const Personality* p);
// "%i chans, " with the elements and the texts of the features given, without a trailing ", ".
void head_mode_summary(uint16_t channel_count, uint16_t element_count, uint32_t features, char* out, size_t size);
// "I16PT16C1RGBG1,4E" and the like; 1, or 0 (out empty) for no head type.
int head_attribute_summary(const Personality* p, char* out, size_t size);

// The name of a body shape code, or its number when the table has none (out at least 16 bytes).
const char* head_kind_name(uint32_t kind, char* out, size_t size);
