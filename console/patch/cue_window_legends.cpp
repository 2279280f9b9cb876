/*
 * Labels encoders 400 to 407 for the CUE window and works out what the cell under its cursor
 * holds. A legend refresh reads the shared cue window state for the shown cue, the view and
 * tracking, then takes its text either from an FX of that cue or from the cursor cell. The cell
 * lookup splits an item number into row and column and answers according to the view, giving
 * display text together with the raw number. Both paths accept a cue only while the cue table
 * still points at that same object.
 */
#include <cstdio>

#include "console/patch/cue_window.h"
#include "console/patch/fx_encoder_turns.h"
#include "console/patch/fx_view.h"
#include "core/engine/fx_layout.h"
#include "core/heads/attributes.h"
#include "core/show/cue_table.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/time_format.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_records.h"

namespace {

// The swatch style makes the last argument of set_encoder_legend carry a colour; the legend()
// helper passes 0 there.
constexpr int legend_class = 2, empty_class = 0, swatch_class = 0x802;

void legend(int encoder, const char* line1, const char* line2, const char* line3, int style) {
    set_encoder_legend(encoder, line1, line2, line3, cue_window_id, encoder, style, 0);
}

// The cursor cell's legend; empty when the cell holds nothing.
void cell_legend(int id, int encoder, bool delay) {
    const ConsoleWindow* w = console_window(id);
    CueCellValues v{};
    if (!w || w->item_count == 0 || !cue_window_cell_values(id, w->cursor, &v)) {
        legend(encoder, "", "", "", empty_class);
        return;
    }
    if (cue_window_state().view != cue_view_advanced_times) {
        legend(encoder, v.row_label, v.parameter, v.value_text, legend_class);
        return;
    }
    // At most 39 characters plus " delay" and the terminator make 46 bytes, so the suffix is not
    // cut off.
    char name[56];
    std::snprintf(name, sizeof name, delay ? "%.39s delay" : "%.39s fade", v.parameter);
    legend(encoder, v.row_label, name, delay ? v.delay_text : v.fade_text, legend_class);
}

int fx_cell_values(uint32_t row, uint32_t column, CueCellValues* out) {
    const FxViewRow* r = cue_window_fx_row(row);
    FxCellValues v;
    // The order matters: the row is dereferenced only after its null test, and v is filled only by
    // the last call. Column 0 has no value to offer unless adv is on.
    if (!r || (!cue_window_state().adv && column == 0) || !fx_view_cell_values(*r, cue_window_fx_column(column), &v))
        return 0;
    *out = CueCellValues{};
    std::snprintf(out->row_label, sizeof out->row_label, "%s", v.row_text);
    std::snprintf(out->parameter, sizeof out->parameter, "%s", v.column_text);
    std::snprintf(out->value_text, sizeof out->value_text, "%s", v.value_text);
    out->value = v.value;
    return 1;
}

// Simple Times rows 1-7: the general delay or fade of the row's time group.
int general_time_values(Cue& c, uint32_t row, uint32_t column, CueCellValues* out) {
    const uint16_t* time = column == 1 || column == 2 ? cue_window_general_time(c, row, column == 2) : nullptr;
    if (!time) return 0;
    *out = CueCellValues{};
    WindowCell cell{};
    // The row's name is in its column 0. With four columns to a row, row 3 reads item 12; this
    // factor must match the column count the caller divides by.
    cue_window_item_text(cue_window_id, row * 4, &cell);
    std::snprintf(out->row_label, sizeof out->row_label, "%.39s", cell.text2);
    std::snprintf(out->parameter, sizeof out->parameter, "%s", column == 1 ? "Delay" : "Fade");
    std::snprintf(out->value_text, sizeof out->value_text, "%.2fs", double(ticks_to_seconds(*time)));
    // The text is in seconds, but the value stays in ticks.
    out->value = *time;
    return 1;
}

}  // namespace

