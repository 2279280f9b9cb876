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
constexpr uint16_t paint_gel_colour = 0x100, paint_icon = 0x400, paint_palette_reference = 0x20;
constexpr uint32_t prog_marked_inactive = 0x100;

void put(WindowCell* cell, const char* text) { std::snprintf(cell->text2, sizeof cell->text2, "%.39s", text); }

void fixed(WindowCell* cell) { cell->cell_flags |= cell_filled | cell_fixed; }

void head_label(const ChannelSlot& head, uint32_t column, WindowCell* cell) {
    char text[48] = "";
    const bool selected = head.selection_flags & SEL_SELECTED;
    const bool counted = selected && !(head.selection_flags & SEL_EXCLUDED);
    if (column == 0) {
        std::snprintf(text, sizeof text, "%.31s", head.text);
        cell->colour = selected ? state_highlight : state_label;
    } else if (column == 1) {
        if (personality_is_generic_dimmer(head.personality) && head.gel) {
            std::snprintf(text, sizeof text, "%.15s", gel_display_name(head.gel));
            cell->media = gel_colour_rgb(head.gel);
            cell->paint_flags |= paint_gel_colour;
        } else if (head.personality) {
            std::snprintf(text, sizeof text, "%.15s", head.personality->short_name);
        }
        cell->colour = counted ? state_highlight : state_label;
    } else {
        format_head_number(head.channel, text, sizeof text);
        cell->colour = counted ? state_highlight : state_label;
    }
    put(cell, text);
    cell->cell_flags |= cell_fixed;
}

