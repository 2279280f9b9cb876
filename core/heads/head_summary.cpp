/*
 * Condenses a head type's channel list and option bits into feature bits and short texts.
 * Questions about attributes go through one channel search, which gives the first match or -1. The
 * mode line is built from counts and feature bits alone, so it needs no head type at hand, while
 * the attribute summary reads the head type itself. Texts grow piece by piece in the caller's
 * buffer and are cut when it is full.
 */
#include "core/heads/head_summary.h"

#include <cstdio>
#include <cstring>

#include "core/heads/personality.h"

namespace {

constexpr int32_t attribute_intensity = 0, attribute_pan = 4, attribute_tilt = 5;
constexpr int32_t attribute_colour_1 = 6, attribute_colour_2 = 7;
constexpr int32_t attribute_gobo_1 = 8, attribute_gobo_2 = 9, attribute_gobo_3 = 28;
constexpr int32_t attribute_mix_1 = 16, attribute_mix_2 = 17, attribute_mix_3 = 18;
constexpr int32_t attribute_intensity_fine = 64, attribute_pan_fine = 68, attribute_tilt_fine = 69;
constexpr int32_t attribute_mix_fine_1 = 80, attribute_mix_fine_2 = 81, attribute_mix_fine_3 = 82;

// Attribute numbers from 64 on name the fine (16-bit low) channel of attribute - 64.
int channel_of(const Personality* p, int32_t attribute) {
    // Asking for 68 looks for attribute 4 with the channel_fine bit set; asking for 4 looks for
    // the same attribute with the bit clear. Neither stands in for the other, so a head with only
    // a coarse pan answers -1 for 68.
    const bool fine = attribute >= 64;
    const int32_t a = fine ? attribute - 64 : attribute;
    for (uint16_t k = 0; p->channels && k < p->channel_count; ++k)
        if (p->channels[k].attribute == a && ((p->channels[k].type & channel_fine) != 0) == fine) return k;
    return -1;
}

bool has_all(const Personality* p, int32_t a, int32_t b, int32_t c) {
    return personality_has_attribute(p, a) && personality_has_attribute(p, b) && personality_has_attribute(p, c);
}

// out must already hold a terminated string, since its end is found with strlen. Text that does
// not fit is cut but still terminated, and a full buffer stays as it is.
void append(char* out, size_t size, const char* text) {
    const size_t n = std::strlen(out);
    if (n + 1 < size) std::snprintf(out + n, size - n, "%s", text);
}

struct KindName {
    const char* name;
    uint32_t kind;
};

}  // namespace

bool personality_has_attribute(const Personality* p, int32_t attribute) { return p && channel_of(p, attribute) >= 0; }

uint32_t head_mode_features(const Personality* p) {
    if (!p) return 0;
    uint32_t f = 0;
    if (p->options & person_rgb_mixing) f |= head_feature_rgb;
    if (p->options & person_amber_mix) f |= head_feature_rgba;
    if (p->options & person_white_mix) f |= head_feature_rgbaw;
    if (personality_has_attribute(p, 51)) f |= head_feature_position_vector;
    if (personality_has_attribute(p, 60)) f |= head_feature_colour_vector;
    if (personality_has_attribute(p, 40)) f |= head_feature_beam_vector;
    const int pan = channel_of(p, attribute_pan), tilt = channel_of(p, attribute_tilt);
    const int pan_fine = channel_of(p, attribute_pan_fine), tilt_fine = channel_of(p, attribute_tilt_fine);
    // Both fine channels are needed for either position bit. Pan, pan fine, tilt, tilt fine on
    // channels 0 to 3 sets both bits; pan, tilt, pan fine, tilt fine sets only the split one, as
    // pan fine is then at 2 and not at 1.
    if (pan_fine >= 0 && tilt_fine >= 0) {
        f |= head_feature_position_16bit_split;
        if (pan >= 0 && tilt >= 0 && pan_fine == pan + 1 && tilt_fine == tilt + 1) f |= head_feature_position_16bit;
    }
    if (has_all(p, attribute_mix_fine_1, attribute_mix_fine_2, attribute_mix_fine_3)) f |= head_feature_colour_16bit;
    if (personality_has_attribute(p, attribute_intensity_fine)) f |= head_feature_intensity_16bit;
    return f;
}

