/*
 * Picks an icon id for a head by trying one kind of evidence after another: the shape of its type,
 * then RGB mixing without pan, then words in the type's short name, then words in the head's own
 * text, and last a few remaining shapes. The first stage that gives an answer ends the search, and
 * 0 means no icon. A group borrows the icon of its first member.
 */
#include "core/show/head_icons.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/heads/personality.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/show_records.h"

namespace {

constexpr uint32_t icon(uint32_t n) { return 0x21000000u + n; }

constexpr int pan_attribute = 4;
constexpr int mix_attributes[3] = {16, 17, 18};

bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

bool has_attribute(const Personality* p, int a) { return p->attribute_channel_count[a] != 0; }

// Two sides above 1 make a matrix, judged by its larger side: 4 by 2 gives 0x1B and 6 by 5 gives
// 0x1E. Otherwise the longer side is a strip length, so 12 by 1 gives 0x1D.
uint32_t led_icon(const Personality* p, const ChannelSlot* s) {
    if (!(s->patch_flags & patch_main_part)) return icon(0x28);
    const uint32_t c = p->grid_width, r = p->grid_height;
    if (c > 1 && r > 1) {
        if (c > 5 || r > 5) return icon(0x1E);
        if (c == 5 || r == 5) return icon(0x10);
        if (c == 4 || r == 4) return icon(0x1B);
        if (c == 3 || r == 3) return icon(0x16);
        return icon(0x28);
    }
    const uint32_t length = c > r ? c : r;
    if (length > 15) return icon(0x1C);
    if (length > 7) return icon(0x1D);
    if (length > 5) return icon(0x1F);
    return icon(0x06);
}

}  // namespace

uint32_t word_icon_id(const char* text, bool full) {
    std::string t = text ? text : "";
    // tolower is undefined for negative values other than EOF, so the cast keeps bytes above 127
    // valid.
    for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Words match anywhere in the text and their order decides: "par spot" stops here and does not
    // reach the spot test.
    if (has(t, "par")) return icon(0x24);
    if (has(t, "laser")) return icon(0x03);
    if (has(t, "smoke") || has(t, "fog")) return icon(0x0E);
    if (has(t, "haze")) return icon(0x21);
    if (has(t, "mole") || has(t, "blind")) {
        if (has(t, "4") || has(t, "four")) return icon(0x04);
        if (has(t, "2") || has(t, "two")) return icon(0x18);
        return icon(0x0A);
    }
    if (has(t, "strob")) return icon(0x0B);
    if (has(t, "uv")) return icon(0x0D);
    if (has(t, "fan")) return icon(0x13);
    if (has(t, "practical")) return icon(0x14);
    if (has(t, "starcloth")) return icon(0x11);
    if (has(t, "sunstrip")) return icon(0x07);
    if (has(t, "fres")) return icon(0x02);
    if (has(t, "pin")) return icon(0x23);
    if (!full) return 0;
    if (has(t, "spot")) return icon(0x01);
    if (has(t, "wash")) return icon(0x08);
    if (has(t, "beam") || has(t, "sharp")) return icon(0x09);
    if (has(t, "moon") || has(t, "flower") || has(t, "nova")) return icon(0x19);
    if (has(t, "atomic")) return icon(0x0B);
    return 0;
}

uint32_t head_icon_id(uint32_t ch) {
    const ChannelSlot* s = ch ? slot_of(ch) : nullptr;
    const Personality* p = s ? s->personality : nullptr;
    if (!p) return 0;
    switch (p->shape) {
        case 1: return icon(0x01);
        case 2: return icon(0x08);
        case 3: return icon(0x09);
        case 4:
        case 6: return icon(0x26);
        case 17: return 0;
        default: break;
    }
    if (!has_attribute(p, pan_attribute) && has_attribute(p, mix_attributes[0]) && has_attribute(p, mix_attributes[1]) &&
        has_attribute(p, mix_attributes[2]) && (p->options & person_rgb_mixing))
        return led_icon(p, s);
    // The copy is one byte longer than the slot's text field, so it ends in a terminator even when
    // the text fills the field.
    char text[sizeof s->text + 1];
    std::memcpy(text, s->text, sizeof s->text);
    text[sizeof s->text] = 0;
    if (uint32_t by_name = word_icon_id(p->short_name, true)) return by_name;
    // For these makers the head's text is tried without the mover words, and a text that names
    // nothing still gets a fixed icon instead of 0.
    if (strcasecmp(p->manufacturer, "generic") == 0 || strcasecmp(p->manufacturer, "dimmer") == 0) {
        const uint32_t by_text = word_icon_id(text, false);
        return by_text ? by_text : icon(0x24);
    }
    if (uint32_t by_text = word_icon_id(text, true)) return by_text;
    switch (p->shape) {
        case 16: return icon(0x1E);
        case 18:
        case 19: return icon(0x24);
        default: return 0;
    }
}

uint32_t group_icon_id(uint32_t n) {
    const Group* g = group_at(n);
    return g && g->member_count && g->members ? head_icon_id(g->members[0]) : 0;
}
