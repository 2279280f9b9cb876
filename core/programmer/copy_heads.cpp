/*
 * Copies what heads are doing onto other heads: in the programmer, in recorded cues, and when a
 * cue is rebuilt for the selected heads. Source heads are dealt out in rotation when there are
 * more destinations than sources. Channels are paired by attribute and by coarse or fine byte, and
 * programmer levels are converted where the two personalities differ. Programmer FX are extended
 * to the new channels inside programmer_cue's instance list, and the programmer_fx pointers in the
 * channel slots have to follow each record that is replaced.
 */
#include "core/programmer/copy_heads.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include <utility>
#include <vector>

#include "core/heads/attributes.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/palette_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_palettes.h"
#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/head_moves.h"
#include "core/show/keypad_parse.h"
#include "core/show/show_records.h"

// While this is 0, a source channel outside the programmer gives the level its readback reports;
// with any other value copy_channel_value leaves such a channel out.
uint16_t copy_heads_option = 0;

namespace {

// These flags describe a value's timing and travel with it; the destination's remaining selection
// flags are kept.
constexpr uint32_t copied_flags = prog_own_times | prog_fade_type_mask;
constexpr uint32_t companion_bits = channel_fine | channel_24bit_high;
constexpr int attr_iris = 3, attr_pan = 4, attr_tilt = 5;
// While this key is pending the typed destinations are DMX channels, not head numbers.
constexpr uint32_t channel_list_key = key_group;

// Gives null for a slot without a personality or with an offset past the channel table, so callers
// can test one pointer before using the record.
const PersonalityChannel* personality_channel(const ChannelSlot* s) {
    if (!s || !s->personality || !s->personality->channels || s->head_offset >= s->personality->channel_count)
        return nullptr;
    return &s->personality->channels[s->head_offset];
}

// Gives 0 for a coarse channel, and also for a slot without personality data. Comparing kinds
// keeps a coarse level from landing in the fine or 24-bit channel of the same attribute.
uint32_t companion_kind(const ChannelSlot* s) {
    const PersonalityChannel* pc = personality_channel(s);
    return pc ? pc->type & companion_bits : 0;
}

// The channel's run of ranges has to lie wholly inside the personality's table: a first range of
// 10 with a count of 3 needs a table of at least 13. The caller must have ruled out a null pc.
bool has_ranges(const Personality* p, const PersonalityChannel* pc) {
    return pc->range_count != 0 && p->ranges && uint32_t(pc->first_range) + pc->range_count <= p->range_count;
}

// Only the top four bits tell the type, so 0x1002 and 0x1fff both count as 0x1000.
uint16_t range_type(const AttributeRange& r) { return range_type_word(r) & 0xf000; }

// Same built-in code, or when either has none, the same non-empty name.
bool same_value_or_name(const AttributeRange& a, const AttributeRange& b) {
    // Two codes decide alone: ranges with different codes do not match even if their names agree.
    if (a.value && b.value) return a.value == b.value;
    return a.name[0] && b.name[0] && strncasecmp(a.name, b.name, sizeof a.name) == 0;
}

// A value's place in one range carried into another: an iris keeps its place counted from the
// bottom, a matched range counts it down from the top.
uint8_t map_into_range(const AttributeRange& s, const AttributeRange& d, uint8_t v, bool iris) {
    if (s.low == d.low && s.high == d.high) return v;
    // A source range of one value would divide by zero below, and a destination range of one value
    // has nothing to spread over. Both cases take the middle of the destination: 100..199 gives
    // 149.
    if (s.high == s.low || d.high == d.low) return uint8_t(d.low + (d.high - d.low) / 2);
    // For an iris, 12 in 10..19 carried into 100..199 moves by 99 * 2 / 9 = 22 and gives 122.
    const int moved = (d.high - d.low) * (v - s.low) / (s.high - s.low);
    return uint8_t(iris ? d.low + moved : d.high - moved);
}

bool wheel_attribute(uint32_t a) { return a == 8 || a == 9 || a == 28 || a == 29; }
bool colour_wheel_attribute(uint32_t a) { return a == 6 || a == 7 || a == 27 || a == 60; }
bool iris_type(uint16_t t) { return t == 0x3000 || t == 0x4000; }

// Whether two ranges stand for the same thing on the attribute; 0 no, 1 yes, 2 map as iris.
int ranges_match(uint32_t attribute, const AttributeRange& s, const AttributeRange& d) {
    const uint16_t ts = range_type(s), td = range_type(d);
    // Without a type on both sides, only the code or the name can show that the ranges agree.
    if (ts == 0 || td == 0) return same_value_or_name(s, d);
    if (ts == td) {
        // An equal type is not enough on a wheel, since two wheels can use the same type for
        // different contents, so code or name must agree too. The mask lets types 0x1000 and
        // 0x3000 through, 0x2000 and 0x8000 are tested beside it, and other types do not match.
        if (wheel_attribute(attribute))
            return ((td & 0xd000) == 0x1000 || ts == 0x2000 || ts == 0x8000) && same_value_or_name(s, d);
        if (!colour_wheel_attribute(attribute)) return 1;
        return (ts == 0x1000 || ts == 0x2000) && same_value_or_name(s, d);
    }
    // Types 0x3000 and 0x4000 may stand for each other on an iris; the 2 makes map_into_range
    // count from the bottom.
    return attribute == attr_iris && iris_type(ts) && iris_type(td) ? 2 : 0;
}

// Takes the first source range that holds the value, then the first destination range that matches
// it, both in table order, and carries the value's place across. If a table is missing, no source
// range holds the value or no destination range matches, the value passes unchanged.
uint8_t translate_by_ranges(const ChannelSlot& s, const ChannelSlot& d, uint8_t v) {
    const Personality* ps = s.personality;
    const Personality* pd = d.personality;
    const PersonalityChannel* cs = personality_channel(&s);
    const PersonalityChannel* cd = personality_channel(&d);
    if (!cs || !cd || !has_ranges(ps, cs) || !has_ranges(pd, cd)) return v;
    const AttributeRange* source = nullptr;
    for (uint32_t i = 0; i < cs->range_count && !source; ++i) {
        const AttributeRange& r = ps->ranges[cs->first_range + i];
        if (r.low <= v && v <= r.high) source = &r;
    }
    if (!source) return v;
    for (uint32_t i = 0; i < cd->range_count; ++i) {
        const AttributeRange& r = pd->ranges[cd->first_range + i];
        if (const int m = ranges_match(d.attribute, *source, r)) return map_into_range(*source, r, v, m == 2);
    }
    return v;
}

// A head with more travel needs a smaller swing for the same angle: 160 from a 270 degree head
// becomes 128 + 32 * 270 / 540 = 144 on a 540 degree one. The other way, 250 would give 372 and is
// clamped to 255. A range of 0 leaves the value alone.
uint8_t translate_angle(uint16_t source_range, uint16_t destination_range, uint8_t v) {
    if (!source_range || !destination_range) return v;
    // The same angle from the centre: ranges are the heads' full travel in degrees.
    const int out = 128 + (int(v) - 128) * int(source_range) / int(destination_range);
    return uint8_t(out < 0 ? 0 : out > 255 ? 255 : out);
}

bool passes_filter(uint32_t attribute) {
    return !programmer_filter_on || attribute_bit_test(attribute, &programmer_attribute_filter.filter);
}

// The heads' first channels the copy takes in turn.
bool fx_instance_has_channel(const FxInstance& fx, uint32_t channel) {
    for (uint32_t c = 0; c < fx.channel_count; ++c)
        if (fx.channels[c].channel == channel) return true;
    return false;
}

// Selection order is kept, because it decides which source goes to which destination. Heads
// flagged out of step or multipart are left out.
std::vector<uint32_t> source_heads() {
    std::vector<uint32_t> out;
    for (const ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->personality && s->head_offset == 0 && !(s->selection_flags & prog_out_of_step) &&
            !(s->patch_flags & patch_multipart))
            out.push_back(s->channel);
    return out;
}

// Sources must not be empty, as the index and the remainder both need at least one; both callers
// test this first. Sources A and B with three destinations are dealt as A, B, A.
void copy_in_turn(const std::vector<uint32_t>& sources, const std::vector<uint32_t>& destinations) {
    size_t k = 0;
    for (uint32_t d : destinations) {
        copy_head_values(sources[k], d);
        copy_head_fx_in_programmer(sources[k], d);
        k = (k + 1) % sources.size();
    }
    show_message("Copied head data", false);
}

// Rejects unpatched channels and channels inside a head, because the copy functions count upwards
// from a head's first channel.
bool head_first_channel(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    return s && s->personality && s->head_offset == 0;
}

}  // namespace

