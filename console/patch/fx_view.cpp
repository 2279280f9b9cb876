/*
 * Shows a list of FX as a table and writes edits of its cells back. collect_fx_view_rows turns the
 * list into rows, each with an FX, a row kind and a channel entry; fx_view_cell makes the text of
 * a cell from such a row, and fx_view_cell_values gives the value for editing. The setters change
 * either the whole FX or one channel entry and return a change mask. Several of them read
 * command_line_text themselves, so it must still hold the typed text when they run. Rows keep raw
 * pointers and indexes and must be collected again after the list or its channels change.
 */
#include "console/patch/fx_view.h"

#include "core/remote/remote_colour.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/patch/fx_encoder_turns.h"
#include "console/patch/prog_info.h"
#include "core/input/formatting_settings.h"
#include "core/input/status_line.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/level_format.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/time_format.h"
#include "core/show/channel_slots.h"
#include "core/show/fx_table.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/show/programmer_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {

constexpr uint16_t cell_filled = 0x1, cell_fixed = 0x20;
constexpr uint16_t fx_default_fade_in = 0x10, fx_default_fade_out = 0x20;
constexpr uint16_t fx_add_plus = 0x80, fx_add_minus = 0x100;
constexpr uint16_t fx_group_within = 0x100, fx_group_all = 0x200;
constexpr uint16_t fx_head_directions = 0x400, fx_head_offsets = 0x8000, fx_delay_bits = 0x1800;

// Channel entries come in blocks of this many, one for each attribute of the wave, so entry i
// serves attribute i % count. With 3 attributes, entry 7 serves attribute 1. Without a wave the
// count is 0, and code that divides by it needs a wave.
uint32_t wave_attributes(const FxInstance& fx) { return fx.wave ? fx.wave->attribs : 0; }

// The first head entry of the FX whose channel carries wave attribute k.
int32_t attribute_entry(const FxInstance& fx, uint32_t k) {
    for (uint32_t i = 0; i < fx.channel_count; ++i)
        if (i % wave_attributes(fx) == k && fx_entry_slot(&fx, fx.channels[i].channel, k)) return int32_t(i);
    return -1;
}

// The first entry that yields a channel (an FX on groups may start with an empty group).
int32_t first_entry(const FxInstance& fx) {
    // An FX on heads can simply take entry 0. An FX on groups has to search, since its entries
    // name groups that may yield no channel.
    if (!(fx.layout_flags & fx_on_groups)) return fx.channel_count ? 0 : -1;
    for (uint32_t i = 0; i < fx.channel_count; ++i)
        if (fx_entry_slot(&fx, fx.channels[i].channel, i % wave_attributes(fx))) return int32_t(i);
    return -1;
}

void put(WindowCell* cell, const char* text) { std::snprintf(cell->text2, sizeof cell->text2, "%.39s", text); }
void fixed(WindowCell* cell) { cell->cell_flags |= cell_filled | cell_fixed; }

// The FX's direction by name; a direction without one (from an older or damaged show) as its number.
void direction_name(char* text, const FxInstance& fx) {
    format_value_table_name(text, 40, fx_direction_names, 16, fx_direction_id(&fx));
}

void fade_text(char* text, uint16_t ticks, bool by_default) {
    // The stored time is not shown while the default applies, but it is not lost either: clearing
    // the flag brings it back.
    if (by_default) std::snprintf(text, 40, "%s", "Default");
    else std::snprintf(text, 40, "%.2fs", double(ticks_to_seconds(ticks)));
}

