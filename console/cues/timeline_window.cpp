/*
 * Shows one cue stack as a step timeline or as a tracksheet, and lets the operator scroll, filter,
 * zoom and lock it. timeline_window_init hooks the callbacks into the window record;
 * timeline_window_proc then sends button presses and encoder turns to handlers that change the
 * shared timeline_state and mark the window dirty. Drawing starts in timeline_draw_title, which
 * chooses the stack again on each call, so a handler that wants its step position kept has to set
 * the lock. Soft buttons and encoder legends are rebuilt from the same state, and the playback
 * side comes in through the release, follow and progress functions at the end.
 */
#include "console/cues/timeline_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cues/timeline_edit.h"
#include "console/cues/timeline_rows.h"
#include "console/cues/timeline_state.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/playback_tables.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// timeline_window_init hands this table over together with a view_count of 5, so a name added here
// needs that count raised as well.
const char view_names[5][16] = {"Timeline", "Values", "Raw", "Sheet", "Sheet Raw"};
constexpr int key_unlock = 186;
// Shared upper limit for button 403 and encoder 403, so both ways of zooming stop at the same
// number of steps.
constexpr uint16_t max_steps_per_screen = 1023;

ConsoleWindow* window() { return console_window(timeline_window_id); }


// Numbers start at 1: 0 and anything above max_cue_stack_number give null instead of an index
// outside the table. Callers still have to test the result, as an entry can be null too.
CueStack* stack_of(uint32_t n) { return n >= 1 && n <= max_cue_stack_number ? cue_stack_table[n] : nullptr; }

void label_choose(const char* line2) {
    // Another window may have taken button 205 in the meantime; its label must not be overwritten
    // from here.
    if (soft_button_owner(205, timeline_window_id) == timeline_window_id)
        set_soft_button(205, "CHOOSE", line2, "", timeline_window_id, 205, 514);
}

// The stack drawn: the locked one while it still has the step it is locked on, else the
// selected playback's.
CueStack* choose_shown_stack() {
    TimelineState& ts = timeline_state;
    if (ts.locked) {
        CueStack* s = stack_of(ts.stack_number);
        // The stack may have lost steps since it was locked, so the index is limited before it is
        // used. With first_step 9 and 4 steps left, step 3 is tested. An empty stack is caught
        // first, because step_count - 1 would wrap around.
        if (!s || !s->step_count || !cue_by_number(s->steps[std::min<uint32_t>(ts.first_step, s->step_count - 1)].cue_number)) {
            // Dropping the lock does not end the call: control goes on below and picks the
            // selected playback's stack in the same draw.
            ts.locked = false;
            ts.shown = nullptr;
            label_choose("CUE");
        } else {
            if (ts.first_step >= s->step_count) ts.first_step = uint16_t(s->step_count - 1);
            return ts.shown = s;
        }
    }
    // Remembered so that timeline_check_progress can later tell whether this playback still runs
    // the stack being shown.
    ts.followed_playback = selected_playback;
    CueStack* s = selected_playback < playback_count ? playback_state.stack[selected_playback] : nullptr;
    ts.shown = s;
    // While unlocked, each draw puts the first column back on the current step, or on step 0 if
    // the current step is out of range. An empty stack leaves first_step and stack_number as they
    // were.
    if (s && s->step_count) {
        ts.first_step = s->current_step < s->step_count ? s->current_step : 0;
        ts.stack_number = s->number;
    }
    return s;
}

