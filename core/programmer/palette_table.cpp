/*
 * Owns the palette tables: allocates and frees palettes, turns ids into slots and brings entries
 * into the state the lookups need. A palette is reached through its table slot, and its header and
 * entries are freed together. Lookups bisect on the channel, so code that fills entries in another
 * order calls sort_palette_entries first. The attribute mask and flag bit 0 are derived from the
 * entries and are only right after update_palette_attribute_mask has run on them.
 */
#include "core/programmer/palette_table.h"

#include "core/input/command_line_messages.h"
#include "core/services/record_memory.h"
#include "core/show/channel_slots.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

Palette* palette_tables[palette_type_count][palette_slots];

Palette* new_palette(uint32_t n) {
    // One block: the header, then room for the n entries.
    Palette* p = static_cast<Palette*>(alloc_record_block(1, sizeof(Palette) + size_t(n) * sizeof(PaletteEntry)));
    if (!p) {
        post_command_line_message("Out of space for pf data", true);
        return nullptr;
    }
    // The entries start right behind the header, so this pointer is never freed by itself and must
    // not be carried along when a header is copied into another block.
    p->entries = reinterpret_cast<PaletteEntry*>(p + 1);
    p->entry_count = p->capacity = n;
    p->change_count = 1;
    return p;
}

void free_palette(Palette* palette) { std::free(palette); }

Palette** palette_slot(uint16_t id) {
    // Bits 12 to 14 hold the type and the low 12 bits the number; the top bit is ignored. 0x3005
    // is type 3, number 5, and gives palette_tables[2][4].
    int type = (id >> 12) & 7;
    int number = id & 0xFFF;
    if (type < 1 || type > palette_type_count || number < 1 || number > palette_slots) return nullptr;
    return &palette_tables[type - 1][number - 1];
}

int compare_palette_entries(const PaletteEntry& a, const PaletteEntry& b) {
    return a.channel < b.channel ? -1 : a.channel > b.channel ? 1 : 0;
}

const PaletteEntry* palette_entry_for_channel(uint32_t channel, uint16_t reference) {
    Palette** slot = palette_slot(reference);
    if (!slot || !*slot || !(*slot)->entries) return nullptr;
    const Palette* p = *slot;
    const PaletteEntry* end = p->entries + p->entry_count;
    const PaletteEntry key{channel, 0, 0, 0};
    const PaletteEntry* e = std::lower_bound(static_cast<const PaletteEntry*>(p->entries), end, key,
                                             [](const PaletteEntry& a, const PaletteEntry& b) {
                                                 return compare_palette_entries(a, b) < 0;
                                             });
    return (e != end && compare_palette_entries(*e, key) == 0) ? e : nullptr;
}

uint8_t palette_value_for_channel(uint32_t channel, uint16_t reference) {
    if (const PaletteEntry* e = palette_entry_for_channel(channel, reference)) return e->level;
    Palette** slot = palette_slot(reference);
    if (!slot || !*slot || !(*slot)->entries) return 0;
    const Palette* p = *slot;
    for (uint32_t i = 0; i < p->entry_count; ++i)
        if (p->entries[i].channel == channel) return p->entries[i].level;
    // A stored level of 0 gives the same result; palette_entry_for_channel tells the two apart.
    return 0;
}

namespace {

// From the last entry to the first, every earlier entry of a channel already seen goes; the
// others keep their order. 1 when none went.
int drop_earlier_duplicate_entries(Palette* palette) {
    if (!palette || !palette->entries || palette->entry_count < 2) return 1;
    const uint32_t n = palette->entry_count;
    std::unordered_set<uint32_t> seen;
    std::vector<bool> keep(n, false);
    uint32_t kept = 0;
    // Walking down meets the last entry of a channel first, so that one is kept: channels 5, 7, 5
    // keep indexes 1 and 2.
    for (uint32_t i = n; i-- > 0;)
        if (seen.insert(palette->entries[i].channel).second) keep[i] = true, ++kept;
    if (kept == n) return 1;
    uint32_t to = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (keep[i]) palette->entries[to++] = palette->entries[i];
    // Only the count shrinks. The block and its capacity stay, which leaves room for appended
    // entries.
    palette->entry_count = kept;
    return 0;
}

}  // namespace

void sort_palette_entries(Palette* palette) {
    if (!palette || !palette->entries) return;
    // The sort must be stable for the later duplicate to win: channel/level pairs 7/10, 5/20, 7/30
    // become 5/20, 7/10, 7/30, and the next step drops 7/10.
    std::stable_sort(palette->entries, palette->entries + palette->entry_count,
                     [](const PaletteEntry& a, const PaletteEntry& b) { return compare_palette_entries(a, b) < 0; });
    drop_earlier_duplicate_entries(palette);
}

int rebuild_palette_channel_index(uint16_t id) {
    Palette** slot = palette_slot(id);
    // This does not sort; the remaining entries keep the order they had.
    return slot ? drop_earlier_duplicate_entries(*slot) : 1;
}

void update_palette_attribute_mask(Palette* palette) {
    if (!palette) return;
    palette->attribute_mask = 0;
    bool refers = false;
    for (uint32_t i = 0; i < palette->entry_count; ++i) {
        // An entry whose channel has no head type adds no bit, so the mask reflects the patch at
        // the time of the call.
        if (const ChannelSlot* s = slot_of(palette->entries[i].channel); s && s->personality)
            palette->attribute_mask |= uint64_t(1) << (s->attribute & 63);
        if (palette->entries[i].reference) refers = true;
    }
    if (refers)
        palette->flags |= 1;
    else
        palette->flags &= uint16_t(~1u);
}

void clear_palette_tables() {
    for (auto& table : palette_tables)
        for (auto& p : table) {
            free_palette(p);
            p = nullptr;
        }
}
