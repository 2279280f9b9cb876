/*
 * Writes and reads attribute values of the selected heads by walking the linked selection list
 * channel by channel. The absolute, reset and step setters send each channel through
 * attribute_target, which names the slot to write or deals with the channel itself; values then go
 * in through write_value, and done closes the edit. An attribute of two or three bytes lies on a
 * coarse channel and its companions, which head_companion finds within the same head and element.
 * FAN offsets and time spreads need a target count taken before the walk. The getters for the
 * selection apply the same step and element filters.
 */
#include "core/programmer/attribute_values.h"

#include <cstdlib>

#include "core/engine/engine_clock.h"
#include "core/show/attribute_ranges.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/undo.h"
#include "core/remote/remote_colour.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"

namespace {

// In a combined value the top channel holds bits 16 to 23, the coarse channel bits 8 to 15 and the
// fine channel bits 0 to 7.
constexpr uint32_t fine_bit = 0x8;
constexpr uint32_t top_bit = 0x2000000;
constexpr uint32_t coarse_bit = 0x4;

bool in_step(const ChannelSlot* s) { return !(s->selection_flags & prog_out_of_step); }
bool in_elements(const ChannelSlot* s) { return channel_in_element_selection(s->channel); }
bool subselection_active() { return selection_state.element_subselection_active != 0; }
bool is_companion(const ChannelSlot* s) { return (s->patch_flags & attr_companion) != 0; }
// RGB channels store attributes 16 to 18 as the complement of the value asked for: 200 is written
// as 55.
bool inverted_colour(const ChannelSlot* s, uint32_t attribute) {
    return attribute >= 16 && attribute <= 18 && channel_is_rgb(*s);
}
uint8_t maybe_invert(const ChannelSlot* s, uint32_t attribute, uint8_t v) {
    return inverted_colour(s, attribute) ? static_cast<uint8_t>(~v) : v;
}

void done() {
    request_programmer_update(0);
    programmer_sync_flags.display_changed = programmer_sync_flags.values_changed = true;
}

// A channel written directly: no palette reference, not timed, changed since the last record.
void write_value(ChannelSlot* s, uint8_t v) {
    s->value = v;
    s->programmer_half = 0;
    // This clears the timed flag, so set_own_times has to run after the write or its times would
    // be lost.
    s->selection_flags &= ~(prog_timed | prog_recorded);
    mark_channel_for_recalc(s->channel);
}

void activate_cleared(ChannelSlot* s) {
    s->selection_flags &= ~(prog_timed | prog_recorded);
    activate_programmer_channel(s->channel);
}

void set_own_times(ChannelSlot* s, uint16_t fade, uint16_t delay, const ProgrammerTimes& record) {
    s->fade_time = fade;
    s->second_fade_time = delay;
    s->selection_flags |= prog_timed | prog_own_times;
    // The end tick comes from the record's fade and delay and only ever moves later here, so a
    // short edit does not cut off a longer fade that is still pending.
    const uint32_t end = engine::engine_tick.load() + record.fade_time + record.delay;
    if (end > programmer_fade_end_tick) programmer_fade_end_tick = end;
    programmer_fade_pending = true;
}

// Selected channels that take a value of the attribute (virtual-dimmer Cyan channels for 0).
uint32_t count_targets(uint32_t attribute, bool only_in_step) {
    uint32_t n = 0;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        // Fine channels are passed over so that a 16-bit attribute counts as one target.
        if (!s->personality || (s->patch_flags & fine_bit)) continue;
        if (only_in_step && (!in_step(s) || !in_elements(s))) continue;
        // A virtual dimmer is counted through the attribute 16 channel linked to it, the same
        // channel attribute_target later exchanges for the dimmer.
        if (s->attribute == attribute || (attribute == 0 && s->attribute == 16 && s->vdim_link)) ++n;
    }
    return n;
}

// The channel of the head with this attribute and element carrying the given companion bit.
ChannelSlot* head_companion(const ChannelSlot* r, uint32_t bit) {
    // The channel number less its offset is the head's first channel, so the search stays inside
    // this head. Comparing the element keeps the cells of a multi-element head apart.
    const uint32_t start = r->channel - r->head_offset;
    const uint32_t count = head_channel_count(r->channel);
    for (uint32_t k = 0; k < count; ++k) {
        ChannelSlot* c = slot_of(start + k);
        if (c && c != r && c->attribute == r->attribute && c->element == r->element && (c->patch_flags & bit)) return c;
    }
    return nullptr;
}

