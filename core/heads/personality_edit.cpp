/*
 * Edits a head type's arrays and lists while keeping the references between them in step. Growing
 * an array allocates a new block first, copies, frees the old one and only then changes the count,
 * so a failed allocation leaves the head type unchanged. Channel edits also deal with the channel
 * indices held by ranges, presets and macros, and end by rederiving each channel's range numbers.
 * Resizing or replacing a preset or macro finds the link that leads to it and swaps a new one in,
 * so the old pointer dies with the edit. Results are 1 or a pointer on success, 0 or null on
 * refusal.
 */
#include "core/heads/personality_edit.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_memory.h"

namespace {

// Callers test p for null first. Patched channels point at the head type, so a used one must not
// have its channels renumbered under them.
bool in_use(const Personality* p) { return p->usage_count > 0; }

// Raises (delta +1) or lowers (delta -1) every channel reference above a bound; the bound itself
// is included when raising, so a reference to a deleted channel keeps its number.
void renumber_channel_references(Personality* p, uint16_t bound, int delta) {
    // Inserting at 3 raises 3 and 4 to 4 and 5 and leaves 2; deleting 3 lowers 4 to 3.
    auto shift = [&](auto& ref) {
        const bool hit = delta > 0 ? ref >= bound : ref > bound;
        if (!hit) return;
        using T = std::remove_reference_t<decltype(ref)>;
        // Computed in long because references differ in width; one whose new value would not fit
        // its type is left as it is, so a macro's index byte cannot wrap from 255 to 0.
        const long next = static_cast<long>(ref) + delta;
        if (next >= 0 && next <= static_cast<long>(std::numeric_limits<T>::max())) ref = static_cast<T>(next);
    };
    for (uint16_t r = 0; p->ranges && r < p->range_count; ++r) {
        shift(p->ranges[r].channel);
        shift(p->ranges[r].dep_channel);
    }
    PersonalityPreset* pr = p->presets;
    for (uint16_t i = 0; pr && i < p->preset_count; ++i, pr = pr->next)
        for (uint16_t e = 0; pr->entries && e < pr->entry_count; ++e) shift(pr->entries[e].channel);
    PersonalityMacro* m = p->macros;
    // Just the first channel_count bytes are indices; the time and value bytes behind them must
    // stay untouched.
    for (uint16_t i = 0; m && i < p->macro_count; ++i, m = m->next)
        for (uint16_t c = 0; m->data && c < m->channel_count; ++c) shift(m->data[c]);
}

// Every reference to one channel index becomes another.
void rename_channel_references(Personality* p, uint16_t from, uint16_t to) {
    // The move relies on the target index being free of references, which its preceding insert
    // provides; otherwise the references of two channels would merge for good.
    auto set = [&](auto& ref) {
        if (ref == from) ref = static_cast<std::remove_reference_t<decltype(ref)>>(to);
    };
    for (uint16_t r = 0; p->ranges && r < p->range_count; ++r) {
        set(p->ranges[r].channel);
        set(p->ranges[r].dep_channel);
    }
    PersonalityPreset* pr = p->presets;
    for (uint16_t i = 0; pr && i < p->preset_count; ++i, pr = pr->next)
        for (uint16_t e = 0; pr->entries && e < pr->entry_count; ++e) set(pr->entries[e].channel);
    PersonalityMacro* m = p->macros;
    for (uint16_t i = 0; m && i < p->macro_count; ++i, m = m->next)
        for (uint16_t c = 0; m->data && c < m->channel_count; ++c) set(m->data[c]);
}

// What belongs to a deleted channel goes with it, so nothing passes to the channel that moves into
// its place: its ranges, its preset entries and its macro column. A range that depended on it
// becomes independent. Everything shrinks in place, so nothing here can fail.
void drop_channel_references(Personality* p, uint16_t index) {
    uint16_t kept = 0;
    for (uint16_t r = 0; p->ranges && r < p->range_count; ++r) {
        AttributeRange range = p->ranges[r];
        if (range.channel == index) continue;
        if (range_is_dependent(range) && range.dep_channel == index) {
            range.range_flags = static_cast<uint8_t>(range.range_flags & ~0x02);
            range.dep_channel = 0;
            // dep_value is the last sort key in sort_personality_ranges, so a leftover value would
            // still influence the order.
            range.dep_value = 0;
        }
        p->ranges[kept++] = range;
    }
    if (p->ranges) p->range_count = kept;
    PersonalityPreset* pr = p->presets;
    for (uint16_t i = 0; pr && i < p->preset_count; ++i, pr = pr->next) {
        uint16_t entries = 0;
        for (uint16_t e = 0; pr->entries && e < pr->entry_count; ++e)
            if (pr->entries[e].channel != index) pr->entries[entries++] = pr->entries[e];
        if (pr->entries) pr->entry_count = entries;
    }
    PersonalityMacro* m = p->macros;
    for (uint16_t i = 0; m && i < p->macro_count; ++i, m = m->next) {
        // Rows are found with the old width d throughout, so channel_count changes only after the
        // last row is copied. With 3 channels and 1 step, dropping the middle one turns 4 7 9 t a
        // b c into 4 9 t a c.
        const uint16_t d = m->channel_count;
        uint16_t column = d;
        for (uint16_t c = 0; m->data && c < d; ++c)
            if (m->data[c] == index) {
                column = c;
                break;
            }
        if (column == d) continue;
        // Data is the d channel indices, then rows of a time byte and d values; the copy runs
        // forward and never overtakes what it reads.
        size_t to = 0;
        for (uint16_t c = 0; c < d; ++c)
            if (c != column) m->data[to++] = m->data[c];
        for (uint16_t s = 0; s < m->step_count; ++s) {
            const size_t row = d + static_cast<size_t>(s) * (d + 1);
            m->data[to++] = m->data[row];
            for (uint16_t c = 0; c < d; ++c)
                if (c != column) m->data[to++] = m->data[row + 1 + c];
        }
        m->channel_count = static_cast<uint16_t>(d - 1);
    }
}

// Shared last step of the channel edits. The array may be new or shifted and the ranges
// renumbered, so the range numbers are recounted before the channels are finalised.
int channels_changed(Personality* p) {
    recount_channel_ranges(p);
    finalise_personality_channels(p);
    return 1;
}

// The link that points at a list member (the list head or the previous member's next), or null.
template <typename T>
T** link_to(T** head, uint16_t count, const T* item) {
    // Members are compared by address. Storing through the returned link replaces or unlinks the
    // member, and the list head needs no case of its own.
    T** link = head;
    for (uint16_t i = 0; *link && i < count; ++i) {
        if (*link == item) return link;
        link = &(*link)->next;
    }
    return nullptr;
}

template <typename T>
void link_after(T** head, T* after, T* item) {
    if (after) {
        item->next = after->next;
        after->next = item;
    } else {
        item->next = *head;
        *head = item;
    }
}

// Same as channels + steps * (channels + 1): the factored form also counts a time byte for the
// index row, which has none, hence the - 1. For 4 channels and 2 steps, 5 * 3 - 1 = 14.
size_t macro_bytes(uint16_t steps, uint16_t channels) {
    return static_cast<size_t>(channels + 1) * (steps + 1) - 1;
}

}  // namespace

