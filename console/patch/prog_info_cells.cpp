/*
 * Fills one cell of a programmer window with its text, colour class and flags. prog_info_item_text
 * is the entry: it clears the cell, splits the item number into row and column and chooses by the
 * view. Levels and advanced times share head_row_cell, which reads the head that
 * prog_info_seek_row has just put in the window's state. Simple times read their values through a
 * TimesSource, so the same layout can serve other data, and FX rows go to fx_view_cell.
 */
#include <cstdio>
#include <cstring>

#include "console/patch/prog_info.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality_registry.h"
#include "core/programmer/attribute_columns.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/head_tag_colour.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/level_format.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/programmer.h"
#include "core/programmer/time_format.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {

constexpr int32_t state_highlight = 1, state_value = 2, state_label = 3, state_marked = 8;
constexpr uint16_t cell_filled = 0x1, cell_fixed = 0x20;
constexpr uint16_t paint_palette_reference = 0x20;
constexpr uint32_t prog_marked_inactive = 0x100;

// Cell text is cut to 39 characters, whatever the size of the caller's buffer.
void put(WindowCell* cell, const char* text) { std::snprintf(cell->text2, sizeof cell->text2, "%.39s", text); }

// Sets the filled bit as well, because callers return straight after it and may skip the line that
// normally sets it.
void fixed(WindowCell* cell) { cell->cell_flags |= cell_filled | cell_fixed; }

void head_label(const ChannelSlot& head, uint32_t column, WindowCell* cell) {
    char text[48] = "";
    const bool selected = head.selection_flags & SEL_SELECTED;
    // An excluded head is still selected. Its name in column 0 stays highlighted, while the type
    // and number columns highlight only heads that count.
    const bool counted = selected && !(head.selection_flags & SEL_EXCLUDED);
    if (column == 0) {
        std::snprintf(text, sizeof text, "%.31s", head.text);
        cell->colour = selected ? state_highlight : state_label;
        if (uint32_t tag = 0; get_head_display_colour(head.channel, &tag)) {
            cell->media = tag;
            cell->paint_flags |= cell_corner_colour;
        }
    } else if (column == 1) {
        if (personality_is_generic_dimmer(head.personality) && head.gel) {
            std::snprintf(text, sizeof text, "%.15s", gel_display_name(head.gel));
            // A gel number beyond the table gives a white dot instead of reading past its end. A
            // dimmer with gel 0 shows its type name through the next branch.
            cell->media = head.gel < gel_count ? gel_table[head.gel].colour : 0xffffff;
            cell->cell_flags |= cell_colour_dot;
        } else if (head.personality) {
            std::snprintf(text, sizeof text, "%.15s", head.personality->short_name);
        }
        cell->colour = counted ? state_highlight : state_label;
    } else {
        format_head_number(head.channel, text, sizeof text, false);
        cell->colour = counted ? state_highlight : state_label;
    }
    put(cell, text);
    cell->cell_flags |= cell_fixed;
}

// Chooses the text in order: palette reference, named range, then number or per cent. ADV skips
// the first two and shows the bare value.
void level_text(const ChannelSlot& s, uint32_t attribute, bool adv, WindowCell* cell) {
    char text[48] = "";
    const uint16_t reference = s.programmer_half;
    if ((reference & 0x8000) && !adv) {
        cell->paint_flags |= paint_palette_reference;
        // Bit 15 marks a reference, the next three bits give the type and the low twelve the
        // number. 0xA005 is type 2, number 5, and reads "P005" if the palette has no name. Types
        // outside 1 to 4 leave the text empty.
        const int type = (reference >> 12) & 7;
        // The reference holds the palette's own number, not a table index.
        const uint32_t number = reference & 0xfff;
        if (type >= 1 && type <= 4) {
            Palette** slot = palette_slot(uint16_t(reference & 0x7fff));
            const Palette* p = slot ? *slot : nullptr;
            if (p && p->name[0]) std::snprintf(text, sizeof text, "%.15s", p->name);
            else std::snprintf(text, sizeof text, "%c%03u", "IPCB"[type - 1], number);
        }
    } else if (const char* range = adv ? nullptr : channel_range_name(s.channel, s.value, nullptr, false);
               range && range[0]) {
        // Attribute 0 is shown in per cent and the others as three digits, so a value of 7 reads
        // "007".
        std::snprintf(text, sizeof text, "%.39s", range);
    } else if (attribute != 0) {
        std::snprintf(text, sizeof text, "%03d", int(s.value));
    } else if (s.value == 127) {
        std::snprintf(text, sizeof text, "%s", "50%");   // half, though the truncated share is 49
    } else {
        format_level_percent(text, s.value);
    }
    put(cell, text);
}

