/*
 * Turns presses on grid buttons into programmer changes, with buttons of the same link number
 * acting as one block. A press walks the block through for_each_linked, reads which neighbours are
 * lit, and either switches lights or applies palettes and FX with the block's group, time and
 * colours. The state shared between presses lives in the grid items: the lit bit in run_state, and
 * parameter, which holds a time, a tapped period or a colour slot's palette. Order matters across
 * presses: a colour slot or link palette lit by one press is consumed by a later palette press.
 */
#include "console/cues/exec_busking.h"
#include "console/cues/exec_link_timing.h"

#include <cstdio>
#include <strings.h>

#include "core/files/fx_records.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/palette_values.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tap_tempo.h"
#include "core/show/display_times.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/execute_window.h"
#include "console/cues/fx_editor_window.h"

// Codes 0-4 are times and 5-9 are spreads; the code below splits on that boundary, so a block can
// have one of each lit.
const ExecChoice exec_timing_names[10] = {{0, "No times"}, {1, "1 sec"},     {2, "2 secs"},    {3, "3 secs"},
                                          {4, "n secs"},   {5, "Normal"},    {6, "Reverse"},   {7, "Out to In"},
                                          {8, "In to Out"}, {9, "Random"}};
const ExecChoice exec_busking_fx_names[9] = {{0, "Int Chase"},      {5, "Zoom Chase"},     {4, "White Flick"},
                                             {1, "Col Flick"},      {2, "2 Col FX"},       {3, "3 Col FX"},
                                             {32768, "Set Col 1"}, {32769, "Set Col 2"}, {32770, "Set Col 3"}};
const ExecChoice exec_fx_param_names[6] = {{0, "Tap rate"}, {1, "Fade"},    {2, "Snap"},
                                           {3, "Parts 2"},  {4, "Parts 3"}, {5, "Parts 4"}};

// Searches by code instead of indexing, because the FX table is not in code order and its slot
// codes start at 32768. An unknown code gives an empty string, not null.
const char* exec_choice_name(const ExecChoice* table, int count, uint32_t code) {
    for (int k = 0; k < count; ++k)
        if (table[k].code == code) return table[k].name;
    return "";
}

namespace {

constexpr double ticks_per_second = 100.0 / 3.0;
const char* const spread_suffixes[5] = {"*", "*/", "*+", "*-", "*."};

// The stock waves of busking FX codes 0-5, read from the show's fx folder by these fixed names.
const char* const busking_waves[6] = {"dim chase", "colflick", "2col", "3col", "whiteflick", "zoom chase"};

}  // namespace

const char* exec_busking_wave_name(uint32_t code) { return code <= 5 ? busking_waves[code] : ""; }

// Visits just the top item of a cell, not the items chained behind it through next. Without an
// item in the starting cell f is not called.
void for_each_linked(uint32_t page, uint32_t cell, const std::function<bool(ExecGridItem&)>& f, bool with_self) {
    ExecGrid* g = exec_grid(page);
    const ExecGridItem* self = exec_cell_item(g, cell);
    if (!self) return;
    for (uint32_t c = 0; c < exec_grid_cells(g); ++c) {
        ExecGridItem* i = g->cells[c];
        if (i && (c != cell || with_self) && i->link == self->link && f(*i)) return;
    }
}