// Ranges must be grouped by channel for first_range and range_count to span exactly that channel's
// ranges; sort_personality_ranges groups them. Ranges on channels 0, 0 and 2 give channel 0 first
// 0 and count 2, channel 1 zeros, and channel 2 first 2 and count 1.
int recount_channel_ranges(Personality* p) {
    if (!p) return 0;
    for (uint16_t c = 0; p->channels && c < p->channel_count; ++c) p->channels[c].range_count = p->channels[c].first_range = 0;
    for (uint16_t r = 0; p->ranges && p->channels && r < p->range_count; ++r) {
        const uint16_t c = p->ranges[r].channel;
        if (c >= p->channel_count) continue;
        if (p->channels[c].range_count == 0) p->channels[c].first_range = r;
        ++p->channels[c].range_count;
    }
    return 1;
}

// An unchanged count succeeds even on a head type in use. Shrinking cuts channels off the end
// without touching the ranges, preset entries or macro columns that name them;
// delete_personality_channel is the one that removes those.
int set_personality_channel_count(Personality* p, uint16_t n) {
    if (!p) return 0;
    if (n == p->channel_count) return 1;
    if (in_use(p)) return 0;
    PersonalityChannel* fresh = new_personality_channels(n);
    if (!fresh) return 0;
    const uint16_t keep = std::min(n, p->channel_count);
    if (p->channels && keep) std::memcpy(fresh, p->channels, sizeof(PersonalityChannel) * keep);
    free_personality_channels(p->channels);
    p->channels = fresh;
    p->channel_count = n;
    return channels_changed(p);
}