void level_text(const ChannelSlot& s, uint32_t attribute, bool adv, WindowCell* cell) {
    char text[48] = "";
    const uint16_t reference = s.programmer_half;
    if ((reference & 0x8000) && !adv) {
        cell->paint_flags |= paint_palette_reference;
        const int type = (reference >> 12) & 7;
        const uint32_t entry = reference & 0xfff;
        if (type >= 1 && type <= 4) {
            const Palette* p = entry < uint32_t(palette_slots) ? palette_tables[type - 1][entry] : nullptr;
            if (p && p->name[0]) std::snprintf(text, sizeof text, "%.15s", p->name);
            else std::snprintf(text, sizeof text, "%c%03u", "IPCB"[type - 1], entry + 1);
        }
    } else if (const char* range = adv ? nullptr : channel_range_name(s.channel, s.value, nullptr, false);
               range && range[0]) {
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

void head_row_cell(const ProgInfoState& st, uint32_t row, uint32_t column, WindowCell* cell) {
    const ChannelSlot* head = row < st.heads.size() ? st.heads[row] : nullptr;
    if (!head) return fixed(cell);
    if (column < prog_head_columns) return head_label(*head, column, cell);
    uint32_t attribute = 0;
    const ChannelSlot* s = prog_info_attribute_channel(head, column - prog_head_columns, &attribute);
    if (!s) return fixed(cell);
    cell->colour = state_value;
    if (!(s->selection_flags & prog_in_programmer)) return;
    if (st.view == prog_view_levels) {
        cell->colour = (s->selection_flags & prog_marked_inactive) ? state_marked : state_highlight;
        return level_text(*s, attribute, st.adv != 0, cell);
    }
    uint16_t delay = 0, fade = 0;
    if (s->selection_flags & prog_own_times) {
        cell->colour = state_highlight;
        delay = s->second_fade_time, fade = s->fade_time;
    } else {
        prog_general_times(s->attribute, &delay, &fade);
    }
    char text[format_text_capacity];
    format_delay_fade_time(text, float(double(ticks_to_seconds(float(delay)))), float(double(ticks_to_seconds(float(fade)))));
    put(cell, text);
}

const char general_labels[8][8] = {"", "Int in", "Int out", "Pos", "Colour", "Beam", "FX In", "FX Out"};
const char group_labels[4][8] = {"Int", "Pos", "Colour", "Beam"};

void range_text(char* out, const ProgTimeRange& r, bool fades) {
    const bool present = fades ? r.fades : r.delays;
    const uint16_t low = fades ? r.smallest_fade : r.smallest_delay, high = fades ? r.largest_fade : r.largest_delay;
    if (!present) std::snprintf(out, 40, "%s", "None");
    else if (low == high) std::snprintf(out, 40, "%.2fs", double(ticks_to_seconds(float(low))));
    else std::snprintf(out, 40, "%.2fs > %.2fs", double(ticks_to_seconds(float(low))), double(ticks_to_seconds(float(high))));
}

void simple_times_cell(uint32_t row, uint32_t column, WindowCell* cell) {
    cell->colour = column == 0 ? state_label : state_value;
    char text[format_text_capacity + 40] = "";
    if (row == 0 || row == 8 || row == 14) {
        if (row == 0 && column == 0) std::snprintf(text, sizeof text, "%s", "General times");
        fixed(cell);
    } else if (row < 8) {
        if (column == 0) std::snprintf(text, sizeof text, "%s", general_labels[row]);
        else if (column <= 2) std::snprintf(text, sizeof text, "%.2fs", double(ticks_to_seconds(float(*prog_general_time(row, column == 2)))));
        if (column == 0 || column == 3) fixed(cell);
    } else if (row == 9) {
        if (column == 0) std::snprintf(text, sizeof text, "%s", "Individual times");
        if (column == 1) {
            if (selected_head_first) format_selection_title(text, 40);
            else std::snprintf(text, sizeof text, "%s", "All");
            text[39] = 0;
        }
        fixed(cell);
    } else {
        const uint64_t mask = prog_times_row_mask(row);
        int attribute = -1;
        if (row >= prog_times_fixed_rows) {
            attribute = prog_times_row_attribute(row);
            if (attribute < 0) return fixed(cell);
        }
        const ProgTimeRange r = prog_time_range(mask);
        if (column == 0 && row < prog_times_fixed_rows) {
            std::snprintf(text, sizeof text, "%s", group_labels[row - 10]);
        } else if (column == 0) {
            uint32_t column_of = 0;
            const ChannelSlot* s = nullptr;
            if (selected_head_first)
                for (uint32_t n = 0; n < 64 && !s; ++n)
                    if (map_attribute_column(n) == uint32_t(attribute)) {
                        column_of = n;
                        s = find_attribute_channel(selected_head_first, &column_of);
                    }
            const char* own = s && s->personality && s->head_offset < s->personality->channel_count
                                  ? s->personality->channels[s->head_offset].name
                                  : "";
            std::snprintf(text, sizeof text, "%-15.15s", own[0] ? own : attribute_long_name(uint32_t(attribute)));
        } else if (column <= 2) {
            range_text(text, r, column == 2);
        } else {
            format_fade_type(text, uint32_t(prog_fade_type(mask)), r.delays || r.fades);
        }
    }
    put(cell, text);
}

const char* direction_name(const FxInstance& fx) {
    const int id = fx_direction_id(&fx);
    for (const ValueNameEntry& e : fx_direction_table)
        if (int(e.id) == id) return e.name;
    return "";
}

void fx_values(const FxInstance& fx, const ChannelSlot* h, uint16_t kind, uint32_t c, char* text) {
    char buffer[format_text_capacity] = "";
    switch (c) {
    case 3:
        if (kind == fx_row_parameters && fx.wave && (fx.wave->flags2 & wave_pixel_map)) {
            format_colour_mix_name(buffer, fx.extra_words[0]);
            std::snprintf(text, 40, "%s", buffer);
        } else if (kind == fx_row_parameters && fx.wave && (fx.wave->flags & wave_single_attribute) && h &&
                   h->personality) {
            std::snprintf(text, 40, "%s", h->personality->channels[h->head_offset].name);
        } else {
            std::snprintf(text, 40, "%s", "All");
        }
        break;
    case 4: std::snprintf(text, 40, "%.2fs", (double(fx.period_ms) / 1000.0)); break;
    case 5: std::snprintf(text, 40, "%d%%", fx.xfade / 10); break;
    case 6: format_level_percent(text, fx.size); break;
    case 7: format_fx_speed_type(text, 40, &fx); break;
    case 8: std::snprintf(text, 40, "%s", (fx.options & 0x4) ? "Yes" : "No"); break;
    case 9:
        std::snprintf(text, 40, "%s", kind == fx_row_parameters && (fx.layout_flags & 0x400) ? "User" : direction_name(fx));
        break;
    case 10:
        if (kind == fx_row_parameters && (fx.layout_flags & 0x8000)) std::snprintf(text, 40, "%s", "User");
        else format_spread_tenths(text, uint16_t(fx.spread));
        break;
    case 11: format_parts_bits(text, fx.options); break;
    case 12: format_segments(text, fx.segments); break;
    case 13: {
        const uint16_t add = fx.options & 0x180;
        std::snprintf(text, 40, "%s", add == 0x180 ? "Abs" : add == 0x80 ? "Plus" : add == 0x100 ? "Minus" : "Normal");
        break;
    }
    case 14:
        if (fx.wave && (fx.wave->flags & 0x1000)) std::snprintf(text, 40, "%i%%", fx.width / 10);
        break;
    case 15:
        if (fx.layout_flags & fx_on_groups)
            std::snprintf(text, 40, "%s", (fx.layout_flags & 0x200)   ? "All chans"
                                          : (fx.layout_flags & 0x100) ? "Within groups"
                                                                      : "Groups");
        break;
    case 16: std::snprintf(text, 40, "%d%%", fx.init_offset / 10); break;
    case 17: format_delay_type(text, fx.layout_flags); break;
    default: break;
    }
}

void entry_values(const FxInstance& fx, const FxChannelEntry& e, const ChannelSlot* h, uint16_t kind, uint32_t c,
                  char* text) {
    switch (c) {
    case 3:
        if (h && h->personality) std::snprintf(text, 40, "%s", h->personality->channels[h->head_offset].name);
        break;
    case 4: std::snprintf(text, 40, "%.2fs", (double(uint32_t(e.period_ms)) / 1000.0)); break;
    case 5: std::snprintf(text, 40, "%d%%", e.xfade / 10); break;
    case 6: format_level_percent(text, uint16_t(e.size < 0 ? 0 : e.size)); break;
    case 7: format_entry_speed_type(text, 40, &e); break;
    case 8: std::snprintf(text, 40, "%s", (e.options & fx_entry_zero_size) ? "Yes" : "No"); break;
    case 9:
        if (kind != fx_row_head) std::snprintf(text, 40, "%s", direction_name(fx));
        else std::snprintf(text, 40, "%s", (e.options & fx_entry_invert) ? "Inv" : (e.options & fx_entry_reverse) ? "Bkwd" : "Fwd");
        break;
    case 10:
        if (kind == fx_row_head) std::snprintf(text, 40, "%d%%", e.offset / 10);
        break;
    default: break;
    }
}

void fx_cell(const ProgInfoState& st, uint32_t row, uint32_t column, WindowCell* cell) {
    const ProgFxRow* r = prog_info_fx_row(st, row);
    if (!r || !r->fx || !r->fx->wave || !r->fx->channel_count) return fixed(cell);
    // Without ADV the head type and number columns are left out.
    if (!st.adv && column > 0) column += 2;
    const FxInstance& fx = *r->fx;
    char text[48] = "";
    if (r->entry < 0) {
        fixed(cell);
        if (r->kind >= fx_row_attribute && r->kind != fx_row_head && column <= 3) {
            cell->colour = state_label;
            cell->cell_flags &= uint16_t(~cell_fixed);
            if (column <= 2) put(cell, "All");
        }
        return;
    }
    cell->colour = column <= 3 ? state_label : state_value;
    if (fx.options & 0x40) cell->colour = state_marked;
    const FxChannelEntry& e = fx.channels[r->entry];
    const ChannelSlot* h = fx_entry_slot(&fx, e.channel, r->attr_index);
    const bool on_groups = fx.layout_flags & fx_on_groups;
    if (!e.channel || !h || !h->personality) {
        if (column <= 3) cell->colour = state_label;
        if (r->kind == fx_row_head && on_groups && column == 0) {
            std::snprintf(text, sizeof text, "Group %u", e.channel);
            put(cell, text);
        }
        if (column <= 3) return fixed(cell);
    }
    if (column <= 3) cell->cell_flags |= cell_fixed;
    if (r->kind == fx_row_all || r->kind == fx_row_parameters) {
        if (column <= 2) std::snprintf(text, sizeof text, "%s", "All");
        else fx_values(fx, h, r->kind, column, text);
    } else if (r->kind == fx_row_name) {
        cell->colour = 0;
        fixed(cell);
        if (column == 0) {
            cell->colour = state_value;
            cell->media = fx.wave->icon_id;
            cell->paint_flags |= paint_icon;
            std::snprintf(text, sizeof text, "%.15s", fx.wave->name);
        } else if (column == 3 && !st.adv) {
            cell->colour = state_value;
            cell->cell_flags &= uint16_t(~cell_fixed);
            if (on_groups) {
                std::snprintf(text, sizeof text, "%s", "Grp ");
                for (uint32_t i = 0; i < fx.channel_count; i += fx.wave->attribs ? fx.wave->attribs : 1)
                    std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), i ? "+%u" : "%u",
                                  fx.channels[i].channel);
            } else if (h) {
                char number[24] = "";
                format_head_number(h->channel, number, sizeof number);
                std::snprintf(text, sizeof text, "%u (%.15s %.15s)", fx.channel_count / (fx.wave->attribs ? fx.wave->attribs : 1),
                              h->personality ? h->personality->short_name : "", number);
            }
        } else if (column >= 4 && column < 4 + uint32_t(fx_wave_part_count(fx.wave))) {
            const int type = (fx.wave->flags >> 4) & 3;
            const uint32_t i = fx.fx_palettes[column - 4];
            const Palette* p = i < uint32_t(palette_slots) ? palette_tables[type][i] : nullptr;
            cell->colour = state_value;
            cell->cell_flags &= uint16_t(~cell_fixed);
            std::snprintf(text, sizeof text, "%c%u %.15s", type == 2 ? 'C' : type == 3 ? 'B' : 'P', i + 1, p ? p->name : "");
        }
    } else if (r->kind == fx_row_head) {
        if (column == 0) {
            if (on_groups) std::snprintf(text, sizeof text, "Group %u", e.channel);
            else std::snprintf(text, sizeof text, "%.31s", h->text);
        } else if (column == 1) {
            const Group* g = on_groups ? group_at(e.channel) : nullptr;
            if (on_groups) std::snprintf(text, sizeof text, "%.31s", g ? g->name : "");
            else std::snprintf(text, sizeof text, "%.15s", h->personality->short_name);
        } else if (column == 2) {
            const Group* g = on_groups ? group_at(e.channel) : nullptr;
            if (on_groups) std::snprintf(text, sizeof text, "%u hds", g ? g->member_count : 0);
            else format_head_number(h->channel, text, sizeof text);
        } else if (column <= 10) {
            entry_values(fx, e, h, r->kind, column, text);
        } else {
            cell->colour = 0;
        }
    } else {
        if (column <= 2) std::snprintf(text, sizeof text, "%s", "All");
        else if (column <= 9) entry_values(fx, e, h, r->kind, column, text);
        else cell->colour = 0;
    }
    put(cell, text);
}

}  // namespace

void prog_info_item_text(int id, uint32_t item, WindowCell* cell) {
    ConsoleWindow* w = console_window(id);
    if (!w || !cell) return;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    cell->paint_flags = uint16_t(cell->paint_flags & ~(paint_gel_colour | paint_icon | 0x8000 | paint_palette_reference));
    cell->cell_flags = uint16_t(cell->cell_flags & ~(cell_filled | paint_gel_colour | paint_icon));
    if (w->columns == 0 || item >= w->item_count) return;
    cell->cell_flags &= uint16_t(~cell_fixed);
    const ProgInfoState& st = prog_info_state_of(id);
    const uint32_t row = item / w->columns, column = item % w->columns;
    switch (st.view) {
    case prog_view_levels:
    case prog_view_advanced_times:
        if (!programmer_channel_list.head) return fixed(cell);
        head_row_cell(st, row, column, cell);
        break;
    case prog_view_simple_times: simple_times_cell(row, column, cell); break;
    default:
        if (!programmer_cue || !programmer_cue->fx_count) return;
        fx_cell(st, row, column, cell);
        break;
    }
    cell->cell_flags |= cell_filled;
}