// Locks the window by the number typed on the command line. With a stack on show the number is a
// cue id searched for in that stack; with none it is the number of a cue stack, locked at its
// first step. The view is left alone when the number matches nothing.
void lock_by_number(int id) {
    TimelineState& ts = timeline_state;
    char* end = nullptr;
    const double n = std::strtod(command_line_text, &end);
    CueStack* s = ts.shown;
    if (s) {
        for (uint32_t i = 0; i < s->step_count; ++i) {
            if (!cue_id_equal(s->steps[i].cue_id, float(n))) continue;
            // The step matches the id, but its cue has no record. Locking here would be undone by
            // choose_shown_stack at the next draw, so the operator gets a message instead.
            if (!cue_by_number(s->steps[i].cue_number)) {
                post_command_line_message("No Cue for this Cue id", true);
                return;
            }
            ts.locked = true;
            ts.stack_number = s->number;
            ts.first_step = uint16_t(i);
            timeline_soft_buttons(id);
            mark_window_dirty(id);
            post_command_line_message("Locked window to chosen cue", false);
            return;
        }
        post_command_line_message("Cue ID not found on current cue stack", true);
        return;
    }
    // The end test rejects text without a leading number, and the range test comes before the
    // conversion to an integer. The fraction is cut off, so 3.7 chooses stack 3.
    CueStack* chosen = end != command_line_text && n >= 1 && n <= max_cue_stack_number ? stack_of(uint32_t(n)) : nullptr;
    if (!chosen) {
        post_command_line_message("Invalid cue", true);
        return;
    }
    ts.shown = chosen;
    ts.stack_number = chosen->number;
    ts.first_step = 0;
    ts.locked = true;
    timeline_soft_buttons(id);
    mark_window_dirty(id);
    post_command_line_message("Locked window to chosen Cue Stack", false);
}

// VIEW CUE: the cue of the step under the cursor in the CUE window.
void view_cue(int id) {
    const TimelineState& ts = timeline_state;
    const ConsoleWindow* w = console_window(id);
    const CueStack* s = ts.shown;
    if (!w || !w->columns || !s) return;
    // The cursor is a cell index counted row by row. With 67 columns, cursor 70 is row 1, column
    // 3.
    const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
    uint32_t index = 0;
    // On the sheet a row stands for a step. On the timeline a column does, after column 0, which
    // belongs to no step: column 3 with first_step 5 is step index 7.
    if (timeline_sheet_view(ts.view)) {
        index = row;
    } else {
        if (column == 0) return;
        index = uint32_t(ts.first_step) + column - 1;
    }
    if (index >= s->step_count || !cue_by_number(s->steps[index].cue_number)) return;
    if (auto show = window_hooks().show_cue_in_cue_window) show(s->steps[index].cue_number, s->number, uint16_t(index), 0);
    send_window_message(12, message_command, command_open, 0);
    set_command_line_text("");
}

// Returns 1 for a button handled here and 0 for an unknown one. Cases that break share the tail,
// which renews the legends and marks the window dirty; cases that return early skip it, so their
// helpers do whatever refresh they need.
int button_press(int id, int button) {
    TimelineState& ts = timeline_state;
    const bool shift = shift_held();
    const bool sheet = timeline_sheet_view(ts.view);
    switch (button) {
    case 200: timeline_set_view(id, timeline_view_sheet, 0); break;
    case 201: timeline_set_view(id, timeline_view_graph, 0); break;
    // VALS and RAW change what the cells show but keep the layout, so each picks the sheet or the
    // timeline variant according to the present view.
    case 202: timeline_set_view(id, sheet ? timeline_view_sheet : timeline_view_values, 0); break;
    case 203: timeline_set_view(id, sheet ? timeline_view_sheet_raw : timeline_view_raw, 0); break;
    case 204:
        ts.tracking = !ts.tracking;
        timeline_soft_buttons(id);
        if (ConsoleWindow* w = console_window(id)) w->rebuild_cells = 1;
        break;
    case 205:
        // Typed text turns the button into a lock by number; with an empty command line it toggles
        // the lock on what is shown now.
        if (command_line_text[0]) {
            lock_by_number(id);
            return 1;
        }
        ts.locked = !ts.locked;
        // choose_shown_stack finds a locked stack by this number, so it has to name the stack on
        // show from the moment the lock is set.
        if (ts.locked && ts.shown) ts.stack_number = ts.shown->number;
        post_command_line_message(ts.locked ? "Locked window to Cue" : "Unlocked window", false);
        timeline_soft_buttons(id);
        break;
    case 206: view_cue(id); return 1;
    case 208:
        ts.selected_heads_only = !ts.selected_heads_only;
        timeline_soft_buttons(id);
        break;
    case 209:
        ts.hide_unused = !ts.hide_unused;
        timeline_soft_buttons(id);
        break;
    case 400: {
        // Groups, All heads, the categories, All chans; a single attribute mask stays.
        static const uint16_t order[4] = {filter_groups, filter_all_heads, filter_categories, filter_all_channels};
        int at = -1;
        for (int k = 0; k < 4; ++k)
            if (order[k] == ts.channel_filter) at = k;
        // A single mask in the range from filter_intensity to filter_beam counts as the categories
        // entry: a plain press goes on to all channels, a shifted one back to all heads. A filter
        // that fits no entry is left unchanged.
        if (at < 0 && ts.channel_filter >= filter_intensity && ts.channel_filter <= filter_beam) at = 2;
        if (at >= 0) ts.channel_filter = order[shift ? std::max(at - 1, 0) : std::min(at + 1, 3)];
        break;
    }
    case 401: {
        static const uint16_t masks[7] = {filter_categories, filter_intensity, filter_position, filter_colour,
                                          filter_beam, filter_beam_1, filter_beam_2};
        if (shift) {
            ts.channel_filter = filter_categories;
            break;
        }
        int at = -1;
        for (int k = 0; k < 7; ++k)
            if (masks[k] == ts.channel_filter) at = k;
        // This cycle wraps round: filter_beam_2 at index 6 goes to (6 + 1) % 7 = 0, the
        // categories. A filter outside the table, such as groups, starts at intensity.
        ts.channel_filter = at < 0 ? filter_intensity : masks[(at + 1) % 7];
        break;
    }
    case 403:
        // Raising the value to at least 2 before subtracting keeps one step on screen: 1 becomes 2
        // - 1 = 1, and the unsigned value cannot pass below zero.
        if (shift) ts.steps_per_screen = std::max<uint32_t>(ts.steps_per_screen, 2) - 1;
        else ts.steps_per_screen = std::min<uint32_t>(ts.steps_per_screen + 1, max_steps_per_screen);
        break;
    default: return 0;
    }
    timeline_legends(id);
    mark_window_dirty(id);
    return 1;
}

