#include "core/show/channel_colour.h"

#include <cctype>

#include "core/show/attribute_ranges.h"
#include "core/heads/gel_table.h"
#include "core/show/programmer_seam.h"

namespace {

struct NamedColour {
    char letters[3];
    uint32_t bgr;
};
const NamedColour named_colours[] = {
    {"AM", 0x008CFF}, {"BL", 0xFF0000}, {"CY", 0xFFFF00}, {"GR", 0x008000}, {"MA", 0x800080}, {"YE", 0x00FFFF},
    {"OR", 0x00A5FF}, {"PI", 0xCBC0FF}, {"PU", 0x800080}, {"RE", 0x0000FF}, {"UV", 0x82004B},
};

}  // namespace

uint32_t channel_value_colour(const uint32_t* values, uint32_t channel) {
    const uint8_t value = static_cast<uint8_t>(values[channel] >> 8 & 0xff);
    int32_t range_value = 0;
    const char* name = channel_range_name(channel, value, &range_value, false);
    // The built-in table is 0xRRGGBB; the painter wants red in the low byte.
    const uint32_t code = static_cast<uint32_t>(range_value);
    if (code >= builtin_colour_base && code < builtin_colour_base + builtin_colour_count)
        return swap_red_blue(gel_colour_rgb(code));
    // A channel standing at the value of the palette it refers to shows white, whatever its range.
    const ProgrammerEntry entry = programmer_entry(channel);
    if (entry.palette < 0 && palette_channel_level(channel, static_cast<uint16_t>(entry.palette)) == value) return 0xFFFFFF;
    if (!name || !name[0] || !name[1]) return 0xFFFFFF;
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(name[1])));
    for (const NamedColour& c : named_colours)
        if (c.letters[0] == a && c.letters[1] == b) return c.bgr;
    return 0xFFFFFF;
}
