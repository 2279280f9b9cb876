// The core headers first: the head type record has a field named like Qt's "slots" keyword.
#include "core/heads/personality.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "console/windows/window_messages.h"

#include <vector>

#include "console/tools/colour_programmer.h"
#include "console/tools/colour_state.h"

ColourProgrammer* colour_programmer = nullptr;

namespace {

enum class MixKind { Rgb, HueSat, Cmy };

MixKind mix_kind(const ChannelSlot& s) {
    const uint32_t options = s.personality ? s.personality->options : 0;
    if (options & person_rgb_mixing) return MixKind::Rgb;
    if (options & person_hsi_mixing) return MixKind::HueSat;
    return MixKind::Cmy;
}

bool is_colour_attribute(uint32_t a) { return a >= 16 && a <= 18; }

}  // namespace

uint8_t colour_channel_byte(uint16_t value, bool fine, bool paired_coarse) {
    if (fine) return uint8_t(value & 0xFF);
    const uint8_t high = uint8_t(value >> 8);
    if (paired_coarse || high == 0xFF || (value & 0xFF) < 0x80) return high;
    return uint8_t(high + 1);
}

ColourProgrammer::ColourProgrammer(ColourState* s) : state(s) {
    connect(state, &ColourState::allColoursChanged, this, &ColourProgrammer::saveToProgrammer);
}

void ColourProgrammer::loadFromProgrammer() {
    loading = true;
    state->clear();
    std::vector<Colour> list;
    std::vector<uint> cells;
    uint16_t acc[3] = {};
    int coarse = 0, fine = 0;
    bool produced = false, first = true;
    uint32_t head = 0;
    MixKind kind = MixKind::Rgb;
    for (ChannelSlot* s = selected_head_first; s; s = s->next_selected) {
        if (first || s->head_number != head) {
            first = false;
            head = s->head_number;
            kind = mix_kind(*s);
            acc[0] = acc[1] = acc[2] = 0;
            coarse = fine = 0;
            produced = false;
        }
        if (s->selection_flags & SEL_EXCLUDED) continue;
        const uint8_t byte = (s->selection_flags & SEL_IN_PROGRAMMER) ? s->value : uint8_t(channel_readback_value(s->channel) >> 8);
        if (is_colour_attribute(s->attribute)) {
            uint16_t& a = acc[s->attribute - 16];
            if (s->patch_flags & patch_fine) a = uint16_t(a | byte), ++fine;
            else a = uint16_t(a | (byte << 8)), ++coarse;
        }
        Colour c;
        if (kind == MixKind::Cmy && coarse == 3 && (fine == 0 || fine == 3)) c.setCmy(acc[0], acc[1], acc[2]);
        else if (kind == MixKind::Rgb && coarse == 3 && (fine == 0 || fine == 3)) c.setRgb(acc[0], acc[1], acc[2]);
        else if (kind == MixKind::HueSat && coarse == 2) c.setHsv(uint16_t(uint32_t(acc[0]) * 36000 / 65535), acc[1], 65535);
        if (c.isNull) continue;
        list.push_back(c);
        if (!produced) cells.push_back(1);
        else ++cells.back();
        produced = true;
        acc[0] = acc[1] = acc[2] = 0;
        coarse = fine = 0;
    }
    state->addColourBulk(&list);
    state->addMulti(&cells);
    state->calculateMode();
    loading = false;
}

void ColourProgrammer::saveToProgrammer() {
    if (loading) return;
    size_t i = 0;
    int written = 0;
    uint32_t head = 0;
    bool first = true;
    for (ChannelSlot* s = selected_head_first; s; s = s->next_selected) {
        if (first || s->head_number != head) first = false, head = s->head_number, written = 0;
        if (s->selection_flags & SEL_EXCLUDED) continue;
        const Colour c = state->colourAt(i);
        if (c.isNull || !is_colour_attribute(s->attribute)) continue;
        const MixKind kind = mix_kind(*s);
        uint16_t v;
        if (kind == MixKind::HueSat) {
            if (s->attribute == 18) continue;
            v = s->attribute == 16 ? c.hue16() : c.saturation;
        } else {
            const uint16_t rgb = s->attribute == 16 ? c.red : s->attribute == 17 ? c.green : c.blue;
            v = kind == MixKind::Rgb ? rgb : uint16_t(65535 - rgb);
        }
        const bool fine = (s->patch_flags & patch_fine) && !(s->patch_flags & patch_coarse);
        set_channel_programmer_value(s->channel, colour_channel_byte(v, fine, s->patch_flags & patch_coarse), nullptr);
        if (fine) continue;
        if (++written == (kind == MixKind::HueSat ? 2 : 3)) ++i, written = 0;
    }
    mark_window_dirty(9);
}