// Writes the text of a parameter that belongs to the whole FX. The buffer needs 40 characters and
// must start empty, because some cases write nothing, such as the width of a wave without one.
void fx_values(const FxInstance& fx, const ChannelSlot* h, uint16_t kind, uint32_t c, char* text) {
    char buffer[format_text_capacity] = "";
    switch (c) {
    case fx_col_attribute:
        // Only the parameters row names a mixed colour or a single attribute. The row for all FX
        // reads All here, as it speaks for more than one FX.
        if (kind == fx_row_parameters && colour_mix_fx(fx)) {
            format_colour_mix_name(buffer, fx.extra_words[fx_word_mix_code]);
            std::snprintf(text, 40, "%s", buffer);
        } else if (kind == fx_row_parameters && fx.wave && (fx.wave->flags & wave_single_attribute) && h &&
                   h->personality) {
            std::snprintf(text, 40, "%s", h->personality->channels[h->head_offset].name);
        } else {
            std::snprintf(text, 40, "%s", "All");
        }
        break;
    case fx_col_speed: std::snprintf(text, 40, "%.2fs", (double(fx.period_ms) / 1000.0)); break;
    // Stored per mille and cut to whole per cent, so 125 shows as 12%.
    case fx_col_xfade: std::snprintf(text, 40, "%d%%", fx.xfade / 10); break;
    case fx_col_size: format_level_percent(text, fx.size); break;
    case fx_col_speed_mode: format_fx_speed_type(text, 40, &fx); break;
    case fx_col_zero_size: std::snprintf(text, 40, "%s", (fx.options & fx_flag_zero_size) ? "Yes" : "No"); break;
    case fx_col_direction:
        // User means that heads have been given their own directions, so one name would be wrong
        // for the FX. fx_view_set_entry sets this flag, and the one for spread below, when a head
        // row is edited.
        if (kind == fx_row_parameters && (fx.layout_flags & fx_head_directions)) std::snprintf(text, 40, "%s", "User");
        else direction_name(text, fx);
        break;
    case fx_col_spread:
        if (kind == fx_row_parameters && (fx.layout_flags & fx_head_offsets)) std::snprintf(text, 40, "%s", "User");
        else format_spread_tenths(text, uint16_t(fx.spread));
        break;
    case fx_col_parts: format_parts_bits(text, fx.options); break;
    case fx_col_segments: format_segments(text, fx.segments); break;
    case fx_col_add: {
        // The two bits together are a mode of their own, Abs, and not plus and minus at once, so
        // both must be compared in one go.
        const uint16_t add = fx.options & (fx_add_plus | fx_add_minus);
        std::snprintf(text, 40, "%s", add == (fx_add_plus | fx_add_minus) ? "Abs" : add == fx_add_plus ? "Plus"
                                      : add == fx_add_minus                ? "Minus"
                                                                           : "Normal");
        break;
    }
    case fx_col_width:
        if (fx.wave && (fx.wave->flags & wave_width_fx)) std::snprintf(text, 40, "%i%%", fx.width / 10);
        break;
    case fx_col_group_mode:
        if (fx.layout_flags & fx_on_groups)
            std::snprintf(text, 40, "%s", (fx.layout_flags & fx_group_all)      ? "All chans"
                                          : (fx.layout_flags & fx_group_within) ? "Within groups"
                                                                                : "Groups");
        break;
    case fx_col_init_offset: std::snprintf(text, 40, "%d%%", fx.init_offset / 10); break;
    case fx_col_fade_in: fade_text(text, fx.fade_in, fx.options & fx_default_fade_in); break;
    case fx_col_fade_out: fade_text(text, fx.fade_out, fx.options & fx_default_fade_out); break;
    case fx_col_delay_type: format_delay_type(text, fx.layout_flags); break;
    default: break;
    }
}

// Writes the text of a value stored per channel entry, for head and part rows. As in fx_values,
// the buffer must start empty because some columns write nothing.
void entry_values(const FxInstance& fx, const FxChannelEntry& e, const ChannelSlot* h, uint16_t kind, uint32_t c,
                  char* text) {
    switch (c) {
    case fx_col_attribute:
        if (h && h->personality) std::snprintf(text, 40, "%s", h->personality->channels[h->head_offset].name);
        break;
    case fx_col_speed: std::snprintf(text, 40, "%.2fs", (double(uint32_t(e.period_ms)) / 1000.0)); break;
    case fx_col_xfade: std::snprintf(text, 40, "%d%%", e.xfade / 10); break;
    // A negative size shows as 0; the cast to an unsigned level would turn it into a very large
    // one.
    case fx_col_size: format_level_percent(text, uint16_t(e.size < 0 ? 0 : e.size)); break;
    case fx_col_speed_mode: format_entry_speed_type(text, 40, &e); break;
    case fx_col_zero_size: std::snprintf(text, 40, "%s", (e.options & fx_entry_zero_size) ? "Yes" : "No"); break;
    case fx_col_direction:
        // A part row shows the direction of the FX, while a head row shows its own flags. Inverted
        // wins over reversed when both are set.
        if (kind != fx_row_head) direction_name(text, fx);
        else std::snprintf(text, 40, "%s", (e.options & fx_entry_invert) ? "Inv" : (e.options & fx_entry_reverse) ? "Bkwd" : "Fwd");
        break;
    case fx_col_spread:
        if (kind == fx_row_head) std::snprintf(text, 40, "%d%%", e.offset / 10);
        break;
    default: break;
    }
}