// Turns the steps collected for an encoder into a change of scale, scroll position or cell value.
// Steps are signed, and zero steps end the call before anything is marked dirty.
void encoder_turned(int id, int encoder) {
    TimelineState& ts = timeline_state;
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(encoder, param, id);
    if (steps == 0) return;
    const bool sheet = timeline_sheet_view(ts.view);
    ConsoleWindow* w = console_window(id);
    const CueStack* s = ts.shown;
    const int32_t count = s ? s->step_count : 0;
    switch (encoder) {
    case 404: timeline_encoder_edit(id, steps); break;
    case 400:
        // The sum is made in 64 bits because row_height is unsigned and the steps may be negative;
        // the clamp then holds the height between 4 and 60.
        if (!sheet) ts.row_height = uint32_t(std::clamp<int64_t>(int64_t(ts.row_height) + steps, 4, 60));
        break;
    case 403: {
        if (sheet) break;
        // This has to be worked out before the scale changes. With 18 steps, first_step 8 and 10
        // per screen, the end is in view; going to 12 per screen then moves first_step to 6. A
        // view starting at step 0 is left out, so it stays at the start.
        const bool at_end = ts.first_step != 0 && int32_t(ts.first_step + ts.steps_per_screen) >= count;
        const int64_t n = std::clamp<int64_t>(int64_t(ts.steps_per_screen) + steps, 1, max_steps_per_screen);
        ts.steps_per_screen = uint32_t(n);
        // A view that showed the end of the stack keeps its last step at the right edge.
        if (at_end && count > 0) ts.first_step = uint16_t(std::max<int32_t>(count - int32_t(n), 0));
        break;
    }
    case 405:
    case 406:
        // Encoder 405 scrolls rows on the sheet and 406 on the timeline; the one that does not
        // belong to the present layout does nothing.
        if (sheet != (encoder == 405) || !w || !w->columns) break;
        window_move_rows(id, steps);
        break;
    case 407: {
        if (sheet) break;
        int32_t first = std::max<int32_t>(int32_t(ts.first_step) + steps, 0);
        const int32_t last_left = std::max<int32_t>(count - int32_t(ts.steps_per_screen), 0);
        // Scrolling right stops when the last step reaches the right edge: 20 steps with 8 per
        // screen give 12 as the last start. A view already beyond that, say at 15, stays there
        // instead of jumping back to 12.
        if (steps > 0 && first > last_left) first = std::max<int32_t>(last_left, int32_t(ts.first_step));
        if (count > 0 && first >= count) first = count - 1;
        ts.first_step = uint16_t(first);
        // Scrolling takes the lock, because an unlocked draw would set first_step back to the
        // current step and undo the movement.
        if (!ts.locked && s) {
            ts.locked = true;
            ts.stack_number = s->number;
            timeline_soft_buttons(id);
        }
        break;
    }
    default: break;
    }
    mark_window_dirty(id);
}

