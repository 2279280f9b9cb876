/*
 * Turns a head type's option bits into channel arithmetic: how many channels a head takes, and
 * which part and channel an offset inside it lands on. personality_part_at_offset does the
 * mapping, and the range and info lookups build on it, checking the part it hands back before they
 * read. The functions only read the head type; a null one gives 0 or the empty range.
 */
#include "core/heads/personality_counts.h"

#include <cstdio>

#include "core/heads/head_index.h"
#include "core/input/console_log.h"

const AttributeRange shared_empty_range{};

uint16_t library_head_channel_count(const char* manufacturer, const char* short_name, const char* mode) {
    return find_head_file(manufacturer, short_name, mode, nullptr);
}

uint16_t personality_channel_count(const Personality* p) {
    if (!p) return 0;
    // With 4 elements of 3 channels and 5 common ones this gives 4 * 3 + 5 = 17.
    if (p->options & (person_elements_before | person_elements_after))
        return static_cast<uint16_t>(p->element_count * p->part_channels + p->channel_count);
    // An element count of 0 still yields one set of channels.
    if (p->options & person_repeat)
        return static_cast<uint16_t>(p->element_count ? p->element_count * p->channel_count : p->channel_count);
    if (p->options & person_master) {
        uint32_t sum = 0;
        for (uint16_t i = 0; p->slots && i < p->slot_count; ++i) {
            const MultiPatchSlot& s = p->slots[i];
            sum += s.head_count * library_head_channel_count(s.manufacturer, s.short_name, s.mode);
        }
        return static_cast<uint16_t>(sum);
    }
    return p->channel_count;
}

uint16_t personality_channels_per_element(const Personality* p) {
    if (!p) return 0;
    if (p->options & (person_elements_before | person_elements_after)) return p->part_channels;
    if (p->options & person_repeat) return p->channel_count;
    return 0;
}

uint16_t personality_duplicate_element_count(const Personality* p) {
    if (!p || !(p->options & person_duplicate)) return 0;
    // The highest number, not a tally: elements 1, 2 and 4 give 4.
    uint16_t high = 0;
    for (uint16_t k = 0; p->channels && k < p->channel_count; ++k)
        if (p->channels[k].element > high) high = p->channels[k].element;
    return high;
}

int personality_part_at_offset(const Personality* p, uint16_t offset, const Personality** part, uint16_t* channel) {
    if (!p) return 0;
    const uint32_t e = p->element_count, w = p->part_channels, c = p->channel_count;
    const Personality* chosen = p;
    uint32_t index = offset;
    // With 4 elements of 3 channels and 5 common ones, offset 7 is channel 1 of other_part and
    // offset 13 is this part's own channel 1.
    if (p->options & person_elements_before) {
        if (offset < e * w) {
            chosen = p->other_part;
            index = w ? offset % w : 0;
        } else {
            index = offset - e * w;
        }
    } else if (p->options & person_elements_after) {
        // Here the common channels come first: with the same numbers, offset 9 gives (9 - 5) % 3 =
        // 1 in other_part.
        if (offset >= c) {
            chosen = p->other_part;
            index = w ? (offset - c) % w : 0;
        }
    } else if (p->options & person_repeat) {
        index = c ? offset % c : offset;
    }
    // Index 0 is a fallback, not a promise: a null part or one with no channels also returns 1, so
    // callers test for both.
    if (chosen && index >= chosen->channel_count) index = 0;
    if (part) *part = chosen;
    if (channel) *channel = static_cast<uint16_t>(index);
    return 1;
}

const AttributeRange* personality_first_range_at_offset(const Personality* p, uint16_t offset) {
    const Personality* part = nullptr;
    uint16_t index = 0;
    if (!personality_part_at_offset(p, offset, &part, &index) || !part || !part->channels || !part->ranges ||
        index >= part->channel_count)
        return &shared_empty_range;
    const PersonalityChannel& ch = part->channels[index];
    if (ch.range_count == 0 || ch.first_range >= part->range_count) return &shared_empty_range;
    // Borrowed from the part's array, so an insert, delete or sort of its ranges makes it stale.
    return &part->ranges[ch.first_range];
}

int personality_channel_info(const Personality* p, uint16_t offset, char* name, int32_t* attribute, int* size_class,
                             int* fine, uint16_t* default_level, uint16_t* element, uint16_t* range_count) {
    const Personality* part = nullptr;
    uint16_t index = 0;
    if (!personality_part_at_offset(p, offset, &part, &index) || !part || !part->channels ||
        index >= part->channel_count)
        return 0;
    const PersonalityChannel& ch = part->channels[index];
    if (name) std::snprintf(name, 16, "%s", ch.name);
    if (attribute) *attribute = ch.attribute;
    // The 24-bit mark is tested first, so it wins over a coarse or fine bit on the same channel.
    if (size_class) *size_class = (ch.type & channel_24bit_high) ? 3 : (ch.type & (channel_coarse | channel_fine)) ? 2 : 1;
    if (fine) *fine = (ch.type & channel_fine) ? 1 : 0;
    if (default_level) *default_level = ch.default_level;
    if (element) *element = ch.element;
    if (range_count) *range_count = ch.range_count;
    return 1;
}