void wave_row_cell(const FxInstance& fx, const ChannelSlot* h, uint32_t c, bool adv, const FxCellClasses& k,
                   WindowCell* cell) {
    char text[48] = "";
    cell->colour = 0;
    // Cells of the wave row start out fixed, and the branches for the attribute and the palettes
    // take that flag away again.
    fixed(cell);
    if (c == 0) {
        cell->colour = k.value;
        cell->media = fx.wave->icon_id;
        cell->cell_flags |= cell_picture;
        std::snprintf(text, sizeof text, "%.15s", fx.wave->name);
    } else if (c == fx_col_attribute && !adv) {
        cell->colour = k.value;
        cell->cell_flags &= uint16_t(~cell_fixed);
        // Dividing the entries by the attributes gives the number of heads: 12 entries with 3
        // attributes are 4 heads. The 1 avoids a division by zero for a wave without attributes.
        const uint32_t step = fx.wave->attribs ? fx.wave->attribs : 1;
        if (fx.layout_flags & fx_on_groups) {
            char groups[48];
            format_fx_group_list(&fx, groups, sizeof groups);
            std::snprintf(text, sizeof text, "Grp %s", groups);
        } else if (h) {
            char number[24] = "";
            format_head_number(h->channel, number, sizeof number, false);
            std::snprintf(text, sizeof text, "%u (%.15s %.15s)", fx.channel_count / step,
                          h->personality ? h->personality->short_name : "", number);
        }
    } else if (c >= fx_col_speed && c < fx_col_speed + uint32_t(fx_wave_part_count(fx.wave))) {
        // Two bits of the wave flags select the palette table and also the letter printed before
        // the number.
        const int type = (fx.wave->flags >> 4) & 3;
        // The index counts from 0 and is shown from 1, so a stored 4 prints as 5. An index outside
        // the table prints its number without a name.
        const uint32_t i = fx.fx_palettes[c - fx_col_speed];
        const Palette* p = i < uint32_t(palette_slots) ? palette_tables[type][i] : nullptr;
        cell->colour = k.value;
        cell->cell_flags &= uint16_t(~cell_fixed);
        std::snprintf(text, sizeof text, "%c%u %.15s", type == 2 ? 'C' : type == 3 ? 'B' : 'P', i + 1, p ? p->name : "");
    }
    put(cell, text);
}

// Fills a row of one head, or of one group when the FX is on groups; e.channel is then a group
// number. The first three columns read h and its personality without a test, because fx_view_cell
// has already returned for a row that lacks them.
void head_row_cell(const FxInstance& fx, const FxChannelEntry& e, const ChannelSlot* h, uint32_t c, WindowCell* cell) {
    char text[48] = "";
    const bool on_groups = fx.layout_flags & fx_on_groups;
    const Group* g = on_groups ? group_at(e.channel) : nullptr;
    if (c == 0) {
        if (on_groups) std::snprintf(text, sizeof text, "Group %u", e.channel);
        else std::snprintf(text, sizeof text, "%.31s", h->text);
    } else if (c == 1) {
        if (on_groups) std::snprintf(text, sizeof text, "%.31s", g ? g->name : "");
        else std::snprintf(text, sizeof text, "%.15s", h->personality->short_name);
    } else if (c == 2) {
        if (on_groups) std::snprintf(text, sizeof text, "%u hds", g ? g->member_count : 0);
        else format_head_number(h->channel, text, sizeof text, true);
    } else if (c <= fx_col_spread) {
        entry_values(fx, e, h, fx_row_head, c, text);
    } else {
        // The columns after spread hold values of the whole FX, which a head does not have, so
        // they stay empty.
        cell->colour = 0;
    }
    put(cell, text);
}

bool typed() { return command_line_text[0] != 0; }

// Gives -1 when the text is no number, so callers treat a negative result as nothing typed. The %i
// format also takes other bases: 0x800 is 2048 and 010 is 8.
int typed_int() {
    int v = 0;
    return std::sscanf(command_line_text, "%i", &v) == 1 ? v : -1;
}

// With nothing typed this is 0, which the setters take as a request to toggle or step. The cast is
// needed because toupper is undefined for negative char values.
char typed_letter() { return char(std::toupper(static_cast<unsigned char>(command_line_text[0]))); }

uint16_t level_of_percent(float q) {
    uint16_t level = 0;
    percent_to_level(&level, q);
    return level;
}

