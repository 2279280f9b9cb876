/*
 * Draws the cue stack windows and carries out the edits made in them. cue_stack_window_init hands
 * the window system its callbacks; cue_stack_draw_title then sizes the grid for the current view,
 * and cue_stack_item_text fills one cell at a time, item / columns being the row and item %
 * columns the column. The low byte of the window's view picks the branch in most callbacks, while
 * the per-window state holds the shown stack, options page and column mode. Option changes, list
 * removals, moves and taps on the shown stack are followed by cue_stack_window_push_stack.
 */
#include "console/cues/cue_stack_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_encoders.h"
#include "console/cues/cue_stack_fields.h"
#include "console/cues/cue_stack_options.h"
#include "core/show/programmer_seam.h"
#include "console/cues/cue_stack_ids.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_status.h"
#include "console/cues/cue_stack_tc_record.h"
#include "console/cues/cue_stack_steps.h"
#include "console/cues/step_edits.h"
#include "console/cues/cue_stack_timecode.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/group_stacks.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/time_format.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/display_times.h"
#include "core/show/show_link_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/item_operations.h"
#include "console/windows/language_file.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

const char view_names[4][16] = {"Cue Stack", "Options", "Default", "Timecode"};

struct ColumnKind {
    const char* title;
    uint16_t width;
};
// Indexed by the kind_ values below, so the order of the two must stay the same. Which kinds a
// window shows, and in what order, comes from cue_stack_column_kind and the column mode.
const ColumnKind column_kinds[20] = {
    {"Status", 90},   {"Cue id", 50},   {"Cue text", 90},      {"Wait", 70},         {"Halt", 40},
    {"Delay", 50},    {"Fade", 50},     {"Cue", 90},           {"Next cue", 50},     {"Timing", 50},
    {"Track", 40},    {"Zero old HTP", 75}, {"Zero old FX", 75}, {"Rel old chans", 80}, {"Block FX", 50},
    {"Cue Only", 50}, {"Macro", 300},   {"Comment", 300},      {"Audio", 100},       {"Media", 100},
};

// The position of a tab is its options page, and option_tab_codes runs parallel to it. The options
// view uses only the first eight, so tabs for step defaults belong after those.
const char* const option_tabs[12] = {"Fader",   "Buttons", "Function", "Activate Release", "Advanced", "Chase",
                                     "Chase Times", "Audio", "Step", "Step Times", "FX", "All"};
const int32_t option_tab_codes[12] = {0x2200000a, 0x22000003, 0x22000010, 0x22000019, 0x22000001, 0x22000011,
                                      0x2200000c, 0x22000004, 0x22000020, 0x2200001f, 0x3000012,  0x22000001};

// Positions in column_kinds. Delay and fade take their values from shared constants, which have to
// be 5 and 6 to meet their entries in that table.
enum : int {
    kind_status = 0, kind_cue_id = 1, kind_cue_text = 2, kind_wait = 3, kind_halt = 4, kind_delay = cue_column_delay, kind_fade = cue_column_fade,
    kind_cue = 7, kind_next = 8, kind_timing = 9, kind_track = 10, kind_zero_old_htp = 11, kind_zero_old_fx = 12,
    kind_release_old = 13, kind_block_fx = 14, kind_cue_only = 15, kind_macro = 16, kind_comment = 17,
    kind_audio = 18, kind_media = 19,
};

// Cuts the text to 39 characters; longer macro and comment texts go through set_cell_text instead.
void put(WindowCell* cell, const char* text) { std::snprintf(cell->text2, sizeof cell->text2, "%.39s", text); }

enum : uint32_t { first_master_option = 32, last_master_option = 39, priority_option = 59, move_when_dark_option = 61 };

}  // namespace

// What a changed option sets off on the window's playback; 0 when that playback has to be
// activated again before the option takes effect.
int cue_stack_option_changed(int id, uint32_t option) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    if (!s) return 0;
    // The playback number is checked before it indexes the table, and the stack counts as loaded
    // only if that playback holds this very stack.
    const bool loaded = st.playback < playback_count && playback_state.stack[st.playback] == s;
    if (option >= first_master_option && option <= last_master_option) {
        // A loaded stack is released from its playback before its group cue is rebuilt; the
        // rebuild itself happens whether it was loaded or not.
        if (loaded) release_playback(st.playback, false, false);
        rebuild_group_stack_cue(s);
        return 1;
    }
    if ((option == priority_option || option == move_when_dark_option) && loaded) {
        if (playback_state.active[st.playback]) {
            // The option is already stored at this point. The flag keeps the reload for the
            // release, and the 0 makes cue_stack_set_value report the SET as failed although the
            // new value stays.
            s->stack_flags |= stack_reload_when_released;
            post_command_line_message("Reactivate playback for option to take effect", true);
            return 0;
        }
        // The next refresh unloads the stack and loads it again with the option.
        s->stack_flags |= stack_reload_needed;
    }
    return 1;
}

