#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/patch/cue_window.h"
#include "console/patch/fx_encoder_turns.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/engine/fx_layout.h"
#include "core/programmer/channel_times.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/programmer/fx_waves.h"
#include "console/patch/prog_info.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/include_cue.h"
#include "core/programmer/playback_seam.h"
#include "core/show/channel_slots.h"
#include "core/show/keypad_parse.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr int enter_key = 13, unlock_key = 186;
constexpr int programmer_info_window = 31;

// Prompt kinds the framework opens before SET.
constexpr int prompt_keyboard = 1, prompt_choice = 2, prompt_fixed = 4;

// The typed text as (value, second value): "a/b" gives a as the second value and b as the value.
void read_typed(float* value, float* second) {
    *value = *second = 0;
    const char* typed = command_line_text;
    if (std::strchr(typed, '/')) {
        if (std::sscanf(typed, "%f/%f", second, value) < 1) *second = 0;
    } else if (std::sscanf(typed, "%f", value) != 1) {
        *value = 0;
    }
    // "nan" or "inf" typed: nothing sensible to store.
    if (!std::isfinite(*value)) *value = 0;
    if (!std::isfinite(*second)) *second = 0;
}

// A level typed on an attribute cell; intensity is typed in per cent, a relative step in levels.
int set_level(Cue& c, uint32_t row, uint32_t column, float value, bool relative) {
    if (column < cue_head_columns) return item_op_failed;
    const int index = cue_window_row_entry(row, column - cue_head_columns);
    if (index < 0) return item_op_failed;
    if (value < 0) value = 0;
    if (value > 255) value = 255;
    CueEntry& e = c.entries[index];
    const ChannelSlot* slot = slot_of(e.channel);
    int level = int(value);
    if (slot && slot->attribute == 0 && !relative) level = int(value * 255 / 100);
    e.level = uint8_t(level > 255 ? 255 : level);
    e.reference = 0;   // a typed level no longer follows a palette
    return item_op_done;
}

// Typed seconds on an attribute cell: "fade" or "delay/fade" become the entry's own times;
// nothing typed returns the entry to the general times.
int set_times(Cue& c, uint32_t row, uint32_t column, float fade, float delay, bool relative) {
    if (column < cue_head_columns) return item_op_failed;
    const int index = cue_window_row_entry(row, column - cue_head_columns);
    if (index < 0) return item_op_failed;
    Cue* cue = &c;
    if (!cue->channel_times && command_line_text[0]) {
        // The cue is reallocated with room for own times and becomes the shown one.
        cue = ensure_cue_channel_times(c.number);
        if (!cue || !cue->channel_times) return item_op_failed;
        cue_window_state().shown = cue;
        cue_window_state().shown_number = cue->number;
        mark_window_dirty(cue_window_id);
        mark_window_dirty(programmer_info_window);
    }
    if (!cue->channel_times || uint32_t(index) >= cue->channel_time_count) return item_op_failed;
    CueTimeEntry& t = cue->channel_times[index];
    if (command_line_text[0]) {
        t.delay = relative ? uint16_t(std::clamp(delay, 0.0f, 65535.0f)) : seconds_to_ticks(delay);
        t.fade = relative ? uint16_t(std::clamp(fade, 0.0f, 65535.0f)) : seconds_to_ticks(fade);
        t.flags |= 1;
    } else {
        t.delay = t.fade = 0;
        t.flags &= ~1u;
    }
    recalc_cue_max_times(cue);
    return item_op_done;
}


// Typed seconds on a general-times cell of the Simple Times view.
int set_general_time(Cue& c, uint32_t row, uint32_t column, float seconds, bool relative) {
    if (row >= 10) return cue_window_set_own_times(c, row, column) ? item_op_done : item_op_failed;
    uint16_t* time = column == 1 || column == 2 ? cue_window_general_time(c, row, column == 2) : nullptr;
    if (!time) return item_op_failed;
    seconds = std::clamp(seconds, 0.0f, 65535.0f);
    // FX In and FX Out have no delay of their own.
    *time = row >= 6 && column == 1 ? 0 : relative ? uint16_t(seconds) : seconds_to_ticks(seconds);
    recalc_cue_max_times(&c);
    return item_op_done;
}

