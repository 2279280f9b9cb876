/*
 * Fills the cells of the CUE window. cue_window_item_text first refreshes the shown cue and wipes
 * what the cell held, then goes by view: Simple Times and FX cells are passed on to their own
 * functions, while the head views put the row iterator on the row and find the entry under the
 * attribute column. That entry is written as a level or as a delay and fade. The cell's colour
 * field carries a text class that sets the cue's own values apart from general times and labels.
 * cue_window_entry_times decides between own and general times.
 */
#include <cstring>
#include <cstdio>

#include "console/patch/cue_window.h"
#include "core/programmer/programmer.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/heads/gel_table.h"
#include "core/programmer/head_tag_colour.h"
#include "core/programmer/attribute_columns.h"
#include "core/show/cue_table.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/level_format.h"
#include "core/programmer/palettes.h"
#include "core/programmer/time_format.h"
#include "core/show/channel_slots.h"
#include "core/show/programmer_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {

// Text classes of a cell's state word.
constexpr int32_t class_own_value = 1, class_general = 2, class_label = 3;
// cell_fixed contains the editable bit: 0x21 is 0x20 and 0x1 together. Clearing it therefore
// clears cell_editable as well, which has to be set again afterwards.
constexpr uint16_t cell_fixed = 0x21, cell_editable = 0x1;
// Belongs to paint_flags; the 0x20 inside cell_fixed is a bit of cell_flags, a different word.
constexpr uint16_t paint_palette_reference = 0x20;
constexpr uint16_t generic_dimmer_id = 1;

void put(WindowCell* cell, const char* text) { std::snprintf(cell->text2, sizeof cell->text2, "%.39s", text); }

void head_label(const ChannelSlot& head, uint32_t column, WindowCell* cell) {
    char text[48] = "";
    if (column == 0) {
        std::snprintf(text, sizeof text, "%.39s", head.text);
        if (uint32_t tag = 0; get_head_display_colour(head.channel, &tag)) {
            // media serves both colours, the head's tag here and the gel in the type column; the
            // flag set beside it tells how it is to be drawn.
            cell->media = tag;
            cell->paint_flags |= cell_corner_colour;
        }
    } else if (column == 1) {
        // A dimmer is known by its gel.
        if (head.personality && head.personality->id == generic_dimmer_id && head.gel < gel_count) {
            std::snprintf(text, sizeof text, "%.15s", gel_table[head.gel].name);
            cell->media = gel_table[head.gel].colour;
            cell->cell_flags |= cell_colour_dot;
        } else if (head.personality) {
            std::snprintf(text, sizeof text, "%.15s", head.personality->short_name);
        }
    } else {
        // One byte less than the buffer is offered, which keeps room for the "v" appended next.
        format_head_number(head.channel, text, sizeof text - 1, true);
        if (head.selection_flags & SEL_VDIM_ENTRY) std::snprintf(text + std::strlen(text), 2, "%s", "v");
    }
    put(cell, text);
    cell->colour = class_label;
}

void level_text(const CueEntry& e, uint32_t attribute, bool adv, WindowCell* cell) {
    char text[48] = "";
    // With ADV on, palette and range names are both passed over, so the cell shows the stored
    // level as a number.
    if ((e.reference & palette_reference_bit) && !adv) {
        cell->paint_flags |= paint_palette_reference;
        // Used when the palette has no name: type 2 with low bits 5 reads "P005". Without a name
        // and with a type outside 1 to 4 the cell stays blank.
        const int type = palette_type_of(e.reference);
        // The reference holds the palette's own number, not a table index.
        if (const char* name = palette_name(uint16_t(e.reference & ~palette_reference_bit)); name && name[0])
            std::snprintf(text, sizeof text, "%.39s", name);
        else if (type >= 1 && type <= 4)
            std::snprintf(text, sizeof text, "%c%03d", "IPCB"[type - 1], e.reference & 0xfff);
    } else if (const char* range = adv ? nullptr : channel_range_name(e.channel, e.level, nullptr, false);
               range && range[0]) {
        std::snprintf(text, sizeof text, "%.39s", range);
    } else if (attribute != 0 || adv) {
        // Attribute 0 is intensity and reads in per cent unless ADV is on; other attributes show
        // the raw level in three digits, 64 as "064".
        std::snprintf(text, sizeof text, "%03d", int(e.level));
    } else if (e.level == 127) {
        std::snprintf(text, sizeof text, "%s", "50%");   // half, though the truncated share is 49
    } else {
        format_level_percent(text, e.level);
    }
    put(cell, text);
    cell->colour = class_own_value;
}

// The cue's general delay and fade of the channel's time group.
void general_times(const Cue& c, uint32_t attribute, uint16_t* delay, uint16_t* fade) {
    switch (attribute_class_bits(attribute)) {
    case 0x10: *delay = c.beam_delay, *fade = c.beam_fade; break;
    case 0x20: *delay = c.colour_delay, *fade = c.colour_fade; break;
    case 0x30: *delay = c.pos_delay, *fade = c.pos_fade; break;
    // Intensity takes the In times, and so does a class not listed above; the Out times are
    // reached only by row, in cue_window_general_time.
    default: *delay = c.int_in_delay, *fade = c.int_in_fade; break;
    }
}