int edit_prompt(int id, int* kind, char* prompt, const SelectChoice**, int*, int*, int*, char*) {
    const ConsoleWindow* w = console_window(id);
    if (!w || !w->columns) return 0;
    *kind = 1;
    prompt[0] = 0;
    return 1;
}

int remove_item(int id, uint32_t item) {
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return item_op_failed;
    }
    const ConsoleWindow* w = console_window(id);
    return timeline_state.shown && w && item < w->item_count ? item_op_done : item_op_failed;
}

int include_item(int, uint32_t) { return item_op_failed; }

void set_view_callback(int id, uint16_t view, int argument) { timeline_set_view(id, view, argument); }

void legend(int encoder, const char* a, const char* b, const char* c) {
    // Encoders are shared between windows, so a legend is written just while this window owns the
    // encoder.
    if (encoder_owner(encoder, timeline_window_id) != timeline_window_id) return;
    set_encoder_legend(encoder, a, b, c, timeline_window_id, encoder, 2, 0);
}

}  // namespace

void timeline_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "TIMELINE");
    // A table: the grid layout would refit the step columns to the width.
    w->kind = 1;
    w->title_height = 20;
    w->view_names = view_names;
    w->view_count = 5;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &timeline_draw_title;
    c.itemText = &timeline_item_text;
    c.windowProc = &timeline_window_proc;
    c.setItem = &timeline_set_item;
    c.removeItem = &remove_item;
    c.includeItem = &include_item;
    c.editPrompt = &edit_prompt;
    c.setView = &set_view_callback;
    // The view is set to 0 first because timeline_set_view compares against the old value to
    // decide whether a switch is due. keep_labels is 1, so opening the window neither takes over
    // the soft buttons nor marks it dirty.
    w->view = 0;
    timeline_set_view(id, timeline_view_sheet, 1);
}

void timeline_set_view(int id, uint16_t view, int keep_labels) {
    ConsoleWindow* w = console_window(id);
    if (!w || view > timeline_view_sheet_raw) return;
    // The low byte of w->view holds the view and the high byte is carried over. The switch call
    // needs both old and new view, so it comes before the new one is stored.
    if ((w->view & 0xff) != view) switch_window_view(id, w->view & 0xff, view);
    timeline_state.view = view;
    w->view = uint16_t((w->view & 0xff00) | view);
    for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = 50;
    w->column_widths[0] = w->column_min_widths[0] = 110;
    w->flags |= window_flag_column_headings;
    w->item_count = 0;
    w->columns = 67;
    w->rows = 0;
    w->repaint_all = 1;
    // With keep_labels set, the caller gets the new layout without a change to the soft buttons
    // and has to see to the redraw itself.
    if (!keep_labels) {
        timeline_soft_buttons(id);
        mark_window_dirty(id);
    }
}

// The refreshItems callback: it settles which stack is shown, draws it in the present layout, and
// copies each row's channel into the window's type_buffer. The stack must be chosen first, since
// the drawing and the legends work from timeline_state.
void timeline_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    TimelineState& ts = timeline_state;
    CueStack* s = choose_shown_stack();
    uint32_t rows = 0;
    if (s && w->type_buffer) {
        rows = timeline_sheet_view(ts.view) ? tracksheet_draw(id) : timeline_draw(id);
        // The window's channel list: the channel of each row.
        uint32_t* list = static_cast<uint32_t*>(w->type_buffer);
        // The buffer was sized for the console's channel count when the window opened.
        const size_t n = std::min<size_t>(timeline_rows.rows.size(), console_channel_count());
        for (size_t k = 0; k < n; ++k) list[k] = timeline_rows.rows[k].channel;
    }
    // With nothing to draw, the cursor and scroll position go back to zero along with the counts,
    // so no cell index is left over from the previous stack.
    if (!s || !w->type_buffer) {
        w->rows = w->first_item = w->cursor = w->item_count = 0;
        return;
    }
    timeline_legends(id);
    if (rows) {
        w->message[0] = 0;
        w->flags &= ~window_flag_message_band;
    } else {
        std::snprintf(w->message, sizeof w->message, "%s", "No Steps in the Cue Stack.");
        w->flags |= window_flag_message_band;
    }
    std::snprintf(w->title, sizeof w->title, "%s", "TIME LINE");
    set_window_title(id, "TIME LINE");
}