// Once per range of items: no range, or its last item.
// The cue's FX: the first fx_count of its list.
std::vector<FxInstance*> cue_fx_of(const Cue& c) {
    std::vector<FxInstance*> out;
    for (FxInstance* f = c.fx_list; f && out.size() < c.fx_count; f = f->next) out.push_back(f);
    return out;
}

bool last_of_range(const ConsoleWindow& w) { return w.op_total <= 0 || int32_t(w.op_row) + 1 >= w.op_total; }

// SET on an FX cell: the all-FX row changes every FX of the cue, the parameter row its FX, part
// and head rows the row's head entry, the wave row the part palettes. The change plays at once.
int set_fx(const ConsoleWindow& w, Cue& c, uint32_t row, uint32_t column, float value, bool relative) {
    const FxViewRow* r = cue_window_fx_row(row);
    if (!r || !r->fx || r->entry < 0) return item_op_failed;
    if (!cue_window_state().adv && column == 0) return item_op_failed;
    const uint32_t k = cue_window_fx_column(column);
    if (k < fx_col_speed) return item_op_failed;
    const float q = fx_view_prepare_value(k, value, relative);
    switch (r->kind) {
    case fx_row_all: {
        uint32_t n = 0;
        for (FxInstance* f = c.fx_list; f && n < c.fx_count; f = f->next, ++n) fx_view_set_parameter(*f, k, q);
        break;
    }
    case fx_row_name:
        // Only the part palettes of the wave row take a value.
        if (!fx_view_set_part_palette(*r->fx, k)) return item_op_done;
        break;
    case fx_row_parameters: fx_view_set_parameter(*r->fx, k, q); break;
    case fx_row_blank: return item_op_failed;
    default:
        fx_view_set_entry(*r, k, q);
        if (r->kind == fx_row_head && !last_of_range(w)) return item_op_done;
        break;
    }
    cue_window_push_cue();
    return item_op_done;
}

// Before SET on an FX cell: a choice list for the choice columns, the palettes of the part's type
// on a wave row's part palette column, the keyboard for the rest.
int fx_edit_prompt(const ConsoleWindow& w, uint32_t column, int* kind, char* prompt, const SelectChoice** list,
                   int* count, int* choice) {
    const FxViewRow* r = cue_window_fx_row(w.cursor / w.columns);
    if (!r || !r->fx || r->entry < 0) return 0;
    const bool adv = cue_window_state().adv != 0;
    const uint32_t k = cue_window_fx_column(column);
    *kind = prompt_keyboard;
    prompt[0] = 0;
    if (r->kind == fx_row_name) {
        const FxWave* wave = r->fx->wave;
        const int parts = fx_wave_part_count(wave);
        if (k >= fx_col_speed && k < fx_col_speed + uint32_t(parts) && wave && (wave->flags & wave_palette)) {
            const int n = list_palettes_for_wave(wave);
            *kind = prompt_choice;
            *list = select_choices();
            *count = n;
            *choice = 0;
        }
        return 1;
    }
    std::snprintf(prompt, 200, "%s", "Set value");
    if ((!adv && column == 0) || k < fx_col_speed) {
        *kind = prompt_fixed;
        return 1;
    }
    CueCellValues v{};
    cue_window_cell_values(cue_window_id, w.cursor, &v);
    const char* menu_prompt = "";
    if (const SelectChoice* menu = fx_view_choices(k, r->fx, v.value, &menu_prompt, count, choice)) {
        *kind = prompt_choice;
        std::snprintf(prompt, 200, "%s", menu_prompt);
        *list = menu;
    }
    return 1;
}

// The refusals SET and REMOVE share; the shown cue when the item may be changed.
Cue* editable_cue(ConsoleWindow* w, uint32_t item) {
    if (!w || w->columns == 0) return nullptr;
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return nullptr;
    }
    CueWindowState& st = cue_window_state();
    if (st.tracking) {
        post_command_line_message("Changes not allowed in tracking view", true);
        return nullptr;
    }
    return item < w->item_count ? st.shown : nullptr;
}

void announce_change(const ConsoleWindow& w, Cue& c, uint16_t bits) {
    c.flags |= bits;
    refresh_playback_stacks();
    if (last_of_range(w)) playback_hooks().cue_changed(c.number);
}

