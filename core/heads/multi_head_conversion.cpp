/*
 * Converts a head type between layouts that describe an element once and the duplicated layout,
 * where every element's channels are written out and numbered from 1. The single description is
 * either the head's own channels, repeated, or a companion type beside base channels. The two
 * public functions refuse unsuitable or patched heads, then hand over to the helper for the
 * layout. Moving channels also means renumbering the ranges, presets and macros that refer to
 * them, and finalise_personality_channels comes last, once channels and ranges are in place.
 * Results are 1 for done and 0 for refused or failed.
 */
#include "core/heads/multi_head_conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_edit.h"
#include "core/input/command_line_messages.h"
#include "core/heads/personality_memory.h"
#include "core/heads/personality_registry.h"
#include "core/heads/heads_hooks.h"

namespace {

// Channel flag bits every copy of an element must share with element 1.
constexpr uint32_t element_match_bits = 0x200000c;

int refuse(const char* text) {
    set_command_line_message(text, true);
    return 0;
}

// Writes a repeated head out in full: with 3 channels and 4 elements, channel 1 of element 3 lands
// on 2 * 3 + 1 = 7 of 12. Both new arrays are allocated before the head is touched, so a failed
// allocation leaves it unchanged. Presets and macros are not rewritten here; their channel numbers
// now mean element 1, which keeps channels 0 to c - 1.
int repeated_to_duplicate(Personality* p) {
    // Held in 32 bits so the limit test below sees the true product: 300 channels times 300
    // elements is 90000 and is refused, where 16 bits would show 24464. An element count of 0 is
    // taken as 1.
    const uint32_t c = p->channel_count, e = p->element_count ? p->element_count : 1;
    if (c == 0) {
        // Nothing to write out: only the layout changes.
        p->options = (p->options & ~person_repeat) | person_duplicate;
        sort_personality_ranges(p);
        finalise_personality_channels(p);
        return 1;
    }
    // The channel and range counts are 16 bits wide: a larger head would wrap them.
    if (c * e > 0xffff || uint32_t(p->range_count) * e > 0xffff)
        return refuse("Unable to convert - too many channels");
    PersonalityChannel* channels = new_personality_channels(static_cast<uint16_t>(c * e));
    AttributeRange* ranges = p->range_count ? new_attribute_ranges(static_cast<uint16_t>(p->range_count * e)) : nullptr;
    if (!channels || (p->range_count && !ranges)) {
        free_personality_channels(channels);
        free_attribute_ranges(ranges);
        return 0;
    }
    for (uint32_t k = 0; k < e; ++k) {
        for (uint32_t j = 0; j < c; ++j) {
            channels[k * c + j] = p->channels[j];
            channels[k * c + j].element = static_cast<uint16_t>(k + 1);
        }
        // Each element keeps its own ranges, so its values still have names.
        for (uint32_t r = 0; r < p->range_count; ++r) {
            AttributeRange& copy = ranges[k * p->range_count + r];
            copy = p->ranges[r];
            copy.channel = static_cast<uint16_t>(copy.channel + k * c);
            if (range_is_dependent(copy)) copy.dep_channel = static_cast<uint8_t>(copy.dep_channel + k * c);
        }
    }
    // The old arrays are the source of the copies above, so they can go only now.
    free_personality_channels(p->channels);
    free_attribute_ranges(p->ranges);
    p->channels = channels, p->ranges = ranges;
    p->channel_count = static_cast<uint16_t>(c * e);
    p->range_count = static_cast<uint16_t>(p->range_count * e);
    p->options = (p->options & ~person_repeat) | person_duplicate;
    sort_personality_ranges(p);
    finalise_personality_channels(p);
    return 1;
}

// The companion's channels whose attributes the base channels lack.
std::vector<bool> companion_channels_taken(const Personality* p, const Personality* x) {
    std::vector<bool> taken(x->channel_count, true);
    for (uint16_t k = 0; k < x->channel_count; ++k)
        for (uint16_t j = 0; j < p->channel_count && taken[k]; ++j)
            if (p->channels[j].attribute == x->channels[k].attribute) taken[k] = false;
    return taken;
}

// The companion type's ranges, presets and macros on attributes the base channels lack, on
// element 1's channels from first on.
void take_companion_references(Personality* p, const Personality* x, uint16_t first, const std::vector<bool>& taken) {
    auto companion_channel_taken = [&taken](const Personality*, const Personality*, uint32_t ch) {
        return ch < taken.size() && taken[ch];
    };
    // Starts from the head's own ranges because the whole array is replaced at once. If nothing is
    // added, the total passes 16 bits or the allocation fails, the head keeps the array it has.
    std::vector<AttributeRange> ranges(p->ranges, p->ranges + p->range_count);
    for (uint16_t r = 0; x->ranges && r < x->range_count; ++r) {
        AttributeRange copy = x->ranges[r];
        if (!companion_channel_taken(p, x, copy.channel)) continue;
        copy.channel = static_cast<uint16_t>(copy.channel + first);
        if (range_is_dependent(copy)) copy.dep_channel = static_cast<uint8_t>(copy.dep_channel + first);
        ranges.push_back(copy);
    }
    if (ranges.size() != p->range_count && ranges.size() <= 0xffff) {
        if (AttributeRange* fresh = new_attribute_ranges(static_cast<uint16_t>(ranges.size()))) {
            std::copy(ranges.begin(), ranges.end(), fresh);
            free_attribute_ranges(p->ranges);
            p->ranges = fresh;
            p->range_count = static_cast<uint16_t>(ranges.size());
        }
    }
    PersonalityPreset* last = p->preset_count ? personality_preset_at(p, static_cast<uint16_t>(p->preset_count - 1)) : nullptr;
    for (const PersonalityPreset* pr = x->presets; pr; pr = pr->next) {
        std::vector<PresetEntry> entries;
        // A preset is filtered entry by entry: one with entries on channels 0 and 2, where only 2
        // is taken, comes over with that single entry, on channel 2 + first. One left with no
        // entries is skipped.
        for (uint16_t e = 0; pr->entries && e < pr->entry_count; ++e)
            if (companion_channel_taken(p, x, pr->entries[e].channel))
                entries.push_back({pr->entries[e].channel + first, pr->entries[e].value});
        if (entries.empty()) continue;
        PersonalityPreset* fresh = insert_personality_preset(p, last, static_cast<uint16_t>(entries.size()));
        if (!fresh) break;
        std::copy(entries.begin(), entries.end(), fresh->entries);
        fresh->preset_flags = pr->preset_flags;
        fresh->icon = pr->icon;
        std::memcpy(fresh->name, pr->name, sizeof fresh->name);
        last = fresh;
    }
    PersonalityMacro* last_macro = p->macro_count ? personality_macro_at(p, static_cast<uint16_t>(p->macro_count - 1)) : nullptr;
    for (const PersonalityMacro* m = x->macros; m; m = m->next) {
        // Unlike a preset, a macro comes over whole or not at all, since its data block covers its
        // channels together. The first channel_count bytes are channel numbers and are shifted by
        // first after the copy; the rest is copied as it stands. For 3 channels and 4 steps the
        // block is 4 * 5 - 1 = 19 bytes.
        bool all = m->data != nullptr;
        for (uint16_t c = 0; all && c < m->channel_count; ++c) all = companion_channel_taken(p, x, m->data[c]);
        if (!all) continue;
        PersonalityMacro* fresh = insert_personality_macro(p, last_macro, m->step_count, m->channel_count);
        if (!fresh) break;
        std::memcpy(fresh->data, m->data, size_t(m->channel_count + 1) * (m->step_count + 1) - 1);
        for (uint16_t c = 0; c < m->channel_count; ++c) fresh->data[c] = static_cast<uint8_t>(fresh->data[c] + first);
        fresh->icon = m->icon;
        std::memcpy(fresh->name, m->name, sizeof fresh->name);
        last_macro = fresh;
    }
}

// Base channels with a companion type describing one element: every element written out in
// front of (0x100) or after (0x200) the base channels.
int two_part_to_duplicate(Personality* p) {
    Personality* x = p->other_part;
    if (!x || !x->channels) return refuse("Extra person not loaded");
    const uint32_t c = p->channel_count, e = p->element_count;
    const uint32_t w = std::min<uint32_t>(p->part_channels, x->channel_count);
    if (c + e * w > head_channel_cap) return refuse("Unable to convert - too many channels");
    const bool before = (p->options & person_elements_before) != 0;
    const uint16_t first = static_cast<uint16_t>(before ? 0 : c);
    // Must be worked out before room is made: once the element channels are in the head, their
    // attributes would match the companion's and nothing would count as taken.
    const std::vector<bool> taken = companion_channels_taken(p, x);
    // Room first (the base channels' references move with them), then the companion's
    // references on element 1, then the element channels themselves.
    for (uint32_t k = 0; k < e * w; ++k)
        if (!insert_personality_channel(p, first)) return 0;
    for (uint32_t k = 0; k < e; ++k)
        for (uint32_t j = 0; j < w; ++j) {
            // With 4 elements of 3 channels placed in front, first is 0, channel 1 of element 2
            // goes to 0 + 1 * 3 + 1 = 4, and the base channels begin at 12.
            PersonalityChannel& ch = p->channels[first + k * w + j];
            ch = x->channels[j];
            // These numbers refer to the companion's range list, not to this head's, so they must
            // not come along with the channel.
            ch.range_count = ch.first_range = 0;
            ch.element = static_cast<uint16_t>(k + 1);
        }
    take_companion_references(p, x, first, taken);
    p->options = (p->options & ~(person_elements_before | person_elements_after)) | person_duplicate;
    p->other_part = nullptr;
    p->other_file_name[0] = p->other_short_name[0] = p->other_manufacturer[0] = p->other_mode[0] = 0;
    // Released only after its channels and references are copied and this head's link to it is
    // cleared. Nothing below may use x.
    release_unused_personality(x, false);
    sort_personality_ranges(p);
    finalise_personality_channels(p);
    return 1;
}

// Where the elements lie in a duplicated head. Two base channels followed by 3 elements of 4
// channels give start 2, width 4, elements 3, element_channels 12 and base_before set.
struct DuplicateLayout {
    uint16_t start = 0, width = 0, elements = 0, element_channels = 0;
    bool base_before = false, base_after = false;
};

// Checks the channel order of a duplicated head before anything changes; null when it is sound.
const char* read_duplicate_layout(const Personality* p, DuplicateLayout& out) {
    std::vector<int> first;  // first channel of each element, from element 1
    bool after = false;
    for (uint16_t j = 0; j < p->channel_count; ++j) {
        const PersonalityChannel& ch = p->channels[j];
        if (ch.element == 0) {
            if (!first.empty()) after = true;
            else out.base_before = true;
            continue;
        }
        if (after) return "Can't convert to multi head - non dup element after main";
        if (first.empty()) {
            if (ch.element != 1) return "Can't convert to multi head - incorrect dup elements";
            out.start = j;
            first.push_back(j);
        }
        // The number of elements begun so far is also the number of the current element, so a
        // channel may carry that number or the next one. The sequences 1, 1, 3 and 1, 2, 1 both
        // fail here.
        const size_t current = first.size();
        if (ch.element != current) {
            if (ch.element != current + 1) return "Can't convert to multi head - dup elements mismatch";
            first.push_back(j);
        }
        ++out.element_channels;
        out.elements = static_cast<uint16_t>(first.size());
        // From element 2 on, each channel is compared with the one at the same offset in element
        // 1. With start 2 and width 4, channel 8 is at offset 2 of element 2 and is held against
        // channel 4. The model is read before the width test, which stays in the array because
        // element 1 begins before the current element and the index is therefore below j.
        if (first.size() >= 2) {
            const int offset = j - first.back(), width = first[1] - first[0];
            const PersonalityChannel& model = p->channels[out.start + offset];
            if (offset >= width || model.attribute != ch.attribute ||
                (model.type & element_match_bits) != (ch.type & element_match_bits))
                return "Can't convert to multi head - dup elements mismatch";
        }
    }
    out.base_after = after;
    // The two-part layout puts the elements either before or after the base channels, so base
    // channels on both sides cannot be expressed.
    if (after && out.base_before) return "Can't convert to multi head - non dup element after main";
    if (out.element_channels == 0) return "Can't convert to multi head - no dup elements";
    if (first.size() < 2) return "Can't convert to multi head - no repeating elements";
    out.width = static_cast<uint16_t>(first[1] - first[0]);
    // Catches an element shorter than element 1, which the comparison above lets through: 3
    // elements of width 4 with one channel lacking make 11 / 4 = 2, not 3.
    if (out.element_channels / out.width != out.elements)
        return "Can't convert to multi head - wrong number of repeated heads";
    if (out.element_channels % out.width) return "Can't convert to multi head - repeated head chans left over";
    return nullptr;
}

// Element 1's channels with their ranges, presets and macros become a companion head type of
// their own, saved as a head file; the base channels stay with the elements described once.
int duplicate_to_two_part(Personality* p, const DuplicateLayout& layout) {
    // The companion is registered before the head is changed, so a failure there leaves the head
    // as it was. Element 1 is then copied, its references are moved, and only afterwards are the
    // element channels deleted, since the copies read them. Each deletion is at start, because the
    // channels behind close up.
    const uint16_t start = layout.start, w = layout.width, e = layout.elements;
    char file[sizeof p->file_name];
    std::snprintf(file, sizeof file, "%.45s-mx", personality_file_name(p));
    uint16_t id = 0;
    Personality* x = nullptr;
    if (!register_personality(file, &id, w, false, &x) || !x) return 0;
    for (uint16_t j = 0; j < w; ++j) {
        x->channels[j] = p->channels[start + j];
        x->channels[j].element = 0;
        x->channels[j].range_count = x->channels[j].first_range = 0;
    }
    auto in_element_1 = [&](uint32_t ch) { return ch >= start && ch < uint32_t(start + w); };
    // Element 1's ranges go over; the others go with their channels below.
    std::vector<AttributeRange> kept, moved;
    for (uint16_t r = 0; p->ranges && r < p->range_count; ++r) {
        AttributeRange range = p->ranges[r];
        if (!in_element_1(range.channel)) {
            kept.push_back(range);
            continue;
        }
        // The companion counts from its own channel 0: with start 2, a range on channel 4 moves to
        // channel 2.
        range.channel = static_cast<uint16_t>(range.channel - start);
        if (range_is_dependent(range)) range.dep_channel = static_cast<uint8_t>(range.dep_channel - start);
        moved.push_back(range);
    }
    if (!moved.empty()) {
        x->ranges = new_attribute_ranges(static_cast<uint16_t>(moved.size()));
        if (x->ranges) {
            std::copy(moved.begin(), moved.end(), x->ranges);
            x->range_count = static_cast<uint16_t>(moved.size());
            AttributeRange* rest = kept.empty() ? nullptr : new_attribute_ranges(static_cast<uint16_t>(kept.size()));
            if (rest) std::copy(kept.begin(), kept.end(), rest);
            free_attribute_ranges(p->ranges);
            p->ranges = rest;
            p->range_count = static_cast<uint16_t>(rest ? kept.size() : 0);
        }
    }
    // Presets and macros wholly on element 1 move over.
    PersonalityPreset* last = nullptr;
    for (PersonalityPreset* pr = p->presets; pr;) {
        // Read before the preset may be deleted below. A preset leaves the head only after its
        // copy exists, so one that cannot be allocated stays where it is, as does one with no
        // entries or with an entry outside element 1.
        PersonalityPreset* next = pr->next;
        bool all = pr->entries && pr->entry_count;
        for (uint16_t k = 0; all && k < pr->entry_count; ++k) all = in_element_1(pr->entries[k].channel);
        if (all) {
            if (PersonalityPreset* fresh = insert_personality_preset(x, last, pr->entry_count)) {
                for (uint16_t k = 0; k < pr->entry_count; ++k)
                    fresh->entries[k] = {pr->entries[k].channel - start, pr->entries[k].value};
                fresh->preset_flags = pr->preset_flags;
                fresh->icon = pr->icon;
                std::memcpy(fresh->name, pr->name, sizeof fresh->name);
                last = fresh;
                delete_personality_preset(p, pr);
            }
        }
        pr = next;
    }
    PersonalityMacro* last_macro = nullptr;
    for (PersonalityMacro* m = p->macros; m;) {
        PersonalityMacro* next = m->next;
        bool all = m->data && m->channel_count;
        for (uint16_t c = 0; all && c < m->channel_count; ++c) all = in_element_1(m->data[c]);
        if (all) {
            if (PersonalityMacro* fresh = insert_personality_macro(x, last_macro, m->step_count, m->channel_count)) {
                std::memcpy(fresh->data, m->data, size_t(m->channel_count + 1) * (m->step_count + 1) - 1);
                for (uint16_t c = 0; c < m->channel_count; ++c) fresh->data[c] = static_cast<uint8_t>(fresh->data[c] - start);
                fresh->icon = m->icon;
                std::memcpy(fresh->name, m->name, sizeof fresh->name);
                last_macro = fresh;
                delete_personality_macro(p, m);
            }
        }
        m = next;
    }
    std::snprintf(x->manufacturer, sizeof x->manufacturer, "%s", p->manufacturer);
    std::snprintf(x->short_name, sizeof x->short_name, "%s", p->short_name);
    std::snprintf(x->mode, sizeof x->mode, "%.46s-mx", p->mode);
    // Copied from the companion once its own names are set, so that the reference and the
    // companion agree, including the -mx ending of the mode.
    std::snprintf(p->other_manufacturer, sizeof p->other_manufacturer, "%s", x->manufacturer);
    std::snprintf(p->other_short_name, sizeof p->other_short_name, "%s", x->short_name);
    std::snprintf(p->other_mode, sizeof p->other_mode, "%s", x->mode);
    std::snprintf(p->other_file_name, sizeof p->other_file_name, "%s", x->file_name);
    p->other_part = x;
    p->part_channels = w;
    p->element_count = e;
    // The element channels go, with whatever of elements 2 and up still refers to them.
    for (uint32_t k = 0; k < layout.element_channels; ++k)
        if (!delete_personality_channel(p, start)) break;
    for (uint16_t j = 0; j < p->channel_count; ++j) p->channels[j].element = 0;
    // The option says where the elements lie relative to the base channels, so base channels after
    // them mean elements before.
    p->options = (p->options & ~person_duplicate) | (layout.base_after ? person_elements_before : person_elements_after);
    sort_personality_ranges(p);
    finalise_personality_channels(p);
    sort_personality_ranges(x);
    finalise_personality_channels(x);
    // Saved last, so the file layer gets the companion with its ranges sorted and its channels
    // finalised. With the hook empty the companion stays in memory only.
    if (auto save = heads_hooks().save_companion_head_file) save(x);
    return 1;
}

}  // namespace

