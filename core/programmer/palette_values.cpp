#include "core/programmer/palette_values.h"

#include <strings.h>

#include <cstdio>
#include <vector>

#include "core/files/file_access.h"
#include "core/files/personality_records.h"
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
constexpr int head_types_window = 11;

// The preset type bits (flags bits 4-5) of a palette type; 0 for intensity.
uint16_t preset_type_bits(int type) {
    return type == colour_type ? 0x20 : type == beam_type ? 0x10 : type == position_type ? 0x30 : 0;
}

PersonalityPreset* find_preset(const Personality* p, const char* name) {
    for (PersonalityPreset* q = p->presets; q; q = q->next)
        if (strncasecmp(q->name, name, sizeof q->name) == 0) return q;
    return nullptr;
}

// The preset with room for `count` values in place of `old` (null: a new preset at the end).
PersonalityPreset* replace_preset(Personality* p, PersonalityPreset* old, uint16_t count) {
    PersonalityPreset* fresh = new_personality_preset(count);
    if (!fresh) return nullptr;
    PresetEntry* entries = fresh->entries;
    if (old) {
        *fresh = *old;
        fresh->entries = entries;
        for (uint16_t i = 0; i < old->entry_count; ++i) entries[i] = old->entries[i];
    }
    fresh->entry_count = old ? old->entry_count : 0;
    PersonalityPreset** link = &p->presets;
    while (*link && *link != old) link = &(*link)->next;
    fresh->next = old ? old->next : nullptr;
    *link = fresh;
    if (old) free_personality_preset(old);
    else ++p->preset_count;
    return fresh;
}

int save_failed() {
    post_command_line_message("Saving to head file failed", true);
    return 0;
}

bool expands(int type) {
    return palette_options.expand_to_same_type == 2 ||
           (palette_options.expand_to_same_type == 1 && (type == colour_type || type == beam_type));
}

// The offsets of the used attributes on the head's type; false when it lacks one.
bool head_offsets(const Personality* p, const uint32_t (&attributes)[3], uint32_t used, uint16_t (&out)[3]) {
    for (uint32_t k = 0; k < used; ++k) {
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
    const uint32_t used = attribute2 == 0 ? 1 : attribute3 == 0 ? 2 : 3;
    std::vector<PaletteEntry> entries;
    for (const ChannelSlot* h = selected_head_first; h; h = h->next_selected) {
        uint16_t offsets[3];
        if (h->head_offset != 0 || !h->personality || !head_offsets(h->personality, attributes, used, offsets)) continue;
        for (uint32_t k = 0; k < used; ++k) entries.push_back({h->channel + offsets[k], values[k], 0, 0});
    }
    if (entries.empty()) return 0;
    const int type = attribute_in(palette_type_attributes(colour_type), attribute1)     ? colour_type
                     : attribute_in(palette_type_attributes(position_type), attribute1) ? position_type
                                                                                         : beam_type;
    uint16_t id = palette_id(type, 0);
    Palette** slot = find_free_palette_slot(id);
    if (!slot) return 0;
    Palette* p = new_palette(uint32_t(entries.size()));
    if (!p) return 0;
    p->id = palette_reference(id);
    p->icon_id = icon;
    set_record_name(p->name, name ? name : "");
    for (size_t i = 0; i < entries.size(); ++i) p->entries[i] = entries[i];
    sort_palette_entries(p);
    *slot = p;
    if (expands(type)) expand_palette_to_same_head_type(id, ~uint64_t(0));
    update_palette_attribute_mask(*slot);
    palette_changed(id);
    call_hook(SubsystemHook::mark_all_windows_dirty);
    return id;
}

int copy_palette_values_for_selected_heads(uint16_t target, uint16_t source) {
    Palette** to = palette_slot(target);
    Palette** from = palette_slot(source);
    palette_record_message[0] = 0;
    if (!to || !from || !*to || !*from) return 0;
    Palette* t = *to;
    for (uint32_t i = 0; i < t->entry_count; ++i) {
        PaletteEntry& e = t->entries[i];
        const ChannelSlot* s = slot_of(e.channel);
        if (!s || !s->personality || !(s->selection_flags & SEL_SELECTED) || (s->selection_flags & SEL_EXCLUDED) ||
            !channel_in_element_selection(e.channel))
            continue;
        if (const PaletteEntry* src = find_palette_entry(*from, e.channel)) {
            e.level = src->level;
            e.reference = src->reference;
        }
    }
    update_palette_attribute_mask(t);
    palette_changed(target);
    update_palette_references(t, target);
    return 1;
}

int save_palette_to_head_file(uint16_t id) {
    Palette** slot = palette_slot(id);
    const uint16_t type_bits = preset_type_bits(palette_type_of(id));
    if (!slot || !*slot || !type_bits) return 0;
    const Palette* palette = *slot;
    const ChannelSlot* head = selected_head_first;
    if (!head || head->head_offset != 0 || !head->personality) return 0;
    Personality* p = head->personality;
    // The file name comes from a show or a peer: it must stay one name inside the heads folder.
    if (!is_plain_file_name(p->file_name)) return save_failed();

    // The head's values of the palette, as (offset, value).
    std::vector<PresetEntry> values;
    for (uint32_t i = 0; i < palette->entry_count; ++i) {
        const uint32_t ch = palette->entries[i].channel;
        if (ch >= head->channel && ch < head->channel + p->channel_count)
            values.push_back({ch - head->channel, palette->entries[i].level});
    }
    PersonalityPreset* preset = find_preset(p, palette->name);
    uint32_t added = 0;
    for (const PresetEntry& v : values) {
        bool present = false;
        for (uint16_t i = 0; preset && i < preset->entry_count && !present; ++i) present = preset->entries[i].channel == v.channel;
        if (!present) ++added;
    }
    const uint32_t count = (preset ? preset->entry_count : 0) + added;
    if (!preset || added) {
        if (count > 0xffff) return 0;
        preset = replace_preset(p, preset, uint16_t(count));
        if (!preset) return 0;
        if (preset->name[0] == 0) std::snprintf(preset->name, sizeof preset->name, "%.15s", palette->name);
    }
    preset->preset_flags = uint16_t((preset->preset_flags & ~0x30) | type_bits);
    for (const PresetEntry& v : values) {
        uint16_t i = 0;
        while (i < preset->entry_count && preset->entries[i].channel != v.channel) ++i;
        if (i == preset->entry_count) ++preset->entry_count;
        preset->entries[i] = v;
    }
    call_hook(SubsystemHook::mark_window_dirty, head_types_window);
    char path[path_buffer_size * 2];
    std::snprintf(path, sizeof path, "%s/heads/%s", show_dir_path(), p->file_name);
    if (!save_personality_file(path, p)) return save_failed();
    post_command_line_message("Saved palette to head file", false);
    return 1;
}