// REMOVE on a level: the entry and its fine channel's entry are marked, and leave the cue when
// the range ends (at once for one item): until then every row keeps the entries it was laid out
// with, whatever order the rows are in.
int remove_level(Cue& c, uint32_t row, uint32_t column, bool last) {
    if (column < cue_head_columns) return item_op_failed;
    const int index = cue_window_row_entry(row, column - cue_head_columns);
    if (index < 0) return item_op_failed;
    CueEntry& e = c.entries[index];
    const ChannelSlot* slot = slot_of(e.channel);
    const uint32_t fine = slot ? slot->fine_link : 0;
    e.reference = cue_entry_removed;
    if (fine)
        for (uint32_t i = 0; i < c.entry_count; ++i)
            if (c.entries[i].channel == fine) c.entries[i].reference = cue_entry_removed;
    if (last) compact_cue_entries(&c);
    return item_op_done;
}

// REMOVE on an Advanced Times cell: the entry takes the general times again.
int remove_times(Cue& c, uint32_t row, uint32_t column) {
    if (column < cue_head_columns) return item_op_failed;
    const int index = cue_window_row_entry(row, column - cue_head_columns);
    if (index < 0) return item_op_failed;
    if (c.channel_times && uint32_t(index) < c.channel_time_count) c.channel_times[index] = {0, 0, 0};
    recalc_cue_max_times(&c);
    return item_op_done;
}

// An operation that ended before its range's last item leaves no marked entry in the cue.
void drop_removed_entries() {
    Cue* c = cue_window_state().shown;
    if (!c || c->number == 0 || c->number > max_cue_number || cue_table[c->number] != c) return;
    bool marked = false;
    for (uint32_t i = 0; i < c->entry_count && !marked; ++i) marked = c->entries[i].reference == cue_entry_removed;
    if (!marked) return;
    compact_cue_entries(c);
    c->flags |= cue_flag_changed | cue_flag_rerecorded;
    refresh_playback_stacks();
    playback_hooks().cue_changed(c->number);
}

}  // namespace

void cue_window_push_cue() {
    const CueWindowState& st = cue_window_state();
    Cue* c = st.shown;
    if (!c || c->number == 0 || c->number > max_cue_number || cue_table[c->number] != c) return;
    c->flags |= cue_flag_changed;
    engine::engine_post_cue_fx(st.playback, c);
    playback_hooks().cue_changed(c->number);
}

int cue_window_remove_item(int id, uint32_t item) {
    cue_window_refresh_cue();
    ConsoleWindow* w = console_window(id);
    Cue* c = editable_cue(w, item);
    if (!c) return item_op_failed;
    const uint32_t row = item / w->columns, column = item % w->columns;
    const uint16_t view = cue_window_state().view;
    if (view == cue_view_levels) {
        if (remove_level(*c, row, column, last_of_range(*w)) != item_op_done) return item_op_failed;
        announce_change(*w, *c, cue_flag_changed | cue_flag_rerecorded);
    } else if (view == cue_view_advanced_times) {
        if (remove_times(*c, row, column) != item_op_done) return item_op_failed;
        announce_change(*w, *c, cue_flag_changed);
    } else if (view == cue_view_simple_times) {
        if (!cue_window_clear_own_times(*c, row)) return item_op_failed;
        announce_change(*w, *c, cue_flag_changed);
    } else if (view == cue_view_fx) {
        return item_op_done;   // FX leave the cue through PROG INFO, not here
    } else {
        return item_op_failed;
    }
    return item_op_done;
}

int cue_window_set_value(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    Cue* shown = editable_cue(w, item);
    if (!shown) return item_op_failed;
    float value = 0, second = 0;
    read_typed(&value, &second);
    const CueWindowState& st = cue_window_state();
    const bool relative = st.relative != 0;
    if (relative) {
        // A step on the cell's own value; with FAN each further item of the run one step more.
        if (programmer_fan.fan_mode_on && w->op_row > 0) {
            value *= float(w->op_row + 1);
            second *= float(w->op_row + 1);
        }
        CueCellValues v{};
        if (cue_window_cell_values(id, item, &v)) {
            value += float(v.value);
            second += float(v.second);
        }
    }
    const uint32_t row = item / w->columns, column = item % w->columns;
    Cue& c = *shown;
    const uint16_t view = st.view;
    // Times set since the last redraw count too (several SETs may arrive before it).
    if (view == cue_view_simple_times) cue_window_time_summary();
    const int done = view == cue_view_levels              ? set_level(c, row, column, value, relative)
                     : view == cue_view_advanced_times    ? set_times(c, row, column, value, second, relative)
                     : view == cue_view_simple_times      ? set_general_time(c, row, column, value, relative)
                                                          : set_fx(*w, c, row, column, value, relative);
    if (done != item_op_done) return item_op_failed;
    // Own times may have moved the cue to a new record.
    if (view != cue_view_fx && cue_window_state().shown) announce_change(*w, *cue_window_state().shown, cue_flag_changed);
    return item_op_done;
}