int convert_multi_to_duplicate(Personality* p) {
    if (!p || !(p->options & (person_elements_before | person_elements_after | person_repeat)))
        return refuse("Personality not a multi element head");
    // Tested before either conversion starts, so a head type in use keeps its channel layout. If
    // the repeat option is set it decides the path, even beside the two-part options.
    if (p->usage_count) return refuse("Unable to convert - patched heads");
    if (p->options & person_repeat) return repeated_to_duplicate(p);
    return two_part_to_duplicate(p);
}

int convert_duplicate_to_multi(Personality* p) {
    if (!p || !(p->options & person_duplicate)) return refuse("Personality not a duplicated head");
    if (p->usage_count) return refuse("Unable to convert - patched heads");
    if (!p->channels || p->channel_count == 0) return refuse("Can't convert to multi head - no dup elements");
    DuplicateLayout layout;
    if (const char* error = read_duplicate_layout(p, layout)) return refuse(error);
    // Base channels need the two-part layout. Without them element 1 starts at channel 0, so the
    // repeated layout is reached by deleting from the end, which leaves the remaining channel
    // numbers alone: 3 elements of 4 lose channels 11 down to 4.
    if (layout.base_before || layout.base_after) return duplicate_to_two_part(p, layout);
    // Without base channels: element 1 stays, the copies go with their ranges, presets and macros.
    while (p->channel_count > layout.width)
        if (!delete_personality_channel(p, static_cast<uint16_t>(p->channel_count - 1))) return 0;
    for (uint16_t j = 0; j < p->channel_count; ++j) p->channels[j].element = 0;
    p->part_channels = layout.width;
    p->element_count = layout.elements;
    p->options = (p->options & ~person_duplicate) | person_repeat;
    finalise_personality_channels(p);
    return 1;
}
