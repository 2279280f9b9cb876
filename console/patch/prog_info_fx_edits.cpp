#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/patch/prog_info.h"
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

constexpr uint16_t fx_flag_zero_size = 0x4;

uint32_t fx_column(const ProgInfoState& st, uint32_t column) { return st.adv || column == 0 ? column : column + 2; }

// 'Y', 'Z' or '1' set the bit, 'F', 'N' or '0' clear it; nothing typed toggles it.
void zero_size_from_text(uint16_t& flags) {
    const char ch = char(std::toupper(static_cast<unsigned char>(command_line_text[0])));
    if (!ch) flags ^= fx_flag_zero_size;
    else if (ch == 'Y' || ch == 'Z' || ch == '1') flags |= fx_flag_zero_size;
    else if (ch == 'F' || ch == 'N' || ch == '0') flags &= uint16_t(~fx_flag_zero_size);
}

void backwards_from_text(uint16_t& flags) {
    const char ch = char(std::toupper(static_cast<unsigned char>(command_line_text[0])));
    if (!ch) flags ^= fx_entry_reverse;
    else if (ch == 'F' || ch == 'Y' || ch == '0') flags &= uint16_t(~fx_entry_reverse);
    else if (ch == 'B' || ch == 'N' || ch == '1') flags |= fx_entry_reverse;
}

int typed_int() {
    int v = 0;
    return std::sscanf(command_line_text, "%i", &v) == 1 ? v : -1;
}

uint16_t level_of_percent(float q) {
    uint16_t level = 0;
    percent_to_level(&level, q);
    return level;
}

// One FX's whole-FX value of column c; the change mask for its step sizes.
uint32_t set_fx_parameter(FxInstance& fx, uint32_t c, float q) {
    switch (c) {
    case 4: fx.period_ms = uint32_t(q); return 0xF001;
    case 5: fx.xfade = uint16_t(q); return 0xF002;
    case 6: fx.size = level_of_percent(q); return 0xF004;
    case 7: return 0xF000 | uint32_t(set_fx_speed_type(&fx));
    case 8: zero_size_from_text(fx.options); return 0xF040;
    case 9: {
        const int v = typed_int();
        set_fx_direction(&fx, v >= 0 ? v : fx_direction_id(&fx) + 1);
        return 0xF080;
    }
    case 10: fx.spread = uint32_t(q); return 0xF008;
    case 11: set_fx_parts_bits(&fx.options, q); return 0xF008;
    case 12: set_fx_segments(&fx.segments, q); return 0xF008;
    case 14:
        if (fx.wave && (fx.wave->flags & 0x1000)) fx.width = uint16_t(q * 10 > 1000 ? 1000 : q * 10);
        return 0xF000;
    case 16: fx.init_offset = uint16_t(q); return 0xF008;
    default: return 0xF000;
    }
}

}  // namespace

int prog_info_cell_values(int id, uint32_t item, ProgCellValues* out) {
    ConsoleWindow* w = console_window(id);
    *out = ProgCellValues{};
    if (!w || w->columns == 0 || item >= w->item_count) return 0;
    const ProgInfoState& st = prog_info_state_of(id);
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (st.view == prog_view_simple_times) {
        if (row >= 1 && row <= 7 && (column == 1 || column == 2)) {
            const uint16_t t = *prog_general_time(row, column == 2);
            std::snprintf(out->value_text, sizeof out->value_text, "%.2fs", double(ticks_to_seconds(float(t))));
            out->value1 = t;
        }
        return 1;
    }
    if (st.view != prog_view_fx) {
        const ChannelSlot* head = row < st.heads.size() ? st.heads[row] : nullptr;
        if (!head) return 0;
        std::snprintf(out->row_text, sizeof out->row_text, "%.31s", head->text);
        uint32_t attribute = 0;
        const ChannelSlot* s =
            column >= prog_head_columns ? prog_info_attribute_channel(head, column - prog_head_columns, &attribute) : nullptr;
        if (!s || !(s->selection_flags & prog_in_programmer)) return 1;
        std::snprintf(out->column_text, sizeof out->column_text, "%.15s", s->personality->channels[s->head_offset].name);
        if (st.view == prog_view_levels) {
            out->value1 = attribute == 0 ? format_level_percent(out->value_text, s->value) : s->value;
            if (attribute != 0) std::snprintf(out->value_text, sizeof out->value_text, "%03d", int(s->value));
            return 1;
        }
        uint16_t delay = s->second_fade_time, fade = s->fade_time;
        if (!(s->selection_flags & prog_own_times)) prog_general_times(s->attribute, &delay, &fade);
        out->value1 = fade, out->value2 = delay;
        std::snprintf(out->value_text, sizeof out->value_text, "%.2f/%.2fs", double(ticks_to_seconds(float(delay))), double(ticks_to_seconds(float(fade))));
        return 1;
    }
    const ProgFxRow* r = prog_info_fx_row(st, row);
    if (!r || !r->fx || r->entry < 0) return 0;
    const FxInstance& fx = *r->fx;
    const FxChannelEntry& e = fx.channels[r->entry];
    const uint32_t c = fx_column(st, column);
    const bool whole = r->kind == fx_row_all || r->kind == fx_row_parameters;
    if (r->kind == fx_row_name) return 1;
    std::snprintf(out->row_text, sizeof out->row_text, "%s",
                  r->kind == fx_row_all ? "All FX" : r->kind == fx_row_head ? "Chan" : fx.wave ? fx.wave->name : "");
    switch (c) {
    case 4:
        out->value1 = whole ? int32_t(fx.period_ms) : e.period_ms;
        std::snprintf(out->column_text, sizeof out->column_text, "%s", "Speed");
        std::snprintf(out->value_text, sizeof out->value_text, "%.2fs", (double(uint32_t(out->value1)) / 1000.0));
        break;
    case 5:
        out->value1 = whole ? fx.xfade : e.xfade;
        std::snprintf(out->column_text, sizeof out->column_text, "%s", "Xfade");
        std::snprintf(out->value_text, sizeof out->value_text, "%d%%", out->value1 / 10);
        break;
    case 6:
        std::snprintf(out->column_text, sizeof out->column_text, "%s", "Size");
        out->value1 = int32_t(format_level_percent(out->value_text, whole ? fx.size : uint16_t(e.size < 0 ? 0 : e.size)));
        break;
    case 7: out->value1 = ((whole ? fx.options : e.options) & fx_entry_run) ? 0 : 1; break;
    case 8: out->value1 = ((whole ? fx.options : e.options) & fx_flag_zero_size) ? 1 : 0; break;
    case 9:
        if (r->kind == fx_row_head) {
            out->value1 = (e.options & fx_entry_reverse) ? 1 : 0;
        } else {
            const int id = fx_direction_id(&fx);
            for (int k = 0; k < 16; ++k)
                if (fx_direction_table[k].id == id) out->value1 = k;
        }
        break;
    case 13: {
        const uint16_t add = fx.options & 0x180;
        out->value1 = add == 0x180 ? 3 : add == 0x100 ? 2 : add == 0x80 ? 1 : 0;
        break;
    }
    case 15: out->value1 = (fx.layout_flags & 0x200) ? 1 : (fx.layout_flags & 0x100) ? 2 : 0; break;
    case 16:
        std::snprintf(out->column_text, sizeof out->column_text, "%s", "Init Offset");
        out->value1 = fx.init_offset;
        break;
    case 10:
        if (whole) {
            std::snprintf(out->column_text, sizeof out->column_text, "%s", "Spread");
            format_spread_tenths(out->value_text, uint16_t(fx.spread));
            out->value1 = int32_t(fx.spread);
        } else {
            std::snprintf(out->column_text, sizeof out->column_text, "%s", "Offset");
            out->value1 = e.offset;
        }
        break;
    default: break;
    }
    return 1;
}

