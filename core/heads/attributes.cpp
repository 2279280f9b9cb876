/*
 * Sorts attributes into intensity, position, colour and beam, names them, and provides the bit
 * operations on attribute sets. An attribute's number is both its index in the name tables and its
 * bit in a mask, so the tables and masks must keep the same order. Classification builds a one-bit
 * mask and looks for the type mask it meets. Apart from constant tables there is no state; the
 * mask functions change only what the caller passes in.
 */
#include "core/heads/attributes.h"

#include <initializer_list>

// Attribute n is bit n % 32 of word n / 32. The intensity, position, colour and beam masks do not
// overlap and together fill both words, so a bit moved into one must be taken out of another.
const AttributeMask intensity_attribute_mask{{0x00000003u, 0x00000000u}};
// Bits 4 and 5 of the first word are Pan and Tilt; bits 14 to 19 of the second are attributes 46
// to 51, Pos1 to Pos6-Speed. The pan and tilt mask below leaves out those six.
const AttributeMask position_attribute_mask{{0x00000030u, 0x000fc000u}};
const AttributeMask colour_attribute_mask{{0x0f0f00c0u, 0x70000000u}};
const AttributeMask beam_attribute_mask{{0xf0f0ff0cu, 0x8ff03fffu}};
const AttributeMask all_attributes_mask{{0xffffffffu, 0xffffffffu}};
const AttributeMask pan_tilt_attribute_mask{{0x00000030u, 0x00000000u}};

const uint8_t default_encoder_position[attribute_count] = {
    0x07, 0x06, 0xc0, 0xc1, 0x47, 0x46, 0x87, 0x86, 0xc7, 0xc6, 0xc5, 0xc4, 0xc2, 0xc3, 0xca, 0xcb,
    0x80, 0x81, 0x82, 0x83, 0xd8, 0xd9, 0xd0, 0xd1, 0x88, 0x89, 0x8d, 0x84, 0xcf, 0xce, 0xcd, 0xcc,
    0xc8, 0xc9, 0xd2, 0xd3, 0xd7, 0xd6, 0xd5, 0xd4, 0xda, 0xdb, 0xdf, 0xde, 0xdd, 0xdc, 0x40, 0x41,
    0x42, 0x43, 0x44, 0x45, 0xe0, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0x85, 0x8a, 0x8b, 0x00};

namespace {

const char* const long_names[attribute_count] = {
    "Int", "Int mode", "Shutter", "Iris", "Pan", "Tilt", "Col1", "Col2", "Gobo1", "Gobo2",
    "Rotate1", "Rotate2", "Focus", "Zoom", "FX1 Prism", "FX2", "Cyan", "Magenta", "Yellow", "White",
    "Cont1", "Cont2", "Macro1", "Macro2", "CTC", "CTO", "Col Speed", "Amber", "Gobo3", "Gobo4",
    "Rotate3", "Pri Rot", "Frost1", "Frost2", "FX3", "FX4", "FX5", "FX6", "FX7", "FX8",
    "Cont3", "Cont4", "Cont5", "Cont6", "Cont7", "Cont8", "Pos1", "Pos2", "Pos3", "Pos4",
    "Pos5", "Pos6-Speed", "Frame 1", "Frame 2", "Frame 3", "Frame 4", "Frame 5", "Frame 6", "Frame 7", "Frame 8",
    "LimeUV", "Col5", "Col6", "Reserved"};

// Runs six entries further than the long names, from "I1X" on, so an index valid here may have no
// long name.
const char* const short_names[attribute_short_name_count] = {
    "Int", "Int2", "Shut", "Iris", "Pan", "Tilt", "Col1", "Col2", "Gob1", "Gob2",
    "Rot1", "Rot2", "Foc", "Zoo", "FX1", "FX2", "Cyan", "Mag", "Yel", "Whi",
    "Cnt1", "Cnt2", "Mcr1", "Mcr2", "CTC", "CTO", "CSpd", "Amb", "Gob3", "Gob4",
    "Rot3", "P Rot", "Fro1", "Fro2", "FX3", "FX4", "FX5", "FX6", "FX7", "FX8",
    "Cnt3", "Cnt4", "Cnt5", "Cnt6", "Cnt7", "Cnt8", "Pos1", "Pos2", "Pos3", "Pos4",
    "Pos5", "Pos6", "Fr1", "Fr2", "Fr3", "Fr4", "Fr5", "Fr6", "Fr7", "Fr8",
    "LiUV", "Col5", "Col6", "Rsvd", "I1X", "I1Y", "B1A", "B1B", "P1X", "P1Y"};

}  // namespace

