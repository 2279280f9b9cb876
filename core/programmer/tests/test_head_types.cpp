/*
 * Builds head types through the real personality registry, so tests get records like those of
 * other registered heads. Ranges are given afterwards, to a type already made.
 */
#include "core/programmer/tests/test_head_types.h"

#include <cstdio>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/object_store.h"

Personality* make_test_head_type(const char* name, std::initializer_list<int> attributes, uint32_t options,
                                 std::initializer_list<uint32_t> types) {
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality(name, &id, static_cast<uint16_t>(attributes.size()), false, &p);
    std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Test");
    p->options = options;
    int k = 0;
    for (int a : attributes) {
        p->channels[k].attribute = a;
        // Attribute 0 is intensity, the one that takes the highest value; the others take the
        // latest.
        p->channels[k].type = a == 0 ? channel_htp : channel_ltp;
        ++k;
    }
    k = 0;
    // The bits are added to the HTP or LTP type set above. The list may be shorter than the
    // attributes but must not be longer.
    for (uint32_t t : types) p->channels[k++].type |= t;
    finalise_personality_channels(p);
    return p;
}

void give_test_ranges(Personality* p, uint16_t channel, const std::vector<TestRange>& ranges) {
    AttributeRange* table = new_attribute_ranges(uint16_t(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i) {
        AttributeRange& r = table[i];
        r.channel = channel;
        r.low = ranges[i].low;
        r.high = ranges[i].high;
        // The top four bits of the type word land in the top four of the byte: 0x3000 becomes
        // 0x30.
        r.range_flags = uint8_t(ranges[i].type >> 8);
        r.value = ranges[i].value;
        std::snprintf(r.name, sizeof r.name, "%s", ranges[i].name);
    }
    p->ranges = table;
    p->range_count = uint16_t(ranges.size());
    p->channels[channel].first_range = 0;
    p->channels[channel].range_count = uint16_t(ranges.size());
}
