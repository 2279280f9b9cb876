#pragma once
// How many DMX channels a head type occupies and which part defines each channel of a head.
#include <cstdint>

#include "core/heads/personality.h"

uint16_t personality_channel_count(const Personality* p);
uint16_t personality_channels_per_element(const Personality* p);
uint16_t personality_duplicate_element_count(const Personality* p);
int personality_part_at_offset(const Personality* p, uint16_t offset, const Personality** part, uint16_t* channel);
// The first range of the channel at an offset within a head, or the shared empty range.
const AttributeRange* personality_first_range_at_offset(const Personality* p, uint16_t offset);
int personality_channel_info(const Personality* p, uint16_t offset, char* name, int32_t* attribute, int* size_class,
                             int* fine, uint16_t* default_level, uint16_t* element, uint16_t* range_count);

// Channel count of the library head type of a master head's slot; the head index answers it and
// logs "Failed to match <%s_%s_%s>" when it does not know the head. 0 until the index is loaded.
uint16_t library_head_channel_count(const char* manufacturer, const char* short_name, const char* mode);
