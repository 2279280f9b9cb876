// Derived channel flags and attribute maps of a head type, recomputed whenever it is loaded,
// edited or imported.
#include "core/heads/builtin_heads.h"

#include <cstring>
#include <vector>

#include "core/heads/attributes.h"

// The passes depend on each other's order: the coarse, fine and 24-bit flags are settled first,
// then the class bits, and only then the attribute maps, which sort channels by those flags.
// Returns 0 for null; a head type without channels gets kind 0 and empty maps.
int finalise_personality_channels(Personality* p) {
    if (!p) return 0;
    PersonalityChannel* ch = p->channels;
    const uint16_t n = ch ? p->channel_count : 0;
    // Attribute 16 or 17 outranks 6: channels 0, 6, 16 give kind 2, while 0, 6 give 1.
    uint16_t kind = 0;
    for (uint16_t k = 0; k < n; ++k)
        if (ch[k].attribute == 16 || ch[k].attribute == 17) kind = 2;
    if (kind == 0)
        for (uint16_t k = 0; k < n; ++k)
            if (ch[k].attribute == 6) kind = 1;
    p->head_kind = kind;

    // Marked even without a fine half, because a fine partner must find the bit below; a lone
    // channel loses it again.
    for (uint16_t k = 0; k < n; ++k)
        if ((ch[k].attribute == 4 || ch[k].attribute == 5) && !(ch[k].type & channel_fine)) ch[k].type |= channel_coarse;

    auto partner = [&](uint16_t k, uint32_t bit) {
        for (uint16_t j = 0; j < n; ++j)
            if (j != k && ch[j].attribute == ch[k].attribute && (ch[j].type & bit)) return true;
        return false;
    };
    // Decide every loss on the flags as they were, so a pair never loses both halves by order.
    std::vector<uint32_t> types(n);
    for (uint16_t k = 0; k < n; ++k) {
        uint32_t t = ch[k].type;
        if ((t & channel_coarse) && !partner(k, channel_fine)) t &= ~channel_coarse;
        if ((t & channel_fine) && !partner(k, channel_coarse)) t &= ~channel_fine;
        if ((t & channel_24bit_high) && !partner(k, channel_coarse)) t &= ~channel_24bit_high;
        types[k] = t;
    }
    for (uint16_t k = 0; k < n; ++k) ch[k].type = types[k];

    // The class bits are derived from the attribute afresh, so those of an earlier attribute don't
    // linger after an edit.
    for (uint16_t k = 0; k < n; ++k) {
        uint32_t t = ch[k].type & ~channel_class_mask;
        if (ch[k].attribute >= 0 && ch[k].attribute < 64) t |= attribute_class_bits(static_cast<uint32_t>(ch[k].attribute));
        const bool mix = (ch[k].attribute >= 16 && ch[k].attribute <= 18) && (p->options & person_rgb_mixing);
        t = mix ? (t | channel_inverted_colour) : (t & ~channel_inverted_colour);
        ch[k].type = t;
    }

    for (int a = 0; a < 64; ++a) {
        p->coarse_channel_of[a] = p->fine_channel_of[a] = no_channel_index;
        p->attribute_channel_count[a] = 0;
    }
    std::memset(p->encoder_attribute, 0xff, sizeof p->encoder_attribute);
    // The first channel of an attribute wins the maps. Coarse channels of attribute 4 at 0 and 2
    // with a fine one at 1 give coarse 0, fine 1 and a count of 2.
    for (uint16_t k = 0; k < n; ++k) {
        const int a = ch[k].attribute;
        if (a < 0 || a > 63) continue;
        if (ch[k].type & (channel_fine | channel_24bit_high)) {
            if ((ch[k].type & channel_fine) && p->fine_channel_of[a] == no_channel_index) p->fine_channel_of[a] = k;
            continue;
        }
        if (p->coarse_channel_of[a] == no_channel_index) p->coarse_channel_of[a] = k;
        const uint8_t code = static_cast<uint8_t>(ch[k].type2 & 0xff);
        if (p->encoder_attribute[code] == 0xff) p->encoder_attribute[code] = static_cast<uint8_t>(a);
        ++p->attribute_channel_count[a];
    }
    // Needs the finished counts: with two counted channels, element 2 stays and 3 becomes 0.
    for (uint16_t k = 0; k < n; ++k) {
        const int a = ch[k].attribute;
        if (a < 0 || a > 63 || ch[k].element > p->attribute_channel_count[a]) ch[k].element = 0;
    }
    return 1;
}
