#include "core/programmer/palette_table.h"

#include "core/input/command_line_messages.h"
#include "core/services/record_memory.h"
#include "core/show/channel_slots.h"

#include <algorithm>
#include <cstdlib>

Palette* palette_tables[palette_type_count][palette_slots];

Palette* new_palette(uint32_t n) {
    // One block: the header, then room for the n entries.
    Palette* p = static_cast<Palette*>(alloc_record_block(1, sizeof(Palette) + size_t(n) * sizeof(PaletteEntry)));
    if (!p) {
        post_command_line_message("Out of space for pf data", true);
        return nullptr;
    }
    p->entries = reinterpret_cast<PaletteEntry*>(p + 1);
    p->entry_count = p->capacity = n;
    p->change_count = 1;
    return p;
}

void free_palette(Palette* palette) { std::free(palette); }

Palette** palette_slot(uint16_t id) {
    int type = (id >> 12) & 7;
    int number = id & 0xFFF;
    if (type < 1 || type > palette_type_count || number < 1 || number > palette_slots) return nullptr;
    return &palette_tables[type - 1][number - 1];
}

const PaletteEntry* palette_entry_for_channel(uint32_t channel, uint16_t reference) {
    Palette** slot = palette_slot(reference);
    if (!slot || !*slot || !(*slot)->entries) return nullptr;
    const Palette* p = *slot;
    const PaletteEntry* end = p->entries + p->entry_count;
    const PaletteEntry* e = std::lower_bound(static_cast<const PaletteEntry*>(p->entries), end, channel,
                                             [](const PaletteEntry& a, uint32_t ch) { return a.channel < ch; });
    return (e != end && e->channel == channel) ? e : nullptr;
}

uint8_t palette_value_for_channel(uint32_t channel, uint16_t reference) {
    const PaletteEntry* e = palette_entry_for_channel(channel, reference);
    return e ? e->level : 0;
}

void sort_palette_entries(Palette* palette) {
    if (!palette || !palette->entries) return;
    std::stable_sort(palette->entries, palette->entries + palette->entry_count,
                     [](const PaletteEntry& a, const PaletteEntry& b) { return a.channel < b.channel; });
    rebuild_palette_channel_index(palette);
}

int rebuild_palette_channel_index(Palette* palette) {
    if (!palette || !palette->entries || palette->entry_count < 2) return 1;
    // The entries are in channel order with equal channels in their first order: the last of each
    // run is the later value, and the one a lookup by channel must find.
    uint32_t kept = 0;
    const uint32_t n = palette->entry_count;
    for (uint32_t i = 0; i < n; ++i)
        if (i + 1 == n || palette->entries[i + 1].channel != palette->entries[i].channel)
            palette->entries[kept++] = palette->entries[i];
    palette->entry_count = kept;
    return kept == n ? 1 : 0;
}

void update_palette_attribute_mask(Palette* palette) {
    if (!palette) return;
    palette->attribute_mask = 0;
    for (uint32_t i = 0; i < palette->entry_count; ++i)
        if (const ChannelSlot* s = slot_of(palette->entries[i].channel); s && s->personality)
            palette->attribute_mask |= uint64_t(1) << (s->attribute & 63);
    if (palette->entry_count)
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