// The programmer's name tables as choice lists.
struct Menu {
    // The constructor does not check its count, so a name table longer than 16 entries would write
    // past this array.
    SelectChoice entries[16];
    int count = 0;
    Menu(const ValueNameEntry* table, int n) : count(n) {
        for (int k = 0; k < n; ++k) {
            entries[k].value = table[k].id;
            std::snprintf(entries[k].text, sizeof entries[k].text, "%s", table[k].name);
        }
    }
};
const ValueNameEntry no_yes_names[2] = {{0, "No"}, {1, "Yes"}};
const ValueNameEntry fx_speed_option_names[3] = {{0, "Run"}, {1, "Stop"}, {2, "Double"}};
const ValueNameEntry colour_fx_direction_names[4] = {{0, "Fwd"}, {1, "Bkwd"}, {13, "Centre in"}, {15, "Bounce"}};
// These values are the bits themselves within fx_delay_bits, ready to be stored in layout_flags,
// and so not positions in the list.
const ValueNameEntry fx_delay_type_names[3] = {{0, "None"}, {0x800, "Delay size"}, {0x1800, "Delay start"}};
// "Bounce", the last direction, is not offered for a normal FX.
const Menu no_yes(no_yes_names, 2), speeds(fx_speed_option_names, 3), directions(fx_direction_names, 15),
    colour_directions(colour_fx_direction_names, 4), add_modes(fx_add_mode_names, 4), group_modes(fx_group_mode_names, 3),
    delay_types(fx_delay_type_names, 3), fade_types(fade_type_names, fade_type_choice_count);

}  // namespace

bool colour_mix_fx(const FxInstance& fx) { return fx.wave && (fx.wave->flags2 & wave_pixel_map); }

// A colour mix FX uses its spread as a hue. Spread 0 gives white, 500 gives hue 0.5, and 1000
// wraps to hue 0 and not back to white.
uint32_t colour_mix_fx_colour(const FxInstance& fx) {
    if (!fx.spread) return 0xffffff;
    int rgb[3];
    remote_colour::hsl_to_rgb(double(fx.spread % 1000) / 1000, 1, 0.5, &rgb[0], &rgb[1], &rgb[2]);
    return uint32_t(rgb[0] & 0xff) << 16 | uint32_t(rgb[1] & 0xff) << 8 | uint32_t(rgb[2] & 0xff);
}

const SelectChoice* fade_type_choice_list() { return fade_types.entries; }

// Writes one row for all FX, then for each FX a blank, a name and a parameters row, followed by
// part and head rows where they apply. It returns the index of the last FX's parameters row, or 0
// for an empty list. Two FX with one attribute each, without ADV, give 7 rows and the result 6.
uint32_t collect_fx_view_rows(FxInstance* first, uint32_t count, bool adv, std::vector<FxViewRow>& rows) {
    rows.clear();
    uint32_t last_parameters = 0;
    if (!first || !count) return 0;
    rows.push_back({first, fx_row_all, first_entry(*first), 0});
    uint32_t n = 0;
    // The walk ends at the given count or at the end of the chain, whichever comes first, so a
    // count that is too high does no harm.
    for (FxInstance* fx = first; fx && n < count; fx = fx->next, ++n) {
        const uint32_t a = wave_attributes(*fx);
        const int32_t entry = first_entry(*fx);
        rows.push_back({fx, fx_row_blank, -1, 0});
        rows.push_back({fx, fx_row_name, entry, 0});
        last_parameters = uint32_t(rows.size());
        rows.push_back({fx, fx_row_parameters, entry, 0});
        // A wave with a single attribute gets no part row, as its parameters row already says the
        // same.
        if (a > 1)
            for (uint32_t k = 0; k < a; ++k) rows.push_back({fx, uint16_t(fx_row_attribute + k), attribute_entry(*fx, k), k});
        // Needs a nonzero attribute count, since it is the divisor that gives each entry its
        // attribute.
        if (adv && a)
            for (uint32_t i = 0; i < fx->channel_count; ++i) rows.push_back({fx, fx_row_head, int32_t(i), i % a});
    }
    return last_parameters;
}