namespace {

// The wave on the block's group (or the selected heads), colour FX with the block's armed colour
// slots, faded in with the block's time: 1 when the programmer took it.
int start_busking_fx(uint32_t page, uint32_t cell, uint32_t code) {
    // The group is selected only for the duration of the call: command line and selection are
    // saved first and restored in reverse order afterwards, so the operator's own selection
    // survives. Without a group the current selection is used as it stands.
    const uint32_t group = exec_linked_group(page, cell);
    if (group) {
        save_command_line();
        save_selection_state();
        select_group(group);
    }
    uint32_t colours[3] = {};
    // Codes 0, 4 and 5 pass zeros, since only codes 1-3 take colours from the block's slots. The
    // caller must have checked code <= 5, as it indexes busking_waves unchecked.
    if (code >= 1 && code <= 3)
        for (uint32_t slot = 0; slot < 3; ++slot) colours[slot] = exec_fx_colour_value(page, cell, slot);
    const int added = apply_fx_wave_file(busking_waves[code], colours, int(exec_linked_time_ticks(page, cell)));
    if (group) {
        restore_selection_state();
        restore_command_line();
    }
    return added;
}

// The top four bits carry the palette type and the low twelve the number counted from 1: a colour
// palette with reference 4 becomes 0x3005. Any kind other than intensity, position or colour is
// treated as beam, so callers check palette_type first.
uint16_t palette_id(const ExecGridItem& i) {
    const uint16_t bits = i.kind == exec_intensity_palette ? 0x1000
                          : i.kind == exec_position_palette ? 0x2000
                          : i.kind == exec_colour_palette   ? 0x3000
                                                            : 0x4000;
    return uint16_t(bits | ((i.reference + 1) & 0xfff));
}

bool on(const ExecGridItem& i) { return (i.run_state & exec_run_on) != 0; }
void set_on(ExecGridItem& i, bool value) {
    i.run_state = uint16_t(value ? (i.run_state | exec_run_on) : (i.run_state & ~exec_run_on));
}
bool palette_type(uint16_t t) {
    return t == exec_colour_palette || t == exec_beam_palette || t == exec_position_palette || t == exec_intensity_palette;
}

}  // namespace

// The first group item settles the answer: if its group is empty or out of range the result is 0,
// and later group items are not tried. Link 0 has no group, although for_each_linked would walk it
// as a block.
uint32_t exec_linked_group(uint32_t page, uint32_t cell) {
    const ExecGridItem* self = exec_cell_item(exec_grid(page), cell);
    if (!self || !self->link) return 0;
    uint32_t found = 0;
    for_each_linked(page, cell, [&](const ExecGridItem& i) {
        if (i.kind != exec_group) return false;
        const uint32_t n = i.reference + 1;
        found = n <= max_groups && group_table[n] ? n : 0;
        return true;
    });
    return found;
}

int exec_has_linked_palette_button(uint32_t page, uint32_t cell) {
    const ExecGridItem* self = exec_cell_item(exec_grid(page), cell);
    if (!self || !self->link) return 0;
    int found = 0;
    for_each_linked(page, cell, [&](const ExecGridItem& i) {
        found = palette_type(i.kind) && (i.flags & exec_style_link);
        return found != 0;
    });
    return found;
}

// Switching off touches only this button. Switching on clears lit items of the same class:
// pressing "2 secs" while "1 sec" and "Random" are lit turns off "1 sec" and keeps "Random".
int toggle_exec_timing_item(uint32_t page, uint32_t cell) {
    ExecGridItem* self = exec_cell_item(exec_grid(page), cell);
    if (!self || self->kind != exec_timing) return 1;
    if (on(*self)) {
        set_on(*self, false);
        return 1;
    }
    set_on(*self, true);
    const bool time = self->reference <= 4;
    for_each_linked(page, cell, [&](ExecGridItem& i) {
        if (i.kind == exec_timing && on(i) && (i.reference <= 4) == time) set_on(i, false);
        return false;
    });
    return 1;
}

int exec_timing_to_command_line(uint32_t page, uint32_t cell) {
    // -1 means that no time has been found, because "No times" is a valid time of 0 ticks.
    int32_t ticks = -1;
    const char* suffix = "";
    for_each_linked(page, cell, [&](const ExecGridItem& i) {
        if (i.kind != exec_timing || !on(i)) return false;
        if (i.reference <= 4 && ticks < 0)
            ticks = i.reference == 4 ? int32_t(i.parameter) : int32_t(float(i.reference) * engine_ticks_per_second);
        else if (i.reference >= 5 && i.reference <= 9 && !suffix[0])
            suffix = spread_suffixes[i.reference - 5];
        return false;
    });
    // A spread without a lit time leaves the command line untouched.
    if (ticks < 0) return 1;
    char text[64];
    std::snprintf(text, sizeof text, "%02f%s", ticks / ticks_per_second, suffix);
    set_command_line_text(text);
    return 1;
}