// The destination's attribute picks the conversion, so the caller has to pair channels that do the
// same job. Two heads of one personality need no conversion.
uint8_t translate_head_value(uint32_t source, uint32_t destination, uint8_t value) {
    const ChannelSlot* s = slot_of(source);
    const ChannelSlot* d = slot_of(destination);
    if (!s || !d || !s->personality || !d->personality || s->personality == d->personality) return value;
    const uint32_t a = d->attribute;
    if (a == attr_pan || a == attr_tilt) {
        // A companion byte holds only the lower part of a position, so scaling it about 128 by
        // itself would be meaningless.
        if (companion_kind(d)) return value;
        return a == attr_pan ? translate_angle(s->personality->pan_range, d->personality->pan_range, value)
                             : translate_angle(s->personality->tilt_range, d->personality->tilt_range, value);
    }
    // On the colour mix attributes, a head that mixes by RGB and one that does not run in opposite
    // directions: 200 becomes 55.
    if (a >= 16 && a <= 18) return channel_is_rgb(*s) != channel_is_rgb(*d) ? uint8_t(255 - value) : value;
    // These attributes keep their raw level even when both personalities have range tables.
    if ((a >= 20 && a <= 23) || a == 27 || (a >= 40 && a <= 51) || a == 60) return value;
    return translate_by_ranges(*s, *d, value);
}