// Fills one cell of the table. Rows that cannot be shown are dealt with first: no FX or wave, no
// entry, then no usable head. Only after that does the row kind choose the function that writes
// the text.
void fx_view_cell(const FxViewRow* r, uint32_t c, bool adv, const FxCellClasses& k, WindowCell* cell) {
    if (!r || !r->fx || !r->fx->wave || !r->fx->channel_count) return fixed(cell);
    const FxInstance& fx = *r->fx;
    char text[48] = "";
    // Blank rows have entry -1, as do FX and parts for which no channel was found, so this must
    // come before channels is indexed.
    if (r->entry < 0) {
        fixed(cell);
        // A part row without a head on that part still names its columns.
        if (r->kind >= fx_row_attribute && r->kind != fx_row_head && c <= fx_col_attribute) {
            cell->colour = k.label;
            cell->cell_flags &= uint16_t(~cell_fixed);
            if (c <= 2) put(cell, "All");
        }
        return;
    }
    cell->colour = c <= fx_col_attribute ? k.label : k.value;
    if ((fx.options & 0x40) && k.flagged) cell->colour = k.flagged;
    const FxChannelEntry& e = fx.channels[r->entry];
    const ChannelSlot* h = fx_entry_slot(&fx, e.channel, r->attr_index);
    // Without a head the name columns cannot be filled, but a group row can still name its group.
    // When h exists and only its personality is missing, the later columns carry on, as their
    // values do not need it.
    if (!e.channel || !h || !h->personality) {
        if (c <= fx_col_attribute) cell->colour = k.label;
        if (r->kind == fx_row_head && (fx.layout_flags & fx_on_groups) && c == 0) {
            std::snprintf(text, sizeof text, "Group %u", e.channel);
            put(cell, text);
        }
        if (c <= fx_col_attribute || !h) return fixed(cell);
    }
    if (c <= fx_col_attribute) cell->cell_flags |= cell_fixed;
    if (r->kind == fx_row_name) return wave_row_cell(fx, h, c, adv, k, cell);
    if (r->kind == fx_row_head) return head_row_cell(fx, e, h, c, cell);
    if (r->kind == fx_row_all || r->kind == fx_row_parameters) {
        if (c <= 2) std::snprintf(text, sizeof text, "%s", "All");
        else fx_values(fx, h, r->kind, c, text);
    } else if (c <= 2) {
        std::snprintf(text, sizeof text, "%s", "All");
    } else if (c <= fx_col_direction) {
        entry_values(fx, e, h, r->kind, c, text);
    } else {
        cell->colour = 0;
    }
    put(cell, text);
}

// Gives the value of a cell as a number together with the texts for editing it. It returns 0 when
// the row has no entry. A name row returns 1 with everything left empty, as its cells have no
// single value.
int fx_view_cell_values(const FxViewRow& r, uint32_t c, FxCellValues* out) {
    *out = FxCellValues{};
    if (!r.fx || r.entry < 0) return 0;
    const FxInstance& fx = *r.fx;
    const FxChannelEntry& e = fx.channels[r.entry];
    // Rows for all FX and for parameters read the fields of the FX; part and head rows read their
    // channel entry instead.
    const bool whole = r.kind == fx_row_all || r.kind == fx_row_parameters;
    if (r.kind == fx_row_name) return 1;
    std::snprintf(out->row_text, sizeof out->row_text, "%s",
                  r.kind == fx_row_all ? "All FX" : r.kind == fx_row_head ? "Chan" : fx.wave ? fx.wave->name : "");
    const auto name = [out](const char* n) { std::snprintf(out->column_text, sizeof out->column_text, "%s", n); };
    switch (c) {
    case fx_col_speed:
        out->value = whole ? int32_t(fx.period_ms) : e.period_ms;
        name("Speed");
        std::snprintf(out->value_text, sizeof out->value_text, "%.2fs", (double(uint32_t(out->value)) / 1000.0));
        break;
    case fx_col_xfade:
        out->value = whole ? fx.xfade : e.xfade;
        name("Xfade");
        std::snprintf(out->value_text, sizeof out->value_text, "%d%%", out->value / 10);
        break;
    case fx_col_size:
        name("Size");
        out->value = int32_t(format_level_percent(out->value_text, whole ? fx.size : uint16_t(e.size < 0 ? 0 : e.size)));
        break;
    case fx_col_speed_mode: out->value = ((whole ? fx.options : e.options) & fx_entry_run) ? 0 : 1; break;
    case fx_col_zero_size: out->value = ((whole ? fx.options : e.options) & fx_flag_zero_size) ? 1 : 0; break;
    case fx_col_direction:
        if (r.kind == fx_row_head) {
            out->value = (e.options & fx_entry_reverse) ? 1 : 0;
        } else {
            const int id = fx_direction_id(&fx);
            // The value is the position in the name table and not the direction id, because
            // fx_view_choices marks the current choice by position.
            for (int k = 0; k < 16; ++k)
                if (fx_direction_names[k].id == id) out->value = k;
        }
        break;
    case fx_col_spread:
        if (whole) {
            name("Spread");
            format_spread_tenths(out->value_text, uint16_t(fx.spread));
            out->value = int32_t(fx.spread);
        } else {
            name("Offset");
            out->value = e.offset;
        }
        break;
    case fx_col_parts:
        name("Parts");
        format_parts_bits(out->value_text, fx.options);
        break;
    case fx_col_segments:
        name("Segments");
        format_segments(out->value_text, fx.segments);
        break;
    case fx_col_add: {
        const uint16_t add = fx.options & (fx_add_plus | fx_add_minus);
        // The numbers match the digits that prog_step_add_mode accepts: 1 plus, 2 minus, 3 both.
        // Typing the shown value therefore keeps the mode.
        out->value = add == (fx_add_plus | fx_add_minus) ? 3 : add == fx_add_minus ? 2 : add == fx_add_plus ? 1 : 0;
        break;
    }
    case fx_col_width:
        name("Width");
        out->value = fx.width;
        break;
    case fx_col_group_mode:
        // Again the digits of the matching setter, prog_step_group_mode: 1 for all channels, 2
        // within groups. The first wins when both bits are set.
        out->value = (fx.layout_flags & fx_group_all) ? 1 : (fx.layout_flags & fx_group_within) ? 2 : 0;
        break;
    case fx_col_init_offset:
        name("Init Offset");
        out->value = fx.init_offset;
        break;
    case fx_col_fade_in:
    case fx_col_fade_out:
        name(c == fx_col_fade_in ? "Fade in" : "Fade out");
        out->value = c == fx_col_fade_in ? fx.fade_in : fx.fade_out;
        fade_text(out->value_text, uint16_t(out->value),
                  fx.options & (c == fx_col_fade_in ? fx_default_fade_in : fx_default_fade_out));
        break;
    default: break;
    }
    return 1;
}

