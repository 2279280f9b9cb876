// The core headers first: the head type record has a field named like Qt's "slots" keyword.
#include "core/heads/attributes.h"
#include "core/programmer/palette_table.h"
#include "core/show/channel_slots.h"

#include "console/tools/colour_palette_list.h"
#include "console/tools/colour_programmer.h"

namespace {

constexpr int colour_palettes = 2;

const Palette* palette_at(unsigned i) { return i < unsigned(palette_slots) ? palette_tables[colour_palettes][i] : nullptr; }

const PaletteEntry* entry_for(const Palette& p, uint32_t channel) {
    for (uint32_t k = 0; k < p.entry_count; ++k)
        if (p.entries[k].channel == channel) return &p.entries[k];
    return nullptr;
}

}  // namespace

QString ColourPaletteList::name(unsigned i) {
    const Palette* p = palette_at(i);
    // Names are kept as the console's windows show them: UTF-8.
    if (p && p->name[0]) return QString::fromUtf8(p->name, int(qstrnlen(p->name, sizeof p->name)));
    return QString("C%1").arg(i + 1);
}

Colour ColourPaletteList::colour(unsigned i) {
    const Palette* p = palette_at(i);
    if (!p) return Colour();
    const uint32_t mask[2] = {uint32_t(p->attribute_mask), uint32_t(p->attribute_mask >> 32)};
    if (!attribute_bit_test(16, mask) || !attribute_bit_test(17, mask)) return Colour();
    HeadColourGatherer g;
    // The selected heads first: the colour this palette gives them.
    bool found = false;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (s == selected_head_list.first) g.start(*s);
        if (s->attribute >= 16 && s->attribute <= 18 && !(s->patch_flags & patch_24bit))
            if (const PaletteEntry* e = entry_for(*p, s->channel)) found = g.add(*s, e->level) || found;
        const ChannelSlot* next = s->next_selected;
        if (!next || next->head_number != s->head_number) {
            if (found) {
                const Colour c = g.make(false);
                if (!c.isNull) return c;
            }
            found = false;
            if (next) g.start(*next);
        }
    }
    // Otherwise the palette's own channels, head by head.
    for (uint32_t k = 0; k < p->entry_count; ++k) {
        const ChannelSlot* s = slot_of(p->entries[k].channel);
        if (!s) continue;
        if (k == 0 || !slot_of(p->entries[k - 1].channel) || slot_of(p->entries[k - 1].channel)->head_number != s->head_number)
            g.start(*s);
        // The same channels as the selection's walk: none of a 24-bit colour head.
        if (!(s->patch_flags & patch_24bit)) g.add(*s, p->entries[k].level);
        const ChannelSlot* next = k + 1 < p->entry_count ? slot_of(p->entries[k + 1].channel) : nullptr;
        if (!next || next->head_number != s->head_number) {
            const Colour c = g.make(false);
            if (!c.isNull) return c;
        }
    }
    return Colour();
}
