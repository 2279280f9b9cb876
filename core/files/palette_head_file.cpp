/*
 * Turns a stored palette into a preset of the first selected head's type, then writes that type's
 * head file from memory. Palette channels inside the head become offsets from its first channel
 * and are merged into the preset of the same name, or into a new one at the end of the list. The
 * preset list is changed before the file is written, so a failed write leaves the change in
 * memory.
 */
#include "core/files/palette_head_file.h"

#include <strings.h>

#include <cstdio>
#include <vector>

#include "core/files/personality_records.h"
#include "core/heads/personality.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/palettes.h"
#include "core/services/data_paths.h"
#include "core/services/file_access.h"
#include "core/show/channel_slots.h"
#include "core/show/object_store.h"

namespace {

constexpr int colour_type = 3, position_type = 2, beam_type = 4;
constexpr int head_types_window = 11;

// The preset type bits (flags bits 4-5) of a palette type; 0 for intensity.
uint16_t preset_type_bits(int type) {
    // A result of 0 makes save_palette_to_head_file refuse the palette, so intensity and unknown
    // types never reach a head file.
    return type == colour_type ? 0x20 : type == beam_type ? 0x10 : type == position_type ? 0x30 : 0;
}

PersonalityPreset* find_preset(const Personality* p, const char* name) {
    // Case is ignored, so "Red" finds "RED"; of two presets with one name the first in the list
    // wins.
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
        // The struct copy brings over old's entries pointer too. Without this line the new preset
        // would point at old's array, which is sized for the old count.
        fresh->entries = entries;
        for (uint16_t i = 0; i < old->entry_count; ++i) entries[i] = old->entries[i];
    }
    // Stays at the old count although there is room for more; the caller raises it as it appends.
    fresh->entry_count = old ? old->entry_count : 0;
    // Walking the links themselves lets one assignment either replace old in place or, with old
    // null, append at the tail.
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

}  // namespace

int save_palette_to_head_file(uint16_t id) {
    Palette** slot = palette_slot(id);
    const uint16_t type_bits = preset_type_bits(palette_type_of(id));
    if (!slot || !*slot || !type_bits) return 0;
    const Palette* palette = *slot;
    const ChannelSlot* head = selected_head_list.first;
    // The selection must begin on a head's first channel, because the offsets are counted from it.
    if (!head || head->head_offset != 0 || !head->personality) return 0;
    Personality* p = head->personality;
    // The file name comes from a show or a peer: it must stay one name inside the heads folder.
    if (!is_plain_file_name(p->file_name)) return save_failed();

    // The head's values of the palette, as (offset, value).
    std::vector<PresetEntry> values;
    for (uint32_t i = 0; i < palette->entry_count; ++i) {
        const uint32_t ch = palette->entries[i].channel;
        // A head at 101 with 16 channels takes 101 to 116, and channel 105 is stored as offset 4.
        if (ch >= head->channel && ch < head->channel + p->channel_count)
            values.push_back({ch - head->channel, palette->entries[i].level});
    }
    PersonalityPreset* preset = find_preset(p, palette->name);
    const bool new_preset = !preset;
    uint32_t added = 0;
    for (const PresetEntry& v : values) {
        bool present = false;
        for (uint16_t i = 0; preset && i < preset->entry_count && !present; ++i) present = preset->entries[i].channel == v.channel;
        if (!present) ++added;
    }
    // With 5 entries in the preset and 4 values, 3 of them at offsets already there, added is 1
    // and count 6.
    const uint32_t count = (preset ? preset->entry_count : 0) + added;
    if (!preset || added) {
        if (count > 0xffff) return 0;
        preset = replace_preset(p, preset, uint16_t(count));
        if (!preset) return 0;
        if (preset->name[0] == 0) std::snprintf(preset->name, sizeof preset->name, "%.15s", palette->name);
    }
    // A preset found by its name keeps its own type.
    if (new_preset) preset->preset_flags = uint16_t((preset->preset_flags & ~0x30) | type_bits);
    // Known offsets are overwritten and others appended, within the room that count reserved.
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
