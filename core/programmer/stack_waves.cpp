/*
 * Builds an FX wave from a cue stack in two passes over the cue entries of its steps. The first
 * pass collects the distinct heads and attributes in order of first appearance, and those
 * positions become the wave's indices; the second writes each entry's level into the cell they
 * select. Both passes filter channels through wave_channel, so they agree on what belongs in the
 * wave. The attribute listing makes a similar scan without the programmer filter and leaves its
 * rows in the shared stack_attribute_choices table, which the next listing overwrites.
 */
#include "core/programmer/stack_waves.h"

#include <cstdio>
#include <vector>

#include "core/engine/time_conversions.h"
#include "core/heads/personality.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"

ValueNameEntry stack_attribute_choices[attribute_count];

namespace {

// Fine and 24-bit channels follow their coarse channel: FX never drive them alone.
constexpr uint32_t no_fx_patch = patch_fine | patch_24bit;
// Attributes are not part of this product: 200 heads by 50 steps just passes, whatever the
// attribute count.
constexpr uint32_t max_wave_cells = 10000;   // heads x steps
constexpr uint16_t repeat_random = 2;

const CueStack* stack_of(uint16_t n) { return n >= 1 && n <= max_cue_stack_number ? cue_stack_table[n] : nullptr; }

// Null for a step whose cue number is out of range or has no cue. The loops test for it, so such a
// step adds no values but still keeps its column in the wave.
const Cue* step_cue(const CueStack& s, uint32_t i) {
    const uint16_t q = s.steps[i].cue_number;
    return q >= 1 && q <= max_cue_number ? cue_table[q] : nullptr;
}

// The slot of an entry that can take part in a wave, or null.
const ChannelSlot* wave_channel(const CueEntry& e) {
    const ChannelSlot* c = slot_of(e.channel);
    if (!c || !c->personality || (c->patch_flags & no_fx_patch)) return nullptr;
    if (!passes_programmer_filter(*c)) return nullptr;
    return c;
}

int index_of(const std::vector<uint32_t>& list, uint32_t v) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == v) return int(i);
    return -1;
}

}  // namespace

FxWave* build_wave_from_stack(uint16_t stack_number, const char* name, int single_attribute) {
    const CueStack* s = stack_of(stack_number);
    if (!s || !name || !*name || s->step_count == 0 || !s->steps) return nullptr;
    std::vector<uint32_t> heads, attributes;
    for (uint32_t i = 0; i < s->step_count; ++i) {
        const Cue* q = step_cue(*s, i);
        for (uint32_t k = 0; q && k < q->entry_count; ++k) {
            const ChannelSlot* c = wave_channel(q->entries[k]);
            if (!c) continue;
            if (index_of(heads, c->head_start) < 0) heads.push_back(c->head_start);
            // Attributes past the limit are dropped here; the second pass then skips their entries
            // because index_of gives -1.
            if (index_of(attributes, c->attribute) < 0 && attributes.size() < attribute_count)
                attributes.push_back(c->attribute);
        }
    }
    if (heads.size() * s->step_count > max_wave_cells) {
        post_command_line_message("Too many heads/steps", true);
        return nullptr;
    }
    if (attributes.empty()) {
        post_command_line_message("No attributes", true);
        return nullptr;
    }
    FxWave* w = new_fx_wave(1, uint16_t(heads.size()), uint16_t(attributes.size()), s->step_count);
    if (!w) return nullptr;
    std::snprintf(w->name, sizeof w->name, "%.15s", name);
    w->default_size = 255;
    const int32_t ticks = engine_ms_to_ticks(s->chase_step_ms);
    // A negative tick count stands for a time too long to convert and becomes the longest period
    // the field holds.
    w->default_period = uint16_t(ticks < 0 ? 65535 : ticks);
    w->default_spread = heads.size() == 1 ? 1 : 0;
    for (size_t a = 0; a < attributes.size(); ++a) w->attributes[a] = attributes[a];
    uint16_t flags = 0;
    if (single_attribute && attributes.size() == 1) flags |= wave_single_attribute;
    if (s->chase_crossfade == 0) flags |= wave_no_crossfade;
    if (s->chase_words[0] == repeat_random) flags |= wave_random_repeat;
    w->flags = flags;
    for (uint32_t i = 0; i < s->step_count; ++i) {
        const Cue* q = step_cue(*s, i);
        for (uint32_t k = 0; q && k < q->entry_count; ++k) {
            const ChannelSlot* c = wave_channel(q->entries[k]);
            const int a = c ? index_of(attributes, c->attribute) : -1;
            if (a < 0) continue;
            // Cannot be -1: the first pass added the head of every channel that wave_channel
            // accepts.
            const size_t h = size_t(index_of(heads, c->head_start));
            // Samples run by head, then attribute, then step. With 2 attributes and 4 steps, head
            // 1, attribute 0, step 3 lands at (1 * 2 + 0) * 4 + 3 = 11. A later entry for the same
            // cell overwrites an earlier one.
            w->samples[(h * w->attribs + size_t(a)) * w->steps + i] = q->entries[k].level;
        }
    }
    return w;
}

int list_stack_attributes(uint16_t stack_number, AttributeMask* mask) {
    const CueStack* s = stack_of(stack_number);
    if (!s || !mask) return 0;
    clear_attribute_mask(mask);
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < s->step_count && s->steps; ++i) {
        const Cue* q = step_cue(*s, i);
        for (uint32_t k = 0; q && k < q->entry_count && found.size() < attribute_count; ++k) {
            const ChannelSlot* c = slot_of(q->entries[k].channel);
            if (!c || !c->personality || (c->patch_flags & no_fx_patch) || index_of(found, c->attribute) >= 0)
                continue;
            ValueNameEntry& row = stack_attribute_choices[found.size()];
            row.id = int32_t(c->attribute);
            // head_offset is checked against the channel count before it is used as an index;
            // outside it, or when the channel's name is empty, the attribute's long name is shown.
            const char* own = c->head_offset < c->personality->channel_count
                                  ? c->personality->channels[c->head_offset].name
                                  : "";
            std::snprintf(row.name, sizeof row.name, "%.15s", *own ? own : attribute_long_name(c->attribute));
            found.push_back(c->attribute);
        }
    }
    for (uint32_t a : found) attribute_bit_set(a, mask);
    return int(found.size());
}
