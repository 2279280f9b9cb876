#pragma once
// The DMX ranges of head-type channels: finding, naming and stepping through them, dependent
// ranges, the range type codes per attribute, and the dynamic lists of media-server channels.
#include <cstdint>

#include "core/heads/personality.h"

struct RangeTypeRow {
    uint16_t code;
    const char* name;
};

constexpr int default_level_range_count = 21;
extern const AttributeRange* const default_level_ranges;  // "0%", "5%" ... "100%"

// A channel whose range list is the media-server client's: its only range is named "Hippo Vovezud" or
// "Vovezud", or it is the 30th channel of a pixel-map bitmap head.
bool channel_uses_vovezud_ranges(uint32_t ch);
const AttributeRange* find_attribute_range(const Personality* p, uint16_t channel, uint8_t value);
const char* personality_range_name(const Personality* p, uint16_t channel, uint8_t value, int32_t* range_value);
uint16_t personality_next_range_midpoint(const Personality* p, uint16_t channel, uint8_t value);

uint16_t channel_range_position(uint32_t ch, uint8_t value);
uint16_t channel_range_count(uint32_t ch);
const AttributeRange* find_channel_range_by_type(uint32_t ch, uint16_t type_code);
const AttributeRange* channel_range_entry(uint32_t ch, uint16_t n, int* applies);
const char* channel_range_name(uint32_t ch, uint8_t value, int32_t* range_value, bool fetch);
// values: one 16-bit value per channel offset of the head (stored cue values), or null.
const char* channel_range_name_with_values(uint32_t ch, uint8_t value, int32_t* range_value, const uint16_t* values,
                                           int* special);
uint32_t current_range_index(uint32_t ch, uint8_t value);
uint16_t next_range_value(uint32_t ch, uint8_t value);
uint16_t previous_range_value(uint32_t ch, uint8_t value);

const RangeTypeRow* range_type_table(uint32_t attribute, int* rows);
int range_type_name(uint32_t attribute, uint16_t code, const char** text);
uint16_t next_range_type(uint32_t attribute, uint16_t code);

// The media-server client's dynamic range lists and item references (through the show hooks);
// while no client is connected no channel has a list and every reference is 0.
const AttributeRange* media_head_item_name(uint32_t ch, uint16_t* count, bool refresh, bool fetch);
int32_t media_item_reference(uint32_t ch, uint8_t value, const uint16_t* values);