// The channel of the head with that attribute and element that is not a companion.
ChannelSlot* head_channel_with(const ChannelSlot* s, uint32_t attribute) {
    const uint32_t start = s->channel - s->head_offset;
    const uint32_t count = head_channel_count(s->channel);
    for (uint32_t k = 0; k < count; ++k) {
        ChannelSlot* c = slot_of(start + k);
        if (c && c->attribute == attribute && c->element == s->element && !is_companion(c)) return c;
    }
    return nullptr;
}

// Value of target h out of i. Without divide the last target reaches the end: 0 to 90 over four
// gives 0, 30, 60, 90. With divide the end is left out: 0 to 100 over four gives 0, 25, 50, 75. A
// single target takes the end value, which also avoids dividing by zero.
int32_t spread_value(uint32_t h, uint32_t i, int32_t start, int32_t end, bool divide) {
    if (i <= 1) return end;
    return start + static_cast<int32_t>(h) * (end - start) / static_cast<int32_t>(divide ? i : i - 1);
}

// Takes 64 bits so that a sum can run below zero or past the maximum before it is limited, instead
// of wrapping.
uint32_t clamp_to(int64_t v, uint32_t max) { return v < 0 ? 0 : v > max ? max : static_cast<uint32_t>(v); }

// The FAN position of the n-th target and the offset it multiplies the step by.
int32_t fan_offset(const ChannelSlot* r, uint32_t n, uint32_t f) {
    int32_t pos = static_cast<int32_t>(n), cnt = static_cast<int32_t>(f);
    const uint32_t head = r->channel - r->head_offset;
    // By group, all heads of a group share one position, and the count passed in is the number of
    // groups when at least two are selected.
    if (programmer_fan.fan_group_mode == 2) {
        pos = static_cast<int32_t>(find_selected_group_of_head(head));
    } else if (programmer_fan.fan_group_mode == 1) {
        uint32_t p = 0, c = 0;
        // A head found in no selected group keeps its plain position and count.
        if (head_position_in_selected_groups(head, &p, &c)) pos = static_cast<int32_t>(p), cnt = static_cast<int32_t>(c);
    } else if (programmer_fan.fan_block_size > 0) {
        // Block size 1 puts neighbours in pairs: eight targets get positions 0, 0, 1, 1, 2, 2, 3,
        // 3 and a count of 4.
        pos = static_cast<int32_t>(n / (programmer_fan.fan_block_size + 1u));
        cnt = static_cast<int32_t>(f / (programmer_fan.fan_block_size + 1u));
    } else if (programmer_fan.fan_repeat > 0) {
        // Repeat 3 starts the positions again after every four targets: 0, 1, 2, 3, 0, 1, 2, 3.
        pos = static_cast<int32_t>(n % (programmer_fan.fan_repeat + 1u));
        cnt = programmer_fan.fan_repeat + 1;
    }
    const int32_t half = cnt / 2;
    // For four positions mode 2 gives 0, 1, 2, 3, mode 1 gives 1, 0, 0, 1 and the default gives
    // -3, -1, 1, 3. For five, mode 1 gives 2, 1, 0, 1, 2 and the default -2 to 2. With an even
    // count the default uses odd offsets, so no target stands still.
    switch (programmer_fan.fan_centre_mode) {
    case 2: return pos;
    case 1:
        if (cnt % 2) return std::abs(pos - half);
        return pos - half >= 0 ? pos - half : -(pos - half) - 1;
    default: return cnt % 2 ? pos - half : 2 * (pos - half) + 1;
    }
}

// The slot of a selected channel that takes a value of the attribute: the channel itself, or for
// intensity the virtual dimmer's own channel. Null when the channel takes none; channels outside
// the element selection leave the programmer, and channels of the head's other attributes are
// only activated.
bool has_intensity(const Personality* p) { return p && p->coarse_channel_of[0] != no_channel_index; }

