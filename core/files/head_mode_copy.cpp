#include "core/files/head_mode_copy.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/heads/head_index.h"
#include "core/heads/personality.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_memory.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"

namespace {

constexpr uint16_t max_copied_ranges = 9999;
constexpr uint16_t max_copied_palettes = 999;
constexpr uint32_t width_bits = channel_coarse | channel_fine | channel_24bit_high;
constexpr uint8_t range_dependent_flag = 0x02;   // in range_flags: the 0x200 of the type word
constexpr int no_match = -1;

// The first channel of t with the attribute, element and width flags of channel c of s.
int matching_channel(const Personality& s, uint32_t c, const Personality& t) {
    if (c >= s.channel_count) return no_match;
    const PersonalityChannel& a = s.channels[c];
    for (uint16_t k = 0; k < t.channel_count; ++k) {
        const PersonalityChannel& b = t.channels[k];
        if (b.attribute == a.attribute && b.element == a.element && (b.type & width_bits) == (a.type & width_bits))
            return k;
    }
    return no_match;
}

// As matching_channel, looser for palettes: a plain channel also takes a coarse one, and element 1
// any element when the other head type does not number its elements per channel.
int palette_channel(const Personality& s, uint32_t c, const Personality& t) {
    if (c >= s.channel_count) return no_match;
    const PersonalityChannel& a = s.channels[c];
    const auto width = [](uint32_t type) { return type & (channel_fine | channel_24bit_high); };
    for (uint16_t k = 0; k < t.channel_count; ++k) {
        const PersonalityChannel& b = t.channels[k];
        const bool element = b.element == a.element || (a.element == 1 && !(t.options & person_duplicate)) ||
                             (b.element == 1 && !(s.options & person_duplicate));
        if (b.attribute == a.attribute && element && width(b.type) == width(a.type)) return k;
    }
    return no_match;
}

void copy_physical(const Personality& s, Personality& t) {
    t.pan_range = s.pan_range;
    t.tilt_range = s.tilt_range;
    t.dmx_divby = s.dmx_divby;   // the setting word after the ranges
    t.options2 = (t.options2 & ~(person2_pan_invert | person2_tilt_invert)) |
                 (s.options2 & (person2_pan_invert | person2_tilt_invert));
    t.rot_speed_slow = s.rot_speed_slow, t.rot_speed_fast = s.rot_speed_fast;
    t.zoom_narrow = s.zoom_narrow, t.zoom_wide = s.zoom_wide;
    t.strobe_slow = s.strobe_slow, t.strobe_fast = s.strobe_fast;
    t.pan_speed = s.pan_speed, t.tilt_speed = s.tilt_speed;
    t.shape = s.shape;
    t.base_width = s.base_width, t.base_depth = s.base_depth, t.base_height = s.base_height;
    t.head_width = s.head_width, t.head_height = s.head_height, t.opening_width = s.opening_width;
    t.total_height = s.total_height;
    t.weight = s.weight;
    t.clamp_type = s.clamp_type, t.clamp_position = s.clamp_position, t.lamp_type = s.lamp_type;
    t.min_lumens = s.min_lumens, t.max_lumens = s.max_lumens;
    t.power_position = s.power_position, t.power_type = s.power_type;
    t.min_voltage = s.min_voltage, t.max_voltage = s.max_voltage;
    t.min_current = s.min_current, t.max_current = s.max_current;
    t.controls_position = s.controls_position, t.network = s.network, t.dmx_connectors = s.dmx_connectors;
}

// The ranges of s at first..last replace, on each matching channel of t, the ranges of that kind.
void copy_ranges(const Personality& s, Personality& t, uint32_t first, uint32_t last) {
    std::vector<bool> replaced(t.range_count, false);
    std::vector<AttributeRange> added;
    for (uint32_t k = first; k <= last && k < s.range_count; ++k) {
        AttributeRange r = s.ranges[k];
        const int to = matching_channel(s, r.channel, t);
        if (to == no_match) continue;
        const PersonalityChannel& a = s.channels[r.channel];
        for (uint16_t i = 0; i < t.range_count; ++i) {
            const uint16_t c = t.ranges[i].channel;
            if (c < t.channel_count && t.channels[c].attribute == a.attribute && t.channels[c].element == a.element &&
                (t.channels[c].type & width_bits) == (a.type & width_bits))
                replaced[i] = true;
        }
        r.channel = uint16_t(to);
        if (r.range_flags & range_dependent_flag) {
            const int dep = matching_channel(s, r.dep_channel, t);
            if (dep == no_match) {
                r.dep_channel = 0;
                r.range_flags &= uint8_t(~range_dependent_flag);
            } else {
                r.dep_channel = uint8_t(dep);
            }
        }
        added.push_back(r);
    }
    if (added.empty()) return;
    std::vector<AttributeRange> all;
    for (uint16_t i = 0; i < t.range_count; ++i)
        if (!replaced[i]) all.push_back(t.ranges[i]);
    all.insert(all.end(), added.begin(), added.end());
    if (all.size() > UINT16_MAX) return;
    AttributeRange* fresh = new_attribute_ranges(uint16_t(all.size()));
    if (!fresh) return;
    std::memcpy(fresh, all.data(), all.size() * sizeof(AttributeRange));
    free_attribute_ranges(t.ranges);
    t.ranges = fresh;
    t.range_count = uint16_t(all.size());
    sort_personality_ranges(&t);
}

PersonalityPreset* preset_named(const Personality& t, const char* name) {
    if (!*name) return nullptr;
    for (PersonalityPreset* q = t.presets; q; q = q->next)
        if (strncasecmp(q->name, name, sizeof q->name) == 0) return q;
    return nullptr;
}

// Each palette of s at first..last takes the place of t's palette of its name (or comes last),
// with the entries whose channels t has. One that keeps no entry is removed, and so is t's palette
// of its name: t keeps no palette of that name that the copy did not give it.
void copy_palettes(const Personality& s, Personality& t, uint32_t first, uint32_t last) {
    uint32_t k = 0;
    for (const PersonalityPreset* q = s.presets; q; q = q->next, ++k) {
        if (k < first || k > last) continue;
        std::vector<PresetEntry> entries;
        for (uint16_t e = 0; q->entries && e < q->entry_count; ++e) {
            const int to = palette_channel(s, q->entries[e].channel, t);
            if (to != no_match) entries.push_back(PresetEntry{uint32_t(to), q->entries[e].value});
        }
        PersonalityPreset* old = preset_named(t, q->name);
        if (entries.empty()) {
            if (old) delete_personality_preset(&t, old);
            continue;
        }
        PersonalityPreset* after = nullptr;
        if (old) {
            for (PersonalityPreset* x = t.presets; x && x != old; x = x->next) after = x;
        } else {
            for (PersonalityPreset* x = t.presets; x; x = x->next) after = x;
        }
        PersonalityPreset* fresh = insert_personality_preset(&t, after, uint16_t(entries.size()));
        if (!fresh) continue;
        std::memcpy(fresh->entries, entries.data(), entries.size() * sizeof(PresetEntry));
        fresh->preset_flags = q->preset_flags;
        fresh->icon = q->icon;
        std::memcpy(fresh->name, q->name, sizeof fresh->name);
        if (old) delete_personality_preset(&t, old);
    }
}

// Each macro of s at first..last whose channels t all has replaces t's macro of its name (or comes
// last), its channel list mapped.
void copy_macros(const Personality& s, Personality& t, uint32_t first, uint32_t last) {
    uint32_t k = 0;
    for (const PersonalityMacro* m = s.macros; m; m = m->next, ++k) {
        if (k < first || k > last || !m->data) continue;
        std::vector<uint8_t> channels;
        for (uint16_t c = 0; c < m->channel_count; ++c) {
            const int to = matching_channel(s, m->data[c], t);
            if (to == no_match || to > 255) break;
            channels.push_back(uint8_t(to));
        }
        if (channels.size() != m->channel_count) continue;
        PersonalityMacro* old = nullptr;
        PersonalityMacro* after = nullptr;
        for (PersonalityMacro* x = t.macros; x; x = x->next) {
            if (!old && *m->name && strncasecmp(x->name, m->name, sizeof x->name) == 0) old = x;
            if (!old) after = x;
        }
        PersonalityMacro* fresh = insert_personality_macro(&t, after, m->step_count, m->channel_count);
        if (!fresh) continue;
        const size_t bytes = size_t(m->channel_count + 1) * (m->step_count + 1) - 1;
        std::memcpy(fresh->data, m->data, bytes);
        if (!channels.empty()) std::memcpy(fresh->data, channels.data(), channels.size());
        fresh->icon = m->icon;
        std::memcpy(fresh->name, m->name, sizeof fresh->name);
        if (old) delete_personality_macro(&t, old);
    }
}

bool same_head_type(const HeadIndexEntry& a, const HeadIndexEntry& b) {
    return strncasecmp(a.manufacturer, b.manufacturer, sizeof a.manufacturer) == 0 &&
           strncasecmp(a.name, b.name, sizeof a.name) == 0;
}

}  // namespace