// The result is 1 on every path, so it does not tell whether anything was copied.
int copy_channel_value(uint32_t source, uint32_t destination) {
    ChannelSlot* s = slot_of(source);
    ChannelSlot* d = slot_of(destination);
    if (!s || !d) return 1;
    if (s->selection_flags & prog_in_programmer) {
        activate_programmer_channel(destination);
        d->value = translate_head_value(source, destination, s->value);
        // Cleared before the test below, because only a source with a palette reference sets a new
        // one; an old reference left here would tie the channel to a palette its level did not
        // come from.
        d->programmer_half = 0;
        if (s->programmer_half & palette_reference_bit) set_channel_from_palette(s->programmer_half, destination);
        d->fade_time = s->fade_time;
        d->second_fade_time = s->second_fade_time;
        d->selection_flags = (d->selection_flags & ~copied_flags) | (s->selection_flags & copied_flags);
    } else if (copy_heads_option == 0) {
        // The word holds the level in bits 8 to 15 and the palette reference in the upper half,
        // with bit 31 set when there is one: 0x80058001 gives level 0x80 and reference 0x8005.
        const uint32_t word = channel_readback_values(source);
        if ((word & 0xff) == 0xff) return 1;   // nothing drives it
        activate_programmer_channel(destination);
        d->value = translate_head_value(source, destination, uint8_t(word >> 8));
        d->programmer_half = 0;
        if (word & 0x80000000u) set_channel_from_palette(uint16_t(word >> 16), destination);
        // A level read back from playback brings no programmer timing, so the destination's
        // earlier flags and times are cleared and not left to act on the new level.
        d->selection_flags &= ~copied_flags;
        d->fade_time = d->second_fade_time = 0;
    } else {
        return 1;
    }
    mark_channel_for_recalc(destination);
    return 1;
}