// Intensity set on a head that has no intensity channel and no virtual dimmer: the head goes to
// its locate values first (whatever the locate filters say), so that its colour gives it light.
void locate_head_without_intensity(const ChannelSlot* s) {
    // The personality at the head's base channel is asked as well as the channel's own, and
    // intensity on either one stops the locate.
    const ChannelSlot* base = slot_of(head_base_channel(s->channel));
    if (has_intensity(s->personality) || (base && has_intensity(base->personality))) return;
    // The filters are shared state: saved, replaced by defaults for this one call and put back
    // afterwards.
    const LocateFilters kept = locate_filters;
    locate_filters = LocateFilters{};
    locate_head(s->channel, true);
    locate_filters = kept;
}

// Null tells the caller to go on to the next channel, but the channel may already have been
// activated, located or removed by then. The returned slot can differ from the one passed in, so
// callers must write to the result. Only the absolute and reset setters ask for the locate rule;
// encoder steps do not.
ChannelSlot* attribute_target(ChannelSlot* s, uint32_t attribute, bool locate_rule) {
    if (!s->personality || !in_step(s)) return nullptr;
    if (!in_elements(s)) {
        // Removal happens only while no element sub-selection is active; with one active, channels
        // outside it keep what they have in the programmer.
        if (!subselection_active() && s->attribute == attribute) remove_channel_from_programmer(s->channel, 0);
        return nullptr;
    }
    if (s->attribute == attribute) return s;
    if (attribute == 0 && s->attribute == 16 && s->vdim_link && slot_of(s->vdim_link)) {
        if (activates_with_attribute(s->channel, 0)) activate_cleared(s);
        return slot_of(s->vdim_link);
    }
    // Reached only when the attribute 16 channel has no usable virtual dimmer. The locate runs
    // before the activation below, so that activation comes on top of the locate values.
    if (locate_rule && attribute == 0 && s->attribute == 16) locate_head_without_intensity(s);
    if (activates_with_attribute(s->channel, attribute)) activate_cleared(s);
    return nullptr;
}

}  // namespace

// Null text, text that does not parse and text without a time all leave the record at its
// defaults.
void parse_level_expression(const char* text, ProgrammerTimes* record) {
    *record = ProgrammerTimes{};
    TimingEntry e;
    if (!text || !parse_timing_text(text, &e) || !(e.has_time || e.second_time_given)) return;
    record->fade_time = e.time;
    record->delay = e.second_time;
    // Both flags go on even when only one time was typed, because the setter looks at them before
    // it applies any time.
    record->spread_fade = record->spread_delay = 1;
}

// The coarse, fine and top channels are each met as their own entry of the selection walk and take
// their own byte there. Times are given to the coarse channel only.
void set_selected_heads_attribute(uint32_t attribute, uint32_t value, ProgrammerTimes* times, int form) {
    uint8_t top = 0, coarse, fine;
    if (form == 3) {
        // 0x123456 is split into top 0x12, coarse 0x34 and fine 0x56.
        top = static_cast<uint8_t>(value >> 16), coarse = static_cast<uint8_t>(value >> 8), fine = static_cast<uint8_t>(value);
    } else if (form == 2) {
        coarse = static_cast<uint8_t>(value >> 8 > 255 ? 255 : value >> 8), fine = static_cast<uint8_t>(value);
    } else if (value > 255) {
        coarse = 255, fine = 0;
    } else {
        // Full level fills the fine byte too, so 255 becomes 65535 on a 16-bit attribute, while
        // 128 becomes 32768.
        coarse = static_cast<uint8_t>(value), fine = value == 255 ? 255 : 0;
    }
    uint32_t i = 0;
    if (times && times->spread) {
        i = count_targets(attribute, false);
        // Divide shares the delay out as the total time. A delay of 100 over four targets gives
        // each a fade of 25 and delays of 0, 25, 50 and 75, so each one starts as the one before
        // it ends.
        if (times->divide && i > 1) {
            times->delay_start = 0;
            times->fade_time = times->fade_start = static_cast<uint16_t>(times->delay / i);
            times->spread_fade = times->spread_delay = 1;
        }
    }
    // With nothing selected no edit is noted, but the update is still requested.
    if (!selected_head_list.first) {
        done();
        return;
    }
    note_programmer_edit();
    uint32_t h = 0;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        ChannelSlot* r = attribute_target(s, attribute, true);
        if (!r) continue;
        activate_programmer_channel(r->channel);
        if (is_companion(r)) {
            write_value(r, maybe_invert(r, attribute, (r->patch_flags & top_bit) ? top : fine));
            continue;
        }
        write_value(r, maybe_invert(r, attribute, coarse));
        if (!times || (!times->spread_fade && !times->spread_delay)) continue;
        // The channel's present times stand in for whichever of the two is not being spread.
        int32_t f = r->fade_time, d = r->second_fade_time;
        if (!times->spread) {
            f = times->fade_time, d = times->delay;
        } else {
            if (times->spread_fade) f = spread_value(h, i, times->fade_start, times->fade_time, times->divide);
            if (times->spread_delay) d = spread_value(h, i, times->delay_start, times->delay, times->divide);
        }
        set_own_times(r, static_cast<uint16_t>(clamp_to(f, 0xffff)), static_cast<uint16_t>(clamp_to(d, 0xffff)), *times);
        // Companions have already left the loop, so fine channels use up no place in the spread.
        if (times->spread) ++h;
    }
    done();
}