int copy_data_to_other_modes(Personality* p, uint32_t what, uint32_t first, uint32_t last) {
    if (!p) return 0;
    std::vector<std::string> files;
    {
        const auto index = head_index();
        const HeadIndexEntry* own = find_head_index_entry_by_file(*index, personality_file_name(p));
        if (!own) return 0;
        for (const HeadIndexEntry& e : index->entries)
            if (same_head_type(e, *own) && strncasecmp(e.mode, own->mode, sizeof e.mode) != 0) files.emplace_back(e.file);
    }
    int saved = 0;
    bool stopped = false;
    for (const std::string& file : files) {
        char path[320];
        if (!head_file_path(file.c_str(), path, sizeof path)) continue;
        // The mode's head file is loaded as the held type (a mode the show has loaded already is
        // that record), and the type held before goes unless a head uses it or it is the source.
        // Loaded first: a mode whose file does not read leaves the last good one held.
        Personality* t = load_personality(path, nullptr);
        if (!t || t == p) continue;
        Personality* previous = current_personality;
        current_personality = t;
        if (previous && previous != p && previous != t && !personality_in_use(previous))
            release_unused_personality(previous, false);
        if ((what & copy_mode_ranges) && (p->range_count > max_copied_ranges || t->range_count > max_copied_ranges)) {
            post_command_line_message("Too many ranges for copy", true);
            stopped = true;
            break;
        }
        if ((what & copy_mode_palettes) &&
            (p->preset_count > max_copied_palettes || t->preset_count > max_copied_palettes)) {
            post_command_line_message("Too many palettes for copy", true);
            stopped = true;
            break;
        }
        if (what & copy_mode_physical) copy_physical(*p, *t);
        if (what & copy_mode_filters) t->filters = p->filters;
        if (what & copy_mode_ranges) copy_ranges(*p, *t, first, last);
        if (what & copy_mode_palettes) copy_palettes(*p, *t, first, last);
        if (what & copy_mode_macros) copy_macros(*p, *t, first, last);
        if (save_personality_file(path, t)) ++saved;
    }
    if (current_personality != p && !personality_in_use(p)) release_unused_personality(p, false);
    return stopped ? 0 : saved;
}
