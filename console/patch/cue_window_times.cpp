// The CUE window's Simple Times: the cue's general times per time group, and the own times of its
// entries summed up per attribute group and per attribute (only the selected heads' while heads
// are selected), set and cleared from there.
#include <cstdio>

#include "console/patch/cue_window.h"
#include "console/patch/prog_info.h"
#include "core/heads/attributes.h"
#include "core/input/status_line.h"
#include "core/programmer/channel_times.h"
#include "core/programmer/palettes.h"
#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"
#include "core/show/display_times.h"
#include "core/show/keypad_parse.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t own_times_set = 0x1, fade_type_bits = 0xf0000;

// An entry's own times count when set and, while heads are selected, on a selected head left in.
const CueTimeEntry* counted_times(const Cue& c, uint32_t i) {
    if (!c.channel_times || i >= c.channel_time_count || !(c.channel_times[i].flags & own_times_set)) return nullptr;
    const ChannelSlot* s = slot_of(c.entries[i].channel);
    if (!s || s->attribute >= 64) return nullptr;
    if (selected_head_list.first && (!(s->selection_flags & SEL_SELECTED) || (s->selection_flags & SEL_EXCLUDED))) return nullptr;
    return &c.channel_times[i];
}

ProgTimeRange shown_time_range(uint64_t mask) { return time_summary_range(cue_window_state().summary, mask); }

int32_t shown_fade_type(uint64_t mask) { return summary_fade_type(mask); }

uint16_t shown_general_time(uint32_t row, bool fade) {
    Cue* c = cue_window_state().shown;
    const uint16_t* t = c ? cue_window_general_time(*c, row, fade) : nullptr;
    return t ? *t : 0;
}

const char general_labels[8][8] = {"", "Int In", "Int Out", "Pos", "Colour", "Beam", "FX In", "FX Out"};
const TimesSource shown_times{general_labels, &shown_general_time, &shown_time_range, &shown_fade_type};

// The general-times row of an attribute's time group: Int In, Pos, Colour or Beam.
uint32_t general_row_of(uint32_t row) {
    if (row >= 10 && row <= 13) return row == 10 ? 1 : row == 11 ? 3 : row == 12 ? 4 : 5;
    const int a = prog_times_row_attribute(row);
    if (a < 0) return 0;
    switch (attribute_class_bits(uint32_t(a))) {
    case 0x10: return 5;
    case 0x20: return 4;
    case 0x30: return 3;
    default: return 1;
    }
}

int next_fade_type(int32_t current) {
    const SelectChoice* types = fade_type_choice_list();
    for (int k = 0; k < fade_type_choice_count; ++k)
        if (types[k].value == current) return types[(k + 1) % fade_type_choice_count].value;
    return types[0].value;   // mixed counts as "Default"
}

// Typed times through the console's time parser (fans over the selected heads included); the
// cue may come back reallocated with a time array. Null when it could not.
Cue* set_typed_times(uint64_t mask, bool delay, Cue* c) {
    Cue* result = set_cue_channel_times_from_command_line(mask, delay, !delay, c);
    if (result) {
        cue_window_state().shown = result;
        cue_window_state().shown_number = result->number;
    }
    return result;
}

}  // namespace

void cue_window_time_summary() {
    CueWindowState& st = cue_window_state();
    st.summary = CueTimeSummary{};
    const Cue* c = st.shown;
    for (uint32_t i = 0; c && i < c->entry_count; ++i)
        if (const CueTimeEntry* t = counted_times(*c, i))
            add_to_time_summary(st.summary, slot_of(c->entries[i].channel)->attribute, t->delay, t->fade,
                                int32_t(t->flags & fade_type_bits));
}

int32_t summary_fade_type(uint64_t mask) { return time_summary_fade_type(cue_window_state().summary, mask); }
bool summary_has_attribute(uint64_t mask) { return time_summary_has_attribute(cue_window_state().summary, mask); }

void cue_window_times_cell(uint32_t row, uint32_t column, WindowCell* cell) {
    simple_times_cell(row, column, cell, shown_times);
    // The framework's mark of an editable cell; fixed ones carry it with 0x20.
    cell->cell_flags |= 0x1;
}

uint32_t cue_window_times_rows(const Cue& c) {
    if (c.entry_count) return prog_simple_times_row_count();
    return c.fx_count ? cue_simple_times_rows : 0;
}

int cue_window_set_own_times(Cue& c, uint32_t row, uint32_t column) {
    const uint64_t mask = prog_times_row_mask(row);
    if (!mask || column == 0 || column > 3) return 0;
    Cue* cue = &c;
    if (column == 3) {
        int type = 0;
        if (command_line_text[0]) std::sscanf(command_line_text, "%i", &type);
        else type = next_fade_type(shown_fade_type(mask));
        type &= int(fade_type_bits);
        const ProgTimeRange r = shown_time_range(mask);
        if (!r.delays && !r.fades) {
            // A fade type needs own times: they start as the group's general times, in whole seconds.
            const uint32_t general = general_row_of(row);
            // Both read before the first set: it may replace the cue with a copy that has room.
            const uint16_t* delay = general ? cue_window_general_time(*cue, general, false) : nullptr;
            const uint16_t* fade = general ? cue_window_general_time(*cue, general, true) : nullptr;
            const double delay_seconds = delay ? ticks_to_seconds(uint32_t(*delay)) : 0.0;
            const double fade_seconds = fade ? ticks_to_seconds(uint32_t(*fade)) : 0.0;
            char text[24];
            save_command_line();
            std::snprintf(text, sizeof text, "%.f", delay_seconds);
            set_command_line_text(text);
            cue = set_typed_times(mask, true, cue);
            std::snprintf(text, sizeof text, "%.f", fade_seconds);
            set_command_line_text(text);
            if (cue) cue = set_typed_times(mask, false, cue);
            restore_command_line();
            if (!cue) return 0;
        }
        set_cue_channel_time_group(mask, uint32_t(type), cue);
    } else if (command_line_text[0]) {
        cue = set_typed_times(mask, column == 1, cue);
        if (!cue) return 0;
    } else {
        clear_cue_channel_times(mask, cue);
    }
    recalc_cue_max_times(cue);
    return 1;
}

int cue_window_clear_own_times(Cue& c, uint32_t row) {
    // An attribute row names the selected head's attribute; without a head it clears nothing.
    if (row >= prog_times_fixed_rows && !selected_head_list.first) return 0;
    const uint64_t mask = prog_times_row_mask(row);
    if (!mask) return 0;
    clear_cue_channel_times(mask, &c);
    recalc_cue_max_times(&c);
    return 1;
}

int32_t cue_window_cell_fade_type(uint32_t row) { return shown_fade_type(prog_times_row_mask(row)); }