void reset_selected_heads_attribute(uint32_t attribute) {
    // The undo state comes before the walk because attribute_target itself already activates and
    // removes channels.
    push_undo_state();
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        ChannelSlot* r = attribute_target(s, attribute, true);
        if (!r) continue;
        activate_programmer_channel(r->channel);
        // Each byte of a multi-byte attribute is its own entry in the walk and gets its own
        // default, written as stored, without the RGB complement.
        write_value(r, uint8_t(r->default_value & 0xff));
    }
    done();
}

// Adds a step to each target's present value, so heads keep their differences until one meets a
// limit. The bytes of an attribute are joined, changed and split again at the coarse channel,
// which lets a carry pass between them.
void adjust_selected_heads_attribute(uint32_t attribute, int32_t step, const ProgrammerTimes* times, bool invert) {
    // True for fine steps, which count in the smallest unit of a multi-byte value instead of in
    // coarse levels.
    const bool k = shift_held() || ((attribute == 4 || attribute == 5) && pan_tilt_fine);
    const bool fan = programmer_fan.fan_mode_on;
    uint32_t f = fan ? count_targets(attribute, true) : 0;
    if (programmer_fan.fan_group_mode == 2 && count_selected_groups() >= 2) f = count_selected_groups();
    if (fan && !selected_head_list.first && programmer_fan.fan_group_mode != 2) {
        done();
        return;
    }
    // Tames wide fans: with eight targets the divisor is 4, so offset 7 moves by 7 * 256 / 4 = 448
    // instead of 1792. The cap at 256 keeps a step of 1 at offset 1 from being divided down to
    // nothing.
    const int32_t divisor = f > 512 ? 256 : static_cast<int32_t>(f / 2);
    note_programmer_edit();
    uint32_t n = 0;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        ChannelSlot* r = attribute_target(s, attribute, false);
        if (!r) continue;
        // Companions are written together with their coarse channel, so here they are only
        // activated; stepping them too would change the value twice.
        if (r == s && is_companion(s)) {
            activate_cleared(s);
            continue;
        }
        ChannelSlot* p = nullptr;
        ChannelSlot* t = nullptr;
        if (r->patch_flags & coarse_bit) {
            p = head_companion(r, fine_bit);
            t = head_companion(r, top_bit);
        }
        activate_programmer_channel(r->channel);
        if (p) activate_programmer_channel(p->channel);
        if (t) activate_programmer_channel(t->channel);
        // Three bytes need both companions; a top channel without a fine one is left unchanged by
        // the step.
        const int bytes = p && t ? 3 : p ? 2 : 1;
        int64_t l = step;
        // An RGB channel holds the complement, so raising attribute 16 means lowering the stored
        // value.
        if (invert && inverted_colour(r, attribute)) l = -l;
        if (fan) {
            const int32_t o = fan_offset(r, n, f);
            // A fine fan on an 8-bit channel cuts the step to its sign, leaving one level per unit
            // of offset.
            if (bytes == 1 && k) l = l > 0 ? 1 : l < 0 ? -1 : 0;
            l *= o;
            ++n;
        }
        if (bytes == 1) {
            write_value(r, static_cast<uint8_t>(clamp_to(int64_t(r->value) + l, 255)));
        } else {
            const uint32_t max = bytes == 3 ? 0xffffff : 0xffff;
            int64_t old = int64_t(r->value) << 8 | p->value;
            if (bytes == 3) old |= int64_t(t->value) << 16;
            int64_t delta = l;
            if (!k) {
                // A normal step moves the coarse byte by whole levels. A fine step of 10 on coarse
                // 10, fine 250 turns 2810 into 2820, which is coarse 11, fine 4.
                delta = l * 256;
                if (fan && f > 3 && divisor) delta /= divisor;
            }
            const uint32_t v = clamp_to(old + delta, max);
            write_value(r, static_cast<uint8_t>(v >> 8));
            write_value(p, static_cast<uint8_t>(v));
            if (bytes == 3) write_value(t, static_cast<uint8_t>(v >> 16));
        }
        if (times_given(times)) set_own_times(r, times->fade_time, times->delay, *times);
    }
    done();
}