// Turns a typed number into the stored unit and limits it. A speed of 1.5 becomes 1500 ms and a
// crossfade of 50 becomes 500. A relative value is taken as already being in stored units, so it
// is only limited. Size and width stay in per cent here and are converted when they are set.
float fx_view_prepare_value(uint32_t c, float q, bool relative) {
    if (q < 0) q = 0;
    if (!relative) {
        if (c == fx_col_speed) q *= 1000;
        if (c == fx_col_xfade || c == fx_col_spread || c == fx_col_init_offset) q *= 10;
        if (c == fx_col_fade_in || c == fx_col_fade_out) q = float(seconds_to_ticks(q));
    }
    if (c == fx_col_speed && q < 10) q = 10;
    if (c == fx_col_xfade && q > 1000) q = 1000;
    if (c == fx_col_size && q > 2047) q = 2047;
    if (c == fx_col_zero_size && q > 255) q = 255;
    // Fades are stored in 16 bits, so a longer time is cut to the maximum and does not wrap in the
    // later cast.
    if ((c == fx_col_fade_in || c == fx_col_fade_out) && q > 65535) q = 65535;
    return q;
}

// Sets one parameter of the whole FX from a value made by fx_view_prepare_value. The mask starts
// with the bits for all attributes, so it is never 0, and columns without a change bit of their
// own return just those.
uint32_t fx_view_set_parameter(FxInstance& fx, uint32_t c, float q) {
    uint32_t mask = fx_change_all_attributes;
    switch (c) {
    case fx_col_speed: fx.period_ms = uint32_t(q), mask |= fx_change_speed; break;
    case fx_col_xfade: fx.xfade = uint16_t(q), mask |= fx_change_xfade; break;
    case fx_col_size: fx.size = level_of_percent(q), mask |= fx_change_size; break;
    case fx_col_speed_mode: mask |= uint32_t(set_fx_speed_type(&fx)); break;
    case fx_col_zero_size: prog_set_zero_size_from_text(fx.options), mask |= fx_change_zero_size; break;
    case fx_col_direction: {
        const int v = typed_int();
        // A typed number is taken as the direction id; with no number the id after the current one
        // is asked for.
        set_fx_direction(&fx, v >= 0 ? v : fx_direction_id(&fx) + 1);
        mask |= fx_change_direction;
        break;
    }
    case fx_col_spread: fx.spread = uint32_t(q), mask |= fx_change_offsets; break;
    case fx_col_parts: set_fx_parts_bits(&fx.options, q), mask |= fx_change_offsets; break;
    case fx_col_segments: set_fx_segments(&fx.segments, q), mask |= fx_change_offsets; break;
    case fx_col_add: prog_step_add_mode(fx.options); break;
    case fx_col_width:
        // Per cent to per mille with a ceiling: 12.5 becomes 125, and anything over 100 becomes
        // 1000. Other waves ignore the entry.
        if (fx.wave && (fx.wave->flags & wave_width_fx)) fx.width = uint16_t(q * 10 > 1000 ? 1000 : q * 10);
        break;
    case fx_col_group_mode: prog_step_group_mode(fx.layout_flags); break;
    case fx_col_init_offset: fx.init_offset = uint16_t(q), mask |= fx_change_offsets; break;
    case fx_col_fade_in:
    case fx_col_fade_out: {
        const uint16_t flag = c == fx_col_fade_in ? fx_default_fade_in : fx_default_fade_out;
        // Typed text stores a time and ends the default. Without text only the default flag flips,
        // and the stored time stays for when it is switched back.
        if (typed()) {
            (c == fx_col_fade_in ? fx.fade_in : fx.fade_out) = uint16_t(q);
            fx.options &= uint16_t(~flag);
        } else {
            fx.options ^= flag;
        }
        break;
    }
    case fx_col_delay_type: {
        const int v = typed_int();
        // The mask lets only the delay bits through, so a stray number cannot disturb the other
        // layout flags. Typing 2048 sets 0x800, and text that is no number gives 0, which is None.
        fx.layout_flags = uint16_t((fx.layout_flags & ~fx_delay_bits) | (uint16_t(v < 0 ? 0 : v) & fx_delay_bits));
        break;
    }
    default: break;
    }
    compute_fx_step_sizes(&fx, mask, 0);
    return mask;
}

