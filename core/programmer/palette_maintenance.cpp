/*
 * Copies and moves palettes between numbers and edits single channels across all palette tables. A
 * move is a copy, then a renumbering of the references held in cues, cue stacks, other palettes
 * and the execute grid, and last the removal of the old palette. The channel functions go through
 * each_palette and change entries in place or through the palette's slot, because adding an entry
 * can replace the whole block.
 */
#include "core/programmer/palette_maintenance.h"

#include <algorithm>
#include <cstring>

#include "core/input/command_line_messages.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_seam.h"
#include "core/show/show_link_seam.h"

namespace {

// The callback gets the table slot itself by reference, so a function that reallocates the palette
// can store the new block there.
template <typename F>
void each_palette(F f) {
    for (auto& table : palette_tables)
        for (Palette*& p : table)
            if (p) f(p);
}

}  // namespace

int copy_palette(uint16_t a, uint16_t b) {
    const int type = palette_type_of(a);
    if (type != palette_type_of(b) || !palette_type_valid(type)) return 0;
    Palette** from = palette_slot(a);
    Palette** to = palette_slot(b);
    if (!from || !to) return 0;
    if (!*from) {
        show_message("Source is empty", true);
        return 0;
    }
    // A copy onto the same number ends here too, since its own slot is filled.
    if (*to) {
        show_message("Destination is not empty", true);
        return 0;
    }
    const Palette* src = *from;
    // Room is taken for the entries in use, not for the source's capacity, so the copy starts full
    // and the first entry added later makes set_palette_entry allocate a larger block.
    Palette* p = new_palette(src->entry_count);
    if (!p) return 0;
    std::copy(src->entries, src->entries + src->entry_count, p->entries);
    std::memcpy(p->name, src->name, sizeof p->name);
    p->icon_id = src->icon_id;
    p->flags = src->flags;
    p->attribute_mask = src->attribute_mask;
    // The id must not come from the source: later edits announce the palette by p->id and would
    // name the wrong one.
    p->id = palette_reference(uint16_t(b & 0x7fff));
    p->change_count = 1;
    *to = p;
    palette_changed(b);
    return 1;
}

int move_palette(uint16_t a, uint16_t b) {
    if (!palette_type_valid(palette_type_of(a))) return 0;
    // A refused copy moves nothing: 0, so that its message stays in sight.
    if (!copy_palette(a, b)) return 0;
    // This has to precede the removal. Removing a palette turns the entries that still refer to it
    // into hard values, so they must point at the new number by then.
    renumber_palette_references(a, b);
    playback_hooks().send_remove_palette(uint16_t(a & 0x7fff));
    remove_attributes_from_palette(a, ~uint64_t(0));
    return 1;
}

void renumber_palette_references(uint16_t old_id, uint16_t new_id) {
    const uint16_t from = palette_reference(old_id), to = palette_reference(new_id);
    const uint32_t old_number = old_id & 0xfff, new_number = new_id & 0xfff;
    for (uint16_t n = 1; n <= max_cue_number; ++n) {
        Cue* cue = cue_table[n];
        if (!cue) continue;
        bool changed = false;
        for (uint32_t i = 0; i < cue->entry_count; ++i)
            if (cue->entries[i].reference == from) cue->entries[i].reference = to, changed = true;
        // Palette FX name their palettes by number in their ten slots.
        uint16_t k = 0;
        for (FxInstance* fx = cue->fx_list; fx && k < cue->fx_count; fx = fx->next, ++k) {
            if (!fx->wave || !(fx->wave->flags & wave_palette_class)) continue;
            for (uint32_t& slot : fx->fx_palettes)
                if (slot == old_number) slot = new_number, changed = true;
        }
        if (changed) cue->flags |= cue_flag_changed | cue_flag_sync_pending;
    }
    for (uint16_t n = 1; n <= max_cue_stack_number; ++n) {
        CueStack* stack = cue_stack_table[n];
        if (!stack) continue;
        if (OverrideList* l = stack->override_list)
            for (uint32_t i = 0; i < l->count; ++i)
                if (l->entries[i].reference == from) l->entries[i].reference = to;
        cue_stack_changed(n);
    }
    each_palette([&](Palette* p) {
        for (uint32_t i = 0; i < p->entry_count; ++i)
            if (p->entries[i].reference == from) p->entries[i].reference = to;
    });
    // Execute-grid palette items count from 0.
    static const uint16_t exec_kind_of_type[] = {0, 15, 8, 6, 7};
    const int type = palette_type_of(old_id);
    // A number of 0 would wrap to 4294967295 when 1 is subtracted, so both must be nonzero.
    // Palette 5 moved to 8 is item 4 moved to 7.
    if (palette_type_valid(type) && old_number && new_number)
        playback_hooks().renumber_exec_grid_items(exec_kind_of_type[type], old_number - 1, new_number - 1);
}

void remap_channel_values_in_palettes(uint32_t channel, const uint8_t table[256]) {
    // The old level is the index, so 256 elements cover each possible byte: with table[10] = 200,
    // an entry at 10 goes to 200.
    each_palette([&](Palette* p) {
        for (uint32_t i = 0; i < p->entry_count; ++i)
            if (p->entries[i].channel == channel) p->entries[i].level = table[p->entries[i].level];
    });
}

int remove_channel_from_all_palettes(uint32_t channel) {
    each_palette([&](Palette*& p) { remove_channel_from_palette(channel, &p); });
    return 1;
}

int copy_channel_in_all_palettes(uint32_t from, uint32_t to) {
    if (from == to) return 1;
    each_palette([&](Palette*& p) {
        const PaletteEntry* end = p->entries + p->entry_count;
        // A plain walk finds the channel even when the entries are not in order.
        const PaletteEntry* e = std::find_if(static_cast<const PaletteEntry*>(p->entries), end,
                                             [&](const PaletteEntry& x) { return x.channel == from; });
        // Level and reference are passed by value, which matters because set_palette_entry may
        // free the block e points into.
        if (e != end) set_palette_entry(to, e->level, e->reference, &p);
    });
    return 1;
}
