/*
 * Finds the delay and fade times that the programmer's time views show. General times are read
 * from the programmer cue by row, while a summary gathers the smallest and largest times and the
 * fade type of the contributing channels. prog_info_time_summary must run before the prog_summary
 * and prog_time_range queries, which read whichever window's summary was built last. The remaining
 * functions turn rows of the times view into attributes and attribute masks.
 */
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
    // Comparing with the pair of flags demands both; a plain non-zero test would let a channel
    // through with only one of them.
    if ((s.selection_flags & (prog_in_programmer | prog_own_times)) != (prog_in_programmer | prog_own_times)) return false;
    if (selected_head_list.first && ((s.selection_flags & SEL_EXCLUDED) || !(s.selection_flags & SEL_SELECTED))) return false;
    return s.attribute < 64;
}

}  // namespace

// The result is never null: without a programmer cue, or without a time for the row, it points to
// a shared zero, so callers can read it unchecked.
uint16_t* prog_general_time(uint32_t row, bool fade) {
    static uint16_t none = 0;
    if (!programmer_cue) return &none;
    uint16_t* t = cue_window_general_time(*programmer_cue, row, fade);
    return t ? t : &none;
}

void prog_general_times(uint32_t attribute, uint16_t* delay, uint16_t* fade) {
    // The rows of Int in, Beam, Colour and Pos by the attribute's time group.
    uint32_t row = 1;
    // Class bits 0x20, for example, read row 4; a class not listed here keeps row 1.
    switch (attribute_class_bits(attribute)) {
    case 0x10: row = 5; break;
    case 0x20: row = 4; break;
    case 0x30: row = 3; break;
    default: break;
    }
    *delay = *prog_general_time(row, false);
    *fade = *prog_general_time(row, true);
}

namespace {

const CueTimeSummary empty_summary{};
// The pointer starts at an empty summary, so the queries have something to read before the first
// build.
const CueTimeSummary* summarised = &empty_summary;

template <typename T>
void widen(T& smallest, T& largest, T value) {
    // Two separate tests, because the first value put into a fresh range may have to become both
    // its smallest and its largest.
    if (value < smallest) smallest = value;
    if (value > largest) largest = value;
}

// The time groups an attribute's times count for, and their bits in the group mask.
void add_to_groups(CueTimeSummary& sum, uint32_t attribute, uint16_t delay, uint16_t fade) {
    // Group k owns mask bits k and k + 5: group 3 gives 0x108, which is bits 3 and 8. The default
    // class fills groups 0 and 1 together, hence 0x63, bits 0, 1, 5 and 6.
    int first = 0, last = 1;
    uint32_t bits = 0x63;
    switch (attribute_class_bits(attribute)) {
    case 0x10: first = last = 3, bits = 0x108; break;
    case 0x20: first = last = 2, bits = 0x84; break;
    case 0x30: first = last = 4, bits = 0x210; break;
    default: break;
    }
    for (int k = first; k <= last; ++k) {
        widen(sum.groups[k].smallest_delay, sum.groups[k].largest_delay, delay);
        widen(sum.groups[k].smallest_fade, sum.groups[k].largest_fade, fade);
    }
    sum.group_mask |= bits;
}

}  // namespace

void add_to_time_summary(CueTimeSummary& sum, uint32_t attribute, uint16_t delay, uint16_t fade, int32_t fade_type) {
    if (attribute >= 64) return;
    add_to_groups(sum, attribute, delay, fade);
    CueTimeSummary::Attribute& at = sum.attributes[attribute];
    widen(at.smallest_delay, at.largest_delay, delay);
    widen(at.smallest_fade, at.largest_fade, fade);
    // The first channel sets the type and a different one turns it into -1, for mixed: types 1, 1,
    // 2 end as -1. The present mark is set afterwards because this test depends on it.
    if (!at.present) at.fade_type = fade_type;
    else if (at.fade_type != fade_type) at.fade_type = -1;
    at.present = 1;
}

ProgTimeRange time_summary_range(const CueTimeSummary& sum, uint64_t mask) {
    ProgTimeRange r;
    for (uint32_t a = 0; a < 64; ++a) {
        const CueTimeSummary::Attribute& t = sum.attributes[a];
        if (!t.present || !attribute_in(mask, a)) continue;
        r.delays = r.fades = true;
        // Both ends of each attribute's range are fed in: delays of 10 to 30 and 20 to 50 combine
        // to 10 to 50.
        widen(r.smallest_delay, r.largest_delay, t.smallest_delay);
        widen(r.smallest_delay, r.largest_delay, t.largest_delay);
        widen(r.smallest_fade, r.largest_fade, t.smallest_fade);
        widen(r.smallest_fade, r.largest_fade, t.largest_fade);
    }
    return r;
}

// Gives the common fade type, or -1 when types differ. It also gives 0 when no attribute of the
// mask is present, so presence has to be asked separately.
int32_t time_summary_fade_type(const CueTimeSummary& sum, uint64_t mask) {
    bool first = true;
    int32_t type = 0;
    for (uint32_t a = 0; a < 64; ++a) {
        const CueTimeSummary::Attribute& t = sum.attributes[a];
        if (!t.present || !attribute_in(mask, a)) continue;
        if (t.fade_type < 0 || (!first && t.fade_type != type)) return -1;
        type = t.fade_type, first = false;
    }
    return type;
}

bool time_summary_has_attribute(const CueTimeSummary& sum, uint64_t mask) {
    for (uint32_t a = 0; a < 64; ++a)
        if (sum.attributes[a].present && attribute_in(mask, a)) return true;
    return false;
}

void prog_info_time_summary(int id) {
    CueTimeSummary& sum = prog_info_state_of(id).summary;
    sum = CueTimeSummary{};
    // The cleared summary becomes the current one before the empty test, so with an empty
    // programmer the queries don't go on answering from another window's times.
    summarised = &sum;
    if (!programmer_list_first()) return;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (contributes(*s))
            add_to_time_summary(sum, s->attribute, s->second_fade_time, s->fade_time,
                                int32_t(s->selection_flags & prog_fade_type_mask));
}

int32_t prog_summary_fade_type(uint64_t mask) { return time_summary_fade_type(*summarised, mask); }
bool prog_summary_has_attribute(uint64_t mask) { return time_summary_has_attribute(*summarised, mask); }
ProgTimeRange prog_time_range(uint64_t mask) { return time_summary_range(*summarised, mask); }

int prog_times_row_attribute(uint32_t row) {
    if (row < prog_times_fixed_rows) return -1;
    const uint32_t n = row - prog_times_fixed_rows;
    // With no head selected the rows follow the fixed display order; otherwise they follow the
    // first selected head's own attributes. -1 means the row has none.
    if (!selected_head_list.first) return n < 64 ? attribute_display_order[n] : -1;
    uint32_t attribute = 0;
    if (!nth_head_attribute(selected_head_list.first, n, &attribute)) return -1;
    return int(attribute);
}

uint64_t prog_times_row_mask(uint32_t row) {
    if (row >= 10 && row <= 13) return palette_type_attributes(group_row_types[row - 10]);
    const int a = prog_times_row_attribute(row);
    // The missing attribute must be caught before the shift, since shifting by a negative count is
    // undefined.
    return a < 0 ? 0 : uint64_t(1) << a;
}

uint32_t prog_simple_times_row_count() {
    if (!selected_head_list.first) return 72;
    uint32_t n = 0, attribute = 0;
    while (n < 64 && nth_head_attribute(selected_head_list.first, n, &attribute)) ++n;
    return prog_times_fixed_rows + n;
}