int delete_personality_channel(Personality* p, uint16_t index) {
    if (!p || in_use(p) || !p->channels || p->channel_count == 0 || index >= p->channel_count) return 0;
    std::memmove(p->channels + index, p->channels + index + 1,
                 sizeof(PersonalityChannel) * (p->channel_count - index - 1));
    --p->channel_count;
    // Drop before renumbering: lowered first, the references of the next channel would equal index
    // and be dropped with the deleted one's.
    drop_channel_references(p, index);
    renumber_channel_references(p, index, -1);
    return channels_changed(p);
}

// index may equal channel_count, which appends. The new channel holds what
// new_personality_channels puts there.
int insert_personality_channel(Personality* p, uint16_t index) {
    if (!p || in_use(p) || index > p->channel_count || p->channel_count == UINT16_MAX) return 0;
    PersonalityChannel* fresh = new_personality_channels(static_cast<uint16_t>(p->channel_count + 1));
    if (!fresh) return 0;
    if (p->channels) {
        std::memcpy(fresh, p->channels, sizeof(PersonalityChannel) * index);
        std::memcpy(fresh + index + 1, p->channels + index, sizeof(PersonalityChannel) * (p->channel_count - index));
    }
    free_personality_channels(p->channels);
    p->channels = fresh;
    ++p->channel_count;
    renumber_channel_references(p, index, +1);
    return channels_changed(p);
}

// Overwrites the channel record alone; ranges, preset entries and macro columns stay with their
// index. The copied record brings the source's range numbers along, which the recount in
// channels_changed puts right.
int copy_personality_channel(Personality* p, uint16_t from, uint16_t to) {
    if (!p || !p->channels || from >= p->channel_count || to >= p->channel_count) return 0;
    p->channels[to] = p->channels[from];
    return channels_changed(p);
}

// to names a gap in the order before the move, so a channel going up ends at to - 1. In A B C D,
// moving 1 to 3 goes through A B C B D to A C B D, while moving 3 to 1 gives A D B C.
int move_personality_channel(Personality* p, uint16_t from, uint16_t to) {
    if (!p) return 0;
    if (from == to) return 1;
    if (from >= p->channel_count || to > p->channel_count || in_use(p)) return 0;
    if (!insert_personality_channel(p, to)) return 0;
    const uint16_t source = to < from ? static_cast<uint16_t>(from + 1) : from;
    p->channels[to] = p->channels[source];
    // Has to precede the delete, which discards whatever still refers to source.
    rename_channel_references(p, source, to);
    return delete_personality_channel(p, source);
}

// Groups ranges by channel, as the recount needs, then orders them by low and dep_value. std::sort
// is not stable, so ranges equal in all three keys may change places, and range indices held
// elsewhere may no longer fit.
int sort_personality_ranges(Personality* p) {
    if (!p) return 0;
    if (p->ranges && p->range_count)
        std::sort(p->ranges, p->ranges + p->range_count, [](const AttributeRange& a, const AttributeRange& b) {
            if (a.channel != b.channel) return a.channel < b.channel;
            if (a.low != b.low) return a.low < b.low;
            return a.dep_value < b.dep_value;
        });
    return recount_channel_ranges(p);
}

int delete_attribute_range(Personality* p, uint16_t index) {
    if (!p || !p->ranges || index >= p->range_count) return 0;
    std::memmove(p->ranges + index, p->ranges + index + 1, sizeof(AttributeRange) * (p->range_count - index - 1));
    --p->range_count;
    return recount_channel_ranges(p);
}