const AttributeMask* attribute_type_mask(uint16_t type) {
    switch (type) {
    case attribute_type_intensity: return &intensity_attribute_mask;
    case attribute_type_position: return &position_attribute_mask;
    case attribute_type_colour: return &colour_attribute_mask;
    case attribute_type_beam: return &beam_attribute_mask;
    default: return nullptr;
    }
}

uint16_t attribute_type_of(uint32_t attribute) {
    // The bit helpers do not check their range, so a number past the last attribute must be turned
    // away before the mask is built.
    if (attribute >= attribute_count) return 0;
    AttributeMask one;
    attribute_mask_single(attribute, &one);
    // For attribute 16, Cyan, the single bit is 0x00010000 in the first word; it misses the
    // intensity and position masks and meets colour's 0x0f0f00c0.
    for (uint16_t type : {attribute_type_intensity, attribute_type_position, attribute_type_colour, attribute_type_beam})
        if (attribute_masks_intersect(&one, attribute_type_mask(type))) return type;
    return 0;
}

uint32_t attribute_class_bits(uint32_t attribute) {
    switch (attribute_type_of(attribute)) {
    case attribute_type_beam: return 0x10;
    case attribute_type_colour: return 0x20;
    case attribute_type_position: return 0x30;
    // Intensity shares 0 with attributes out of range, so the result alone cannot tell them apart.
    default: return 0;
    }
}

const char* attribute_long_name(uint32_t attribute) {
    return attribute < attribute_count ? long_names[attribute] : "";
}

const char* attribute_short_name(uint32_t index) {
    return index < attribute_short_name_count ? short_names[index] : "";
}

AttributeMask* copy_attribute_mask(AttributeMask* dst, const AttributeMask* src) {
    dst->words[0] = src->words[0];
    dst->words[1] = src->words[1];
    return dst;
}

AttributeMask* clear_attribute_mask(AttributeMask* mask) {
    mask->words[0] = mask->words[1] = 0;
    return mask;
}

int attribute_masks_differ(const AttributeMask* a, const AttributeMask* b) {
    return a->words[0] != b->words[0] || a->words[1] != b->words[1];
}

int attribute_masks_intersect(const AttributeMask* a, const AttributeMask* b) {
    return (a->words[0] & b->words[0]) != 0 || (a->words[1] & b->words[1]) != 0;
}

void merge_attribute_mask(AttributeMask* dst, const AttributeMask* src) {
    dst->words[0] |= src->words[0];
    dst->words[1] |= src->words[1];
}

AttributeMask* remove_attribute_mask(AttributeMask* dst, const AttributeMask* src) {
    // Bits that are set in src but already clear in dst stay clear, which a toggle would not
    // ensure.
    dst->words[0] &= ~src->words[0];
    dst->words[1] &= ~src->words[1];
    return dst;
}

int attribute_bit_test(uint32_t n, const uint32_t* array) {
    // The number is cut to 16 bits, so 65541 addresses bit 5. Number 37 reads bit 5 of word 1; the
    // caller's array must be long enough to hold that word.
    const uint16_t bit = static_cast<uint16_t>(n);
    return (array[bit / 32] >> (bit % 32)) & 1u;
}

void attribute_bit_set(uint32_t n, uint32_t* array) {
    const uint16_t bit = static_cast<uint16_t>(n);
    array[bit / 32] |= 1u << (bit % 32);
}

int attribute_mask_single(uint32_t n, AttributeMask* mask) {
    // Clearing first lets callers pass an uninitialised mask, as attribute_type_of does.
    clear_attribute_mask(mask);
    attribute_bit_set(n, mask);
    return 1;
}

void attribute_bit_clear(uint32_t n, uint32_t* array) {
    const uint16_t bit = static_cast<uint16_t>(n);
    array[bit / 32] &= ~(1u << (bit % 32));
}

void attribute_bit_toggle(uint32_t n, uint32_t* array) {
    const uint16_t bit = static_cast<uint16_t>(n);
    // Flips just this bit, so a second call with the same number restores the array.
    array[bit / 32] ^= 1u << (bit % 32);
}