int cue_window_set_item(int id, uint32_t item) {
    cue_window_refresh_cue();
    return cue_window_set_value(id, item);
}

int cue_window_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                           int* value, char* text) {
    cue_window_refresh_cue();
    (void)value;
    ConsoleWindow* w = console_window(id);
    const CueWindowState& st = cue_window_state();
    if (!w || w->columns == 0 || st.tracking) return 0;
    text[0] = 0;
    const uint32_t column = w->cursor % w->columns;
    if (st.view == cue_view_fx) return fx_edit_prompt(*w, column, kind, prompt, list, count, choice);
    const bool simple = st.view == cue_view_simple_times;
    const uint32_t row = w->cursor / w->columns;
    if (simple && column == 3 && row >= 10 && prog_times_row_mask(row)) {
        *kind = prompt_choice;
        std::snprintf(prompt, 200, "%s", "Set fade type");
        *list = fade_type_choice_list();
        *count = fade_type_choice_count;
        *choice = 0;
        const int32_t current = cue_window_cell_fade_type(row);
        for (int k = 0; k < fade_type_choice_count; ++k)
            if ((*list)[k].value == current) *choice = k;
        return 1;
    }
    const bool head_rows = st.view == cue_view_levels || st.view == cue_view_advanced_times;
    const bool editable = simple ? column != 0 : head_rows && column >= cue_head_columns;
    if (!editable) {
        *kind = prompt_fixed;
        return 1;
    }
    *kind = prompt_keyboard;
    std::snprintf(prompt, 200, "%s", st.view == cue_view_levels ? "Set value" : "Set times");
    return 1;
}

int cue_window_proc(int id, int message, uint16_t code, int parameter) {
    cue_window_refresh_cue();
    CueWindowState& st = cue_window_state();
    if (message == message_focus) {
        cue_window_soft_buttons();
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key: {
        // Only presses act; a key's release carries no press bit.
        const int key = (parameter & window_key_press) ? parameter & 0xffff : 0;
        if (key == enter_key && st.options_pending) {
            cue_window_apply_options();
        } else if (key == enter_key) {
            // Enter without a command mode is a SET of the cursor cell.
            const bool plain = !command_mode_active();
            if (plain) command_mode |= mode_set;
            apply_command_to_selection(id, uint32_t(parameter));
            if (plain) command_mode &= uint16_t(~mode_set);
            mark_window_dirty(id);
            mark_window_dirty(programmer_info_window);
        } else if (key == unlock_key) {
            st.locked = 0;
            mark_window_dirty(id);
        }
        break;
    }
    case command_soft_button:
    case command_held_released: cue_window_button(id, parameter); break;
    case command_layout_value:
        st.adv = (parameter & 0x100) ? 1 : 0;
        cue_window_set_view(id, uint16_t(parameter & 0xff), 0);
        break;
    case command_cursor_moved: cue_window_encoder_legends(id); break;
    case command_operation_done: drop_removed_entries(); break;
    case command_encoder: cue_window_encoder(id, parameter); break;
    case command_cancel:
        st.options_pending = 0;
        mark_window_dirty(id);
        break;
    default: break;
    }
    return 1;
}

int cue_window_include_item(int, uint32_t) {
    cue_window_refresh_cue();
    const CueWindowState& st = cue_window_state();
    const Cue* c = st.shown;
    if (!c) return 0;
    // The stack goes along only while the shown cue is its step's, for the state at that step.
    const CueStack* s = st.stack;
    if (!s || !s->steps || st.step_index >= s->step_count || s->steps[st.step_index].cue_number != c->number)
        s = nullptr;
    // An UPDATE after this goes to the cue included, not to a target left from before.
    update_pending.cue = 0;
    update_pending.cue_stack = 0;
    update_pending.stack_playback = update_pending.step = 65535;
    const int included = include_cue_in_programmer(s, s ? st.step_index : 0, c->number);
    if (included) {
        char text[80];
        std::snprintf(text, sizeof text, "Included Cue Q%i from Cue Store into programmer", int(c->number));
        set_window_operation_message(text);
    }
    constexpr int programmer_window = 2;
    mark_window_dirty(programmer_window);
    mark_data_windows_dirty();
    return included;
}