namespace {

// The rows of an options page, its ids limited to last.
uint32_t page_rows(uint32_t page, uint32_t last) {
    // The end is exclusive and last is inclusive. A page of ids 40 up to 60 with last 49 gives
    // stop 50 and 10 rows; a page that starts past last gives 0 instead of wrapping below zero.
    const uint32_t first = cue_stack_page_first(page), end = cue_stack_page_end(page);
    const uint32_t stop = end > last + 1 ? last + 1 : end;
    return stop > first ? stop - first : 0;
}

// The option's text and value on the shown stack (mode 0) or on the column's defaults (1, 2).
int option_text(const CueStack* s, uint32_t option, int mode, char* text, unsigned size) {
    // Returns the option's value as a number besides its text, which the edit prompt uses to find
    // the current choice. A stack has no step options of its own, so 0 stands in for the step
    // word; without a stack the text is empty and the value 0.
    if (mode == 0) {
        if (!s) return text[0] = 0, 0;
        return format_cue_stack_option(text, size, s->option_word_1, 0, s->option_word_7, s->option_word_9, *s, option,
                                       s, 0);
    }
    const StackOptionDefaults& d = mode == 2 ? stack_defaults.multi : stack_defaults.single;
    const CueStack chase = default_chase_block();
    return format_cue_stack_option(text, size, d.option_a, d.step_flags, d.option_b, d.attribute_word, chase, option,
                                   nullptr, mode);
}

// SET of the option from the command line on the column's defaults (mode 1 or 2).
int set_default_option(uint32_t option, int mode) {
    // The option words are references, so they change in the defaults directly. The chase block is
    // a working copy and has to be stored back, or a changed chase default would be lost.
    StackOptionDefaults& d = mode == 2 ? stack_defaults.multi : stack_defaults.single;
    CueStack chase = default_chase_block();
    const int r = set_cue_stack_option(option, d.option_a, d.step_flags, d.option_b, d.attribute_word, chase, nullptr, mode);
    store_default_chase_block(chase);
    return r;
}

constexpr uint32_t step_halt_flag = step_wait_for_go, step_mark_cue = 0x8000;

// Cue number 0 means the step has no cue, and a number past the table gives null as well, so
// callers test the pointer before they use the cue.
const Cue* step_cue(const CueStep& step) {
    return step.cue_number && step.cue_number <= max_cue_number ? cue_table[step.cue_number] : nullptr;
}

// Delay and Fade: in and out apart when they differ and one of them is the longest, else the
// longest with ">" for a cue with complex times.
void time_text(char* out, unsigned size, const CueStep& step, const Cue& c, bool delay) {
    if (step_is_chase(&step)) {
        std::snprintf(out, size, "%s", "Chase");
        return;
    }
    // With in 2 s, out 4 s and longest 4 s the cell reads "2.0/4.0s". If the longest is 6 s,
    // neither side accounts for it, so the cell reads " 6.00s", or ">6.00s" when the cue has
    // individual times.
    const uint16_t in = delay ? c.int_in_delay : c.int_in_fade, out_time = delay ? c.int_out_delay : c.int_out_fade;
    const uint16_t longest = delay ? c.longest_delay : c.longest_fade;
    if (in != out_time && (longest == in || longest == out_time))
        std::snprintf(out, size, "%.1f/%.1fs", ticks_to_seconds(uint32_t(in)), ticks_to_seconds(uint32_t(out_time)));
    else
        std::snprintf(out, size, "%c%.2fs", c.individual_time_flags ? '>' : ' ', ticks_to_seconds(uint32_t(longest)));
}

// A timecode step's trigger time, with "*" when the nearest earlier timecode step triggers later
// (the steps are out of time order there).
void timecode_wait_text(char* out, unsigned size, const CueStack& s, uint32_t row) {
    const uint32_t t = s.steps[row].trigger_time;
    char time[64] = "";
    format_timecode(time, sizeof time, t);
    bool later = false;
    // Only the nearest earlier timecode step is compared, steps with other triggers being passed
    // over. For times 10, 30, 20, 25 only the 20 gets the star, since 25 is held against 20. Equal
    // times get none, and row 0 has nothing to compare with.
    for (uint32_t i = row; i-- > 0;)
        if (s.steps[i].step_flags & step_timecode) {
            later = s.steps[i].trigger_time > t;
            break;
        }
    std::snprintf(out, size, "%s%s", time, later ? "*" : "");
}

// The count includes the asking step itself, so a cue is shared when the result is above 1.
int cue_users(const CueStack& s, uint16_t cue) {
    int n = 0;
    for (uint32_t i = 0; i < s.step_count; ++i) n += s.steps[i].cue_number == cue;
    return n;
}

// The caller makes sure that a stack is shown and that row is at most step_count; the row equal to
// step_count is the closing one and has no step behind it.
void list_cell(int id, const CueStackWindowState& st, uint32_t row, uint32_t column, WindowCell* cell) {
    const CueStack* s = st.shown;
    const int kind = cue_stack_column_kind(st.column_mode, column);
    cell->cell_flags |= 0x21;
    char text[64] = "";
    if (row == s->step_count) {
        // The closing row: the stack's release time.
        if (kind == kind_status) {
            std::snprintf(text, sizeof text, "End (%2.2fs)", ticks_to_seconds(stack_release_time(s)));
            cell->colour = 3;
        }
        put(cell, text);
        return;
    }
    const CueStep& step = s->steps[row];
    const Cue* c = step_cue(step);
    int32_t colour = kind == kind_status ? 3 : 2;
    bool moving_dark = false;
    switch (kind) {
    case kind_status: moving_dark = cue_stack_status_text(st, *s, row, text, sizeof text); break;
    case kind_cue_id: std::snprintf(text, sizeof text, "%2.2f", step.cue_id); break;
    case kind_cue_text: std::snprintf(text, sizeof text, "%.15s", step.text); break;
    // The order of the tests is the order of precedence, as a step can carry several of these
    // flags. A step made by MAKE CUES has both the timecode and the follow flag and must show its
    // time, not "Follow". A remotely triggered step has no wait to show and stays blank.
    case kind_wait:
        if (step.step_flags & step_mark_cue) std::snprintf(text, sizeof text, "%s", "Mark"), colour = 3;
        else if (step_is_chase(&step)) std::snprintf(text, sizeof text, "%s", "Chase");
        else if ((step.step_flags & step_timecode) && cue_stack_row_awaits_record(id, row))
            std::snprintf(text, sizeof text, "%s", "RECORD");
        else if (step.step_flags & step_timecode) timecode_wait_text(text, sizeof text, *s, row);
        else if (step.step_flags & step_trigger_c) text[0] = 0;
        else if (step.step_flags & step_trigger_b) {
            // A scheduled step waits for its time of day, not for its wait time.
            char day_time[64];   // the formatter writes up to 48
            format_time_of_day(day_time, step.trigger_time);
            std::snprintf(text, sizeof text, "%s", day_time);
        } else if (step.step_flags & step_follows_previous) std::snprintf(text, sizeof text, "%s", "Follow");
        else std::snprintf(text, sizeof text, "%.2fs", ticks_to_seconds(step.wait));
        break;
    case kind_halt:
        // Same precedence as in the Wait column: timecode first, then remote, then scheduled, and
        // the plain halt flag only when none of them is set.
        std::snprintf(text, sizeof text, "%s", (step.step_flags & step_timecode)    ? "Tc"
                                               : (step.step_flags & step_trigger_c) ? "Rem"
                                               : (step.step_flags & step_trigger_b) ? "Sch"
                                               : (step.step_flags & step_halt_flag) ? "Yes"
                                                                                    : "No");
        break;
    case kind_delay:
    case kind_fade:
        if (c) time_text(text, sizeof text, step, *c, kind == kind_delay);
        break;
    case kind_cue:
        if (c && setup_value(opt_hide_cue_store_ids)) {
            // Without cue numbers a shared cue names the first other step that plays it.
            if (cue_users(*s, step.cue_number) > 1) {
                // For a cue played by steps 1.00, 2.00 and 3.00, the row of 1.00 reads "Lnk 2.00"
                // and the other two read "Lnk 1.00". A cue with a single user leaves the cell
                // blank.
                std::snprintf(text, sizeof text, "%s", "Lnk");
                for (uint32_t i = 0; i < s->step_count; ++i)
                    if (i != row && s->steps[i].cue_number == step.cue_number) {
                        std::snprintf(text, sizeof text, "Lnk %2.2f", s->steps[i].cue_id);
                        break;
                    }
                colour = 3;
            }
        } else if (c && cue_users(*s, step.cue_number) > 1) {
            std::snprintf(text, sizeof text, "Q%i(L) %.15s", int(step.cue_number), c->name);
            colour = 3;
        } else if (c) {
            std::snprintf(text, sizeof text, "Q%i %.15s", int(step.cue_number), c->name);
        }
        break;
    case kind_next:
        // A stack of one step has no next to name. A next_step outside the stack also leaves the
        // cell blank rather than reading past the steps.
        if (s->step_count > 1) {
            if (step.next_step == row + 1) std::snprintf(text, sizeof text, "%s", "Next");
            else if (step.next_step < s->step_count) std::snprintf(text, sizeof text, "%2.2f", s->steps[step.next_step].cue_id);
        }
        break;
    case kind_timing: std::snprintf(text, sizeof text, "%s", step_is_chase(&step) ? "Chase" : "Cue"); break;
    case kind_track:
        // A letter stands while its flag is clear, and two spaces take its place when the flag is
        // set. With no flag set the cell reads "HLF"; with only step_zero_old_htp set it reads "
        // LF".
        std::snprintf(text, sizeof text, "%s%s%s", (step.step_flags & step_zero_old_htp) ? "  " : "H",
                      (step.step_flags & step_release_old) ? "  " : "L", (step.step_flags & step_zero_old_fx) ? "  " : "F");
        break;
    case kind_zero_old_htp:
    case kind_zero_old_fx:
    case kind_release_old:
    case kind_cue_only: {
        const uint32_t bit = kind == kind_zero_old_htp ? step_zero_old_htp
                             : kind == kind_zero_old_fx ? step_zero_old_fx
                             : kind == kind_release_old ? step_release_old
                                                        : step_cue_only;
        std::snprintf(text, sizeof text, "%s", (step.step_flags & bit) ? "Yes" : "No");
        break;
    }
    case kind_block_fx:
        // This option belongs to the cue, not to the step, so steps that share a cue show the same
        // answer, and a step without a cue shows none.
        if (c) std::snprintf(text, sizeof text, "%s", (c->cue_options & 1) ? "Yes" : "No");
        break;
    case kind_macro:
        if (step.macro_text) set_cell_text(cell, step.macro_text);
        break;
    case kind_comment:
        if (step.comment_text) set_cell_text(cell, step.comment_text);
        break;
    case kind_audio:
        if (step.audio_text) std::snprintf(text, sizeof text, "%.39s", step.audio_text);
        break;
    case kind_media:
        if (step.media_text) std::snprintf(text, sizeof text, "%.39s", step.media_text);
        break;
    default: break;
    }
    // Macro and comment cells have been filled by set_cell_text, and text is still empty for them;
    // put would write that empty string into the cell.
    if (kind != kind_macro && kind != kind_comment) put(cell, text);
    // A fading step shows as running; the playback's current step as current.
    if ((step.runtime_flags & 1) || moving_dark) colour = 1;
    else if (row == s->current_step && playback_state.stack[st.playback] == s) colour = 5;
    // The running colour wins over the current-step colour, and either one replaces the colour
    // chosen for the column.
    cell->colour = colour;
}

// The row out of view, or on the last row shown: the window scrolls back to the top and then
// down to the row, the cursor on it.
void keep_row_in_view(int id, uint32_t row) {
    ConsoleWindow* w = console_window(id);
    // The row must exist in the current item count, so cue_stack_draw_title sets the count before
    // it calls this. A count of 0, as after a change of view, makes this do nothing.
    if (!w || !w->columns || row * w->columns >= w->item_count) return;
    const uint32_t first_row = w->first_item / w->columns;
    // With first row 10 and 8 rows visible, rows 10 to 16 leave the window where it is. Row 17,
    // the last one shown, already scrolls, so that the row after it comes into view too.
    if (row >= first_row && row + 1 < first_row + w->visible_rows) return;
    w->first_item = 0;
    window_scroll_to(id, row * w->columns);
}

// The timecode view keeps the event the stack's clock has reached in view while its playback runs.
void follow_timecode_event(int id) {
    const int row = timecode_view_current_row(id);
    if (row >= 0) keep_row_in_view(id, uint32_t(row));
}

// The cue list's cells ask by their column kind; the timecode view's by the key macro columns.
int cue_stack_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                          int*, char* text) {
    ConsoleWindow* w = console_window(id);
    // A return of 0 means the cell has nothing to ask for. The timecode view takes the whole
    // cursor item, while the other views work from row and column.
    if (!w || w->columns == 0) return 0;
    CueStackWindowState& st = cue_stack_window_state(id);
    const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
    const uint16_t view = w->view & 0xff;
    if (view == cue_view_timecode) return timecode_view_prompt(id, w->cursor, kind, prompt, list, count, choice);
    if (view == cue_view_options || view == cue_view_defaults) {
        const uint32_t last = view == cue_view_defaults ? cue_stack_option_ids - 1 : cue_stack_last_stack_option;
        if (row >= page_rows(st.options_page, last)) return 0;
        const uint32_t option = cue_stack_page_first(st.options_page) + row;
        const CueStackOption& o = cue_stack_option(option);
        // The name column returns kind 4 without a prompt. It is tested before the section check,
        // so the first cell of a heading row gets the same answer.
        if (column == 0) return *kind = 4, 1;
        if (o.kind == option_kind_section) return 0;
        std::snprintf(prompt, 200, "Set \"%s\"", o.name);
        const int mode = view == cue_view_options ? 0 : column == 2 ? 2 : 1;
        char text[64];
        const int value = option_text(st.shown, option, mode, text, sizeof text);
        *list = o.choices;
        *count = o.choice_count;
        // The choice list opens on the option's present value. A value that is not in the list, or
        // an option without a list, falls back to choice 0; kind 2 stands for a list and kind 1
        // for none.
        const int row_of_value = o.choices ? find_value_table_index(o.choices, o.choice_count, value) : -1;
        *choice = row_of_value < 0 ? 0 : row_of_value;
        *kind = *count ? 2 : 1;
        return 1;
    }
    if (view != cue_view_list) return 0;
    return cue_stack_field_prompt(st.shown, row, cue_stack_column_kind(st.column_mode, column), kind, prompt, list,
                                  count, choice, text);
}