void adjust_selected_heads_attribute_fine(uint32_t attribute, int32_t step, const ProgrammerTimes* times, bool invert) {
    // The present key state is kept so that a SHIFT the operator is really holding stays held
    // after the call.
    const uint8_t shift = key_down[key_shift];
    key_down[key_shift] = 1;
    adjust_selected_heads_attribute(attribute, step, times, invert);
    key_down[key_shift] = shift;
}

void set_fan_mode(bool on) {
    if (!on) {
        programmer_fan.fan_mode_on = false;
        programmer_fan.fan_type = 0;
        set_key_lamp(fan_lamp, 0);
        return;
    }
    programmer_fan.fan_mode_on = true;
    // The fan type is read from a command line of '*' and one more character. With other text the
    // type stays as it was and the message is left alone.
    const char* t = command_line_text;
    if (t[0] == '*') {
        int type = 0;
        switch (t[1]) {
        case '/': type = 1; break;
        // Types 2 and 3 also set block size 1, which makes fan_offset move neighbours in pairs
        // unless a group mode takes precedence.
        case '+': type = 2; programmer_fan.fan_block_size = 1; break;
        case '-': type = 3; programmer_fan.fan_block_size = 1; break;
        case '.': type = 4; break;
        default: break;
        }
        if (type) {
            programmer_fan.fan_type = type;
            clear_message();
        }
    }
    set_key_lamp(fan_lamp, 1);
}

// Moves each channel from its present range to a partner range of another type, keeping its
// relative position or mirroring it.
void step_selected_heads_rotation_range(uint32_t attribute) {
    if (attribute != 10 && attribute != 11 && attribute != 30 && attribute != 31) return;
    note_programmer_edit();
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (!s->personality || !in_step(s) || !in_elements(s) || s->attribute != attribute || is_companion(s)) continue;
        const Personality* p = s->personality;
        const AttributeRange* cur = find_attribute_range(p, s->head_offset, s->value);
        if (!cur) continue;
        const uint16_t type = range_type_word(*cur) & 0xf000;
        uint16_t first = 0, second = 0;
        // The first choice pairs 0x5000 with 0x4000 and 0x2000 with 0x3000 and mirrors the
        // position. If the channel has no such range, the second choice is tried and the position
        // is kept.
        switch (type) {
        case 0x5000: first = 0x4000, second = 0x2000; break;
        case 0x2000: first = 0x3000, second = 0x5000; break;
        case 0x3000: first = 0x2000, second = 0x4000; break;
        case 0x4000: first = 0x5000, second = 0x3000; break;
        default: continue;
        }
        const PersonalityChannel& pc = p->channels[s->head_offset];
        auto find_type = [&](uint16_t want) -> const AttributeRange* {
            // The scan is limited by the channel's own ranges and by the size of the whole table;
            // the first match wins.
            for (uint32_t i = pc.first_range; p->ranges && i < p->range_count && i < uint32_t(pc.first_range) + pc.range_count; ++i)
                if ((range_type_word(p->ranges[i]) & 0xf000) == want) return &p->ranges[i];
            return nullptr;
        };
        const AttributeRange* found = find_type(first);
        const bool mirrored = found != nullptr;
        if (!found) found = find_type(second);
        // A current range of one value would make the division below divide by zero.
        if (!found || cur->low == cur->high || found->low == found->high) continue;
        // Position within the range on a scale of 256. Value 160 in 128 to 191 gives 32 * 256 / 63
        // = 130, mirrored 125, which in 192 to 255 lands on 192 + 125 * 63 / 256 = 222.
        int32_t o = ((s->value - cur->low) * 256) / (cur->high - cur->low);
        if (mirrored) o = 255 - o;
        write_value(s, static_cast<uint8_t>(clamp_to(found->low + (o * (found->high - found->low)) / 256, 255)));
    }
    done();
}