// Spreads past 16 bits would wrap in the legends and cells.
constexpr uint32_t cue_spread_max = 65535;

void cue_window_encoder(int id, int encoder) {
    uint32_t param = 0;
    const int32_t d = take_encoder_steps(encoder, param, id);
    CueWindowState& st = cue_window_state();
    if (st.tracking) {
        // A turn leaves the tracking view (whose copy is no cue to change); the turn is dropped.
        st.tracking = 0;
        cue_window_soft_buttons();
        mark_window_dirty(cue_window_id);
        return;
    }
    Cue* c = st.shown;
    if (!c || c->number > max_cue_number || cue_table[c->number] != c) return;
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return;
    }
    if (encoder == 404 || (encoder == 405 && st.view == cue_view_advanced_times)) {
        // Relative SET of the cursor cell and the chosen ones (405: the delay of a time).
        char text[24];
        std::snprintf(text, sizeof text, encoder == 404 ? "%i" : "%i/0", int(d));
        set_command_line_text(text);
        st.relative = 1;
        ConsoleWindow* w = console_window(id);
        uint32_t item = 0;
        for (uint32_t n = 0; w && window_item_range(id, &item, n); ++n) {
            w->op_row = uint16_t(n);
            cue_window_set_value(id, item);
        }
        if (w) w->op_row = 0;
        st.relative = 0;
        clear_message();
        cue_window_encoder_legends(id);
        mark_window_dirty(cue_window_id);
        mark_window_dirty(programmer_info_window);
        return;
    }
    const bool shift = shift_held();
    bool changed = false;
    if (FxInstance* only = cue_window_cursor_fx(id)) {
        changed = turn_fx_parameter(*only, encoder, d, shift, cue_spread_max) != 0;
    } else {
        for (FxInstance* f : cue_fx_of(*c)) changed |= turn_fx_parameter(*f, encoder, d, shift, cue_spread_max) != 0;
    }
    if (changed) cue_window_push_cue();
    cue_window_encoder_legends(id);
    mark_window_dirty(cue_window_id);
    mark_window_dirty(programmer_info_window);
}

void cue_window_encoder_button(int id, int encoder) {
    CueWindowState& st = cue_window_state();
    Cue* c = st.shown;
    if (!c || c->number > max_cue_number || cue_table[c->number] != c || !c->fx_list || encoder == 404) return;
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return;
    }
    FxPress press;
    press.shift = shift_held();
    press.typed = (command_mode & mode_set) && command_line_text[0];
    press.text = command_line_text;
    press.spread_max = cue_spread_max;
    press.tap_mask = 0xF003;   // the crossfade steps follow a tapped speed too
    press.typed_size_mask = 0xF004;   // a typed size leaves each head's own zero size
    if (press.typed) {
        std::sscanf(command_line_text, "%i", &press.value);
        // The crossfade is a per cent that is kept in tenths: "12.5" is 125.
        if (std::sscanf(command_line_text, "%f", &press.per_cent) != 1) press.per_cent = 0;
    }
    if (encoder == 406 && !press.typed) {
        const uint64_t period = tapped_step_period(st.taps, st.stack);
        press.tapped_ms = uint32_t(std::min<uint64_t>(period, UINT32_MAX));
    }
    bool changed = false;
    if (!(encoder == 405 && st.view == cue_view_advanced_times)) {
        if (FxInstance* only = cue_window_cursor_fx(id)) changed = press_fx_parameter(*only, encoder, press) != 0;
        else
            for (FxInstance* f : cue_fx_of(*c)) changed |= press_fx_parameter(*f, encoder, press) != 0;
    }
    if (changed) cue_window_push_cue();
    if (press.typed) {
        clear_command_mode(0);
        clear_message();
    }
    cue_window_encoder_legends(id);
    mark_window_dirty(cue_window_id);
    mark_window_dirty(programmer_info_window);
}