void head_mode_summary(uint16_t channel_count, uint16_t element_count, uint32_t f, char* out, size_t size) {
    if (!out || size == 0) return;
    std::snprintf(out, size, "%i chans, ", channel_count);
    char elements[32];
    if (element_count) {
        std::snprintf(elements, sizeof elements, " %i elements, ", element_count);
        append(out, size, elements);
    }
    // The richest mix is tested first because head_mode_features can set several of these bits at
    // once; with RGB and white both set, only RGBAW is written.
    if (f & head_feature_rgbaw) append(out, size, " RGBAW, ");
    else if (f & head_feature_rgba) append(out, size, " RGBA, ");
    else if (f & head_feature_rgb) append(out, size, " RGB, ");
    constexpr uint32_t vectors = head_feature_position_vector | head_feature_colour_vector | head_feature_beam_vector;
    if ((f & vectors) == vectors) {
        append(out, size, "Vect, ");
    } else {
        if (f & head_feature_position_vector) append(out, size, "Pos Vect, ");
        if (f & head_feature_colour_vector) append(out, size, "Col Vect, ");
        if (f & head_feature_beam_vector) append(out, size, "Beam Vect, ");
    }
    if (f & head_feature_position_16bit_split)
        append(out, size, (f & head_feature_position_16bit) ? "Pos 16bit, " : "Pos 16bit Split, ");
    if (f & head_feature_colour_16bit) append(out, size, "Col 16bit, ");
    if (f & head_feature_intensity_16bit) append(out, size, "Int 16bit, ");
    // Each piece ends in a comma and a space, so the last comma is second from the end: "12 chans,
    // " is 10 long and the zero goes to index 8, leaving "12 chans". A text cut short by a small
    // buffer may end otherwise and is then left alone.
    const size_t n = std::strlen(out);
    if (n > 2 && out[n - 2] == ',') out[n - 2] = 0;
}

int head_attribute_summary(const Personality* p, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!p) return 0;
    auto has = [p](int32_t a) { return personality_has_attribute(p, a); };
    if (has(attribute_intensity)) append(out, size, "I");
    if (has(attribute_intensity_fine)) append(out, size, "16");
    if (has(attribute_pan)) append(out, size, "P");
    if (has(attribute_tilt)) append(out, size, "T");
    if (has(attribute_pan_fine) && has(attribute_tilt_fine)) append(out, size, "16");
    if (has(attribute_colour_1)) append(out, size, "C1");
    if (has(attribute_colour_2)) append(out, size, "C2");
    if (has_all(p, attribute_mix_1, attribute_mix_2, attribute_mix_3)) {
        if (p->options & person_rgb_mixing) {
            append(out, size, "RGB");
            if (p->options & person_amber_mix) append(out, size, "A");
            if (p->options & person_white_mix) append(out, size, "W");
            if (p->options2 & person2_uv_mix) append(out, size, "V");
        } else {
            append(out, size, "CMY");
        }
    }
    if (has_all(p, attribute_mix_fine_1, attribute_mix_fine_2, attribute_mix_fine_3)) append(out, size, "16");
    if (has(attribute_gobo_1)) append(out, size, "G1");
    if (has(attribute_gobo_2)) append(out, size, "G2");
    if (has(attribute_gobo_3)) append(out, size, "G3");
    char elements[24] = "";
    // A duplicated head has its elements written out as channels, so the highest element number
    // found is the count: 4 gives ",4DE". Other heads use element_count and give ",4E". A
    // duplicated head with no element above 0 adds nothing, whatever its element_count.
    if (p->options & person_duplicate) {
        uint16_t high = 0;
        for (uint16_t k = 0; p->channels && k < p->channel_count; ++k)
            if (p->channels[k].element > high) high = p->channels[k].element;
        if (high) std::snprintf(elements, sizeof elements, ",%iDE", high);
    } else if (p->element_count) {
        std::snprintf(elements, sizeof elements, ",%iE", p->element_count);
    }
    append(out, size, elements);
    return 1;
}

// A known code returns a string constant and leaves out untouched. An unknown one returns out
// itself, which must then outlive the use of the result, or an empty string when there is no
// buffer.
const char* head_kind_name(uint32_t kind, char* out, size_t size) {
    static const KindName names[] = {{"None", 0},
                                     {"Yoke Spot", 1},
                                     {"Yoke Wash", 2},
                                     {"Yoke Beam", 3},
                                     {"Yoke LED", 4},
                                     {"Yoke LED Rings", 6},
                                     {"Yoke Matrix", 5},
                                     {"Yoke Multiple Tilts", 7},
                                     {"Box", 16},
                                     {"Scanner", 17},
                                     {"Profile", 19},
                                     {"String", 20},
                                     {"Par64 Long Nose", 18},
                                     {"Par64 Short Nose", 23},
                                     {"Par56 Long Nose", 22},
                                     {"Par56 Short Nose", 21},
                                     {"4 Lite DWE Square", 24}};
    for (const KindName& n : names)
        if (n.kind == kind) return n.name;
    if (out && size) std::snprintf(out, size, "%u", kind);
    return out ? out : "";
}