// The cue list and the timecode view are helped as a whole; an option by its own name.
void cue_stack_help_topic(int id, char* topic) {
    // Cleared first, so that the returns below, and an options row past the page's end, leave an
    // empty topic. The caller's buffer must hold 40 characters.
    topic[0] = 0;
    const ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return;
    const CueStackWindowState& st = cue_stack_window_state(id);
    const uint16_t view = w->view & 0xff;
    if (view == cue_view_options || view == cue_view_defaults) {
        const uint32_t row = w->cursor / w->columns;
        const uint32_t last = view == cue_view_defaults ? cue_stack_option_ids - 1 : cue_stack_last_stack_option;
        if ((st.shown || view == cue_view_defaults) && row < page_rows(st.options_page, last))
            std::snprintf(topic, 40, "%s", cue_stack_option(cue_stack_page_first(st.options_page) + row).name);
        return;
    }
    std::snprintf(topic, 40, "%s", "Cue stack");
}

}  // namespace

void cue_stack_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "CUE STACK");
    w->kind = 1;
    w->view_names = view_names;
    w->view_count = 4;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &cue_stack_draw_title;
    c.itemText = &cue_stack_item_text;
    c.windowProc = &cue_stack_window_proc;
    c.setItem = &cue_stack_set_item;
    c.removeItem = &cue_stack_remove_item;
    c.moveItem = &cue_stack_move_item;
    c.copyItem = &cue_stack_copy_item;
    c.recordItem = &cue_stack_record_item;
    c.includeItem = &cue_stack_include_item;
    c.setView = &cue_stack_set_view;
    c.helpTopic = &cue_stack_help_topic;
    c.editPrompt = &cue_stack_edit_prompt;
    CueStackWindowState& st = cue_stack_window_state(id);
    st.locked = 0;
    st.locked_stack = 0;
    st.pending = 0;
    st.taps = TapTempo{};
    st.speed_attribute = 0;
    st.source_offset = st.destination_offset = 0;
    st.display_current = 0;
    st.chosen = 0;
    st.tc_record = false;
    st.track = 0;
    // The info window starts on another set of columns than the main one; command_layout_value can
    // change it later.
    st.column_mode = id == cue_stack_info_window_id ? 1 : 0;
    w->view = 0;
    // Quiet, so the view is laid out without relabelling the soft buttons or marking the window
    // dirty.
    cue_stack_set_view(id, cue_view_list, 1);
}