// Walks the destination's channels and searches the whole source head for each. If several source
// channels fit one destination, they are written in turn and the last that gives a value stays.
int copy_head_values(uint32_t source_head, uint32_t destination_head) {
    const ChannelSlot* src = slot_of(source_head);
    const ChannelSlot* dst = slot_of(destination_head);
    if (!src || !dst || !src->personality || !dst->personality) return 1;
    const Personality* ps = src->personality;
    const Personality* pd = dst->personality;
    const uint32_t source_vdim = head_virtual_dimmer_channel(source_head);
    for (uint32_t i = 0; i < pd->channel_count; ++i) {
        const uint32_t dc = destination_head + i;
        const ChannelSlot* d = slot_of(dc);
        if (!d || !passes_filter(d->attribute)) continue;
        for (uint32_t j = 0; j < ps->channel_count; ++j) {
            const ChannelSlot* s = slot_of(source_head + j);
            if (s && s->attribute == d->attribute && companion_kind(s) == companion_kind(d) && s->element == d->element)
                copy_channel_value(source_head + j, dc);
        }
        // A source without a dimmer channel gives its virtual dimmer to the destination's
        // intensity, attribute 0.
        if (d->attribute == 0 && ps->coarse_channel_of[0] == no_channel_index && source_vdim)
            copy_channel_value(source_vdim, dc);
    }
    const uint32_t destination_vdim = head_virtual_dimmer_channel(destination_head);
    // The reverse case: a destination with a virtual dimmer takes the source's real dimmer, or
    // failing that its virtual one. A source with neither leaves it untouched.
    if (destination_vdim) {
        const uint16_t dimmer = ps->coarse_channel_of[0];
        if (dimmer != no_channel_index) copy_channel_value(source_head + dimmer, destination_vdim);
        else if (source_vdim) copy_channel_value(source_vdim, destination_vdim);
    }
    programmer_update_pending = true;
    return 1;
}

int copy_selected_heads_to_typed_heads() {
    const std::vector<uint32_t> sources = source_heads();
    if (sources.empty()) {
        show_message("No source heads selected", true);
        return 1;
    }
    std::vector<uint32_t> numbers(head_list_capacity);
    const int n = parse_head_list(numbers.data(), numbers.size(), false);
    const bool channels = is_key_pending(channel_list_key);
    std::vector<uint32_t> destinations;
    for (int i = 0; i < n; ++i) {
        uint32_t ch = channels ? numbers[size_t(i)] : find_head_channel_by_number(numbers[size_t(i)]);
        // A typed channel may lie anywhere in a head, so it is moved back to the head's first
        // channel; otherwise the test below would drop it.
        if (channels && valid_channel(ch) && channel_slot_table[ch].personality) ch = head_base_channel(ch);
        if (head_first_channel(ch)) destinations.push_back(ch);
    }
    copy_in_turn(sources, destinations);
    return 1;
}

// Only an invalid group returns 0; having no source heads shows a message but still returns 1.
int copy_selected_heads_to_group(uint32_t group) {
    const Group* g = group_at(group);
    if (!g) {
        show_message("Invalid group", true);
        return 0;
    }
    const std::vector<uint32_t> sources = source_heads();
    if (sources.empty()) {
        show_message("No source heads selected", true);
        return 1;
    }
    std::vector<uint32_t> destinations;
    for (uint32_t i = 0; i < g->member_count; ++i)
        if (head_first_channel(g->members[i])) destinations.push_back(g->members[i]);
    copy_in_turn(sources, destinations);
    return 1;
}

