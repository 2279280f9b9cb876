#include "console/patch/cue_window.h"
#include "console/patch/prog_info.h"
#include "core/heads/attributes.h"
#include "core/programmer/attribute_columns.h"
#include "core/show/cue_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"

namespace {

// Palette types 1-4 in the order of the group rows: intensity, position, colour, beam.
constexpr int group_row_types[4] = {1, 2, 3, 4};

// The channels that add to the summary: in the programmer with own times, and, while heads are
// selected, only those selected and not left out.
bool contributes(const ChannelSlot& s) {
    if ((s.selection_flags & (prog_in_programmer | prog_own_times)) != (prog_in_programmer | prog_own_times)) return false;
    if (selected_head_list.first && ((s.selection_flags & SEL_EXCLUDED) || !(s.selection_flags & SEL_SELECTED))) return false;
    return s.attribute < 64;
}

}  // namespace

uint16_t* prog_general_time(uint32_t row, bool fade) {
    static uint16_t none = 0;
    if (!programmer_cue) return &none;
    uint16_t* t = cue_window_general_time(*programmer_cue, row, fade);
    return t ? t : &none;
}

void prog_general_times(uint32_t attribute, uint16_t* delay, uint16_t* fade) {
    // The rows of Int in, Beam, Colour and Pos by the attribute's time group.
    uint32_t row = 1;
    switch (attribute_class_bits(attribute)) {
    case 0x10: row = 5; break;
    case 0x20: row = 4; break;
    case 0x30: row = 3; break;
    default: break;
    }
    *delay = *prog_general_time(row, false);
    *fade = *prog_general_time(row, true);
}

ProgTimeRange prog_time_range(uint64_t mask) {
    ProgTimeRange r;
    if (!programmer_list_first()) return r;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!contributes(*s) || !attribute_in(mask, s->attribute)) continue;
        r.delays = r.fades = true;
        if (s->second_fade_time < r.smallest_delay) r.smallest_delay = s->second_fade_time;
        if (s->second_fade_time > r.largest_delay) r.largest_delay = s->second_fade_time;
        if (s->fade_time < r.smallest_fade) r.smallest_fade = s->fade_time;
        if (s->fade_time > r.largest_fade) r.largest_fade = s->fade_time;
    }
    return r;
}

int32_t prog_fade_type(uint64_t mask) {
    bool first = true;
    int32_t type = 0;
    if (!programmer_list_first()) return 0;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!contributes(*s) || !attribute_in(mask, s->attribute)) continue;
        const int32_t t = int32_t(s->selection_flags & prog_fade_type_mask);
        if (first) type = t;
        else if (t != type) return -1;
        first = false;
    }
    return type;
}

int prog_times_row_attribute(uint32_t row) {
    if (row < prog_times_fixed_rows) return -1;
    const uint32_t n = row - prog_times_fixed_rows;
    if (!selected_head_list.first) return n < 64 ? attribute_display_order[n] : -1;
    uint32_t attribute = 0;
    if (!nth_head_attribute(selected_head_list.first, n, &attribute)) return -1;
    return int(attribute);
}

uint64_t prog_times_row_mask(uint32_t row) {
    if (row >= 10 && row <= 13) return palette_type_attributes(group_row_types[row - 10]);
    const int a = prog_times_row_attribute(row);
    return a < 0 ? 0 : uint64_t(1) << a;
}

uint32_t prog_simple_times_row_count() {
    if (!selected_head_list.first) return 72;
    uint32_t n = 0, attribute = 0;
    while (n < 64 && nth_head_attribute(selected_head_list.first, n, &attribute)) ++n;
    return prog_times_fixed_rows + n;
}
