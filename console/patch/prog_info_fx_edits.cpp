/*
 * Reads and edits single cells of the PROG and PROG INFO windows. A read splits the item number
 * into row and column and then follows the window's current view: general times, FX rows, or the
 * channels of a head row. An edit concerns FX rows only: it finds the row, converts the column to
 * the shared FX view's numbering, prepares the value once, writes it and marks the FX as changed.
 * Rows come from the lists kept in the window's state, so a row number only means something
 * against the latest rebuild of those lists.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/patch/prog_info.h"
#include "console/patch/fx_encoder_turns.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/fx_apply.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/level_format.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {


// The shared FX view's column: without ADV columns 1 and 2 are left out; the delay type is last.
uint32_t fx_column(const ProgInfoState& st, uint32_t column) {
    // Without ADV, shown column 1 becomes 3 and shown column 15 becomes 17; column 0 stays,
    // because both layouts begin with it.
    const uint32_t c = st.adv || column == 0 ? column : column + 2;
    return c == fx_col_fade_in ? fx_col_delay_type : c;
}

}  // namespace

int prog_info_cell_values(int id, uint32_t item, ProgCellValues* out) {
    ConsoleWindow* w = console_window(id);
    *out = ProgCellValues{};
    // The column count is tested before the division and remainder below use it. The output is
    // already cleared, so a refused read leaves no old text behind.
    if (!w || w->columns == 0 || item >= w->item_count) return 0;
    const ProgInfoState& st = prog_info_state_of(id);
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (st.view == prog_view_simple_times) {
        // Only rows 1 to 7 hold a general time, delay in column 1 and fade in column 2. Other
        // cells of this view still return 1, with empty fields.
        if (row >= 1 && row <= 7 && (column == 1 || column == 2)) {
            const uint16_t t = *prog_general_time(row, column == 2);
            std::snprintf(out->value_text, sizeof out->value_text, "%.2fs", double(ticks_to_seconds(t)));
            out->value1 = t;
        }
        return 1;
    }
    if (st.view != prog_view_fx) {
        prog_info_seek_row(id, row);
        const ChannelSlot* head = st.row_head;
        if (!head) return 0;
        std::snprintf(out->row_text, sizeof out->row_text, "%.31s", head->text);
        uint32_t attribute = 0;
        const ChannelSlot* s =
            column >= prog_head_columns ? prog_info_attribute_channel(head, column - prog_head_columns, &attribute) : nullptr;
        // A head column, or a channel that is not in the programmer, is a valid cell without a
        // value: the row text stays and the value fields remain empty.
        if (!s || !(s->selection_flags & prog_in_programmer)) return 1;
        std::snprintf(out->column_text, sizeof out->column_text, "%.15s", s->personality->channels[s->head_offset].name);
        if (st.view == prog_view_levels) {
            // Attribute 0 is shown as a percentage and takes its number from the formatter; the
            // others show the raw value in three digits, so 7 reads "007".
            out->value1 = attribute == 0 ? format_level_percent(out->value_text, s->value) : s->value;
            if (attribute != 0) std::snprintf(out->value_text, sizeof out->value_text, "%03d", int(s->value));
            return 1;
        }
        uint16_t delay = s->second_fade_time, fade = s->fade_time;
        // A channel without its own times shows the general times of its attribute's group, which
        // replace both values read above.
        if (!(s->selection_flags & prog_own_times)) prog_general_times(s->attribute, &delay, &fade);
        // The two numbers run fade then delay, while the combined text puts the delay first.
        out->value1 = fade, out->value2 = delay;
        std::snprintf(out->value_text, sizeof out->value_text, "%.2f/%.2fs", double(ticks_to_seconds(delay)), double(ticks_to_seconds(fade)));
        std::snprintf(out->text4, sizeof out->text4, "%.2f", double(ticks_to_seconds(fade)));
        std::snprintf(out->text5, sizeof out->text5, "%.2f", double(ticks_to_seconds(delay)));
        return 1;
    }
    const FxViewRow* r = prog_info_fx_row(id, row);
    FxCellValues v;
    if (!r || !fx_view_cell_values(*r, fx_column(st, column), &v)) return 0;
    std::snprintf(out->row_text, sizeof out->row_text, "%s", v.row_text);
    std::snprintf(out->column_text, sizeof out->column_text, "%s", v.column_text);
    std::snprintf(out->value_text, sizeof out->value_text, "%s", v.value_text);
    out->value1 = v.value;
    return 1;
}

int prog_info_set_fx_value(int id, uint32_t row, uint32_t column, float q) {
    ProgInfoState& st = prog_info_state_of(id);
    const FxViewRow* r = prog_info_fx_row(id, row);
    if (!r || !r->fx || r->entry < 0 || (!st.adv && column == 0)) return 0;
    const uint32_t c = fx_column(st, column);
    if (c < fx_col_speed) return 0;
    q = fx_view_prepare_value(c, q, st.relative != 0);
    if (r->kind == fx_row_all) {
        uint32_t n = 0;
        // The walk ends at the end of the list or at the stored count, whichever comes first.
        for (FxInstance* f = programmer_cue->fx_list; f && n < programmer_cue->fx_count; f = f->next, ++n)
            fx_view_set_parameter(*f, c, q);
        mark_programmer_fx_changed(nullptr);
        return 1;
    }
    if (r->kind == fx_row_parameters) {
        fx_view_set_parameter(*r->fx, c, q);
    } else if (r->kind == fx_row_name) {
        // A name row takes a palette for the column, so the prepared number is not used here.
        fx_view_set_part_palette(*r->fx, c);
    } else {
        fx_view_set_entry(*r, c, q);
    }
    mark_programmer_fx_changed(r->fx);
    return 1;
}
