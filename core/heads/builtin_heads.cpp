/*
 * Registers three ready-made head types whose channels and value ranges come from static tables in
 * the code. Each public function hands its tables to build, which asks the registry for a head
 * type under a file key, copies the rows in, ties the ranges to their channels and finalises the
 * result. When the registry makes nothing new, build returns the pointer it was given back, so a
 * caller must allow for null.
 */
#include "core/heads/builtin_heads.h"

#include <cstdio>
#include <cstring>

#include "core/heads/personality_registry.h"
#include "core/heads/personality_memory.h"

namespace {

struct ChannelDef {
    int attribute;
    uint32_t type;
    const char* name;
    uint16_t default_level;
};

// channel counts from 0 in the ChannelDef table. Rows of one channel must stand together, because
// a channel keeps just a first index and a count.
struct RangeDef {
    uint16_t channel;
    uint8_t low, high;
    uint16_t type_code;
    const char* name;
};

// Cuts text that is too long and still ends it with a zero.
void set_text(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

Personality* build(const char* file, const char* maker, const char* name, const char* mode, uint32_t options,
                   const ChannelDef* defs, uint16_t count, const RangeDef* ranges, uint16_t range_count) {
    uint16_t id = 0;
    Personality* p = nullptr;
    if (register_personality(file, &id, count, false, &p) == 0) return p;  // already loaded, or none
    set_text(p->manufacturer, sizeof p->manufacturer, maker);
    set_text(p->short_name, sizeof p->short_name, name);
    set_text(p->mode, sizeof p->mode, mode);
    p->options = options;
    for (uint16_t k = 0; k < count; ++k) {
        PersonalityChannel& c = p->channels[k];
        c.attribute = defs[k].attribute;
        c.type = defs[k].type;
        c.default_level = defs[k].default_level;
        set_text(c.name, sizeof c.name, defs[k].name);
    }
    if (range_count) {
        p->ranges = new_attribute_ranges(range_count);
        if (p->ranges) {
            p->range_count = range_count;
            for (uint16_t i = 0; i < range_count; ++i) {
                AttributeRange& r = p->ranges[i];
                r.channel = ranges[i].channel;
                r.low = ranges[i].low;
                r.high = ranges[i].high;
                // Keeps the high byte of the code: 0x3000 becomes 0x30.
                r.range_flags = static_cast<uint8_t>(ranges[i].type_code >> 8);
                set_text(r.name, 16, ranges[i].name);
            }
            // The first row met for a channel fixes first_range, and later rows raise the count.
            // In the 16-channel spot, channel 1 gets first 0 and count 3, channel 6 gets 3 and 5,
            // channel 7 gets 8 and 3.
            for (uint16_t i = 0; i < range_count; ++i) {
                PersonalityChannel& c = p->channels[p->ranges[i].channel];
                if (c.range_count == 0) c.first_range = i;
                ++c.range_count;
            }
        }
    }
    // Has to come last: the derived flags and maps are worked out from the rows copied above.
    finalise_personality_channels(p);
    return p;
}

}  // namespace

Personality* generic_dimmer() {
    static const ChannelDef defs[] = {{0, channel_htp, "Intensity", 0}};
    return build("Generic_Dimmer", "Generic", "Dimmer", "", 0, defs, 1, nullptr, 0);
}

Personality* generic_rgb() {
    static const ChannelDef defs[] = {{16, channel_ltp, "Red", 0}, {17, channel_ltp, "Green", 0}, {18, channel_ltp, "Blue", 0}};
    return build("Generic_RGB", "Generic", "RGB", "", person_rgb_mixing, defs, 3, nullptr, 0);
}

Personality* generic_spot_16ch() {
    // A 16-bit channel takes two neighbouring rows with the same attribute, the second marked
    // channel_fine. The row count is passed by hand as 16 below, so a new row must change it too.
    static const ChannelDef defs[] = {
        {0, channel_htp, "Dimmer", 0},        {2, channel_ltp, "Shutter", 0x100 | 10},
        {4, channel_ltp, "Pan", 0x180},       {4, channel_ltp | channel_fine, "Pan fine", 0},
        {5, channel_ltp, "Tilt", 0x180},      {5, channel_ltp | channel_fine, "Tilt fine", 0},
        {6, channel_ltp, "Colour", 0},        {8, channel_ltp, "Gobo", 0},
        {10, channel_ltp, "Gobo rot", 0},     {12, channel_ltp, "Focus", 0},
        {13, channel_ltp, "Zoom", 0},         {14, channel_ltp, "Prism", 0},
        {20, channel_ltp, "Control", 0},      {26, channel_ltp, "Col speed", 0},
        {51, channel_ltp, "P/T speed", 0},    {63, channel_ltp, "Spare", 0}};
    static const RangeDef ranges[] = {
        {1, 0, 9, 0x2000, "Closed"},  {1, 10, 19, 0x1000, "Open"}, {1, 20, 255, 0x3000, "Strobe"},
        {6, 0, 31, 0x1000, "White"},  {6, 32, 63, 0x1000, "Red"},  {6, 64, 95, 0x1000, "Blue"},
        {6, 96, 127, 0x1000, "Green"}, {6, 128, 255, 0x3000, "Scroll"},
        {7, 0, 63, 0x1000, "Open"},   {7, 64, 127, 0x1000, "Dots"}, {7, 128, 255, 0x3000, "Shake"},
        {12, 0, 99, 0, "No function"}, {12, 200, 209, 0x1000, "Lamp On"}, {12, 230, 239, 0x3000, "Reset"}};
    return build("Generic_Spot_16ch", "Generic", "Spot", "16ch", person_moving_yoke, defs, 16, ranges,
                 sizeof ranges / sizeof ranges[0]);
}