// Needs st.row_head to be set for this row beforehand; a null head gives an empty fixed cell.
void head_row_cell(const ProgInfoState& st, uint32_t column, WindowCell* cell) {
    const ChannelSlot* head = st.row_head;
    if (!head) return fixed(cell);
    if (column < prog_head_columns) return head_label(*head, column, cell);
    uint32_t attribute = 0;
    const ChannelSlot* s = prog_info_attribute_channel(head, column - prog_head_columns, &attribute);
    // The head has no channel for this column, so the cell cannot be set.
    if (!s) return fixed(cell);
    cell->colour = state_value;
    // An attribute outside the programmer stays blank but is not fixed, so a value can still be
    // entered there.
    if (!(s->selection_flags & prog_in_programmer)) return;
    if (st.view == prog_view_levels) {
        cell->colour = (s->selection_flags & prog_marked_inactive) ? state_marked : state_highlight;
        return level_text(*s, attribute, st.adv != 0, cell);
    }
    uint16_t delay = 0, fade = 0;
    // Own times are highlighted. Without them the general times for the attribute are shown in the
    // ordinary value colour, which tells the two apart.
    if (s->selection_flags & prog_own_times) {
        cell->colour = state_highlight;
        delay = s->second_fade_time, fade = s->fade_time;
    } else {
        prog_general_times(s->attribute, &delay, &fade);
    }
    char text[format_text_capacity];
    format_delay_fade_time(text, float(ticks_to_seconds(delay)), float(ticks_to_seconds(fade)));
    put(cell, text);
}

// Indexed directly by row, so the order must match rows 1 to 7 of the simple times; entry 0 is
// only a filler.
const char general_labels[8][8] = {"", "Int in", "Int out", "Pos", "Colour", "Beam", "FX In", "FX Out"};
uint16_t programmer_general_time(uint32_t row, bool fade) { return *prog_general_time(row, fade); }
const TimesSource programmer_times{general_labels, &programmer_general_time, &prog_time_range, &prog_summary_fade_type};
// Indexed by row minus 10, for rows 10 to 13.
const char group_labels[4][8] = {"Int", "Pos", "Colour", "Beam"};

void range_text(char* out, const ProgTimeRange& r, bool fades) {
    const bool present = fades ? r.fades : r.delays;
    const uint16_t low = fades ? r.smallest_fade : r.smallest_delay, high = fades ? r.largest_fade : r.largest_delay;
    format_time_change(out, float(low), float(high), present);
}

}  // namespace