int prog_info_set_fx_value(int id, uint32_t row, uint32_t column, float q) {
    ProgInfoState& st = prog_info_state_of(id);
    const ProgFxRow* r = prog_info_fx_row(st, row);
    if (!r || !r->fx || r->entry < 0 || (!st.adv && column == 0)) return 0;
    const uint32_t c = fx_column(st, column);
    if (c < 4) return 0;
    if (q < 0) q = 0;
    if (!st.relative) {
        if (c == 4) q *= 1000;
        if (c == 5 || c == 10 || c == 16) q *= 10;
    }
    if (c == 4 && q < 10) q = 10;
    if (c == 5 && q > 1000) q = 1000;
    if (c == 6 && q > 2047) q = 2047;
    FxInstance& fx = *r->fx;
    if (r->kind == fx_row_all) {
        uint32_t n = 0;
        for (FxInstance* f = programmer_cue->fx_list; f && n < programmer_cue->fx_count; f = f->next, ++n)
            compute_fx_step_sizes(f, set_fx_parameter(*f, c, q), 0);
        mark_programmer_fx_changed(nullptr);
        return 1;
    }
    if (r->kind == fx_row_parameters) {
        compute_fx_step_sizes(&fx, set_fx_parameter(fx, c, q), 0);
        mark_programmer_fx_changed(&fx);
        return 1;
    }
    if (r->kind == fx_row_name) {
        if (c - 4 < uint32_t(fx_wave_part_count(fx.wave))) {
            float m = 0;
            if (std::sscanf(command_line_text, "%f", &m) == 1 && m >= 1 && m <= 1024) fx.fx_palettes[c - 4] = uint32_t(m) - 1;
            mark_programmer_fx_changed(&fx);
        }
        return 1;
    }
    FxChannelEntry& e = fx.channels[r->entry];
    uint32_t mask = r->kind == fx_row_head ? 0 : (uint32_t(r->kind - fx_row_attribute) << 12);
    switch (c) {
    case 4: e.period_ms = int32_t(q), mask |= 1; break;
    case 5: e.xfade = uint16_t(q), mask |= 2; break;
    case 6: e.size = int16_t(level_of_percent(q)), mask |= 4; break;
    case 7: mask |= uint32_t(set_entry_speed_type(&e)); break;
    case 8: zero_size_from_text(e.options), mask |= 0x40; break;
    case 9:
        if (r->kind == fx_row_head) {
            backwards_from_text(e.options);
            fx.layout_flags |= 0x400;
        } else if (typed_int() >= 0) {
            set_fx_direction(&fx, typed_int());
        } else {
            backwards_from_text(e.options);
        }
        mask |= 0x80;
        break;
    case 10:
        if (r->kind == fx_row_head) {
            e.offset = uint16_t(q);
            fx.layout_flags |= 0x8000;
        } else {
            fx.spread = uint32_t(q), mask |= 8;
        }
        break;
    default: break;
    }
    if (r->kind != fx_row_head) compute_fx_step_sizes(&fx, mask, 0);
    mark_programmer_fx_changed(&fx);
    return 1;
}