// The result is 0 both for a lit "No times" and for a block with no lit time.
float exec_linked_time_ticks(uint32_t page, uint32_t cell) {
    float ticks = 0;
    // The block's time item decides; a spread item ahead of it in the block gives no time, as for
    // the palette presses of the same block.
    for_each_linked(page, cell, [&](const ExecGridItem& i) {
        if (i.kind != exec_timing || !on(i) || i.reference > 4) return false;
        ticks = i.reference >= 1 && i.reference <= 3 ? float(i.reference) * engine_ticks_per_second
                : i.reference == 4                  ? float(i.parameter)
                                                    : 0.0f;
        return true;
    });
    return ticks;
}

uint32_t exec_fx_colour_value(uint32_t page, uint32_t cell, uint32_t slot) {
    uint32_t value = 0;
    for_each_linked(page, cell, [&](const ExecGridItem& i) {
        if (i.kind != exec_busking_fx || i.reference != 32768 + slot) return false;
        value = i.parameter;
        return true;
    });
    return value;
}

// Returns 1 when the press was used up here and 0 when the block had nothing waiting for it. A
// link-style palette is a destination for other palettes and is not applied itself.
int exec_palette_link_press(uint32_t page, uint32_t cell) {
    ExecGridItem* self = exec_cell_item(exec_grid(page), cell);
    if (!self || !palette_type(self->kind)) return 0;
    if (self->flags & exec_style_link) {
        // With link 0 the button toggles, arming it for the next palette press. In a real block it
        // goes off, because there it counts as a destination without being lit.
        set_on(*self, !(on(*self) || self->link));
        return 1;
    }
    ExecGridItem* slot = nullptr;
    ExecGridItem* target = nullptr;
    // Cell order decides: the first armed colour slot or usable link palette ends the search.
    // Slots are considered only when the pressed palette is a colour palette.
    for_each_linked(page, cell, [&](ExecGridItem& i) {
        if (self->kind == exec_colour_palette && i.kind == exec_busking_fx && i.reference >= 32768 &&
            i.reference <= 32770 && on(i)) {
            slot = &i;
            return true;
        }
        if (palette_type(i.kind) && (i.flags & exec_style_link) && (on(i) || i.link)) {
            target = &i;
            return true;
        }
        return false;
    });
    if (slot) {
        // The armed slot keeps the colour, and the block's running colour FX take it at once.
        set_on(*slot, false);
        slot->parameter = self->reference;
        // Slot code 32769 gives index 1, the second colour of the FX.
        const uint32_t index = slot->reference - 32768;
        ExecGrid* g = exec_grid(page);
        // A plain loop instead of for_each_linked, because find_busking_fx needs the cell number
        // of the running FX button.
        for (uint32_t c = 0; c < exec_grid_cells(g); ++c) {
            const ExecGridItem* i = g->cells[c];
            if (!i || c == cell || i->link != self->link || i->kind != exec_busking_fx || i->reference < 1 ||
                i->reference > 3 || !on(*i))
                continue;
            if (FxInstance* fx = find_busking_fx(page, c)) {
                fx->fx_palettes[index] = self->reference;
                mark_programmer_fx_changed(fx);
            }
        }
        return 1;
    }
    if (!target) return 0;
    const uint32_t group = exec_linked_group(page, cell);
    if (group) {
        save_command_line();
        save_selection_state();
        select_group(group);
    }
    copy_palette_values_for_selected_heads(palette_id(*target), palette_id(*self));
    if (group) {
        restore_selection_state();
        restore_command_line();
    }
    // With link 0 the arming is used up by one press. In a real block the pressed palette then
    // becomes the only lit one, showing what was applied last.
    set_on(*target, false);
    if (target->link) {
        for_each_linked(page, cell, [&](ExecGridItem& i) {
            if (palette_type(i.kind)) set_on(i, false);
            return false;
        });
        set_on(*self, true);
    }
    return 1;
}