// Sets a value from a part or head row. Values that exist per channel go into that row's entry;
// direction can go either way, and spread, parts and segments change the FX itself from a part
// row. It returns 0 when the row has no entry.
uint32_t fx_view_set_entry(const FxViewRow& r, uint32_t c, float q) {
    if (!r.fx || r.entry < 0) return 0;
    FxInstance& fx = *r.fx;
    FxChannelEntry& e = fx.channels[r.entry];
    const bool head = r.kind == fx_row_head;
    // For a part row the attribute number goes into the mask from bit 12 up, so part 2 starts with
    // 0x2000. Head rows carry no attribute.
    uint32_t mask = head ? 0 : (uint32_t(r.kind - fx_row_attribute) << 12);
    switch (c) {
    case fx_col_speed: e.period_ms = int32_t(q), mask |= fx_change_speed; break;
    case fx_col_xfade: e.xfade = uint16_t(q), mask |= fx_change_xfade; break;
    case fx_col_size: e.size = int16_t(level_of_percent(q)), mask |= fx_change_size; break;
    case fx_col_speed_mode: mask |= uint32_t(set_entry_speed_type(&e)); break;
    case fx_col_zero_size: prog_set_zero_size_from_text(e.options), mask |= fx_change_zero_size; break;
    case fx_col_direction:
        if (head) {
            prog_set_backwards_from_text(e.options);
            // Records that the heads no longer share one direction, which makes the parameters row
            // show User.
            fx.layout_flags |= fx_head_directions;
        } else if (typed_int() >= 0) {
            set_fx_direction(&fx, typed_int());
        } else {
            prog_set_backwards_from_text(e.options);
        }
        mask |= fx_change_direction;
        break;
    case fx_col_spread:
        if (head) {
            // A head's offset is its own value, and the flag makes the parameters row show User
            // for spread. No offsets bit goes into the mask here.
            e.offset = uint16_t(q);
            fx.layout_flags |= fx_head_offsets;
        } else {
            fx.spread = uint32_t(q), mask |= fx_change_offsets;
        }
        break;
    case fx_col_parts:
        if (!head) set_fx_parts_bits(&fx.options, q), mask |= fx_change_offsets;
        break;
    case fx_col_segments:
        if (!head) set_fx_segments(&fx.segments, q), mask |= fx_change_offsets;
        break;
    default: break;
    }
    // A head's own values need no new steps: they are its steps.
    if (!head) compute_fx_step_sizes(&fx, mask, 0);
    return mask;
}

// Returns 1 when the column belongs to a part of the wave, even if the typed text was not accepted
// and nothing changed; 0 means the column is none of its own.
int fx_view_set_part_palette(FxInstance& fx, uint32_t c) {
    // The lower bound is tested first because the subtraction is unsigned and would wrap for an
    // earlier column.
    if (c < fx_col_speed || c - fx_col_speed >= uint32_t(fx_wave_part_count(fx.wave))) return 0;
    float m = 0;
    // Palettes are typed from 1 and stored from 0, so 5 is stored as 4. A fraction is dropped: 2.7
    // counts as 2.
    if (std::sscanf(command_line_text, "%f", &m) == 1 && m >= 1 && m <= 1024) fx.fx_palettes[c - fx_col_speed] = uint32_t(m) - 1;
    return 1;
}