// Past index 0 the new range starts as a copy of the one before it, on the same channel, but
// unnamed and one value wide.
int insert_attribute_range(Personality* p, uint16_t index) {
    if (!p || index > p->range_count || p->range_count == UINT16_MAX) return 0;
    AttributeRange* fresh = new_attribute_ranges(static_cast<uint16_t>(p->range_count + 1));
    if (!fresh) return 0;
    const bool had = p->ranges && p->range_count;
    if (had) {
        std::memcpy(fresh, p->ranges, sizeof(AttributeRange) * index);
        std::memcpy(fresh + index + 1, p->ranges + index, sizeof(AttributeRange) * (p->range_count - index));
    }
    if (had && index > 0) {
        AttributeRange& r = fresh[index];
        r = fresh[index - 1];
        std::memset(r.name, 0, sizeof r.name);
        // Starts right above the previous range: high 127 gives 128 to 128, and high 255 wraps to
        // 0.
        r.low = r.high = static_cast<uint8_t>((fresh[index - 1].high + 1) % 256);
    }
    free_attribute_ranges(p->ranges);
    p->ranges = fresh;
    ++p->range_count;
    return recount_channel_ranges(p);
}

int copy_attribute_range(Personality* p, uint16_t from, uint16_t to) {
    if (!p || !p->ranges || from >= p->range_count || to >= p->range_count) return 0;
    p->ranges[to] = p->ranges[from];
    return recount_channel_ranges(p);
}

PersonalityPreset* personality_preset_at(const Personality* p, uint16_t n) {
    if (!p || n >= p->preset_count) return nullptr;
    PersonalityPreset* pr = p->presets;
    for (uint16_t i = 0; pr && i < n; ++i) pr = pr->next;
    return pr;
}

// after must belong to this list, or nothing is inserted; null puts the preset first, and an empty
// list ignores after. The list owns the result.
PersonalityPreset* insert_personality_preset(Personality* p, PersonalityPreset* after, uint16_t entries) {
    if (!p) return nullptr;
    if (p->presets && after && !link_to(&p->presets, p->preset_count, after)) return nullptr;
    PersonalityPreset* fresh = new_personality_preset(entries);
    if (!fresh) return nullptr;
    link_after(&p->presets, p->presets ? after : nullptr, fresh);
    ++p->preset_count;
    return fresh;
}

// n is the new preset's position. At 0 it gets one entry; further on it takes over the entries of
// preset n - 1 but not its name. n may equal preset_count, which appends.
PersonalityPreset* add_personality_preset(Personality* p, uint16_t n) {
    if (!p) return nullptr;
    if (n == 0) {
        PersonalityPreset* fresh = insert_personality_preset(p, nullptr, 1);
        if (fresh) fresh->preset_flags = 0x20;
        return fresh;
    }
    PersonalityPreset* model = personality_preset_at(p, static_cast<uint16_t>(n - 1));
    if (!model) return nullptr;
    PersonalityPreset* fresh = insert_personality_preset(p, model, model->entry_count);
    if (!fresh) return nullptr;
    std::memcpy(fresh->entries, model->entries, sizeof(PresetEntry) * model->entry_count);
    fresh->preset_flags = 0x00;  // intensity
    fresh->icon = 0;
    return fresh;
}

// Builds a changed copy and leaves the given preset alone. The copy already points at the same
// successor, so the caller has to store it in the list and free the old one.
PersonalityPreset* resize_preset_entries(PersonalityPreset* preset, uint16_t entries) {
    if (!preset) return nullptr;
    PersonalityPreset* fresh = new_personality_preset(entries);
    if (!fresh) return nullptr;
    std::memcpy(fresh->entries, preset->entries, sizeof(PresetEntry) * std::min(entries, preset->entry_count));
    fresh->preset_flags = preset->preset_flags;
    fresh->icon = preset->icon;
    std::memcpy(fresh->name, preset->name, sizeof fresh->name);
    fresh->next = preset->next;
    return fresh;
}

PersonalityPreset* resize_personality_preset(Personality* p, PersonalityPreset* preset, uint16_t entries) {
    if (!p || !preset) return nullptr;
    PersonalityPreset** link = link_to(&p->presets, p->preset_count, preset);
    if (!link) return nullptr;
    // The same size hands back the same preset; otherwise the old one is freed and only the
    // returned pointer may be used.
    if (preset->entry_count == entries) return preset;
    PersonalityPreset* fresh = resize_preset_entries(preset, entries);
    if (!fresh) return nullptr;
    *link = fresh;
    free_personality_preset(preset);
    return fresh;
}