void timeline_soft_buttons(int id) {
    const TimelineState& ts = timeline_state;
    const bool sheet = timeline_sheet_view(ts.view);
    set_soft_button(200, "VIEW", "TRACKSHEET", "", id, 200, 0x002 | (sheet ? 1 : 0));
    set_soft_button(201, "VIEW", "TIMELINE", "", id, 201, 0x102 | (sheet ? 0 : 1));
    set_soft_button(202, "VIEW", "VALS", "", id, 202,
                    0x202 | (ts.view == timeline_view_values || ts.view == timeline_view_sheet ? 1 : 0));
    set_soft_button(203, "VIEW", "RAW", "", id, 203, 0x102 | (timeline_raw_view(ts.view) ? 1 : 0));
    set_soft_button(204, "VIEW", "TRACKING", "", id, 204, 0x302 | (ts.tracking ? 1 : 0));
    if (ts.locked) set_soft_button(205, "UNLOCK", "WINDOW", "", id, 205, 0x203);
    else set_soft_button(205, "CHOOSE", "CUE STACK", "", id, 205, 0x202);
    set_soft_button(206, "VIEW", "CUE", "", id, 206, ts.shown ? 0x002 : 0);
    set_soft_button(207, "", "", "", id, 207, 0);
    set_soft_button(208, "SEL HDS", "ONLY", "", id, 208, 0x102 | (ts.selected_heads_only ? 1 : 0));
    set_soft_button(209, "HIDE", "UNUSED", "", id, 209, 0x102 | (ts.hide_unused ? 1 : 0));
    for (int button = 210; button < 220; ++button) set_soft_button(button, "", "", "", id, button, 0);
    for (int encoder = 400; encoder < 420; ++encoder) set_soft_button(encoder, "", "", "", id, encoder, 0);
    // The encoders are attached before timeline_legends runs, because legend skips an encoder this
    // window does not own. Encoder 402 is not attached.
    for (int encoder : {400, 401, 403, 404, 405, 406, 407}) attach_encoder(encoder, id, encoder);
    timeline_legends(id);
    reset_encoder_order();
    soft_button_owner_window = id;
}

void timeline_legends(int id) {
    (void)id;
    const TimelineState& ts = timeline_state;
    const bool sheet = timeline_sheet_view(ts.view);
    const uint16_t f = ts.channel_filter;
    char filter[24] = "";
    // The test order matters: the all-channels bit wins whatever else is set, while all heads and
    // groups must match exactly. Other filters are spelled out by letter, so position with colour
    // reads "PC".
    if (f & filter_all_channels) std::snprintf(filter, sizeof filter, "%s", "All chans");
    else if (f == filter_all_heads) std::snprintf(filter, sizeof filter, "%s", "All heads");
    else if (f == filter_groups) std::snprintf(filter, sizeof filter, "%s", "Groups");
    else {
        static const struct { uint16_t bit; const char* letter; } letters[6] = {
            {filter_intensity, "I"}, {filter_position, "P"}, {filter_colour, "C"},
            {filter_beam, "B"},      {filter_beam_1, "B1"},  {filter_beam_2, "B2"}};
        for (const auto& l : letters)
            if (f & l.bit) std::strncat(filter, l.letter, sizeof filter - std::strlen(filter) - 1);
    }
    legend(400, "Vert", "Scale", filter);
    const char* mask = f == filter_intensity ? "Int" : f == filter_position ? "Pos" : f == filter_colour ? "Colour"
                     : f == filter_beam ? "Beam" : f == filter_beam_1 ? "Gobo 1" : f == filter_beam_2 ? "Gobo 2"
                     : (f & filter_all_heads) ? "All" : "";
    legend(401, "Attrib", "Mask", mask);
    legend(402, "", "", "");
    char per_screen[16];
    std::snprintf(per_screen, sizeof per_screen, "%u", ts.steps_per_screen);
    if (sheet) legend(403, "", "", "");
    else legend(403, "Horiz", "Scale", per_screen);
    TimelineCellValue value{};
    const ConsoleWindow* w = window();
    if (w && timeline_cell_value(timeline_window_id, w->cursor, &value))
        legend(404, value.label, value.text, value.value_text);
    else
        legend(404, "", "", "");
    if (sheet) legend(405, "Vert", "Scroll", "");
    else legend(405, "", "", "");
    if (sheet) legend(406, "", "", ""), legend(407, "", "", "");
    else legend(406, "Vert", "Scroll", ""), legend(407, "Horiz", "Scroll", "");
}

