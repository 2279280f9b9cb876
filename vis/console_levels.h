#pragma once
// What the room reads of the console's channels for focusing, and the programmer entries a focus
// writes: attribute levels as fractions 0..1 from the output, the locate values or a position
// palette, and the (channel, value) entries that set an attribute of a head.
#include <cstdint>
#include <vector>

struct FocusEntry {
    uint32_t channel = 0;
    uint8_t value = 0;
    uint8_t spare = 0;
    uint16_t flags = 0;
};

// Channels, from the head channel ch, of an attribute: the coarse one and its fine partner (0 when
// 8-bit); coarse 0 when the head has no such attribute.
struct AttributeChannels {
    uint32_t coarse = 0, fine = 0;
};
AttributeChannels vis_attribute_channels(uint32_t ch, uint32_t attribute);

float vis_output_attribute_level(uint32_t ch, uint32_t attribute);
float vis_locate_attribute_level(uint32_t ch, uint32_t attribute);
// Palette by its number, 1-1024.
float vis_palette_attribute_level(uint32_t palette, uint32_t ch, uint32_t attribute, float fallback);
void vis_add_focus_entries(uint32_t ch, uint32_t attribute, float value, std::vector<FocusEntry>& entries);

// Pan and tilt attribute numbers.
constexpr uint32_t attribute_pan = 4;
constexpr uint32_t attribute_tilt = 5;
