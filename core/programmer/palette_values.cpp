/*
 * Builds a palette from given attribute values for the selected heads, and copies values between
 * two palettes for those heads. Creation collects all entries first and looks for a slot and
 * memory only when some head qualifies; the palette is filled and sorted before it enters the
 * table, then expanded and announced. The copy changes only entries the target already has and
 * passes the new levels on to whatever refers to it.
 */
#include "core/programmer/palette_values.h"

#include <strings.h>

#include <cstdio>
#include <vector>

#include "core/services/file_access.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/cue_ops.h"
#include "core/programmer/palettes.h"
#include "core/programmer/record_palettes.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/object_store.h"
#include "core/show/subselection.h"

namespace {

constexpr int colour_type = 3, position_type = 2, beam_type = 4;

// Setting 2 expands palettes of each type, 1 only colour and beam, other values none.
bool expands(int type) {
    return palette_options.expand_to_same_type == 2 ||
           (palette_options.expand_to_same_type == 1 && (type == colour_type || type == beam_type));
}

// The offsets of the used attributes on the head's type; false when it lacks one.
bool head_offsets(const Personality* p, const uint32_t (&attributes)[3], uint32_t used, uint16_t (&out)[3]) {
    for (uint32_t k = 0; k < used; ++k) {
        // The range test comes first because the attribute number indexes coarse_channel_of.
        if (attributes[k] >= 64 || p->coarse_channel_of[attributes[k]] == no_channel_index) return false;
        out[k] = p->coarse_channel_of[attributes[k]];
    }
    return true;
}

}  // namespace

uint16_t create_palette_from_values(uint32_t attribute1, uint8_t value1, uint32_t attribute2, uint8_t value2,
                                    uint32_t attribute3, uint8_t value3, const char* name, uint32_t icon) {
    const uint32_t attributes[3] = {attribute1, attribute2, attribute3};
    const uint8_t values[3] = {value1, value2, value3};
    // The first zero ends the list: with attributes 6, 0, 7 only the first counts and the third
    // value is ignored.
    const uint32_t used = attribute2 == 0 ? 1 : attribute3 == 0 ? 2 : 3;
    std::vector<PaletteEntry> entries;
    for (const ChannelSlot* h = selected_head_list.first; h; h = h->next_selected) {
        uint16_t offsets[3];
        if (h->head_offset != 0 || !h->personality || !head_offsets(h->personality, attributes, used, offsets)) continue;
        // The head's first channel plus the offset: a head at 101 with offsets 4 and 5 gives
        // entries for 105 and 106.
        for (uint32_t k = 0; k < used; ++k) entries.push_back({h->channel + offsets[k], values[k], 0, 0});
    }
    if (entries.empty()) return 0;
    // An attribute in neither the colour nor the position mask makes a beam palette.
    const int type = attribute_in(palette_type_attributes(colour_type), attribute1)     ? colour_type
                     : attribute_in(palette_type_attributes(position_type), attribute1) ? position_type
                                                                                         : beam_type;
    // The number 0 is filled in by find_free_palette_slot, so id is complete only after that call.
    uint16_t id = palette_id(type, 0);
    Palette** slot = find_free_palette_slot(id);
    if (!slot) return 0;
    Palette* p = new_palette(uint32_t(entries.size()));
    if (!p) return 0;
    p->id = palette_reference(id);
    p->icon_id = icon;
    set_record_name(p->name, name ? name : "");
    for (size_t i = 0; i < entries.size(); ++i) p->entries[i] = entries[i];
    // Entries arrive in selection order, but find_palette_entry needs channel order.
    sort_palette_entries(p);
    *slot = p;
    if (expands(type)) expand_palette_to_same_head_type(id, ~uint64_t(0));
    // Reading the slot again instead of using p stays right if the expansion put another block
    // there, and running after it covers the entries it added.
    update_palette_attribute_mask(*slot);
    palette_changed(id);
    call_hook(SubsystemHook::mark_all_windows_dirty);
    return id;
}

int copy_palette_values_for_selected_heads(uint16_t target, uint16_t source) {
    Palette** to = palette_slot(target);
    Palette** from = palette_slot(source);
    // Emptied before the checks, so that an old message does not outlive a call that returns 0.
    palette_record_message[0] = 0;
    if (!to || !from || !*to || !*from) return 0;
    Palette* t = *to;
    for (uint32_t i = 0; i < t->entry_count; ++i) {
        PaletteEntry& e = t->entries[i];
        const ChannelSlot* s = slot_of(e.channel);
        if (!s || !s->personality || !(s->selection_flags & SEL_SELECTED) || (s->selection_flags & SEL_EXCLUDED) ||
            !channel_in_element_selection(e.channel))
            continue;
        // Entries the source lacks keep their values, and source channels missing from the target
        // are not added, so the order stands.
        if (const PaletteEntry* src = find_palette_entry(*from, e.channel)) {
            e.level = src->level;
            e.reference = src->reference;
        }
    }
    update_palette_attribute_mask(t);
    palette_changed(target);
    // The levels must be final here, because referring cues, stacks and palettes copy them now.
    update_palette_references(t, target);
    return 1;
}