namespace {

void note_programmer_fx_changed() {
    mark_programmer_fx_changed(nullptr);
    programmer_fx_list_changed = true;
}

// Calls f (source channel, target channel) for every target channel that passes the attribute
// filter and every source channel of the same attribute and byte.
template <typename F>
void matching_channels(uint32_t source_head, uint32_t target_head, F f) {
    const uint32_t sn = head_channel_count(source_head), tn = head_channel_count(target_head);
    // Pairs come out target by target, so one source channel can turn up with several targets, and
    // not always in neighbouring calls.
    for (uint32_t k = 0; k < tn; ++k) {
        const ChannelSlot* t = slot_of(target_head + k);
        if (!t || !t->personality || (programmer_filter_on && !passes_programmer_filter(*t))) continue;
        for (uint32_t j = 0; j < sn; ++j) {
            const ChannelSlot* s = slot_of(source_head + j);
            if (!s || s->attribute != t->attribute || (s->patch_flags & patch_fine) != (t->patch_flags & patch_fine)) continue;
            f(s->channel, t->channel);
        }
    }
}

}  // namespace

// Adds the target to the programmer FX instances that already drive the source, and returns 1 if
// at least one was changed. Instances laid on groups are passed over.
int copy_programmer_fx_channel(uint32_t source, uint32_t target) {
    if (!programmer_cue || source == target) return 0;
    int changed = 0;
    uint16_t i = 0;
    // link addresses the pointer that leads to the current record, be it the list head or the
    // previous record's next. That lets copy_fx_instance_channel put a new record in its place
    // while the walk carries on from there.
    for (FxInstance** link = &programmer_cue->fx_list; *link && i < programmer_cue->fx_count; link = &(*link)->next, ++i) {
        FxInstance* before = *link;
        if ((before->layout_flags & fx_on_groups) || !fx_instance_has_channel(*before, source)) continue;
        if (!copy_fx_instance_channel(source, target, link, false)) continue;
        // A grown instance is a new record: every channel it drives points at it.
        for (uint32_t c = 0; c < (*link)->channel_count; ++c)
            if (ChannelSlot* d = slot_of((*link)->channels[c].channel)) {
                d->programmer_fx = *link;
                d->selection_flags |= prog_fx_driven;
            }
        changed = 1;
    }
    if (changed) note_programmer_fx_changed();
    return changed;
}

// The source loses its FX even when the copy changed nothing, and the result speaks only for the
// copy. With equal channels nothing is removed.
int move_programmer_fx_channel(uint32_t source, uint32_t target) {
    const int copied = copy_programmer_fx_channel(source, target);
    if (source != target) remove_programmer_fx_channel(source);
    return copied;
}

int copy_head_fx_in_programmer(uint32_t source_head, uint32_t destination_head) {
    if (!programmer_cue || source_head == destination_head) return 1;
    matching_channels(source_head, destination_head, [](uint32_t s, uint32_t t) { copy_programmer_fx_channel(s, t); });
    note_programmer_fx_changed();
    return 1;
}

int move_head_fx_in_programmer(uint32_t source_head, uint32_t destination_head) {
    if (!programmer_cue || source_head == destination_head) return 1;
    // Pairs are gathered before anything changes, since each step has to know whether its source
    // is still needed by a later one.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    matching_channels(source_head, destination_head, [&](uint32_t s, uint32_t t) { pairs.emplace_back(s, t); });
    // A source that gives to several targets copies to all but its last, which it moves to.
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Pairs (10, 20) and (10, 21) copy to 20 and then move to 21. Moving at once would strip
        // channel 10 before 21 had received its FX.
        const bool again = std::any_of(pairs.begin() + long(i) + 1, pairs.end(),
                                       [&](const auto& p) { return p.first == pairs[i].first; });
        if (again) copy_programmer_fx_channel(pairs[i].first, pairs[i].second);
        else move_programmer_fx_channel(pairs[i].first, pairs[i].second);
    }
    note_programmer_fx_changed();
    return 1;
}

