#include "core/heads/head_summary.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/heads/personality.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"

namespace {

constexpr int32_t attribute_intensity = 0, attribute_pan = 4, attribute_tilt = 5;
constexpr int32_t attribute_colour_1 = 6, attribute_colour_2 = 7;
constexpr int32_t attribute_gobo_1 = 8, attribute_gobo_2 = 9, attribute_gobo_3 = 28;
constexpr int32_t attribute_mix_1 = 16, attribute_mix_2 = 17, attribute_mix_3 = 18;
constexpr int32_t attribute_intensity_fine = 64, attribute_pan_fine = 68, attribute_tilt_fine = 69;
constexpr int32_t attribute_mix_fine_1 = 80, attribute_mix_fine_2 = 81, attribute_mix_fine_3 = 82;

// Attribute numbers from 64 on name the fine (16-bit low) channel of attribute - 64.
int channel_of(const Personality* p, int32_t attribute) {
    const bool fine = attribute >= 64;
    const int32_t a = fine ? attribute - 64 : attribute;
    for (uint16_t k = 0; p->channels && k < p->channel_count; ++k)
        if (p->channels[k].attribute == a && ((p->channels[k].type & channel_fine) != 0) == fine) return k;
    return -1;
}

bool has_all(const Personality* p, int32_t a, int32_t b, int32_t c) {
    return personality_has_attribute(p, a) && personality_has_attribute(p, b) && personality_has_attribute(p, c);
}

void append(char* out, size_t size, const char* text) {
    const size_t n = std::strlen(out);
    if (n + 1 < size) std::snprintf(out + n, size - n, "%s", text);
}

struct WordIcon {
    const char* word;
    uint32_t icon;
};

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

uint32_t word_icon_a(const std::string& t) {
    if (contains(t, "par")) return 0x21000024;
    if (contains(t, "laser")) return 0x21000003;
    if (contains(t, "smoke") || contains(t, "fog")) return 0x2100000E;
    if (contains(t, "haze")) return 0x21000021;
    if (contains(t, "mole") || contains(t, "blind")) {
        if (contains(t, "4") || contains(t, "four")) return 0x21000004;
        if (contains(t, "2") || contains(t, "two")) return 0x21000018;
        return 0x2100000A;
    }
    static const WordIcon rest[] = {{"strob", 0x2100000B},     {"uv", 0x2100000D},       {"fan", 0x21000013},
                                    {"practical", 0x21000014}, {"starcloth", 0x21000011}, {"sunstrip", 0x21000007},
                                    {"fres", 0x21000002},      {"pin", 0x21000023}};
    for (const WordIcon& w : rest)
        if (contains(t, w.word)) return w.icon;
    return 0;
}

uint32_t word_icon_b(const std::string& t) {
    if (uint32_t icon = word_icon_a(t)) return icon;
    static const WordIcon rest[] = {{"spot", 0x21000001},   {"wash", 0x21000008},  {"beam", 0x21000009},
                                    {"sharp", 0x21000009},  {"moon", 0x21000019},  {"flower", 0x21000019},
                                    {"nova", 0x21000019},   {"strob", 0x2100000B}, {"atomic", 0x2100000B}};
    for (const WordIcon& w : rest)
        if (contains(t, w.word)) return w.icon;
    return 0;
}

std::string lowered(const char* text, size_t size) {
    std::string s(text, strnlen(text, size));
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

uint32_t led_icon(const Personality* p, const ChannelSlot& slot) {
    if (!(slot.patch_flags & patch_main_part)) return 0x21000028;
    const uint32_t c = p->grid_width, r = p->grid_height;
    if (c > 1 && r > 1) {
        if (c > 5 || r > 5) return 0x2100001E;
        if (c == 5 || r == 5) return 0x21000010;
        if (c == 4 || r == 4) return 0x2100001B;
        if (c == 3 || r == 3) return 0x21000016;
        return 0x21000028;
    }
    const uint32_t length = c > r ? c : r;
    if (length > 15) return 0x2100001C;
    if (length > 7) return 0x2100001D;
    if (length > 5) return 0x2100001F;
    return 0x21000006;
}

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

const char* head_kind_name(uint32_t kind, char* out, size_t size) {
    static const WordIcon names[] = {{"None", 0},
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
    for (const WordIcon& n : names)
        if (n.icon == kind) return n.word;
    if (out && size) std::snprintf(out, size, "%u", kind);
    return out ? out : "";
}

uint32_t head_icon_id(uint32_t channel) {
    if (channel == 0) return 0;
    const ChannelSlot* slot = slot_of(channel);
    const Personality* p = slot ? slot->personality : nullptr;
    if (!p) return 0;
    const uint32_t kind = p->shape & 0xff;
    switch (kind) {
    case 1: return 0x21000001;
    case 2: return 0x21000008;
    case 3: return 0x21000009;
    case 4:
    case 6: return 0x21000026;
    case 17: return 0;
    default: break;
    }
    if (!personality_has_attribute(p, attribute_pan) && has_all(p, attribute_mix_1, attribute_mix_2, attribute_mix_3) &&
        (p->options & person_rgb_mixing))
        return led_icon(p, *slot);
    if (uint32_t icon = word_icon_b(lowered(p->short_name, sizeof p->short_name))) return icon;
    const std::string text = lowered(slot->text, sizeof slot->text);
    if (strncasecmp(p->manufacturer, "generic", sizeof p->manufacturer) == 0 ||
        strncasecmp(p->manufacturer, "dimmer", sizeof p->manufacturer) == 0) {
        const uint32_t icon = word_icon_a(text);
        return icon ? icon : 0x21000024;
    }
    if (uint32_t icon = word_icon_b(text)) return icon;
    if (kind == 16) return 0x2100001E;
    if (kind == 18 || kind == 19) return 0x21000024;
    return 0;
}

uint32_t group_icon_id(uint32_t group) {
    if (group > max_groups) return 0;
    const Group* g = group_table[group];
    if (!g || g->member_count == 0 || !g->members) return 0;
    return head_icon_id(g->members[0]);
}
