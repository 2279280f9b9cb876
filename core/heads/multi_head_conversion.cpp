#include "core/heads/multi_head_conversion.h"

#include <cstring>
#include <vector>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_edit.h"
#include "core/input/command_line_messages.h"
#include "core/heads/personality_memory.h"

namespace {

// Channel flag bits every copy of an element must share with element 1.
constexpr uint32_t element_match_bits = 0x200000c;

int refuse(const char* text) {
    post_command_line_message(text, true);
    return 0;
}

int repeated_to_duplicate(Personality* p) {
    const uint32_t c = p->channel_count, e = p->element_count ? p->element_count : 1;
    if (c == 0) return refuse("Unable to convert - no channels");
    if (c * e > 0xffff || uint32_t(p->range_count) * e > 0xffff)
        return refuse("Unable to convert - too many channels");
    PersonalityChannel* channels = new_personality_channels(static_cast<uint16_t>(c * e));
    AttributeRange* ranges = p->range_count ? new_attribute_ranges(static_cast<uint16_t>(p->range_count * e)) : nullptr;
    if (!channels || (p->range_count && !ranges)) {
        free_personality_channels(channels);
        free_attribute_ranges(ranges);
        return 0;
    }
    for (uint32_t k = 0; k < e; ++k) {
        for (uint32_t j = 0; j < c; ++j) {
            channels[k * c + j] = p->channels[j];
            channels[k * c + j].element = static_cast<uint16_t>(k + 1);
        }
        // Each element keeps its own ranges, so its values still have names.
        for (uint32_t r = 0; r < p->range_count; ++r) {
            AttributeRange& copy = ranges[k * p->range_count + r];
            copy = p->ranges[r];
            copy.channel = static_cast<uint16_t>(copy.channel + k * c);
            if (range_is_dependent(copy)) copy.dep_channel = static_cast<uint8_t>(copy.dep_channel + k * c);
        }
    }
    free_personality_channels(p->channels);
    free_attribute_ranges(p->ranges);
    p->channels = channels, p->ranges = ranges;
    p->channel_count = static_cast<uint16_t>(c * e);
    p->range_count = static_cast<uint16_t>(p->range_count * e);
    p->options = (p->options & ~person_repeat) | person_duplicate;
    sort_personality_ranges(p);
    finalise_personality_channels(p);
    return 1;
}

struct DuplicateLayout {
    uint16_t start = 0, width = 0, elements = 0, element_channels = 0;
    bool base_before = false, base_after = false;
};

// Checks the channel order of a duplicated head before anything changes; null when it is sound.
const char* read_duplicate_layout(const Personality* p, DuplicateLayout& out) {
    std::vector<int> first;  // first channel of each element, from element 1
    bool after = false;
    for (uint16_t j = 0; j < p->channel_count; ++j) {
        const PersonalityChannel& ch = p->channels[j];
        if (ch.element == 0) {
            if (!first.empty()) after = true;
            else out.base_before = true;
            continue;
        }
        if (after) return "Can't convert to multi head - non dup element after main";
        if (first.empty()) {
            if (ch.element != 1) return "Can't convert to multi head - incorrect dup elements";
            out.start = j;
            first.push_back(j);
        }
        const size_t current = first.size();
        if (ch.element != current) {
            if (ch.element != current + 1) return "Can't convert to multi head - dup elements mismatch";
            first.push_back(j);
        }
        ++out.element_channels;
        out.elements = static_cast<uint16_t>(first.size());
        if (first.size() >= 2) {
            const int offset = j - first.back(), width = first[1] - first[0];
            const PersonalityChannel& model = p->channels[out.start + offset];
            if (offset >= width || model.attribute != ch.attribute ||
                (model.type & element_match_bits) != (ch.type & element_match_bits))
                return "Can't convert to multi head - dup elements mismatch";
        }
    }
    out.base_after = after;
    if (after && out.base_before) return "Can't convert to multi head - non dup element after main";
    if (out.element_channels == 0) return "Can't convert to multi head - no dup elements";
    if (first.size() < 2) return "Can't convert to multi head - no repeating elements";
    out.width = static_cast<uint16_t>(first[1] - first[0]);
    if (out.element_channels / out.width != out.elements)
        return "Can't convert to multi head - wrong number of repeated heads";
    if (out.element_channels % out.width) return "Can't convert to multi head - repeated head chans left over";
    return nullptr;
}

}  // namespace

int convert_multi_to_duplicate(Personality* p) {
    if (!p || !(p->options & (person_elements_before | person_elements_after | person_repeat)))
        return refuse("Personality not a multi element head");
    if (p->usage_count) return refuse("Unable to convert - patched heads");
    if (p->options & person_repeat) return repeated_to_duplicate(p);
    // A two-part head's element type would be folded in here; not offered yet.
    return refuse("Unable to convert - two-part heads are not converted");
}

int convert_duplicate_to_multi(Personality* p) {
    if (!p || !(p->options & person_duplicate)) return refuse("Personality not a duplicated head");
    if (p->usage_count) return refuse("Unable to convert - patched heads");
    if (!p->channels || p->channel_count == 0) return refuse("Can't convert to multi head - no dup elements");
    DuplicateLayout layout;
    if (const char* error = read_duplicate_layout(p, layout)) return refuse(error);
    if (layout.base_before || layout.base_after)
        return refuse("Unable to convert - base channels need an element head type, not offered yet");
    // Without base channels: element 1 stays, the copies go with their ranges, presets and macros.
    while (p->channel_count > layout.width)
        if (!delete_personality_channel(p, static_cast<uint16_t>(p->channel_count - 1))) return 0;
    for (uint16_t j = 0; j < p->channel_count; ++j) p->channels[j].element = 0;
    p->part_channels = layout.width;
    p->element_count = layout.elements;
    p->options = (p->options & ~person_duplicate) | person_repeat;
    finalise_personality_channels(p);
    return 1;
}