// Takes the window's messages and returns 1 for each of them, handled or not. The result of
// button_press is dropped, so an unknown button goes unnoticed here.
int timeline_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == message_focus) {
        timeline_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        if (!(parameter & window_key_press)) return 1;
        if ((parameter & 0xffff) == 13) {
            // Enter applies the command line to the selection as a set command if no other command
            // mode is on. The set bit stays while a confirmation is pending and is cleared
            // otherwise, so it does not leak into the next command.
            if (!command_mode_active()) command_mode |= mode_set;
            apply_command_to_selection(id, uint32_t(parameter));
            if (!(console_window(id)->state & window_confirm_pending)) command_mode &= uint16_t(~mode_set);
            mark_window_dirty(id);
        } else if ((parameter & 0xffff) == key_unlock) {
            timeline_state.locked = false;
            timeline_soft_buttons(id);
        }
        return 1;
    case command_soft_button:
    case command_held_released: button_press(id, parameter); return 1;
    case command_encoder: encoder_turned(id, parameter); return 1;
    case command_layout_value: timeline_set_view(id, uint16_t(parameter & 0xff), 0); return 1;
    case command_cursor_moved: timeline_legends(id); return 1;
    case command_cancel: mark_window_dirty(id); return 1;
    default: return 1;
    }
}

void timeline_release_lock() {
    timeline_state.locked = false;
    label_choose("STEP");
    mark_window_dirty(timeline_window_id);
}

void timeline_follow_step(int id, uint16_t playback) {
    const TimelineState& ts = timeline_state;
    const CueStack* s = ts.shown;
    ConsoleWindow* w = console_window(id);
    // The window moves just for the playback that runs the shown stack; a locked window keeps its
    // position.
    if (ts.locked || !s || !w || playback >= playback_count || playback_state.stack[playback] != s) return;
    if (timeline_sheet_view(ts.view) && w->columns) {
        const uint32_t step = s->current_step, first_row = w->first_item / w->columns;
        // first_item is a cell index, so it is divided by the columns to get a row. With 10
        // visible rows out of 40, step 12 becomes the top row, but step 35 gives top row 30 so
        // that the last page stays full.
        if (step < first_row || step >= first_row + w->visible_rows) {
            uint32_t row = step;
            if (step + w->visible_rows > w->rows) row = w->rows > w->visible_rows ? w->rows - w->visible_rows : 0;
            w->first_item = row * w->columns;
        }
    }
    mark_window_dirty(id);
}

int timeline_check_progress() {
    TimelineState& ts = timeline_state;
    const CueStack* s = ts.shown;
    // The shown pointer is compared with the table entry before it is read through, because the
    // stack it pointed to may since have been replaced or removed.
    if (!window_is_shown(timeline_window_id) || !s || s != stack_of(ts.stack_number) || s->current_step >= s->step_count)
        return 0;
    if (ts.followed_playback >= playback_count || playback_state.stack[ts.followed_playback] != s) return 0;
    const uint16_t step = s->current_step;
    // The kept progress and step are copied before timeline_step_progress is called, so the
    // comparison below is against the values of the earlier pass.
    const int32_t before = ts.progress;
    const uint16_t before_step = ts.progress_step;
    if (step == before_step && timeline_step_progress() == before) return 0;
    timeline_step_progress();
    mark_window_dirty(timeline_window_id);
    return 1;
}