void cue_stack_set_view(int id, uint16_t view, int quiet) {
    ConsoleWindow* w = console_window(id);
    if (!w || view > cue_view_timecode) return;
    CueStackWindowState& st = cue_stack_window_state(id);
    // Called while w->view still holds the old view, since both the old and the new one are passed
    // on; the low byte is overwritten only afterwards.
    if ((w->view & 0xff) != view) switch_window_view(id, w->view & 0xff, view);
    st.view = view;
    // The high byte of the view word is not part of the view number and is carried over.
    w->view = uint16_t((w->view & 0xff00) | view);
    w->tab_count = 0;
    const uint16_t default_width = view == cue_view_list ? 50 : view == cue_view_timecode ? 120 : 60;
    // Every column first gets the view's default width, so none keeps one from the former view;
    // the list and the option pages then put their own widths over it.
    for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = default_width;
    w->frozen_columns = 0;
    if (view == cue_view_list) {
        w->columns = cue_list_columns;
        w->title_height = 20;
        w->row_height_nominal = w->row_height = 30;
        for (uint32_t k = 0; k < cue_list_columns; ++k)
            w->column_widths[k] = w->column_min_widths[k] = column_kinds[cue_stack_column_kind(st.column_mode, k)].width;
        w->frozen_columns = 3;
    } else {
        // Three columns for the defaults (name, single cue, multi-cue), two for the options (name,
        // setting), and seven for the timecode view, which has to agree with
        // timecode_view_columns.
        w->columns = view == cue_view_defaults ? 3 : view == cue_view_options ? 2 : 7;
        w->title_height = view == cue_view_timecode ? 20 : 80;
        w->row_height_nominal = w->row_height = view == cue_view_timecode ? 16 : 20;
        if (view != cue_view_timecode) {
            w->column_widths[0] = w->column_min_widths[0] = 200;
            w->column_widths[1] = w->column_min_widths[1] = 100;
            w->column_widths[2] = w->column_min_widths[2] = 100;
        }
        // The page number is shared by both option views. Page 9, reached in the defaults, has no
        // tab among the eight here, so the options view goes back to the first page.
        if (view == cue_view_options && st.options_page > 7) st.options_page = 0;
        if (view != cue_view_timecode) {
            // The options view offers the first eight option tabs, the defaults all twelve.
            w->tab_count = view == cue_view_options ? 8 : 12;
            for (int k = 0; k < w->tab_count; ++k) {
                std::snprintf(w->tab_texts[k], sizeof w->tab_texts[k], "%s", translate_text(option_tabs[k], 40));
                w->tab_icons[k] = option_tab_codes[k];
                w->tab_flags[k] = 0;
            }
        }
    }
    w->flags |= window_flag_column_headings;
    // The rows of the old view no longer apply; the next cue_stack_draw_title counts them anew.
    w->item_count = w->rows = 0;
    w->repaint_all = 1;
    // With no stack remembered as drawn, the next redraw takes a shown stack for a new one and, if
    // display_current is on, brings its current step into view.
    st.last_drawn = nullptr;
    if (!quiet) {
        cue_stack_relabel_buttons(id);
        mark_window_dirty(id);
    }
}