// The attribute filter is not consulted here, unlike in the copy and the move: the head's whole
// channel range is cleared.
int remove_head_fx_from_programmer(uint32_t head) {
    const uint32_t n = head_channel_count(head);
    for (uint32_t k = 0; k < n; ++k) remove_programmer_fx_channel(head + k);
    note_programmer_fx_changed();
    return 0;
}

namespace {

// The first channels of the heads the copy's destination names: channel numbers while the keypad
// marked the list as channels, head numbers otherwise.
std::vector<uint32_t> typed_destination_heads() {
    std::vector<uint32_t> heads;
    if (!command_state.copy_destination_text[0]) return heads;
    // The parser reads the command line, so the stored destination text takes its place for the
    // call. Save and restore must stay paired around the parse, or the operator's typed text would
    // be lost; the early return above comes before the save for the same reason.
    save_command_line();
    set_command_line_text(command_state.copy_destination_text);
    std::vector<uint32_t> numbers(head_list_capacity);
    const int n = parse_head_list(numbers.data(), numbers.size(), false);
    restore_command_line();
    for (int i = 0; i < n; ++i) {
        const uint32_t number = numbers[size_t(i)];
        uint32_t ch = command_state.copy_destination_groups ? number : find_head_channel_by_number(number);
        if (command_state.copy_destination_groups && valid_channel(ch) && channel_slot_table[ch].personality)
            ch = head_base_channel(ch);
        if (head_first_channel(ch)) heads.push_back(ch);
    }
    return heads;
}

// The attribute filter is applied to the target's channels, its virtual dimmer included; the
// source's channels are not tested against it.
void copy_head_in_cue(uint32_t source_head, uint32_t target_head, uint16_t cue) {
    const uint32_t sn = head_channel_count(source_head), tn = head_channel_count(target_head);
    const ChannelSlot* src = slot_of(source_head);
    // no_channel_index stands here both for a source without a dimmer channel and for one without
    // a personality.
    const uint16_t source_dimmer = src && src->personality ? src->personality->coarse_channel_of[0] : no_channel_index;
    const uint32_t source_vdim = head_virtual_dimmer_channel(source_head);
    auto passes = [](const ChannelSlot& t) { return !programmer_filter_on || passes_programmer_filter(t); };
    for (uint32_t k = 0; k < tn; ++k) {
        const ChannelSlot* t = slot_of(target_head + k);
        if (!t || !t->personality || !passes(*t)) continue;
        for (uint32_t j = 0; j < sn; ++j) {
            const ChannelSlot* s = slot_of(source_head + j);
            if (!s || s->attribute != t->attribute || companion_kind(s) != companion_kind(t)) continue;
            copy_channel_in_cue(s->channel, t->channel, cue);
        }
        // A source head dimmed through its colour mix gives its virtual dimmer to the intensity.
        if (t->attribute == 0 && companion_kind(t) == 0 && source_dimmer == no_channel_index && source_vdim)
            copy_channel_in_cue(source_vdim, t->channel, cue);
    }
    // A target head dimmed through its colour mix takes the source's intensity on its virtual dimmer.
    const uint32_t target_vdim = head_virtual_dimmer_channel(target_head);
    const ChannelSlot* v = target_vdim ? slot_of(target_vdim) : nullptr;
    if (v && passes(*v)) {
        if (source_dimmer != no_channel_index) copy_channel_in_cue(source_head + source_dimmer, target_vdim, cue);
        else if (source_vdim) copy_channel_in_cue(source_vdim, target_vdim, cue);
    }
}

}  // namespace