// Returns 1 with out filled, or 0 with out left untouched, so a caller must test the result before
// reading it.
int cue_window_cell_values(int id, uint32_t item, CueCellValues* out) {
    ConsoleWindow* w = console_window(id);
    const CueWindowState& st = cue_window_state();
    const Cue* c = st.shown;
    // The zero-column test also protects the division below.
    if (!w || !out || !c || w->columns == 0 || item >= w->item_count) return 0;
    // A tracked or other copy has no values to change.
    if (c->number == 0 || c->number > max_cue_number || cue_table[c->number] != c) return 0;
    // Items count along the rows: with 6 columns, item 14 is row 2, column 2.
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (st.view == cue_view_fx) return fx_cell_values(row, column, out);
    if (st.view == cue_view_simple_times) return general_time_values(*st.shown, row, column, out);
    if (st.view != cue_view_levels && st.view != cue_view_advanced_times) return 0;
    // The leading columns describe the head and hold no entry, so they are taken off before the
    // entry lookup.
    if (column < cue_head_columns) return 0;
    const int index = cue_window_row_entry(row, column - cue_head_columns);
    if (index < 0) return 0;
    const CueEntry& e = c->entries[index];
    const ChannelSlot* slot = slot_of(e.channel);
    // The row is labelled by the slot at the head's start, not by the channel's own slot. Without
    // a slot the label stays empty.
    const ChannelSlot* head = slot ? slot_of(slot->head_start) : nullptr;
    *out = CueCellValues{};
    std::snprintf(out->row_label, sizeof out->row_label, "%.39s", head ? head->text : "");
    std::snprintf(out->parameter, sizeof out->parameter, "%.39s", attribute_long_name(slot ? slot->attribute : 0));
    // The value text as the cell shows it.
    WindowCell cell{};
    cue_window_item_text(id, item, &cell);
    std::snprintf(out->value_text, sizeof out->value_text, "%.39s", cell.text2);
    if (st.view == cue_view_levels) {
        out->value = e.level;
        return 1;
    }
    uint16_t delay = 0, fade = 0;
    cue_window_entry_times(*c, uint32_t(index), &delay, &fade);
    // Replaces the cell's text with delay before fade: a 1 s delay and a 2.5 s fade read
    // "1.00/2.50s". The numbers go the other way round, with fade in value and delay in second.
    std::snprintf(out->value_text, sizeof out->value_text, "%.2f/%.2fs", double(ticks_to_seconds(delay)),
                  double(ticks_to_seconds(fade)));
    std::snprintf(out->fade_text, sizeof out->fade_text, "%.2fs", double(ticks_to_seconds(fade)));
    std::snprintf(out->delay_text, sizeof out->delay_text, "%.2fs", double(ticks_to_seconds(delay)));
    out->value = fade;
    out->second = delay;
    return 1;
}

void cue_window_encoder_legend(int id, int encoder) {
    // An encoder that another window owns keeps its legend.
    if (encoder < 400 || encoder > 407 || encoder_owner(encoder, cue_window_id) != cue_window_id) return;
    const CueWindowState& st = cue_window_state();
    if (st.tracking) {
        legend(encoder, "", "", "", empty_class);
        return;
    }
    const Cue* c = st.shown;
    // A cue that is not the table's own leaves the legends as they are, whereas no cue at all goes
    // on and shows the "no fx" texts.
    if (c && (c->number == 0 || c->number > max_cue_number || cue_table[c->number] != c)) return;
    // With several FX in the FX view the cursor row's FX, named by its wave; else the first.
    const FxInstance* f = c && c->fx_count ? c->fx_list : nullptr;
    char label[soft_button_line_size] = "FX";
    if (c && c->fx_count > 1 && st.view == cue_view_fx) {
        const FxInstance* row_fx = cue_window_cursor_fx(id);
        // The wave name is cut to seven characters, so "Triangle" gives "Triangl FX". With no FX
        // at the cursor the label is "All FX", while the values still come from the first one.
        if (row_fx && row_fx->wave) std::snprintf(label, sizeof label, "%.7s FX", row_fx->wave->name);
        else std::snprintf(label, sizeof label, "%s", "All FX");
        if (row_fx) f = row_fx;
    }
    // Copies f, so it has to be created after the cursor row's FX is chosen. Without an FX the
    // parameter name still shows, in the empty style.
    const auto fx_legend = [f, &label](int e, const char* none) {
        const FxLegendText t = fx_encoder_legend_text(f, e);
        if (f) legend(e, label, t.name, t.value, legend_class);
        else legend(e, "FX", t.name, none, empty_class);
    };
    switch (encoder) {
    case 400:
        // A colour-mixing FX shows its spread as the hue it starts from.
        if (f && colour_mix_fx(*f))
            set_encoder_legend(400, label, "Colour", "", cue_window_id, 400, swatch_class,
                               int(colour_mix_fx_colour(*f)));
        else fx_legend(400, "no fx");
        break;
    case 401:
        fx_legend(401, "");
        // Parts and segments step in whole notches on fine encoders.
        if (f) set_encoder_slow(401);
        break;
    case 404: cell_legend(id, 404, false); break;
    case 405:
        // Advanced Times needs two encoders for one cell: 404 shows the fade and this one the
        // delay. Other views use it for the FX.
        if (st.view == cue_view_advanced_times) {
            cell_legend(id, 405, true);
        } else {
            fx_legend(405, "");
            if (f) set_encoder_slow(405);
        }
        break;
    case 406: {
        fx_legend(406, "no fx");
        if (f)
            set_encoder_shift_legend(406, label, "Attack", fx_encoder_legend_text(f, 406).attack, cue_window_id, 406,
                                     legend_class);
        const uint16_t taps = st.taps.count;
        // Set with or without an FX: no taps reads "tap to time", one to three "tap again", four
        // or more "tap done".
        set_soft_button(406, taps > 3 ? "tap done" : taps ? "tap again" : "tap to time", "", "", cue_window_id, 406, 0);
        break;
    }
    // Encoders 402, 403 and 407.
    default: fx_legend(encoder, "no fx"); break;
    }
}

void cue_window_encoder_legends(int id) {
    for (int e = 400; e < 408; ++e) cue_window_encoder_legend(id, e);
}