void cue_stack_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    CueStackWindowState& st = cue_stack_window_state(id);
    const uint16_t view = w->view & 0xff;
    uint32_t rows = 0;
    // One row more than there are steps, for the closing row with the release time: 5 steps give 6
    // rows. An empty stack gets no rows at all, not even the closing one.
    if (view == cue_view_list) rows = st.shown && st.shown->step_count ? st.shown->step_count + 1u : 0u;
    else if (view == cue_view_options) rows = st.shown ? page_rows(st.options_page, cue_stack_last_stack_option) : 0;
    else if (view == cue_view_defaults) rows = page_rows(st.options_page, cue_stack_option_ids - 1);
    else if (view == cue_view_timecode) rows = timecode_view_rows(id);
    if (view == cue_view_timecode && st.shown != st.last_drawn) w->repaint_all = 1;
    for (int k = 0; k < w->tab_count; ++k) w->tab_active[k] = k == st.options_page;
    // The counts are set before anything scrolls, because keep_row_in_view checks its row against
    // item_count.
    w->rows = rows;
    w->item_count = rows * w->columns;
    if (view == cue_view_list && st.display_current && st.shown) {
        // A newly shown stack, and the redraw after it (when the rows have their sizes), bring
        // its current step into view. One flag for both windows.
        static bool check_again = false;
        if (st.shown != st.last_drawn || check_again) {
            // On the first draw of a new stack this becomes true and the row is brought into view.
            // On the second draw the stacks match, so it turns false, yet the body has still run
            // once more. The third draw skips it.
            check_again = st.shown != st.last_drawn;
            keep_row_in_view(id, st.shown->current_step);
        }
    }
    if (view == cue_view_timecode && st.display_current) follow_timecode_event(id);
    // After a stack or page with fewer rows comes up, the cursor or the first item can lie past
    // the end; then both go back to the top. This also covers an empty window, where the count is
    // 0.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    expire_tap_tempo(st.taps);
    cue_stack_refresh_encoder_legends(id);
    // Cleared for all views, so that no title of a former view stays over a column the present one
    // does not name; the timecode view gets no titles from here.
    for (int k = 0; k < window_titled_columns; ++k) w->column_titles[k][0] = 0;
    if (view == cue_view_list) {
        for (uint32_t k = 0; k < cue_list_columns; ++k)
            std::snprintf(w->column_titles[k], 40, "%s", column_kinds[cue_stack_column_kind(st.column_mode, k)].title);
    } else if (view != cue_view_timecode) {
        const char* const titles[3] = {"Option", view == cue_view_defaults ? "Single Cue" : "Setting",
                                       "Multi-Cue Cue Stack"};
        for (uint32_t k = 0; k < w->columns; ++k) std::snprintf(w->column_titles[k], 40, "%s", titles[k]);
    }
    const char* base = id == cue_stack_info_window_id ? "CUE STACK INFO" : "CUE STACK";
    char title[200];
    // Tested before the shown stack, because the defaults can be open without one. Recording comes
    // before the plain name, so while it runs the title shows the stack's number and not its name.
    if (view == cue_view_defaults) std::snprintf(title, sizeof title, "%s", "CUE STACK (Defaults)");
    else if (!st.shown) std::snprintf(title, sizeof title, "%s", base);
    else if (id == cue_stack_window_id && st.tc_record)
        std::snprintf(title, sizeof title, "%s (CS%i) TIMECODE RECORD", base, int(st.shown->number));
    else if (st.shown->name[0]) std::snprintf(title, sizeof title, "%s (CS%i: %.15s)", base, int(st.shown->number), st.shown->name);
    else std::snprintf(title, sizeof title, "%s (CS%i)", base, int(st.shown->number));
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
    // Set last, since the repaint and scroll tests above compare the shown stack with the one from
    // the draw before.
    st.last_drawn = st.shown;
}