// Gives the list of choices for a column with its prompt, count and current position, or null for
// a column without a list. In that case the output arguments are not written.
const SelectChoice* fx_view_choices(uint32_t c, const FxInstance* fx, int32_t current, const char** prompt, int* count,
                                    int* choice) {
    const Menu* m = nullptr;
    switch (c) {
    case fx_col_speed_mode: *prompt = "Set Speed options", m = &speeds; break;
    case fx_col_zero_size: *prompt = "Set zero size", m = &no_yes; break;
    case fx_col_direction:
        *prompt = "Set direction";
        m = fx && colour_mix_fx(*fx) ? &colour_directions : &directions;
        break;
    case fx_col_add: *prompt = "Set FX add mode", m = &add_modes; break;
    case fx_col_group_mode: *prompt = "Set FX Group mode", m = &group_modes; break;
    case fx_col_delay_type: *prompt = "Set FX delay type", m = &delay_types; break;
    default: return nullptr;
    }
    *count = m->count;
    *choice = 0;
    const bool delay = c == fx_col_delay_type;
    // Delay types are matched by their bits and the others by position in the list. With no match
    // the choice stays at 0, the first entry.
    const int32_t value = delay && fx ? int32_t(fx->layout_flags & fx_delay_bits) : current;
    for (int k = 0; k < m->count; ++k)
        if (delay ? m->entries[k].value == value : k == value) *choice = k;
    return m->entries;
}

// Nothing typed toggles the flag. Y, Z or 1 sets it and F, N or 0 clears it, while other text
// leaves it unchanged.
void prog_set_zero_size_from_text(uint16_t& flags) {
    const char ch = typed_letter();
    if (!ch) flags ^= fx_flag_zero_size;
    else if (ch == 'Y' || ch == 'Z' || ch == '1') flags |= fx_flag_zero_size;
    else if (ch == 'F' || ch == 'N' || ch == '0') flags &= uint16_t(~fx_flag_zero_size);
}

// Works like the zero size setter, but here F, Y or 0 means forwards and clears the flag, and B, N
// or 1 sets it.
void prog_set_backwards_from_text(uint16_t& flags) {
    const char ch = typed_letter();
    if (!ch) flags ^= fx_entry_reverse;
    else if (ch == 'F' || ch == 'Y' || ch == '0') flags &= uint16_t(~fx_entry_reverse);
    else if (ch == 'B' || ch == 'N' || ch == '1') flags |= fx_entry_reverse;
}

// Unlike the two setters above, text that is not recognised does not leave the mode alone: it
// returns it to normal.
void prog_step_add_mode(uint16_t& flags) {
    const char ch = typed_letter();
    uint16_t add = flags & (fx_add_plus | fx_add_minus);
    if (ch) {
        add = ch == 'P' || ch == '1'   ? fx_add_plus
              : ch == 'M' || ch == '2' ? fx_add_minus
              : ch == 'A' || ch == '3' ? uint16_t(fx_add_plus | fx_add_minus)
                                       : 0;
    } else {
        // Normal, plus, minus, abs, normal.
        add = add == 0 ? fx_add_plus : add == fx_add_plus ? fx_add_minus : add == fx_add_minus ? uint16_t(fx_add_plus | fx_add_minus) : 0;
    }
    // Just the two mode bits are replaced, so the other FX options in the same word survive.
    flags = uint16_t((flags & ~(fx_add_plus | fx_add_minus)) | add);
}

// With nothing typed it steps to the next mode. A typed 1 or A means all channels and 2 or W
// within groups; other text selects plain groups, the state with neither bit set.
void prog_step_group_mode(uint16_t& mode) {
    const char ch = typed_letter();
    uint16_t g = mode & (fx_group_all | fx_group_within);
    if (ch) {
        g = ch == '1' || ch == 'A' ? fx_group_all : ch == 'W' || ch == '2' ? fx_group_within : 0;
    } else {
        // Groups, all channels, within groups, both, groups.
        g = g == 0 ? fx_group_all : g == fx_group_all ? fx_group_within : g == fx_group_within ? uint16_t(fx_group_all | fx_group_within) : 0;
    }
    mode = uint16_t((mode & ~(fx_group_all | fx_group_within)) | g);
}
