#include <cstdio>

#include "console/patch/cue_window.h"
#include "core/heads/attributes.h"
#include "core/show/cue_table.h"
#include "core/input/formatting_settings.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_records.h"

namespace {

constexpr int legend_class = 2, empty_class = 0;

void legend(int encoder, const char* line1, const char* line2, const char* line3, int style) {
    set_encoder_legend(encoder, line1, line2, line3, cue_window_id, encoder, style, 0);
}

// The cursor cell's legend; empty when the cell holds nothing.
void cell_legend(int id, int encoder, bool delay) {
    const ConsoleWindow* w = console_window(id);
    CueCellValues v{};
    if (!w || !cue_window_cell_values(id, w->cursor, &v)) {
        legend(encoder, "", "", "", empty_class);
        return;
    }
    if (cue_window_state().view != cue_view_advanced_times) {
        legend(encoder, v.row_label, v.parameter, v.value_text, legend_class);
        return;
    }
    char name[56];
    std::snprintf(name, sizeof name, delay ? "%.39s delay" : "%.39s fade", v.parameter);
    legend(encoder, v.row_label, name, delay ? v.delay_text : v.fade_text, legend_class);
}

}  // namespace

int cue_window_cell_values(int id, uint32_t item, CueCellValues* out) {
    ConsoleWindow* w = console_window(id);
    const CueWindowState& st = cue_window_state();
    const Cue* c = st.shown;
    if (!w || !out || !c || w->columns == 0 || item >= w->item_count) return 0;
    // A tracked or other copy has no values to change.
    if (c->number == 0 || c->number > max_cue_number || cue_table[c->number] != c) return 0;
    if (st.view != cue_view_levels && st.view != cue_view_advanced_times) return 0;
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (column < cue_head_columns) return 0;
    const int index = cue_window_row_entry(row, column - cue_head_columns);
    if (index < 0) return 0;
    const CueEntry& e = c->entries[index];
    const ChannelSlot* slot = slot_of(e.channel);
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
    std::snprintf(out->value_text, sizeof out->value_text, "%.2f/%.2fs", double(ticks_to_seconds(float(delay))),
                  double(ticks_to_seconds(float(fade))));
    std::snprintf(out->fade_text, sizeof out->fade_text, "%.2fs", double(ticks_to_seconds(float(fade))));
    std::snprintf(out->delay_text, sizeof out->delay_text, "%.2fs", double(ticks_to_seconds(float(delay))));
    out->value = fade;
    out->second = delay;
    return 1;
}

void cue_window_encoder_legends(int id) {
    const CueWindowState& st = cue_window_state();
    for (int e = 400; e < 408; ++e) attach_encoder(e, cue_window_id, e);
    if (st.tracking) {
        for (int e = 400; e < 408; ++e) legend(e, "", "", "", empty_class);
        return;
    }
    const Cue* c = st.shown;
    if (c && (c->number == 0 || c->number > max_cue_number || cue_table[c->number] != c)) return;
    // The FX parameters are not offered on these encoders: a cue with FX leaves them blank rather
    // than claiming it has none.
    const bool fx = c && c->fx_count;
    const auto fx_legend = [fx](int e, const char* name, const char* none) {
        if (fx) legend(e, "", "", "", empty_class);
        else legend(e, "FX", name, none, empty_class);
    };
    fx_legend(400, "Spread", "no fx");
    fx_legend(401, "Parts", "");
    fx_legend(402, "Direction", "no fx");
    fx_legend(403, "Size", "no fx");
    cell_legend(id, 404, false);
    if (st.view == cue_view_advanced_times) cell_legend(id, 405, true);
    else fx_legend(405, "Segments", "");
    fx_legend(406, "Xfade", "no fx");
    fx_legend(407, "Speed", "no fx");
}