void cue_stack_item_text(int id, uint32_t item, WindowCell* cell) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return;
    CueStackWindowState& st = cue_stack_window_state(id);
    const uint32_t row = item / w->columns, column = item % w->columns;
    const uint16_t view = w->view & 0xff;
    if (view == cue_view_list) {
        // The comparison includes step_count itself, which lets the closing row through to
        // list_cell.
        if (st.shown && row <= st.shown->step_count) list_cell(id, st, row, column, cell);
        return;
    }
    if (view == cue_view_timecode) {
        timecode_view_cell(id, item, cell);
        return;
    }
    const bool defaults = view == cue_view_defaults;
    // The defaults are drawn without a stack; the options view has nothing to show then.
    if (!defaults && !st.shown) return;
    const uint32_t last = defaults ? cue_stack_option_ids - 1 : cue_stack_last_stack_option;
    if (row >= page_rows(st.options_page, last)) return;
    const uint32_t option = cue_stack_page_first(st.options_page) + row;
    const CueStackOption& o = cue_stack_option(option);
    char text[64] = "";
    if (o.kind == option_kind_section) {
        // A heading or a blank line across the row.
        cell->cell_flags |= 0x21;
        if (column == 0) put(cell, o.name);
        return;
    }
    cell->cell_flags |= 0x01;
    // In the defaults view column 2 reads the multi-cue defaults and column 1 the single-cue ones;
    // in the options view the value is the shown stack's.
    if (column == 0) std::snprintf(text, sizeof text, "%s", o.name);
    else option_text(st.shown, option, defaults ? (column == 2 ? 2 : 1) : 0, text, sizeof text);
    put(cell, text);
    cell->colour = column == 0 ? 3 : 2;
}

int cue_stack_set_item(int id, uint32_t item) { return cue_stack_set_value(id, item); }

int cue_stack_set_value(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return item_op_failed;
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    const uint32_t row = item / w->columns, column = item % w->columns;
    const uint16_t view = w->view & 0xff;
    // The defaults need no stack: column 1 holds the single-cue defaults, column 2 the multi-cue.
    const uint32_t option = cue_stack_page_first(st.options_page) + row;
    // The column and row tests come before the call in the same condition, so a SET on the name
    // column or past the page's last row changes nothing and fails.
    if (view == cue_view_defaults)
        return column > 0 && row < page_rows(st.options_page, cue_stack_option_ids - 1) &&
                       set_default_option(option, column == 2 ? 2 : 1)
                   ? item_op_done
                   : item_op_failed;
    if (!s) return item_op_failed;
    // The window's first-item state is passed on, so the timecode view can tell the first item of
    // a selection from those that follow it.
    if (view == cue_view_timecode) return timecode_view_set(id, item, (w->state & window_first_item) != 0) ? item_op_done : item_op_failed;
    if (view == cue_view_options) {
        // set_cue_stack_option takes a step word by reference; this throwaway one receives
        // whatever would be written there and is then dropped.
        uint32_t no_step_word = 0;   // the step options are the defaults' alone
        if (column != 1 || row >= page_rows(st.options_page, cue_stack_last_stack_option) ||
            !set_cue_stack_option(option, s->option_word_1, no_step_word, s->option_word_7, s->option_word_9, *s, s, 0))
            return item_op_failed;
        // A 0 here does not undo the option: it has been written and is pushed below, and the
        // failed result only says that the playback must be activated again first.
        const int taken = cue_stack_option_changed(id, option);
        cue_stack_window_push_stack(id);
        // "Flash always swaps" and its kin decide what each loaded playback's first button does.
        refresh_playback_button_modes();
        mark_window_dirty(14);
        mark_window_dirty(26);
        return taken ? item_op_done : item_op_failed;
    }
    // The closing row passes this test, since row may equal step_count, and its field goes to
    // cue_stack_set_field. It has no cue id, so that column refuses it below.
    if (view != cue_view_list || row > s->step_count) return item_op_failed;
    if (!cue_stack_list_edit_allowed()) return item_op_failed;
    const int kind = cue_stack_column_kind(st.column_mode, column);
    if (kind == kind_cue_id) return row < s->step_count ? cue_stack_set_cue_id(id, s, row) : item_op_failed;
    return cue_stack_set_field(id, s, row, kind);
}

