#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/patch/cue_window.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_seam.h"
#include "core/show/channel_slots.h"
#include "core/show/keypad_parse.h"
#include "core/show/patching.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr int enter_key = 13, unlock_key = 186;
constexpr int programmer_info_window = 31;

// Prompt kinds the framework opens before SET.
constexpr int prompt_keyboard = 1, prompt_fixed = 4;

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

// A level typed on an attribute cell; intensity is typed in per cent.
int set_level(Cue& c, uint32_t row, uint32_t column, float value) {
    if (column < cue_head_columns) return item_op_failed;
    const int index = cue_window_row_entry(row, column - cue_head_columns);
    if (index < 0) return item_op_failed;
    if (value < 0) value = 0;
    if (value > 255) value = 255;
    CueEntry& e = c.entries[index];
    const ChannelSlot* slot = slot_of(e.channel);
    int level = int(value);
    if (slot && slot->attribute == 0) level = int(value * 255 / 100);
    e.level = uint8_t(level > 255 ? 255 : level);
    e.reference = 0;   // a typed level no longer follows a palette
    return item_op_done;
}

// Typed seconds on an attribute cell: "fade" or "delay/fade" become the entry's own times;
// nothing typed returns the entry to the general times.
int set_times(Cue& c, uint32_t row, uint32_t column, float fade, float delay) {
    if (column < cue_head_columns) return item_op_failed;
    const int index = cue_window_row_entry(row, column - cue_head_columns);
    if (index < 0) return item_op_failed;
    // Adding the times array to a cue that has none is not done here: nothing changes.
    if (!c.channel_times || uint32_t(index) >= c.channel_time_count) return item_op_failed;
    CueTimeEntry& t = c.channel_times[index];
    if (command_line_text[0]) {
        t.delay = seconds_to_ticks(delay);
        t.fade = seconds_to_ticks(fade);
        t.flags |= 1;
    } else {
        t.delay = t.fade = 0;
        t.flags &= ~1u;
    }
    recalc_cue_max_times(&c);
    return item_op_done;
}


// Typed seconds on a general-times cell of the Simple Times view.
int set_general_time(Cue& c, uint32_t row, uint32_t column, float seconds) {
    uint16_t* time = column == 1 || column == 2 ? cue_window_general_time(c, row, column == 2) : nullptr;
    if (!time) return item_op_failed;
    *time = seconds_to_ticks(seconds < 0 ? 0 : seconds);
    recalc_cue_max_times(&c);
    return item_op_done;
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

void announce_change(Cue& c, uint16_t bits) {
    c.flags |= bits;
    refresh_playback_stacks();
    playback_hooks().cue_changed(c.number);
}

// REMOVE on a level: the entry and its fine channel's entry leave the cue.
int remove_level(Cue& c, uint32_t row, uint32_t column) {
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
    compact_cue_entries(&c);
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

}  // namespace

int cue_window_remove_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    Cue* c = editable_cue(w, item);
    if (!c) return item_op_failed;
    const uint32_t row = item / w->columns, column = item % w->columns;
    const uint16_t view = cue_window_state().view;
    if (view == cue_view_levels) {
        if (remove_level(*c, row, column) != item_op_done) return item_op_failed;
        announce_change(*c, cue_flag_changed | cue_flag_rerecorded);
    } else if (view == cue_view_advanced_times) {
        if (remove_times(*c, row, column) != item_op_done) return item_op_failed;
        announce_change(*c, cue_flag_changed);
    } else {
        return item_op_failed;
    }
    return item_op_done;
}

int cue_window_set_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    Cue* shown = editable_cue(w, item);
    if (!shown) return item_op_failed;
    float value = 0, second = 0;
    read_typed(&value, &second);
    const uint32_t row = item / w->columns, column = item % w->columns;
    Cue& c = *shown;
    const uint16_t view = cue_window_state().view;
    const int done = view == cue_view_levels              ? set_level(c, row, column, value)
                     : view == cue_view_advanced_times    ? set_times(c, row, column, value, second)
                     : view == cue_view_simple_times      ? set_general_time(c, row, column, value)
                                                          : item_op_failed;
    if (done != item_op_done) return item_op_failed;
    announce_change(c, cue_flag_changed);
    return item_op_done;
}

int cue_window_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                           int* value, char* text) {
    (void)list, (void)count, (void)choice, (void)value;
    ConsoleWindow* w = console_window(id);
    const CueWindowState& st = cue_window_state();
    if (!w || w->columns == 0 || st.tracking) return 0;
    text[0] = 0;
    const uint32_t column = w->cursor % w->columns;
    const bool simple = st.view == cue_view_simple_times;
    const bool head_rows = st.view == cue_view_levels || st.view == cue_view_advanced_times;
    const bool editable = simple ? column == 1 || column == 2 : head_rows && column >= cue_head_columns;
    if (!editable) {
        *kind = prompt_fixed;
        return 1;
    }
    *kind = prompt_keyboard;
    std::snprintf(prompt, 200, "%s", st.view == cue_view_levels ? "Set value" : "Set times");
    return 1;
}

int cue_window_proc(int id, int message, uint16_t code, int parameter) {
    CueWindowState& st = cue_window_state();
    if (message == message_focus) {
        cue_window_soft_buttons();
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key: {
        const int key = parameter & 0xffff;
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
    case command_cancel:
        st.options_pending = 0;
        mark_window_dirty(id);
        break;
    default: break;
    }
    return 1;
}