void adjust_selected_heads_colour_hsv(float dh, float ds, float dv) {
    note_programmer_edit();
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (!s->personality || !in_step(s)) continue;
        if (!in_elements(s)) {
            if (!subselection_active() && s->attribute >= 16 && s->attribute <= 18)
                remove_channel_from_programmer(s->channel, 0);
            continue;
        }
        // Work starts at the attribute 16 channel, so each colour element is handled once, and its
        // two partners are looked up from there. An element lacking either one is left alone.
        if (s->attribute != 16 || is_companion(s)) continue;
        ChannelSlot* m = head_channel_with(s, 17);
        ChannelSlot* y = head_channel_with(s, 18);
        if (!m || !y) continue;
        ChannelSlot* rgb[3] = {s, m, y};
        const bool direct = channel_is_rgb(*s);
        float c[3];
        for (int i = 0; i < 3; ++i) {
            activate_programmer_channel(rgb[i]->channel);
            // Channels that are not RGB are complemented so the sums are done in RGB. The cast is
            // needed because ~ works on int: ~200 is -201 and only becomes 55 as a byte.
            c[i] = static_cast<uint8_t>(direct ? rgb[i]->value : ~rgb[i]->value) / 255.0f;
        }
        const remote_colour::HsvColour hsv = remote_colour::rgb_to_hsv(c[0], c[1], c[2]);
        const float h = float(hsv.hue), sat = float(hsv.saturation), v = float(hsv.value);
        float nh = h / 360.0f + dh;
        if (nh < 0) nh += 1;
        nh = (nh < 0 ? 0 : nh > 1 ? 1 : nh) * 360.0f;
        float ns = sat + ds;
        ns = ns < 0 ? 0 : ns > 1 ? 1 : ns;
        // A nearly black colour counts as full value when only hue or saturation is turned;
        // otherwise the result would stay black and the change would not show.
        const float base = v < 0.01f && dv == 0.0f ? 1.0f : v;
        float nv = dv + base;
        nv = nv < 0 ? 0 : nv > 1 ? 1 : nv;
        const remote_colour::BgrColour back = remote_colour::hsv_to_rgb(nh, ns, nv);
        c[0] = float(back.red);
        c[1] = float(back.green);
        c[2] = float(back.blue);
        for (int i = 0; i < 3; ++i) {
            // The fraction is dropped: 0.5 gives 127, stored as 128 on a channel that is not RGB.
            const auto byte = static_cast<uint8_t>(c[i] * 255.0f);
            write_value(rgb[i], direct ? byte : static_cast<uint8_t>(~byte));
        }
        const uint32_t start = s->channel - s->head_offset;
        const uint32_t count = head_channel_count(s->channel);
        for (uint32_t k = 0; k < count; ++k) {
            ChannelSlot* w = slot_of(start + k);
            // The attribute 19 channels of this element go to zero, leaving the colour to the
            // three channels just written. Companions are not left out, so their bytes are cleared
            // too.
            if (!w || w->attribute != 19 || w->element != s->element) continue;
            activate_programmer_channel(w->channel);
            write_value(w, 0);
        }
    }
    done();
}

// Getters ----------------------------------------------------------------------------------------

namespace {
bool readable(const ChannelSlot* s) { return s->personality && in_step(s) && in_elements(s); }

// The head's virtual-dimmer channel when it has no intensity channel of its own.
const ChannelSlot* virtual_dimmer_of(const ChannelSlot* s) {
    const uint32_t v = head_virtual_dimmer_channel(s->channel);
    return v ? slot_of(v) : nullptr;
}

// The first selected non-companion channel with the attribute, with the virtual-dimmer fallback.
const ChannelSlot* first_with(uint32_t attribute) {
    const ChannelSlot* fallback = nullptr;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (!readable(s)) continue;
        if (s->attribute == attribute && !is_companion(s)) return s;
        // Only remembered, not returned: a real intensity channel later in the selection still
        // wins over the virtual dimmer of an earlier head.
        if (attribute == 0 && !fallback && s->personality->coarse_channel_of[0] == no_channel_index)
            fallback = virtual_dimmer_of(s);
    }
    return fallback;
}