namespace {

// For each selected channel (in selection order) the index of the source channel it takes, by
// laying the source heads (runs of channels of one head) onto the selected heads in turn.
std::vector<std::pair<uint32_t, uint32_t>> map_onto_selected_heads(const std::vector<uint32_t>& sources) {
    std::vector<std::pair<uint32_t, uint32_t>> mapped;   // (selected channel, source index)
    if (sources.empty()) return mapped;
    auto head_of = [](uint32_t ch) { return valid_channel(ch) ? slot_of(ch)->head_start : 0; };
    size_t cursor = 0;
    for (const ChannelSlot* h = selected_head_list.first; h; h = h->next_selected) {
        if (h->head_offset != 0 || (h->selection_flags & SEL_EXCLUDED)) continue;
        // From cursor up to end lie neighbouring entries of one source head, so a head's channels
        // have to stand together in sources to be treated as one run.
        size_t end = cursor;
        while (end < sources.size() && head_of(sources[end]) == head_of(sources[cursor])) ++end;
        bool any = false;
        const uint32_t count = head_channel_count(h->channel);
        for (uint32_t k = 0; k < count; ++k) {
            const ChannelSlot* t = slot_of(h->channel + k);
            if (!t || !t->personality) continue;
            // The first fitting source channel wins, so a selected channel appears at most once
            // for each head visited.
            for (size_t i = cursor; i < end; ++i) {
                const ChannelSlot* s = slot_of(sources[i]);
                if (s && s->personality && s->attribute == t->attribute && companion_kind(s) == companion_kind(t)) {
                    mapped.push_back({t->channel, uint32_t(i)});
                    any = true;
                    break;
                }
            }
        }
        // The turn passes on only if the run gave something, so a selected head with no attribute
        // in common does not use up a source head. With runs 0..1 and 2..3, three fitting heads
        // take the first, the second and the first again.
        if (any) cursor = end < sources.size() ? end : 0;
    }
    return mapped;
}

}  // namespace

// The mapping is worked out first because it fixes the new cue's size: an entry is repeated when
// the source heads go round more than once, and is dropped when no selected head has a fitting
// channel. Returns null if the cue can't be created or nothing fits the selection.
Cue* copy_cue_to_selected_heads(const Cue& source, uint16_t number) {
    std::vector<uint32_t> sources;
    for (uint32_t i = 0; i < source.entry_count; ++i) sources.push_back(source.entries[i].channel);
    const auto mapped = map_onto_selected_heads(sources);
    // Channel times run parallel to the entries by index, so room for them is requested only when
    // the source has both the array and a count.
    const bool timed = source.channel_times && source.channel_time_count;
    Cue* copy = new_cue(number, uint32_t(mapped.size()), timed ? uint32_t(mapped.size()) : 0);
    if (!copy) return nullptr;
    std::memcpy(copy->name, source.name, sizeof copy->name);
    copy->flags = source.flags;
    copy->icon_id = source.icon_id;
    copy->cue_options = source.cue_options;
    copy_time_block(*copy, source);
    uint32_t n = 0;
    for (const auto& [channel, i] : mapped) {
        CueEntry e = source.entries[i];
        // The translation needs the old channel number, so it has to come before the next line
        // replaces it.
        e.level = translate_head_value(e.channel, channel, e.level);
        e.channel = channel;
        // A referenced palette sets the level from its own entry for the new channel. Without such
        // an entry the translated level stays, along with the reference.
        if (e.reference & palette_reference_bit)
            if (Palette** slot = palette_slot(uint16_t(e.reference & ~palette_reference_bit)); slot && *slot)
                if (const PaletteEntry* p = find_palette_entry(*slot, channel)) e.level = p->level;
        copy->entries[n] = e;
        if (copy->channel_times && i < source.channel_time_count) copy->channel_times[n] = source.channel_times[i];
        ++n;
    }
    copy->channel_time_count = copy->channel_times ? n : 0;
    // The FX follow their channels onto the selected heads.
    uint16_t seen = 0;
    // tail addresses the link that takes the next clone, which keeps the source's order without
    // searching for the end of the list.
    FxInstance** tail = &copy->fx_list;
    for (const FxInstance* f = source.fx_list; f && seen < source.fx_count; f = f->next, ++seen) {
        if (f->layout_flags & fx_on_groups) continue;
        std::vector<uint32_t> fx_sources;
        for (uint32_t k = 0; k < f->channel_count; ++k) fx_sources.push_back(f->channels[k].channel);
        // Each instance is laid out by itself, so the rotation starts again with its own first
        // head. The clone is sized by the mapping and can have more or fewer channels than its
        // source.
        const auto fx_mapped = map_onto_selected_heads(fx_sources);
        if (fx_mapped.empty()) continue;
        FxInstance* clone = copy_fx_instance_sized(f, uint32_t(fx_mapped.size()));
        // Running out here ends the FX copy but keeps the levels and the clones already linked in.
        if (!clone) break;
        uint32_t k = 0;
        for (const auto& [channel, i] : fx_mapped) {
            // The whole channel record is taken over first, and then only its channel number is
            // replaced.
            clone->channels[k] = f->channels[i];
            clone->channels[k++].channel = channel;
        }
        clone->channel_count = k;
        clone->next = nullptr;
        *tail = clone;
        tail = &clone->next;
        ++copy->fx_count;
    }
    if (n == 0 && copy->fx_count == 0) {   // nothing of the cue fits the selection
        free_cue(copy);
        return nullptr;
    }
    return copy;
}