int cue_stack_remove_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return item_op_failed;
    CueStack* s = cue_stack_window_state(id).shown;
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (s && (w->view & 0xff) == cue_view_timecode) {
        // One event per chosen row; the rows below move up as events go.
        static uint32_t removed = 0;
        // The count lives across calls, because the window asks for the chosen items one after
        // another; the first item of a selection starts it again.
        if (w->state & window_first_item) removed = 0;
        if ((w->state & window_selection) && column != w->range_anchor % w->columns) return item_op_done;
        // With rows 3, 4 and 5 chosen, the calls remove row 3 three times: 3 - 0, 4 - 1 and 5 - 2.
        // The test of row against removed keeps the unsigned difference from wrapping.
        if (row < removed || !timecode_view_remove(id, (row - removed) * w->columns)) return item_op_failed;
        ++removed;
        return item_op_done;
    }
    // The closing row is not a step and cannot be removed.
    if (!s || (w->view & 0xff) != cue_view_list || row >= s->step_count) return item_op_failed;
    const bool range = (w->state & window_selection) != 0;
    char question[200];
    if (range) {
        const uint32_t last = s->step_count - 1;
        // The range may have been drawn in either direction and may take in the closing row, so
        // its ends are sorted and limited to the last step before their ids are read.
        const uint32_t a = std::min(std::min(w->range_anchor, w->range_end) / w->columns, last);
        const uint32_t b = std::min(std::max(w->range_anchor, w->range_end) / w->columns, last);
        std::snprintf(question, sizeof question, "Remove Cue ids %2.2f to %2.2f.  Are you sure?", s->steps[a].cue_id,
                      s->steps[b].cue_id);
    } else if (const Cue* c = s->steps[row].cue_number <= max_cue_number ? cue_table[s->steps[row].cue_number] : nullptr) {
        std::snprintf(question, sizeof question, "Remove Cue id %2.2f %.15s.  Are you sure?", s->steps[row].cue_id,
                      c->name);
    } else {
        std::snprintf(question, sizeof question, "%s", "Remove Cue.  Are you sure?");
    }
    const int answer = confirm_window_action(id, question);
    // Nothing is removed until the question has been answered with item_op_done; any other result
    // goes back to the window system as it is.
    if (answer != item_op_done) return answer;
    // One removal per chosen row: only the column the range began in acts.
    if (range && column != w->range_anchor % w->columns) return item_op_done;
    const int removed = delete_stack_step(s, row);
    // Removing the last step can leave the current step one past the end: with 4 steps and current
    // step 3, one removal leaves 3 steps, and the current step goes to 0. The playbacks' own
    // positions are clamped next, before the stack is pushed.
    if (s->current_step >= s->step_count) s->current_step = 0;
    clamp_playback_steps();
    cue_stack_window_push_stack(id);
    return removed ? item_op_done : item_op_failed;
}

int cue_stack_move_item(int id, uint32_t destination, uint32_t source) {
    uint32_t from = 0, to = 0;
    // Null when the two items do not make a valid pair of rows, and then nothing is moved.
    CueStack* s = cue_stack_pair_rows(id, destination, source, from, to);
    if (!s) return item_op_failed;
    CueStackWindowState& st = cue_stack_window_state(id);
    // Taken out and put in again with an id that fits its new place.
    const int moved = move_stack_step(s, from, to, 0, false);
    // A step taken from above its destination lets the rows between close up by one. When rows 2
    // and 3 go to row 8, the old row 3 is at 2 after the first move and the old row 8 is at 7, so
    // both offsets go down by one. A step moved upwards does not shift them this way.
    if (moved && from < to) --st.source_offset, --st.destination_offset;
    fix_step_ids(s);
    cue_stack_window_push_stack(id);
    for (int other : {16, 13, 17}) mark_window_dirty(other);
    return moved ? item_op_done : item_op_failed;
}

int cue_stack_tap(int id) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    if (!s) return 0;
    const uint64_t period = tapped_step_period(st.taps, s);
    // A period of 0 means the taps do not give a tempo yet, and the stack keeps its step time.
    if (period == 0) return 0;
    // Limited before the cast, as a longer 64-bit period would otherwise wrap to a short step
    // time.
    s->chase_step_ms = uint32_t(std::min<uint64_t>(period, UINT32_MAX));
    cue_stack_window_push_stack(id);
    return 1;
}

namespace {

// Steps are copied and moved onto a row's first cell only: Enter on another cell of the list says
// so, and the COPY or MOVE waits for its destination.
bool destination_outside_status_column(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w || !w->columns || (w->view & 0xff) != cue_view_list) return false;
    // Both conditions are needed: a COPY or MOVE is under way, and it has reached the point where
    // it wants its destination step. Choosing the source from another column is not stopped here.
    if (!(command_mode & (mode_copy | mode_move)) || !(command_mode & mode_destination_step)) return false;
    if (w->cursor % w->columns == 0) return false;
    post_command_line_message("Select the destination in the Status column", true);
    return true;
}

}  // namespace

