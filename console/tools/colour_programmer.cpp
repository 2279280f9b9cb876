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
bool is_colour_attribute(uint32_t a) { return a >= 16 && a <= 18; }
}  // namespace

// Red, green and blue win if a head type has both options set; a head without a type record counts
// as cyan, magenta and yellow.
void HeadColourGatherer::start(const ChannelSlot& s) {
    const uint32_t options = s.personality ? s.personality->options : 0;
    kind = (options & person_rgb_mixing) ? Kind::Rgb : (options & person_hsi_mixing) ? Kind::HueSat : Kind::Cmy;
    clear();
}

// Bytes are merged with OR, so clear() must run between cells. Coarse 0x12 and fine 0xC0 give
// 0x12C0 in either order.
bool HeadColourGatherer::add(const ChannelSlot& s, uint8_t byte) {
    if (!is_colour_attribute(s.attribute)) return false;
    uint16_t& a = acc[s.attribute - 16];
    if (s.patch_flags & patch_fine) a = uint16_t(a | byte), ++fine;
    else a = uint16_t(a | (byte << 8)), ++coarse;
    return true;
}

Colour HeadColourGatherer::make(bool whole) const {
    Colour c;
    // With coarse and fine channels alternating, the third coarse byte arrives when fine is 2, so
    // a whole group waits for the last fine byte.
    const bool fines_ok = !whole || fine == 0 || fine == 3;
    if (kind == Kind::Cmy && coarse == 3 && fines_ok) c.setCmy(acc[0], acc[1], acc[2]);
    else if (kind == Kind::Rgb && coarse == 3 && fines_ok) c.setRgb(acc[0], acc[1], acc[2]);
    else if (kind == Kind::HueSat && (whole ? coarse == 2 : coarse >= 2))
        c.setHsv(uint16_t(uint32_t(acc[0]) * 36000 / 65535), acc[1], 65535);
    return c;
}

uint8_t colour_channel_byte(uint16_t value, bool fine, bool paired_coarse) {
    if (fine) return uint8_t(value & 0xFF);
    const uint8_t high = uint8_t(value >> 8);
    // A paired coarse byte is not rounded, because its fine channel carries the rest: rounding
    // 0x12C0 would put out 0x13C0. The 0xFF test keeps the addition from wrapping to 0.
    if (paired_coarse || high == 0xFF || (value & 0xFF) < 0x80) return high;
    return uint8_t(high + 1);
}

ColourProgrammer::ColourProgrammer(ColourState* s) : state(s) {
    connect(state, &ColourState::allColoursChanged, this, &ColourProgrammer::saveToProgrammer);
}

void ColourProgrammer::loadFromProgrammer() {
    // Keeps saveToProgrammer() from writing if a listener changes the state while it is being
    // replaced.
    loading = true;
    state->clear();
    std::vector<Colour> list;
    std::vector<uint> cells;
    HeadColourGatherer head_colour;
    bool produced = false, first = true;
    uint32_t head = 0;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (first || s->head_number != head) {
            first = false;
            head = s->head_number;
            head_colour.start(*s);
            produced = false;
        }
        if (s->selection_flags & SEL_EXCLUDED) continue;
        // The readback is 16 bits wide; its high byte is taken to match the programmer's 8-bit
        // value.
        const uint8_t byte = (s->selection_flags & SEL_IN_PROGRAMMER) ? s->value : uint8_t(channel_readback_values(s->channel) >> 8);
        head_colour.add(*s, byte);
        const Colour c = head_colour.make(true);
        if (c.isNull) continue;
        list.push_back(c);
        // A head enters the list with its first whole colour, so heads without one are left out
        // and the counts add up to the number of colours.
        if (!produced) cells.push_back(1);
        else ++cells.back();
        produced = true;
        head_colour.clear();
    }
    state->addColourBulk(&list);
    state->addMulti(&cells);
    // Comes last, as it reads both the colours and the cell counts.
    state->calculateMode();
    loading = false;
}

void ColourProgrammer::saveToProgrammer() {
    if (loading) return;
    size_t i = 0;
    int written = 0;
    uint32_t head = 0;
    bool first = true;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        // The count restarts with each head, so leftover channels of one head cannot complete a
        // cell of the next.
        if (first || s->head_number != head) first = false, head = s->head_number, written = 0;
        if (s->selection_flags & SEL_EXCLUDED) continue;
        const Colour c = state->colourAt(i);
        if (c.isNull || !is_colour_attribute(s->attribute)) continue;
        HeadColourGatherer mixing;
        mixing.start(*s);
        const auto kind = mixing.kind;
        uint16_t v;
        if (kind == HeadColourGatherer::Kind::HueSat) {
            // Only hue and saturation are written to these heads; intensity is left alone.
            if (s->attribute == 18) continue;
            v = s->attribute == 16 ? c.hue16() : c.saturation;
        } else {
            const uint16_t rgb = s->attribute == 16 ? c.red : s->attribute == 17 ? c.green : c.blue;
            // Cyan, magenta and yellow are the complements: full red, 65535, gives cyan 0.
            v = kind == HeadColourGatherer::Kind::Rgb ? rgb : uint16_t(65535 - rgb);
        }
        const bool fine = (s->patch_flags & patch_fine) && !(s->patch_flags & patch_coarse);
        set_channel_programmer_value(s->channel, colour_channel_byte(v, fine, s->patch_flags & patch_coarse), nullptr);
        if (fine) continue;
        // The next colour is taken after two coarse channels for hue and saturation, or three
        // otherwise.
        if (++written == (kind == HeadColourGatherer::Kind::HueSat ? 2 : 3)) ++i, written = 0;
    }
    mark_window_dirty(9);
}