void simple_times_cell(uint32_t row, uint32_t column, WindowCell* cell, const TimesSource& source) {
    cell->colour = column == 0 ? state_label : state_value;
    char text[format_text_capacity + 40] = "";
    // Rows 0, 8 and 14 separate the blocks: general times in 1 to 7, the heading of the individual
    // times in 9, the four groups from 10, and single attributes from prog_times_fixed_rows on.
    if (row == 0 || row == 8 || row == 14) {
        if (row == 0 && column == 0) std::snprintf(text, sizeof text, "%s", "General times");
        fixed(cell);
    } else if (row < 8) {
        if (column == 0) std::snprintf(text, sizeof text, "%s", source.general_labels[row]);
        else if (column <= 2) std::snprintf(text, sizeof text, "%.2fs", double(ticks_to_seconds(source.general(row, column == 2))));
        if (column == 0 || column == 3) fixed(cell);
    } else if (row == 9) {
        if (column == 0) std::snprintf(text, sizeof text, "%s", "Individual times");
        if (column == 1) {
            if (selected_head_list.first) format_selection_title(text, 40);
            else std::snprintf(text, sizeof text, "%s", "All");
            // Ends the title within the 39 characters that a cell can show.
            text[39] = 0;
        }
        fixed(cell);
    } else {
        const uint64_t mask = prog_times_row_mask(row);
        int attribute = -1;
        if (row >= prog_times_fixed_rows) {
            attribute = prog_times_row_attribute(row);
            // Rows past the last attribute in use are empty and cannot be set.
            if (attribute < 0) return fixed(cell);
        }
        const ProgTimeRange r = source.range(mask);
        if (column == 0 && row < prog_times_fixed_rows) {
            std::snprintf(text, sizeof text, "%s", group_labels[row - 10]);
        } else if (column == 0) {
            uint32_t column_of = 0;
            const ChannelSlot* s = nullptr;
            if (selected_head_list.first)
                for (uint32_t n = 0; n < 64 && !s; ++n)
                    if (map_attribute_column(n) == uint32_t(attribute)) {
                        column_of = n;
                        s = find_attribute_channel(selected_head_list.first, &column_of);
                    }
            // The offset is checked against the channel count before the name is read. An empty
            // name, or no selected head, falls back to the general attribute name.
            const char* own = s && s->personality && s->head_offset < s->personality->channel_count
                                  ? s->personality->channels[s->head_offset].name
                                  : "";
            std::snprintf(text, sizeof text, "%-15.15s", own[0] ? own : attribute_long_name(uint32_t(attribute)));
        } else if (column <= 2) {
            range_text(text, r, column == 2);
        } else {
            format_fade_type(text, uint32_t(source.fade_type(mask)), r.delays || r.fades);
        }
    }
    put(cell, text);
}

namespace {

void fx_cell(int id, const ProgInfoState& st, uint32_t row, uint32_t column, WindowCell* cell) {
    // Without ADV the head type and number columns are left out; the delay type is the last column.
    uint32_t c = !st.adv && column > 0 ? column + 2 : column;
    if (c == fx_col_fade_in) c = fx_col_delay_type;
    fx_view_cell(prog_info_fx_row(id, row), c, st.adv != 0, FxCellClasses{state_label, state_value, state_marked}, cell);
}

}  // namespace

void prog_info_item_text(int id, uint32_t item, WindowCell* cell) {
    ConsoleWindow* w = console_window(id);
    if (!w || !cell) return;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    // Cells are reused, so marks from the previous content are removed one by one; flag bits not
    // named here keep their state.
    cell->paint_flags = uint16_t(cell->paint_flags & ~(cell_corner_colour | paint_palette_reference));
    cell->cell_flags = uint16_t(cell->cell_flags & ~(cell_filled | cell_colour_dot | cell_picture));
    // An item outside the window stays empty and unfilled. The test for zero columns also protects
    // the division below.
    if (w->columns == 0 || item >= w->item_count) return;
    cell->cell_flags &= uint16_t(~cell_fixed);
    const ProgInfoState& st = prog_info_state_of(id);
    const uint32_t row = item / w->columns, column = item % w->columns;
    switch (st.view) {
    case prog_view_levels:
    case prog_view_advanced_times:
        if (!programmer_list_first()) return fixed(cell);
        // This has to come before head_row_cell: it moves st.row_head to the row, and st is a
        // reference to that same state.
        prog_info_seek_row(id, row);
        head_row_cell(st, column, cell);
        break;
    case prog_view_simple_times: simple_times_cell(row, column, cell, programmer_times); break;
    default:
        // Without FX the cell stays unfilled, unlike the empty head list above, which gives fixed
        // cells.
        if (!programmer_cue || !programmer_cue->fx_count) return;
        fx_cell(id, st, row, column, cell);
        break;
    }
    cell->cell_flags |= cell_filled;
}