int exec_busking_fx_press(uint32_t page, uint32_t cell) {
    ExecGridItem* self = exec_cell_item(exec_grid(page), cell);
    if (!self || self->kind != exec_busking_fx) return 1;
    // Codes 0-5 start or stop a wave, and 32768-32770 arm a colour slot; other codes return 0 and
    // change nothing.
    const uint32_t code = self->reference;
    if (code <= 5) {
        if (on(*self)) {
            // The light goes out even when the group has no instance left to remove.
            set_on(*self, false);
            // With a group only the group's instance goes; one no longer there leaves the others.
            const uint32_t channel = exec_linked_group(page, cell) ? busking_fx_channel(page, cell, code) : 0;
            if (!exec_linked_group(page, cell) || channel)
                remove_fx_by_wave_name(busking_waves[code], channel, int(exec_linked_time_ticks(page, cell)));
            return 1;
        }
        // One colour FX button of a block is lit at a time; its FX keep running.
        for_each_linked(page, cell, [&](ExecGridItem& i) {
            if (i.kind == exec_busking_fx && i.reference >= 1 && i.reference <= 4) set_on(i, false);
            return false;
        });
        start_busking_fx(page, cell, code);
        apply_exec_link_timing(page, cell);
        set_on(*self, true);
        return 1;
    }
    if (code >= 32768 && code <= 32770) {
        const bool was = on(*self);
        // At most one slot of the block stays armed, and pressing the armed one disarms it. The
        // next colour palette press in exec_palette_link_press fills it.
        for_each_linked(page, cell, [&](ExecGridItem& i) {
            if (i.kind == exec_busking_fx && i.reference >= 32768 && i.reference <= 32770) set_on(i, false);
            return false;
        });
        set_on(*self, !was);
        return 1;
    }
    return 0;
}

// The block receives a parameter kind and a value: kind 0 is the tapped period, 1 is fade (1) or
// snap (0), and 2 is the number of parts.
int exec_fx_param_press(int id, uint32_t page, uint32_t cell) {
    ExecGridItem* self = exec_cell_item(exec_grid(page), cell);
    if (!self || self->kind != exec_fx_param || self->reference > 5) return 1;
    const uint32_t code = self->reference;
    if (code == 0) {
        const uint32_t period = tap_tempo(execute_window_state(id).taps);
        // A period of 0 means the taps give no tempo yet, so the stored period and the block's FX
        // stay unchanged.
        if (!period) {
            set_on(*self, false);
            return 1;
        }
        self->parameter = period;
        set_on(*self, true);
        exec_link_param_to_block(page, cell, 0, period);
        return 1;
    }
    if (on(*self)) {
        set_on(*self, false);
        // Switching parts off sends 0 to the block; switching Fade or Snap off only clears the
        // light.
        if (code >= 3) exec_link_param_to_block(page, cell, 2, 0);
        return 1;
    }
    // Fade and Snap exclude each other, as do the three parts buttons, but the two sets are
    // independent. The tap button, code 0, is left out of both.
    const bool fade_kind = code <= 2;
    for_each_linked(page, cell, [&](ExecGridItem& i) {
        if (i.kind == exec_fx_param && i.reference >= 1 && ((i.reference <= 2) == fade_kind)) set_on(i, false);
        return false;
    });
    set_on(*self, true);
    // For parts the value is code minus 1, so "Parts 3" (code 4) sends 3.
    exec_link_param_to_block(page, cell, fade_kind ? 1 : 2, fade_kind ? uint32_t(code == 1) : code - 1);
    return 1;
}

// Starts at 1 because 0 means unlinked. Unlike the block walks it also follows next, so a link
// held only by an item further down a cell counts as used: with 1, 2 and 4 taken it returns 3.
uint32_t first_free_exec_link(uint32_t page) {
    const ExecGrid* g = exec_grid(page);
    for (uint32_t link = 1;; ++link) {
        bool used = false;
        for (uint32_t c = 0; c < exec_grid_cells(g) && !used; ++c)
            for (const ExecGridItem* i = g->cells[c]; i && !used; i = i->next) used = i->link == link;
        if (!used) return link;
    }
}

// Any FX left in the programmer, busking or not, keeps the lights as they are. Armed colour slots
// are not cleared, since their codes lie above 5.
void exec_drop_idle_busking_fx(uint32_t page) {
    if (programmer_cue && programmer_cue->fx_count) return;
    ExecGrid* g = exec_grid(page);
    for (uint32_t c = 0; c < exec_grid_cells(g); ++c)
        if (ExecGridItem* i = g->cells[c]; i && i->kind == exec_busking_fx && i->reference <= 5) set_on(*i, false);
}
