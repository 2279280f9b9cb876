/*
 * Builds new cues from existing show data and puts them in the cue table. Both entry points check
 * the source and the target slot first, collect channel entries in a vector, sort them by channel
 * and pass them to one storing helper. That helper allocates the cue and fills in entries, times,
 * name and flags before the table points at it, so a failed allocation leaves the slot empty.
 */
#include "core/programmer/cues_from_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/show_records.h"
#include "core/show/subselection.h"

namespace {

// The range test has to come first because number indexes the table; 0 and anything above
// max_cue_number are refused.
bool free_cue_slot(uint32_t number) { return number >= 1 && number <= max_cue_number && !cue_table[number]; }

// The new cue takes the programmer's times; the next scan of changed cues gives it to the engine
// and the peer consoles.
Cue* store_new_cue(uint32_t number, const std::vector<CueEntry>& entries, const char* name) {
    Cue* cue = new_cue(uint16_t(number), uint32_t(entries.size()), 0);
    if (!cue) return nullptr;
    if (!entries.empty()) std::memcpy(cue->entries, entries.data(), entries.size() * sizeof(CueEntry));
    if (programmer_cue) copy_time_block(*cue, *programmer_cue);
    // A fixed number of bytes is copied whatever the length of the text, so name must point at a
    // buffer at least that long.
    std::memcpy(cue->name, name, sizeof cue->name - 1);
    cue->name[sizeof cue->name - 1] = 0;
    recalc_cue_max_times(cue);
    cue->flags |= cue_flag_changed | cue_flag_sync_pending;
    cue_table[number] = cue;
    return cue;
}

// The channel that carries a head's intensity: its intensity channel, else the virtual dimmer of
// its colour mix, else the head's own first channel.
uint32_t intensity_channel_of(uint32_t start) {
    const ChannelSlot* head = slot_of(start);
    if (!head || !head->personality) return start;
    // The personality gives an offset from the head's start: start 101 with offset 3 yields
    // channel 104.
    const uint16_t offset = head->personality->coarse_channel_of[0];
    if (offset != no_channel_index) return start + offset;
    const uint32_t count = head_channel_count(start);
    for (uint32_t k = 0; k < count; ++k)
        if (const ChannelSlot* c = slot_of(start + k); c && (c->attribute & 63) == 16 && c->vdim_link) return c->vdim_link;
    return start;
}

}  // namespace

int make_cue_from_palette(uint16_t id, uint32_t number) {
    Palette** slot = palette_slot(id);
    if (!slot || !*slot || !free_cue_slot(number)) return 0;
    const Palette* p = *slot;
    std::vector<CueEntry> entries;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (!s->personality || (s->selection_flags & prog_out_of_step) || !channel_in_element_selection(s->channel) ||
            !passes_programmer_filter(*s))
            continue;
        const uint32_t i = palette_entry_index_for_channel(s->channel, p);
        // An index at or past entry_count means the palette has nothing for this channel. The
        // entry keeps both the level and the reference to the palette it came from.
        if (i < p->entry_count) entries.push_back(CueEntry{s->channel, p->entries[i].level, 0, palette_reference(id)});
    }
    std::sort(entries.begin(), entries.end(), [](const CueEntry& a, const CueEntry& b) { return a.channel < b.channel; });
    Cue* cue = store_new_cue(number, entries, p->name);
    if (!cue) return 0;
    cue->icon_id = p->icon_id;
    return 1;
}

int make_cue_from_group(uint32_t group, uint32_t number) {
    const Group* g = group >= 1 && group <= max_groups ? group_table[group] : nullptr;
    if (!g || !g->member_count || !g->members || !free_cue_slot(number)) return 0;
    std::vector<CueEntry> entries;
    // These entries carry a plain level with no palette reference.
    for (uint32_t m = 0; m < g->member_count; ++m) entries.push_back(CueEntry{intensity_channel_of(g->members[m]), 255, 0, 0});
    std::sort(entries.begin(), entries.end(), [](const CueEntry& a, const CueEntry& b) { return a.channel < b.channel; });
    return store_new_cue(number, entries, g->name) ? 1 : 0;
}
