/*
 * Carries out edits made in the cells of the Prog window: setting, removing and copying them, and
 * telling the input line what to ask for. An item number splits into row and column by the
 * window's column count, and the view in the window's ProgInfoState decides whether the cell is a
 * level, a channel time, a general time or an FX value. Input arrives in command_line_text, where
 * an empty line has a meaning of its own, such as ending a channel's own times. For head rows
 * prog_info_seek_row must run first, since it leaves the row's head in st.row_head.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/patch/prog_info.h"
#include "core/show/programmer_seam.h"
#include "core/input/command_keys.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/channel_times.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/text_helpers.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/level_format.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/keypad_parse.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// Answers of prog_info_edit_prompt: free typing, a pick from a list, or a cell that takes no typed
// value.
constexpr int prompt_keyboard = 1, prompt_choice = 2, prompt_fixed = 4;

// The loops below index entries 0 to 6, so the list must hold at least seven choices.
const SelectChoice* const fade_type_choices = fade_type_choice_list();

// The typed text as (value, second value): "a/b" gives a as the second value (the delay) and b as
// the value (the fade). "nan" and "inf" count as 0.
void read_typed(float* value, float* second) {
    *value = *second = 0;
    const char* typed = command_line_text;
    if (std::strchr(typed, '/')) {
        // "3/5" gives second 3 and value 5, "3/" gives 3 and 0. A text with no number before the
        // slash matches nothing, so both stay 0.
        if (std::sscanf(typed, "%f/%f", second, value) < 1) *second = 0;
    } else if (std::sscanf(typed, "%f", value) != 1) {
        *value = 0;
    }
    if (!std::isfinite(*value)) *value = 0;
    if (!std::isfinite(*second)) *second = 0;
}

bool typed() { return command_line_text[0] != 0; }

// Shared tail of the edits: flags both the display and the values as stale, then asks for a
// programmer update.
void changed_programmer() {
    programmer_sync_flags.display_changed = programmer_sync_flags.values_changed = true;
    request_programmer_update(0);
}

// Writes a typed level to the head's channel in this column. Returns 0 when the head has no
// channel for the attribute, 1 when the level was set.
int set_level(const ChannelSlot& head, uint32_t column, float q) {
    uint32_t attribute = 0;
    const ChannelSlot* s = prog_info_attribute_channel(&head, column - prog_head_columns, &attribute);
    if (!s) return 0;
    // The clamp must come before the narrowing to uint8_t, where 256 would wrap to 0.
    if (q < 0) q = 0;
    if (q > 255) q = 255;
    int level = int(q);
    // Attribute 0 is typed in percent, the others as raw 0 to 255. 50 becomes 50 * 255 / 100 = 127
    // after truncation, and 100 or more becomes 255.
    if (attribute == 0) level = int((q > 100 ? 100 : q) * 255 / 100);
    set_channel_programmer_value(s->channel, uint8_t(level), nullptr);
    changed_programmer();
    return 1;
}

// Typed "delay/fade" (or a fade alone) becomes the channel's own times; nothing typed ends them.
int set_channel_times(const ChannelSlot& head, uint32_t column, float fade, float delay, bool relative) {
    uint32_t attribute = 0;
    ChannelSlot* s = prog_info_attribute_channel(&head, column - prog_head_columns, &attribute);
    if (!s) return 0;
    if (typed()) {
        // A relative edit has already been added to the stored times, so the sum is in ticks and
        // must not be converted from seconds again.
        s->fade_time = relative ? uint16_t(fade) : seconds_to_ticks(fade);
        s->second_fade_time = relative ? uint16_t(delay) : seconds_to_ticks(delay);
        s->selection_flags |= prog_own_times;
    } else {
        s->selection_flags &= ~prog_own_times;
        s->fade_time = s->second_fade_time = 0;
    }
    changed_programmer();
    return 1;
}

// Steps through the seven choices in list order; after the last, (6 + 1) % 7 leads back to the
// first.
int next_fade_type(int32_t current) {
    for (int k = 0; k < 7; ++k)
        if (fade_type_choices[k].value == current) return fade_type_choices[(k + 1) % 7].value;
    return fade_type_choices[1].value;   // mixed or unknown counts as "Default"
}

// The Type column of a group or attribute row; without own times yet they are first made from
// the group's general times in whole seconds.
void set_fade_type(uint64_t mask, uint32_t row) {
    int v = 0;
    if (typed()) std::sscanf(command_line_text, "%i", &v);
    else v = next_fade_type(prog_summary_fade_type(mask));
    // Just bits 16 to 19 hold the type. A typed 0x20000 passes unchanged, while a plain 5 ends up
    // as 0.
    v &= 0xf0000;
    if (!prog_summary_has_attribute(mask)) {
        uint16_t delay = 0, fade = 0;
        const int a = row >= prog_times_fixed_rows ? prog_times_row_attribute(row) : -1;
        // Rows 10, 11, 12 and 13 take their start times from general rows 1, 3, 4 and 5. Other
        // rows go by their attribute, and a row with neither starts from 0 and 0.
        const uint32_t general_row = row == 10 ? 1 : row == 11 ? 3 : row == 12 ? 4 : row == 13 ? 5 : 0;
        if (general_row) {
            delay = *prog_general_time(general_row, false), fade = *prog_general_time(general_row, true);
        } else if (a >= 0) {
            prog_general_times(uint32_t(a), &delay, &fade);
        }
        // set_channel_times_from_command_line takes its time from the command line, so the user's
        // text is put aside while the two times pass through it one after the other.
        save_command_line();
        char text[24];
        // A tick is 0.03 s, so 100 ticks become "3". Rounding to whole seconds turns 50 ticks into
        // "2".
        std::snprintf(text, sizeof text, "%.f", delay / 33.3333);
        set_command_line_text(text);
        set_channel_times_from_command_line(mask, 1, 0);
        std::snprintf(text, sizeof text, "%.f", fade / 33.3333);
        set_command_line_text(text);
        set_channel_times_from_command_line(mask, 0, 1);
        restore_command_line();
    }
    // Comes after the times are made, so that the type is given to channels that already have
    // times of their own.
    set_programmer_fade_type(mask, uint32_t(v));
}

// Sets a cell of the simple times view. Rows 1 to 7 are the general times and take q; the rows
// below act on a mask of attributes and read the command line themselves. Cells that can't be set
// still return 1.
int set_simple_time(uint32_t row, uint32_t column, float q, bool relative) {
    if (row >= 1 && row <= 7) {
        // Column 1 is the delay and column 2 the fade; other columns are accepted without a
        // change.
        if (column != 1 && column != 2) return 1;
        // FX in and out have no delay of their own.
        *prog_general_time(row, column == 2) = row >= 6 && column == 1 ? 0 : relative ? uint16_t(q) : seconds_to_ticks(q);
        recalc_cue_max_times(programmer_cue);
        changed_programmer();
        return 1;
    }
    // A zero mask marks a row that stands for no attributes, so there is nothing to set.
    const uint64_t mask = prog_times_row_mask(row);
    if (!mask || column == 0) return 1;
    if (column == 3) {
        set_fade_type(mask, row);
    } else if (typed()) {
        set_channel_times_from_command_line(mask, column == 1, column == 2);
    } else {
        clear_programmer_times(mask);
    }
    if (row < prog_times_fixed_rows) recalc_cue_max_times(programmer_cue);
    changed_programmer();
    return 1;
}

// Picks the head of a clicked row. A toggle is used when adding, so a head that is already
// selected drops out again; otherwise the old selection is cleared first. The channel order
// depends on the selection and is rebuilt afterwards.
void select_row_head(const ChannelSlot& head, bool first) {
    if (head_select_is_additive() || !first) {
        toggle_head_selection(head.channel);
    } else {
        deselect_all_heads();
        select_head(head.channel);
    }
    rebuild_channel_order(false);
    mark_data_windows_dirty();
}

}  // namespace

// Entry point of SET for one cell. Returns 0 if the window, item or head doesn't exist and 1 once
// the cell was dealt with, even if it can't be changed. The check for zero columns protects the
// divisions further down.
int prog_info_set_value(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0 || item >= w->item_count) return 0;
    ProgInfoState& st = prog_info_state_of(id);
    float q = 0, r = 0;
    read_typed(&q, &r);
    if (st.relative) {
        // With FAN each further item of the operation moves one step more: d, 2d, 3d...
        if (programmer_fan.fan_mode_on && w->op_row > 0) {
            // With 10 typed, the item at op_row 2 moves by 30. The row at op_row 0 keeps the plain
            // step.
            q *= float(w->op_row + 1);
            r *= float(w->op_row + 1);
        }
        ProgCellValues v;
        if (prog_info_cell_values(id, item, &v)) {
            // The step goes on top of the cell's present values, and a negative step stops at 0.
            q = std::max(0.0f, q + float(v.value1));
            r = std::max(0.0f, r + float(v.value2));
        }
    }
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (st.view == prog_view_fx) return prog_info_set_fx_value(id, row, column, q);
    if (st.view == prog_view_simple_times) {
        // Times set since the last redraw count too (several SETs may arrive before it).
        prog_info_time_summary(id);
        return set_simple_time(row, column, q, st.relative != 0);
    }
    prog_info_seek_row(id, row);
    const ChannelSlot* head = st.row_head;
    if (!head) return 0;
    if (column == 0) {
        // Only the first head of a run replaces the selection; the others join it.
        select_row_head(*head, (w->state & window_first_item) != 0);
        return 1;
    }
    if (column < prog_head_columns) return 1;
    if (st.view == prog_view_levels) {
        set_level(*head, column, q);
        return 1;
    }
    set_channel_times(*head, column, q, r, st.relative != 0);
    return 1;
}

int prog_info_set_item(int id, uint32_t item) { return prog_info_set_value(id, item); }

// Removes what a cell stands for: a head or channel, its own times, a group's times, or an FX. The
// result is 0 on success as well as on refusal, so callers can't tell the two apart by it.
int prog_info_remove_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0 || item >= w->item_count) return 0;
    ProgInfoState& st = prog_info_state_of(id);
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (st.view == prog_view_levels || st.view == prog_view_advanced_times) {
        prog_info_seek_row(id, row);
        const ChannelSlot* head = st.row_head;
        if (!head) return 0;
        if (st.view == prog_view_levels) {
            uint32_t attribute = 0;
            // A head column takes the whole head out of the programmer, an attribute column just
            // that one channel.
            if (column < prog_head_columns) remove_head_from_programmer(head->channel, 0);
            else if (const ChannelSlot* s = prog_info_attribute_channel(head, column - prog_head_columns, &attribute))
                remove_channel_from_programmer(s->channel, 0);
        } else {
            const Personality* p = head->personality;
            for (uint32_t k = 0; p && k < p->channel_count; ++k) {
                ChannelSlot* s = slot_of(head->channel + k);
                if (!s) continue;
                // In a head column the loop clears the times of the head's channels one by one. In
                // an attribute column the first pass swaps in that attribute's channel, and the
                // break below ends the loop after it.
                if (column >= prog_head_columns) {
                    uint32_t attribute = 0;
                    s = prog_info_attribute_channel(head, column - prog_head_columns, &attribute);
                    if (!s) break;
                }
                s->selection_flags &= ~prog_own_times;
                s->fade_time = s->second_fade_time = 0;
                if (column >= prog_head_columns) break;
            }
        }
    } else if (st.view == prog_view_simple_times) {
        if (row < 8) return 0;
        const uint64_t mask = prog_times_row_mask(row);
        // Rows from prog_times_fixed_rows on are cleared only while heads are selected.
        if (mask && (row < prog_times_fixed_rows || selected_head_list.first)) clear_programmer_times(mask);
    } else {
        const FxViewRow* fr = prog_info_fx_row(id, row);
        if (!fr || fr->entry < 0) return 0;
        if (fr->kind == fx_row_all) {
            clear_programmer_fx();
        } else if (fr->kind == fx_row_name || fr->kind == fx_row_parameters) {
            remove_programmer_fx_instance(fr->fx);
        } else if (fr->kind == fx_row_head && fr->fx->wave && fr->fx->wave->attribs &&
                   uint32_t(fr->entry) % fr->fx->wave->attribs == 0) {
            // A head has wave->attribs entries in a row, and just the first of them removes it.
            // With 3 attributes, entries 0, 3 and 6 work while 4 is refused.
            remove_head_from_fx(fr->fx, fr->fx->channels[fr->entry].channel, true);
        } else {
            return 0;
        }
        // The remembered instance may be the one just removed, so the pointer must not outlive
        // this call.
        st.fx = nullptr;
    }
    programmer_sync_flags.channels_changed = true;
    changed_programmer();
    mark_all_windows_dirty();
    return 0;
}

int prog_info_record_item(int, uint32_t) {
    set_window_operation_message("Recording to Prog window not supported");
    return 1;
}

int prog_info_move_item(int, uint32_t, uint32_t) { return 0; }

// Tells the input line how to ask for the cell under the cursor. The prompt buffer needs at least
// 200 bytes; list, count and choice are filled only for a choice prompt. Returns 0 if the cell
// can't be edited.
int prog_info_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                          int* value, char* text) {
    (void)value;
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return 0;
    const ProgInfoState& st = prog_info_state_of(id);
    text[0] = prompt[0] = 0;
    *kind = prompt_keyboard;
    const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
    switch (st.view) {
    case prog_view_levels:
    case prog_view_advanced_times:
        std::snprintf(prompt, 200, "%s", st.view == prog_view_levels ? "Set value" : "Set times");
        if (column < prog_head_columns) *kind = prompt_fixed;
        return 1;
    case prog_view_simple_times:
        if (column == 0) {
            *kind = prompt_fixed;
            std::snprintf(prompt, 200, "%s", "Set times");
        } else if (column == 3 && row >= 10 && row != prog_times_fixed_rows - 1 && prog_times_row_mask(row)) {
            *kind = prompt_choice;
            std::snprintf(prompt, 200, "%s", "Set fade type");
            *list = fade_type_choices;
            *count = 7;
            const int32_t current = prog_summary_fade_type(prog_times_row_mask(row));
            *choice = 0;
            // A mixed or unknown type matches no entry and leaves the first choice preselected.
            for (int k = 0; k < 7; ++k)
                if (fade_type_choices[k].value == current) *choice = k;
        }
        return 1;
    default: {
        ProgCellValues v;
        if (!prog_info_cell_values(id, w->cursor, &v)) return 0;
        std::snprintf(prompt, 200, "%s", "Set value");
        // Without st.adv the view leaves out columns 1 and 2, so the later ones shift by two:
        // shown column 2 is column 4, the first that can be edited.
        const uint32_t c = st.adv ? column : column == 0 ? 0 : column + 2;
        if (c < 4) {
            *kind = prompt_fixed;
            return 1;
        }
        const FxViewRow* r = prog_info_fx_row(id, row);
        if (r && r->kind == fx_row_name) {
            // A part's palette column offers the palettes of the wave's kind that the heads hold.
            const FxWave* wave = r->fx ? r->fx->wave : nullptr;
            const int parts = fx_wave_part_count(wave);
            // The list call also fills the shared choice list read below, so it has to run before
            // select_choices. With no matching palette the cell stays a keyboard prompt.
            if (c < fx_col_speed + uint32_t(parts) && list_palettes_for_wave(wave) > 0) {
                *kind = prompt_choice;
                *list = select_choices();
                *count = select_choice_count();
                *choice = 0;
            }
            return 1;
        }
        const char* menu_prompt = "";
        // The fade-in column shares the menu of the delay type column.
        const uint32_t shared = c == fx_col_fade_in ? fx_col_delay_type : c;
        if (const SelectChoice* menu = fx_view_choices(shared, r ? r->fx : nullptr, v.value1, &menu_prompt, count, choice)) {
            *kind = prompt_choice;
            std::snprintf(prompt, 200, "%s", menu_prompt);
            *list = menu;
        }
        return 1;
    }
    }
}

// Copies one cell to another row of the same column. Copying across columns is refused with 0;
// views other than levels return 1 and copy nothing.
int prog_info_copy_item(int id, uint32_t destination, uint32_t source) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0 || destination >= w->item_count || source >= w->item_count) return 0;
    const uint32_t column = source % w->columns;
    if (destination % w->columns != column) return 0;
    const ProgInfoState& st = prog_info_state_of(id);
    if (st.view != prog_view_levels) return 1;
    const uint32_t from_row = source / w->columns, to_row = destination / w->columns;
    // Both seeks write the same st.row_head, so the source head has to be saved before the second
    // one.
    prog_info_seek_row(id, from_row);
    const ChannelSlot* from = st.row_head;
    prog_info_seek_row(id, to_row);
    const ChannelSlot* to = st.row_head;
    if (!from || !to) return 0;
    if (column < prog_head_columns) {
        copy_head_values(from->channel, to->channel);
    } else {
        const uint32_t attribute = map_attribute_column(column - prog_head_columns);
        const Personality* fp = from->personality;
        const Personality* tp = to->personality;
        for (uint32_t i = 0; fp && tp && i < fp->channel_count; ++i) {
            const ChannelSlot* s = slot_of(from->channel + i);
            // Channels that are fine, of another attribute or not in the programmer give no value
            // to copy.
            if (!s || s->attribute != attribute || (s->patch_flags & patch_fine) || !(s->selection_flags & prog_in_programmer))
                continue;
            for (uint32_t k = 0; k < tp->channel_count; ++k) {
                ChannelSlot* d = slot_of(to->channel + k);
                if (!d || d->attribute != attribute || (d->patch_flags & patch_fine)) continue;
                // The channel is activated before its value is written, and programmer_half is
                // zeroed so that no old palette reference survives on the target.
                activate_programmer_channel(d->channel);
                d->value = s->value;
                d->programmer_half = 0;
                // A value that came from a palette follows the same palette on the copy.
                if (s->programmer_half & palette_reference_bit)
                    set_channel_from_palette(uint16_t(s->programmer_half & ~palette_reference_bit), d->channel);
                mark_channel_for_recalc(d->channel);
            }
        }
    }
    changed_programmer();
    mark_window_dirty(id);
    return 1;
}

// The topic buffer must hold at least 64 bytes.
void prog_info_help_topic(int, char* topic) { std::snprintf(topic, 64, "%s", "Programmer"); }