// Joins the bytes of one attribute. A channel outside the programmer counts with the high byte of
// its output when output is wanted, else as 0.
int value_of_head(const ChannelSlot* r, bool with_output, uint32_t* value, int* bytes, bool* coarse_in) {
    auto level = [&](const ChannelSlot* c) -> uint8_t {
        if (c->selection_flags & prog_in_programmer) return c->value;
        return with_output ? static_cast<uint8_t>(channel_readback_values(c->channel) >> 8) : 0;
    };
    *coarse_in = (r->selection_flags & prog_in_programmer) != 0;
    const ChannelSlot* p = (r->patch_flags & coarse_bit) ? head_companion(r, fine_bit) : nullptr;
    const ChannelSlot* t = (r->patch_flags & coarse_bit) ? head_companion(r, top_bit) : nullptr;
    // Three bytes are reported only when the top channel lies before the fine one; otherwise the
    // value is read as 16-bit or 8-bit.
    if (t && p && t->channel < p->channel) {
        *value = uint32_t(level(t)) << 16 | uint32_t(level(r)) << 8 | level(p);
        *bytes = 3;
    } else if (p && (with_output || (p->selection_flags & prog_in_programmer))) {
        *value = uint32_t(level(r)) << 8 | level(p);
        *bytes = 2;
    } else {
        *value = level(r);
        *bytes = 1;
    }
    return 1;
}

// Returns 0 when no selected head has the attribute. A return of 1 with bytes at 0 means it exists
// but is not in the programmer, so callers must look at both.
int selected_value16(uint32_t attribute, bool with_output, uint32_t* value, int* bytes, bool* coarse_in) {
    *value = 0;
    *bytes = 0;
    *coarse_in = false;
    bool any = false;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (!readable(s)) continue;
        const ChannelSlot* r = nullptr;
        if (s->attribute == attribute && !is_companion(s)) r = s;
        else if (attribute == 0 && s->head_offset == 0 && s->personality->coarse_channel_of[0] == no_channel_index)
            r = virtual_dimmer_of(s);
        if (!r) continue;
        any = true;
        // The first channel with something to report decides; values of different heads are not
        // compared.
        if (with_output || (r->selection_flags & prog_in_programmer)) return value_of_head(r, with_output, value, bytes, coarse_in);
    }
    return any ? 1 : 0;
}
}  // namespace

uint8_t get_selected_attribute_value(uint32_t attribute) {
    const ChannelSlot* s = first_with(attribute);
    // The stored byte is returned without the RGB complement, and 0 also stands for no channel
    // found.
    return s ? s->value : 0;
}

int get_selected_attribute_value16(uint32_t attribute, uint32_t* value, int* bytes) {
    bool coarse_in = false;
    return selected_value16(attribute, false, value, bytes, &coarse_in);
}

uint32_t find_selected_attribute_channel(uint32_t attribute) {
    const ChannelSlot* s = first_with(attribute);
    return s ? s->channel : 0;
}

uint8_t get_channel_programmer_level(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    // Undoes the complement used when setting: a stored 55 on an RGB colour channel reads as 200.
    return inverted_colour(s, s->attribute) ? static_cast<uint8_t>(255 - s->value) : s->value;
}

uint8_t get_selected_heads_output_level() {
    // Heads stepped out of a single-head step, and elements outside the sub-selection, are not
    // the ones the level is asked for.
    const ChannelSlot* first_head = nullptr;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (!readable(s)) continue;
        if (!first_head) first_head = s;
        if (s->attribute == 0 && !(s->patch_flags & fine_bit))
            return static_cast<uint8_t>(channel_readback_values(s->channel) >> 8);
    }
    // With no intensity channel in the whole selection, only the first readable head's virtual
    // dimmer is asked.
    if (first_head)
        if (const ChannelSlot* v = virtual_dimmer_of(first_head))
            return static_cast<uint8_t>(channel_readback_values(v->channel) >> 8);
    return 0;
}

int set_remote_channel_intensity(uint32_t ch, uint8_t level) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality || s->attribute != 0 || (s->selection_flags & SEL_EXCLUDED)) return 0;
    set_channel_programmer_value(ch, level, nullptr);
    // This path works on one channel, not the selection, and does not end in done, so it marks the
    // window itself.
    call_hook(SubsystemHook::mark_window_dirty, 7);
    return 1;
}