void times_text(const Cue& c, uint32_t index, WindowCell* cell) {
    uint16_t delay = 0, fade = 0;
    const int32_t text_class = cue_window_entry_times(c, index, &delay, &fade) ? class_own_value : class_general;
    char text[format_text_capacity];
    format_delay_fade_time(text, ticks_to_seconds(delay), ticks_to_seconds(fade));
    put(cell, text);
    cell->colour = text_class;
}

}  // namespace

// Returns a pointer into the cue itself, so a write through it changes the cue. It must not be
// kept across a call that reallocates the cue, as ensure_cue_channel_times may.
uint16_t* cue_window_general_time(Cue& c, uint32_t row, bool fade) {
    switch (row) {
    case 1: return fade ? &c.int_in_fade : &c.int_in_delay;
    case 2: return fade ? &c.int_out_fade : &c.int_out_delay;
    case 3: return fade ? &c.pos_fade : &c.pos_delay;
    case 4: return fade ? &c.colour_fade : &c.colour_delay;
    case 5: return fade ? &c.beam_fade : &c.beam_delay;
    case 6: return fade ? &c.fx_in_fade : &c.fx_in_delay;
    case 7: return fade ? &c.fx_out_fade : &c.fx_out_delay;
    default: return nullptr;
    }
}

int cue_window_entry_times(const Cue& c, uint32_t index, uint16_t* delay, uint16_t* fade) {
    // channel_times runs parallel to entries but may be absent or shorter; an entry without a
    // record there has general times.
    const CueTimeEntry* own = c.channel_times && index < c.channel_time_count ? &c.channel_times[index] : nullptr;
    // The flag decides, not the numbers: an entry with own times of 0 and 0 is still its own.
    if (own && (own->flags & 1)) {
        *delay = own->delay, *fade = own->fade;
        return 1;
    }
    // index is not checked against the entry count here, so the caller must pass a valid one. A
    // channel without a slot is handled as attribute 0.
    const ChannelSlot* slot = slot_of(c.entries[index].channel);
    general_times(c, slot ? slot->attribute : 0, delay, fade);
    return 0;
}

void cue_window_item_text(int id, uint32_t item, WindowCell* cell) {
    cue_window_refresh_cue();
    ConsoleWindow* w = console_window(id);
    if (!w || !cell) return;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    cell->cell_flags = uint16_t(cell->cell_flags & ~(cell_editable | 0x0020 | cell_colour_dot | cell_picture));
    cell->paint_flags = uint16_t(cell->paint_flags & ~(0x0100 | 0x0400 | cell_corner_colour | paint_palette_reference));
    const CueWindowState& st = cue_window_state();
    // Each cell starts fixed, so the early returns below leave it blank and closed to editing.
    cell->cell_flags |= cell_fixed;
    if (!st.shown || w->columns == 0 || item >= w->item_count) return;
    // With 10 columns, item 23 is row 2, column 3, the first attribute column of a head row.
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (st.view == cue_view_simple_times) {
        cell->cell_flags = uint16_t(cell->cell_flags & ~cell_fixed);
        cue_window_times_cell(row, column, cell);
        return;
    }
    if (st.view == cue_view_fx) {
        // Tracked FX read as labels in the tracking view: they come from an earlier cue.
        cell->cell_flags = uint16_t(cell->cell_flags & ~cell_fixed);
        const FxCellClasses classes{class_label, class_general, st.tracking ? class_label : 0};
        fx_view_cell(cue_window_fx_row(row), cue_window_fx_column(column), st.adv != 0, classes, cell);
        // The FX view sets 0x20 on cells that take no value; the rest become editable.
        if (!(cell->cell_flags & 0x20)) cell->cell_flags |= cell_editable;
        return;
    }
    // Has to come before seek_entry is read: it sets that field in the shared state, which st
    // refers to.
    cue_window_seek_row(row);
    if (st.seek_entry < 0) return;
    const Cue& c = *st.shown;
    const ChannelSlot* head = slot_of(c.entries[st.seek_entry].channel);
    if (!head) return;
    if (column < cue_head_columns) {
        head_label(*head, column, cell);
        return;
    }
    uint32_t attribute = column - cue_head_columns;
    // Needs the plain column number, so it runs before the next call, which may rewrite attribute.
    const int index = cue_window_row_entry(row, attribute);
    if (index < 0) return;
    // Called for what it leaves in attribute, as its result is dropped; level_text then sees
    // whether the value is an intensity.
    find_attribute_channel(head, &attribute);
    cell->cell_flags = uint16_t((cell->cell_flags & ~cell_fixed) | cell_editable);
    if (st.view == cue_view_advanced_times) times_text(c, uint32_t(index), cell);
    else level_text(c.entries[index], attribute, st.adv != 0, cell);
    // A value tracked from an earlier step reads as a label: this cue does not hold it.
    if (st.tracking && st.tracked == st.shown)
        if (const ChannelSlot* s = slot_of(c.entries[index].channel); s && (s->selection_flags & prog_tracked))
            cell->colour = class_label;
}