int cue_stack_window_proc(int id, int message, uint16_t code, int parameter) {
    CueStackWindowState& st = cue_stack_window_state(id);
    if (message == message_focus) {
        cue_stack_relabel_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    // Each command returns by itself; most return 1 whatever came of them, and only Enter hands
    // back a result of its own.
    switch (code) {
    case command_key:
        if ((parameter & 0xffff) == 13) {
            // A waiting question gets the Enter only when no command mode is active, so a command
            // the user has begun goes ahead of it.
            if (!command_mode_active() && st.pending) return cue_stack_dialog_answer(id);
            // Enter with no command counts as SET on the selection.
            if (!command_mode_active()) command_mode |= mode_set;
            int result = 1;
            // RECORD with a number typed makes or records that step and does not go through the
            // selection; text that does not begin with a digit takes the ordinary way below.
            if ((command_mode & mode_record) && command_line_text[0] >= '0' && command_line_text[0] <= '9')
                result = cue_stack_record_typed_step(id) ? 1 : 0;
            else if (!destination_outside_status_column(id))
                apply_command_to_selection(id, uint32_t(parameter));
            // The SET stays while a question of the window waits for its answer.
            if (!(console_window(id)->state & window_confirm_pending)) command_mode &= uint16_t(~mode_set);
            mark_windows_14_26_dirty();
            mark_window_dirty(12);
            mark_window_dirty(31);
            return result;
        } else if ((parameter & 0xffff) == 186) {
            st.locked = 0;
        }
        return 1;
    case command_soft_button:
    case command_held_released: cue_stack_soft_button(id, parameter); return 1;
    case command_encoder: cue_stack_encoder_turned(id, parameter); return 1;
    case command_layout_value:
        // The parameter packs two values: the low byte is the view and the four bits above it the
        // column mode. 0x203 gives view 3 with column mode 2; modes above 4 fall back to 0.
        st.column_mode = uint16_t((parameter >> 8) & 0xf);
        if (st.column_mode > 4) st.column_mode = 0;
        cue_stack_set_view(id, uint16_t(parameter & 0xff), 0);
        return 1;
    case command_operation_pending:
        if (st.shown) {
            // The window is set to the stack it already shows and marked as chosen, which
            // command_operation_done looks for when it ends the choice.
            cue_stack_window_show_stack(id, st.shown->number);
            st.chosen = 1;
        }
        return 1;
    case command_cursor_moved: cue_stack_refresh_encoder_legends(id); return 1;
    case command_cancel:
        // The call is a toggle, so it is made only while recording is on, and before the shown
        // stack is cleared.
        if (st.tc_record) cue_stack_toggle_tc_record(id);
        st.shown = nullptr;
        st.pending = 0;
        return 1;
    case command_operation_done:
        if (st.chosen) cue_stack_window_end_choose(id);
        return 1;
    case command_column_header:
        // The parameter is the tab's position, which is also the options page;
        // cue_stack_draw_title marks the tab with the same number as active.
        st.options_page = uint16_t(parameter);
        invalidate_window(id);
        return 1;
    case command_column_left_key:
        if (st.options_page > 0) --st.options_page;
        mark_window_dirty(id);
        return 1;
    case command_column_right_key:
        // The tab count is the limit: page 7 is the last in the options view and page 11 in the
        // defaults. The list and timecode views have no tabs, so the page does not move up there.
        if (st.options_page + 1 < console_window(id)->tab_count) ++st.options_page;
        mark_window_dirty(id);
        return 1;
    default: return 1;
    }
}

void cue_stack_window_show_options(int id, int on) { cue_stack_set_view(id, on ? cue_view_options : cue_view_list, 0); }

void cue_stack_window_end_choose(int id) {
    CueStackWindowState& st = cue_stack_window_state(id);
    st.locked = 0;
    st.chosen = 0;
    // The button gets its plain label back only if it still belongs to this window; another window
    // may have taken it over in the meantime.
    if (soft_button_owner(203, id) == id) set_soft_button(203, "CHOOSE", "CUE STACK", "", id, 203, 258);
    mark_window_dirty(id);
}

void cue_stack_window_follow_step(int id, uint16_t playback) {
    CueStackWindowState& st = cue_stack_window_state(id);
    ConsoleWindow* w = console_window(id);
    // The window follows only a playback that holds the stack it shows, so steps of other
    // playbacks leave it alone.
    if (!w || !st.shown || playback >= playback_count || playback_state.stack[playback] != st.shown) return;
    const uint16_t view = w->view & 0xff;
    if (view == cue_view_list && w->columns) {
        const uint32_t visible = w->visible_rows;
        // If all the steps fit in the visible rows there is no need to scroll, and only the redraw
        // below remains.
        if (st.display_current && st.shown->step_count > visible) {
            // The cursor moves once the step nears the edge of the rows shown, or leaves them.
            const uint32_t row = st.shown->current_step, first_row = w->first_item / w->columns;
            // With first row 10 and 12 rows visible, rows 13 to 18 count as the middle and the
            // window stays put. Row 19 is within three rows of the lower edge and scrolls, as does
            // any row outside the window.
            const bool middle = row >= first_row + 3 && row + 3 < first_row + visible;
            if (!middle) window_scroll_with_context(id, row * w->columns);
        }
        mark_window_dirty(id);
    } else if (view == cue_view_timecode && playback_state.active[playback] && st.display_current) {
        // The redraw is enough here, as cue_stack_draw_title itself brings the event the clock has
        // reached into view.
        mark_window_dirty(id);
    }
}

// Both windows are tried, since each can show a stack of its own; one that shows another stack
// ignores the call.
void cue_stack_windows_follow_step(uint16_t playback) {
    for (int id : {cue_stack_window_id, cue_stack_info_window_id}) cue_stack_window_follow_step(id, playback);
}

// Looks in the main window only, and only while it shows the cue list. The result 1 covers two
// cases when exact is 0: a step with that id, or the place where one would go. The index is
// optional and is not written when 0 is returned.
int cue_stack_window_find_step(float cue_id, uint32_t* index, int exact) {
    const ConsoleWindow* w = console_window(cue_stack_window_id);
    if (!w || (w->view & 0xff) != cue_view_list) return 0;
    const CueStack* s = cue_stack_window_state(cue_stack_window_id).shown;
    if (!s) return 0;
    for (uint32_t i = 0; i < s->step_count; ++i)
        if (cue_id_equal(s->steps[i].cue_id, cue_id)) {
            if (index) *index = i;
            return 1;
        }
    if (exact) return 0;
    // Without a match the place is before the first step with a larger id: 2.5 among 1, 2 and 3
    // gives index 2. An id above all others, or id 0, gives step_count, the end of the stack.
    uint32_t at = s->step_count;
    if (cue_id != 0)
        for (uint32_t i = 0; i < s->step_count; ++i)
            if (s->steps[i].cue_id > cue_id) {
                at = i;
                break;
            }
    if (index) *index = at;
    return 1;
}