// Only target must belong to p; source may come from another head type and is left unchanged.
// Flags, icon, name and entries are taken over.
int replace_personality_preset(Personality* p, const PersonalityPreset* source, PersonalityPreset* target) {
    if (!p || !source || !target || source == target) return source && source == target ? 1 : 0;
    PersonalityPreset** link = link_to(&p->presets, p->preset_count, target);
    if (!link) return 0;
    PersonalityPreset* fresh = resize_preset_entries(const_cast<PersonalityPreset*>(source), source->entry_count);
    if (!fresh) return 0;
    // The copy came with source's successor; without this line the list would continue behind
    // source instead of target.
    fresh->next = target->next;
    *link = fresh;
    free_personality_preset(target);
    return 1;
}

int delete_personality_preset(Personality* p, PersonalityPreset* preset) {
    if (!p || !preset) return 0;
    PersonalityPreset** link = link_to(&p->presets, p->preset_count, preset);
    if (!link) return 0;
    *link = preset->next;
    free_personality_preset(preset);
    --p->preset_count;
    return 1;
}

PersonalityMacro* personality_macro_at(const Personality* p, uint16_t n) {
    if (!p || n >= p->macro_count) return nullptr;
    PersonalityMacro* m = p->macros;
    for (uint16_t i = 0; m && i < n; ++i) m = m->next;
    return m;
}

PersonalityMacro* insert_personality_macro(Personality* p, PersonalityMacro* after, uint16_t steps,
                                           uint16_t channels) {
    if (!p) return nullptr;
    if (p->macros && after && !link_to(&p->macros, p->macro_count, after)) return nullptr;
    const size_t bytes = macro_bytes(steps, channels);
    // The allocator is given a 16-bit size: 255 channels by 255 steps need 256 * 256 - 1 = 65535
    // bytes and fit, one step more does not.
    if (bytes > UINT16_MAX) return nullptr;
    PersonalityMacro* fresh = new_personality_macro(static_cast<uint16_t>(bytes));
    if (!fresh) return nullptr;
    fresh->step_count = steps;
    fresh->channel_count = channels;
    link_after(&p->macros, p->macros ? after : nullptr, fresh);
    ++p->macro_count;
    return fresh;
}

int delete_personality_macro(Personality* p, PersonalityMacro* macro) {
    if (!p || !macro) return 0;
    PersonalityMacro** link = link_to(&p->macros, p->macro_count, macro);
    if (!link) return 0;
    *link = macro->next;
    free_personality_macro(macro);
    --p->macro_count;
    return 1;
}

// Name, steps and data come from source, but the icon is reset to 0, unlike for presets. Target is
// looked up in p's list; source is not.
int replace_personality_macro(Personality* p, const PersonalityMacro* source, PersonalityMacro* target) {
    if (!p || !source || !target) return 0;
    if (source == target) return 1;
    PersonalityMacro** link = link_to(&p->macros, p->macro_count, target);
    if (!link) return 0;
    const size_t bytes = macro_bytes(source->step_count, source->channel_count);
    PersonalityMacro* fresh = new_personality_macro(static_cast<uint16_t>(bytes));
    if (!fresh) return 0;
    if (source->data) std::memcpy(fresh->data, source->data, bytes);
    fresh->channel_count = source->channel_count;
    fresh->step_count = source->step_count;
    fresh->icon = 0;
    std::memcpy(fresh->name, source->name, sizeof fresh->name);
    fresh->next = target->next;
    *link = fresh;
    free_personality_macro(target);
    return 1;
}

