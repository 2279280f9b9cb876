/*
 * Steps the heads in the programmer through the colour palettes in use among heads of their own
 * type. A first pass over the patched heads collects each type's references, and a second moves
 * each matching channel to its neighbour in that list. The passes must stay apart: stepping while
 * collecting would add already stepped references to the lists.
 */
#include "core/programmer/colour_palette_steps.h"

#include <algorithm>
#include <vector>

#include "core/heads/personality.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"

namespace {

constexpr size_t max_types = 10, max_palettes = 10;

struct TypePalettes {
    const Personality* type = nullptr;
    std::vector<uint16_t> references;   // in the order the heads showed them
};

// A head counts by its first channel alone, so the flag is read from that slot.
bool head_start_in_programmer(const ChannelSlot& s) {
    return s.personality && s.head_start == s.channel && (s.selection_flags & prog_in_programmer);
}

// The channel that names a head's colour: its first colour mix channel, else its colour wheel.
uint32_t colour_channel(const ChannelSlot& start) {
    const Personality* p = start.personality;
    const uint16_t mix = p->coarse_channel_of[16];
    const uint16_t offset = mix != no_channel_index ? mix : p->coarse_channel_of[6];
    return offset == no_channel_index ? 0 : start.channel + offset;
}

TypePalettes* list_of(std::vector<TypePalettes>& lists, const Personality* type) {
    for (TypePalettes& l : lists)
        if (l.type == type) return &l;
    return nullptr;
}

}  // namespace

void programmer_step_key(int direction) {
    if (!patched_head_list) return;
    std::vector<TypePalettes> lists;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!head_start_in_programmer(*s)) continue;
        TypePalettes* l = list_of(lists, s->personality);
        if (!l) {
            // Heads of an eleventh type are skipped, but the walk goes on, as later heads may
            // belong to a listed type.
            if (lists.size() == max_types) continue;
            lists.push_back(TypePalettes{s->personality, {}});
            l = &lists.back();
        }
        const ChannelSlot* c = slot_of(colour_channel(*s));
        if (!c || !(c->programmer_half & palette_reference_bit)) continue;
        std::vector<uint16_t>& refs = l->references;
        if (refs.size() < max_palettes && std::find(refs.begin(), refs.end(), c->programmer_half) == refs.end())
            refs.push_back(c->programmer_half);
    }
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!head_start_in_programmer(*s)) continue;
        const TypePalettes* l = list_of(lists, s->personality);
        if (!l || l->references.empty()) continue;
        const std::vector<uint16_t>& refs = l->references;
        const uint32_t count = head_channel_count(s->channel);
        // All of the head's channels are tried, so every channel that holds a listed reference
        // steps, not just the one that named the colour.
        for (uint32_t k = 0; k < count; ++k) {
            ChannelSlot* c = slot_of(s->channel + k);
            if (!c) continue;
            const auto at = std::find(refs.begin(), refs.end(), c->programmer_half);
            if (at == refs.end()) continue;
            const size_t i = size_t(at - refs.begin());
            // With three references, index 2 steps forward to 3 % 3 = 0 and index 0 steps back to
            // (0 + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned index from going below
            // zero.
            const uint16_t next = refs[direction ? (i + 1) % refs.size() : (i + refs.size() - 1) % refs.size()];
            Palette** slot = palette_slot(uint16_t(next & ~palette_reference_bit));
            const PaletteEntry* e = slot && *slot ? find_palette_entry(*slot, c->channel) : nullptr;
            // A channel the next palette does not cover keeps both its level and its old
            // reference.
            if (!e) continue;
            c->value = e->level;
            c->programmer_half = next;
            mark_channel_for_recalc(c->channel);
        }
    }
    request_programmer_update(0);
    programmer_sync_flags.display_changed = true;
    programmer_sync_flags.values_changed = true;
}
