#pragma once
// Attribute numbers 0-63 of a channel, their names and the four attribute types, and the 64-bit
// masks and bit arrays the programmer and the windows keep them in.
#include <cstdint>

constexpr int attribute_count = 64;
constexpr int no_attribute = 63;  // "Reserved": channel-clash checks skip it

enum AttributeType : uint16_t {
    attribute_type_intensity = 1,
    attribute_type_position = 2,
    attribute_type_colour = 4,
    attribute_type_beam = 8,
};

// Bit n lives in word n / 32; low word = attributes 0-31.
struct AttributeMask {
    uint32_t words[2];
};

extern const AttributeMask intensity_attribute_mask;
extern const AttributeMask position_attribute_mask;
extern const AttributeMask colour_attribute_mask;
extern const AttributeMask beam_attribute_mask;
extern const AttributeMask all_attributes_mask;
extern const AttributeMask pan_tilt_attribute_mask;

// The mask of an attribute type 1, 2, 4 or 8; null for any other value.
const AttributeMask* attribute_type_mask(uint16_t type);
// The type (1, 2, 4, 8) an attribute 0-63 belongs to; 0 outside.
uint16_t attribute_type_of(uint32_t attribute);
// The two-bit class of a channel type word: 0x00 intensity, 0x10 beam, 0x20 colour, 0x30 position.
uint32_t attribute_class_bits(uint32_t attribute);

// The encoder page and encoder a channel of each attribute starts on: bits 3-7 the page, bits 0-2
// the encoder, as a head file's encoder position keeps them.
extern const uint8_t default_encoder_position[attribute_count];

// "Int", "Int mode", ... ; "" outside 0-63.
const char* attribute_long_name(uint32_t attribute);
// Five-character names for narrow columns: 70 entries (the 64 attributes and six extra).
constexpr int attribute_short_name_count = 70;
const char* attribute_short_name(uint32_t index);

AttributeMask* copy_attribute_mask(AttributeMask* dst, const AttributeMask* src);
AttributeMask* clear_attribute_mask(AttributeMask* mask);
int attribute_masks_differ(const AttributeMask* a, const AttributeMask* b);
int attribute_masks_intersect(const AttributeMask* a, const AttributeMask* b);
void merge_attribute_mask(AttributeMask* dst, const AttributeMask* src);
AttributeMask* remove_attribute_mask(AttributeMask* dst, const AttributeMask* src);

// Bit arrays of any length: bit n in word n / 32, position n mod 32. n is taken as u16.
int attribute_bit_test(uint32_t n, const uint32_t* array);
// Clears the 64-bit mask, then sets bit n (n below 64); 1.
int attribute_mask_single(uint32_t n, AttributeMask* mask);
void attribute_bit_set(uint32_t n, uint32_t* array);
void attribute_bit_clear(uint32_t n, uint32_t* array);
void attribute_bit_toggle(uint32_t n, uint32_t* array);
inline int attribute_bit_test(uint32_t n, const AttributeMask* mask) { return attribute_bit_test(n, mask->words); }
inline void attribute_bit_set(uint32_t n, AttributeMask* mask) { attribute_bit_set(n, mask->words); }