namespace {

// A macro of a new shape replaces the old one at its place; rows and channels that exist in both
// shapes keep their bytes.
int reshape_macro(Personality* p, PersonalityMacro* macro, uint16_t steps, uint16_t channels) {
    // Success with a new shape frees macro, so callers must look it up again; the same shape
    // returns early and keeps it.
    if (!p || !macro) return 0;
    PersonalityMacro** link = link_to(&p->macros, p->macro_count, macro);
    if (!link) return 0;
    if (steps == macro->step_count && channels == macro->channel_count) return 1;
    const size_t bytes = macro_bytes(steps, channels);
    if (bytes > UINT16_MAX) return 0;
    PersonalityMacro* fresh = new_personality_macro(static_cast<uint16_t>(bytes));
    if (!fresh) return 0;
    const uint16_t keep_channels = std::min(channels, macro->channel_count);
    const uint16_t keep_steps = std::min(steps, macro->step_count);
    if (macro->data) {
        std::memcpy(fresh->data, macro->data, keep_channels);
        for (uint16_t s = 0; s < keep_steps; ++s) {
            // Each shape has its own row width. Going from 2 channels to 3, row 1 is read at 2 + 3
            // = 5 and written at 3 + 4 = 7.
            const uint8_t* from = macro->data + macro->channel_count + static_cast<size_t>(s) * (macro->channel_count + 1);
            uint8_t* to = fresh->data + channels + static_cast<size_t>(s) * (channels + 1);
            // The 1 is the row's time byte, kept even if no channel is.
            std::memcpy(to, from, 1u + keep_channels);
        }
    }
    fresh->channel_count = channels;
    fresh->step_count = steps;
    fresh->icon = macro->icon;
    std::memcpy(fresh->name, macro->name, sizeof fresh->name);
    fresh->next = macro->next;
    *link = fresh;
    free_personality_macro(macro);
    return 1;
}

}  // namespace

int set_macro_channel_count(Personality* p, PersonalityMacro* macro, uint16_t n) {
    return macro ? reshape_macro(p, macro, macro->step_count, n) : 0;
}

int set_macro_step_count(Personality* p, PersonalityMacro* macro, uint16_t n) {
    return macro ? reshape_macro(p, macro, n, macro->channel_count) : 0;
}

int delete_multi_patch_slot(Personality* p, uint16_t index) {
    if (!p || !p->slots || index >= p->slot_count) return 0;
    std::memmove(p->slots + index, p->slots + index + 1, sizeof(MultiPatchSlot) * (p->slot_count - index - 1));
    --p->slot_count;
    return 1;
}

// Past index 0 the new slot repeats the one before it, head_count included, so a master's total
// channel count can grow at once.
int insert_multi_patch_slot(Personality* p, uint16_t index) {
    if (!p || index > p->slot_count || p->slot_count == UINT16_MAX) return 0;
    MultiPatchSlot* fresh = new_multi_patch_slots(static_cast<uint16_t>(p->slot_count + 1));
    if (!fresh) return 0;
    const bool had = p->slots && p->slot_count;
    if (had) {
        std::memcpy(fresh, p->slots, sizeof(MultiPatchSlot) * index);
        std::memcpy(fresh + index + 1, p->slots + index, sizeof(MultiPatchSlot) * (p->slot_count - index));
        if (index > 0) fresh[index] = fresh[index - 1];
    }
    free_multi_patch_slots(p->slots);
    p->slots = fresh;
    ++p->slot_count;
    return 1;
}

int copy_multi_patch_slot(Personality* p, uint16_t from, uint16_t to) {
    if (!p || !p->slots || from >= p->slot_count || to >= p->slot_count) return 0;
    p->slots[to] = p->slots[from];
    return 1;
}

int resize_personality_elements(Personality* p, uint16_t n) {
    if (!p) return 0;
    if (n == p->element_entry_count) return 1;
    // Zero is kept as a null pointer, with no empty block allocated.
    if (n == 0) {
        free_personality_elements(p->element_entries);
        p->element_entries = nullptr;
        p->element_entry_count = 0;
        return 1;
    }
    PersonalityElement* fresh = new_personality_elements(n);
    if (!fresh) return 0;
    if (p->element_entries)
        std::memcpy(fresh, p->element_entries, sizeof(PersonalityElement) * std::min(n, p->element_entry_count));
    free_personality_elements(p->element_entries);
    p->element_entries = fresh;
    p->element_entry_count = n;
    return 1;
}

int copy_personality_element(Personality* p, uint16_t from, uint16_t to) {
    if (!p || !p->element_entries || from >= p->element_entry_count || to >= p->element_entry_count) return 0;
    p->element_entries[to] = p->element_entries[from];
    return 1;
}
