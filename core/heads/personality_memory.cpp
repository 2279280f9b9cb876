/*
 * Allocates head types and their parts as separate heap blocks and frees them again. Channels,
 * ranges, slots and element entries are plain arrays hung on the head type, while presets and
 * macros form linked lists whose payload lies in the same block as the record. The caller attaches
 * the parts and sets their counts, and the frees go by those counts, so pointers and counts have
 * to change together.
 */
#include "core/heads/personality_memory.h"

#include <cstdlib>
#include <cstring>

#include "core/input/show_heap.h"

// Records the channel count without allocating channels: the caller attaches an array of n
// entries. Until the channels are finalised, all 64 attributes map to no channel.
Personality* new_personality(uint16_t n) {
    Personality* p = show_record<Personality>(0, "person");
    if (!p) return nullptr;
    p->channel_count = n;
    p->dmx_min = 1;
    p->dmx_max = 512;
    p->dmx_divby = 1;
    p->usage_count = 0;
    p->channels = nullptr;
    p->next = nullptr;
    p->change_counter = 1;
    for (int a = 0; a < 64; ++a) p->coarse_channel_of[a] = p->fine_channel_of[a] = no_channel_index;
    std::memset(p->encoder_attribute, 0xff, sizeof p->encoder_attribute);
    return p;
}

PersonalityChannel* new_personality_channels(uint16_t n) {
    PersonalityChannel* c = static_cast<PersonalityChannel*>(show_block(sizeof(PersonalityChannel) * n, "person"));
    for (uint16_t i = 0; c && i < n; ++i) c[i].type = channel_ltp;
    return c;
}

AttributeRange* new_attribute_ranges(uint16_t n) {
    return static_cast<AttributeRange*>(show_block(sizeof(AttributeRange) * n, "personality range"));
}

// One block holds the record and its n entries, so a single free releases both and entries must
// never be freed on its own.
PersonalityPreset* new_personality_preset(uint16_t n) {
    PersonalityPreset* p = show_record<PersonalityPreset>(n * sizeof(PresetEntry), "preset");
    if (!p) return nullptr;
    p->entry_count = n;
    p->entries = block_after<PresetEntry>(p, sizeof(PersonalityPreset));
    return p;
}

PersonalityMacro* new_personality_macro(uint16_t n) {
    PersonalityMacro* m = show_record<PersonalityMacro>(n, "macro");
    if (!m) return nullptr;
    m->data = block_after<uint8_t>(m, sizeof(PersonalityMacro));
    return m;
}

MultiPatchSlot* new_multi_patch_slots(uint16_t n) {
    return static_cast<MultiPatchSlot*>(show_block(sizeof(MultiPatchSlot) * n, "multi patch"));
}

PersonalityElement* new_personality_elements(uint16_t n) {
    return static_cast<PersonalityElement*>(show_block(sizeof(PersonalityElement) * n, "personality element"));
}

void free_personality_preset(PersonalityPreset* preset) { std::free(preset); }
void free_personality_macro(PersonalityMacro* macro) { std::free(macro); }
void free_personality_channels(PersonalityChannel* channels) { std::free(channels); }
void free_attribute_ranges(AttributeRange* ranges) { std::free(ranges); }
void free_multi_patch_slots(MultiPatchSlot* slots) { std::free(slots); }
void free_personality_elements(PersonalityElement* elements) { std::free(elements); }

namespace {
// The next pointer is read before its record is freed. A walk ends at the count or at a null link,
// whichever comes first.
void free_presets_and_macros(Personality* p) {
    PersonalityPreset* pr = p->presets;
    for (uint16_t i = 0; pr && i < p->preset_count; ++i) {
        PersonalityPreset* next = pr->next;
        free_personality_preset(pr);
        pr = next;
    }
    PersonalityMacro* m = p->macros;
    for (uint16_t i = 0; m && i < p->macro_count; ++i) {
        PersonalityMacro* next = m->next;
        free_personality_macro(m);
        m = next;
    }
}
}  // namespace

void free_personality(Personality* p) {
    if (!p) return;
    if (p->range_count) free_attribute_ranges(p->ranges);
    free_presets_and_macros(p);
    if (p->slot_count) free_multi_patch_slots(p->slots);
    free_personality_channels(p->channels);
    if (p->element_entry_count) free_personality_elements(p->element_entries);
    std::free(p);
}

// Keeps the channels and element entries. The lists are freed before their counts are zeroed,
// since the walk uses them, and each channel's range index is cleared because it would point into
// the freed ranges.
int clear_personality_contents(Personality* p) {
    if (!p) return 0;
    free_attribute_ranges(p->ranges);
    free_presets_and_macros(p);
    free_multi_patch_slots(p->slots);
    p->ranges = nullptr;
    p->presets = nullptr;
    p->macros = nullptr;
    p->slots = nullptr;
    p->range_count = p->preset_count = p->macro_count = p->slot_count = 0;
    for (uint16_t i = 0; p->channels && i < p->channel_count; ++i) p->channels[i].range_count = p->channels[i].first_range = 0;
    return 1;
}