int copy_heads_in_cue(uint16_t cue) {
    const std::vector<uint32_t> targets = typed_destination_heads();
    const std::vector<uint32_t> sources = source_heads();
    // The number is checked against its limits before it indexes cue_table, so the order of these
    // tests matters.
    if (targets.empty() || sources.empty() || cue < 1 || cue > max_cue_number || !cue_table[cue]) return 0;
    size_t k = 0;
    for (uint32_t target : targets) {
        // A head is not copied onto itself, but it still uses up its source's turn, so the pairing
        // of the heads after it does not shift.
        if (target != sources[k]) copy_head_in_cue(sources[k], target, cue);
        k = (k + 1) % sources.size();
    }
    std::snprintf(operation_result_text, sizeof operation_result_text, "Copied heads in Cue");
    refresh_cue_palette_values(cue);
    return 1;
}

// The steps are chosen by precedence: a typed list, then a single typed step, then the stack's
// only step, and last all steps except Marks. The result is 1 as soon as the copy succeeded for at
// least one step.
int copy_heads_in_stack_steps(CueStack* stack) {
    if (!stack) {
        post_command_line_message("No Cue Stack to copy heads in", true);
        return 0;
    }
    const uint32_t n = stack->steps ? stack->step_count : 0;
    auto copy_in_step = [&](uint32_t i) { return copy_heads_in_cue(stack->steps[i].cue_number); };
    const int listed = mark_typed_steps(stack);
    // A negative count stops here, before any of the wider choices below could be applied.
    if (listed < 0) return 0;
    int result = 0;
    if (listed) {
        // Marks inside a typed list are passed over without a message, whereas a single typed Mark
        // is refused with one.
        for (uint32_t i = 0; i < n; ++i)
            if ((stack->steps[i].runtime_flags & step_listed) && !(stack->steps[i].step_flags & step_mark))
                result |= copy_in_step(i);
        return result;
    }
    if (command_line_text[0]) {
        uint32_t index = 0;
        float id = 0;
        // Text that names no existing step ends the command here; falling through would copy heads
        // in the whole stack.
        if (!parse_step_number_text(stack->number, &index, &id) || index >= n) {
            post_command_line_message("Cue id not found", true);
            return 0;
        }
        if (stack->steps[index].step_flags & step_mark) {
            post_command_line_message("Can not copy heads in Mark", true);
            return 0;
        }
        return copy_in_step(index);
    }
    if (n == 1) return copy_in_step(0);
    // The bitwise or does not cut evaluation short, so the copy still runs for later steps after
    // one has succeeded.
    for (uint32_t i = 0; i < n; ++i)
        if (!(stack->steps[i].step_flags & step_mark)) result |= copy_in_step(i);
    return result;
}
