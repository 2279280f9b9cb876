/*
 * Runs a window with three views: a list of 500 macros, the steps of one macro, and the automation
 * entries. Each callback first asks which view is on; the list is handled here, while steps and
 * automation go to their own helpers. Moving the cursor in the list sets window_state.chosen, and
 * the step view then works on that macro. A redraw sets the item counts and titles from the macro
 * table, so edits change the table and then mark the window dirty.
 */
#include "console/cues/macro_window.h"

#include <cstdio>
#include <cstring>

#include "console/cues/automation_list.h"
#include "console/cues/macro_window_steps.h"
#include "core/files/icon_files.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/status_line.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/show_link_seam.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

// Handed to start_key_macro_recording for each recording begun from the macro list.
uint32_t key_macro_default_timing = 0;

namespace {

MacroWindowState window_state;
// List items count from 0 and macros from 1, so items 0 to 499 stand for macros 1 to 500. This is
// why item + 1 appears wherever the macro table is used.
constexpr uint32_t macro_items = 500;
constexpr uint16_t list_flags = window_flag_size_to_text | window_flag_column_headings;

// The view is the low byte of the window's view word; the high byte holds something else and must
// be masked off. A missing window reads as view 0.
uint16_t view_of(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? uint16_t(w->view & 0xff) : 0;
}

// May be null when the chosen number has no macro, so callers test the result.
KeyMacro* chosen_macro() { return key_macro(uint32_t(window_state.chosen)); }

// Empties all titles before writing the new ones, so going from nine automation titles to three
// list titles leaves none behind. The list must not hold more than window_titled_columns entries,
// as the loop does not count.
void put_titles(ConsoleWindow* w, std::initializer_list<const char*> titles) {
    for (int k = 0; k < window_titled_columns; ++k) w->column_titles[k][0] = 0;
    int k = 0;
    for (const char* t : titles) std::snprintf(w->column_titles[k++], 40, "%s", t);
}

// Describes the chosen macro in the message band: nothing for a number outside 1 to 500, unused
// for an empty place, otherwise its step count and keys. The two key names start out empty, so a
// macro without a modifier or trigger shows a blank there, and the plus sign comes only with a
// modifier.
void info_text(ConsoleWindow* w) {
    const KeyMacro* m = chosen_macro();
    if (window_state.chosen < 1 || window_state.chosen > int(macro_items)) {
        w->message[0] = 0;
    } else if (!m) {
        std::snprintf(w->message, sizeof w->message, "MACRO %i unused", int(window_state.chosen));
    } else {
        char first[key_name_size] = "", key[key_name_size] = "";
        if (m->modifier_kind) key_step_name(m->modifier_kind, m->modifier_code, first);
        if (m->trigger_kind) key_step_name(m->trigger_kind, m->trigger_code, key);
        std::snprintf(w->message, sizeof w->message, "MACRO %i programmed %i steps, assigned to %s%s%s",
                      int(m->number), int(m->step_count), first, m->modifier_kind ? "+" : "", key);
    }
    w->flags |= window_flag_message_band;
}

// Item 0 is shown as M1. The cell is fully reset before the macro is looked up, because an empty
// place returns early and must not keep the name or icon of an earlier macro.
void list_entry(uint32_t item, WindowCell* cell) {
    cell->cell_flags |= cell_drawn;
    std::snprintf(cell->text1, sizeof cell->text1, "M%u", item + 1);
    cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    cell->cell_flags &= uint16_t(~cell_picture);
    const KeyMacro* m = key_macro(item + 1);
    if (!m) return;
    const bool running = (m->run_flags & macro_running) != 0;
    // Colour 0 is an empty place, 1 a running macro and 2 one that stands still. A running macro
    // also shows its position, such as (3/8), in place of the plain step count (8).
    cell->colour = running ? 1 : 2;
    if (running) std::snprintf(cell->text2, sizeof cell->text2, "(%u/%i)", m->next_step, int(m->step_count));
    else std::snprintf(cell->text2, sizeof cell->text2, "(%i)", int(m->step_count));
    std::snprintf(cell->text3, sizeof cell->text3, "%.15s", m->name);
    // The list shows an icon behind the entry when the macro has one (kept in its spare word).
    if (m->word) {
        cell->media = m->word;
        cell->cell_flags |= cell_picture;
    }
}

bool recorder_busy() { return key_macro_recording || key_macro_assigning; }

// MOVE and COPY of whole macros share their checks.
int macro_transfer_checked(uint32_t destination, uint32_t item) {
    if (item >= macro_items || destination >= macro_items) return 0;
    const KeyMacro* source = key_macro(item + 1);
    // While a macro is being recorded or assigned, or the source is running, the transfer is
    // refused without a message, before the table is looked at any further.
    if (recorder_busy() || (source && (source->run_flags & macro_running))) return 0;
    if (!source) {
        post_command_line_message("Source macro empty", true);
        return 0;
    }
    // A macro never overwrites another one, and moving or copying a macro onto itself is refused
    // here as well, since its own place is not empty.
    if (key_macro(destination + 1)) {
        post_command_line_message("Destination macro not empty", true);
        return 0;
    }
    return 1;
}

// Starts recording into the place under the item. An existing macro is replaced only after a yes;
// any other answer goes back to the caller unchanged. In the step and automation views it does
// nothing and returns 1.
int record_item(int id, uint32_t item) {
    if (view_of(id) != macro_view_macros) return 1;
    if (item >= macro_items || key_macro_recording) return 0;
    const uint16_t number = uint16_t(item + 1);
    if (KeyMacro* old = key_macro(number)) {
        const int answer = confirm_window_action(id, "Replace macro.  Are you sure?");
        if (answer != 1) return answer;
        free_key_macro(old);
        // The place is cleared right after the macro is freed, so that no lookup by number can
        // find the released record.
        key_macro_table[number] = nullptr;
    }
    if (!start_key_macro_recording(number, key_macro_default_timing, -1, uint32_t(window_state.record_options)))
        return 0;
    macro_soft_buttons(id);
    return 1;
}

// Writes the command line into the item. In the list this is the macro's name, cut to 15
// characters, or its icon while command_state.set_icon is on; an empty place takes neither.
int set_item(int id, uint32_t item) {
    const ConsoleWindow* w = console_window(id);
    const uint16_t view = view_of(id);
    if (view == macro_view_data)
        return set_key_macro_step_value(item, uint32_t(window_state.chosen), key_macro_step_columns,
                                        window_state.relative_edit, w && (w->state & window_first_item));
    if (view == macro_view_autom) return automation_set_item(item);
    if (item >= macro_items) return 0;
    KeyMacro* m = key_macro(item + 1);
    if (!m) return 0;
    if (command_state.set_icon) {
        m->word = icon_id_from_file_name(QString::fromUtf8(command_line_text));
    } else {
        std::snprintf(m->name, sizeof m->name, "%.15s", command_line_text);
        key_macro_changed(m);
    }
    mark_window_dirty(id);
    return 1;
}

// Moves steps within the chosen macro or a whole macro to another number, depending on the view.
// Automation entries cannot be moved.
int move_item(int id, uint32_t destination, uint32_t item) {
    const uint16_t view = view_of(id);
    if (view == macro_view_autom) return 0;
    if (view == macro_view_data) {
        const ConsoleWindow* w = console_window(id);
        const uint32_t c = key_macro_step_columns;
        // Without a selection, or with one kept as separate bits, the item moves as a single step.
        // Only a plain range from anchor to end goes on to the block move.
        if (!w || !window_has_selection(id) || w->selection_bits)
            return move_key_macro_steps(uint16_t(window_state.chosen), item / c, destination / c, 1);
        // A block: moved once, on the first item of the range.
        const uint32_t a = w->range_anchor / c, b = w->range_end / c;
        // The range may have been drawn in either direction, so the rows are sorted first. With 7
        // columns, anchor 16 and end 37 are rows 2 and 5, which gives low 2 and a count of 4.
        const uint32_t low = a < b ? a : b, high = a < b ? b : a;
        // The window calls this for the items of the range, but the block must move once. In the
        // example above only item 16 does the work, and the others report success without moving
        // anything.
        if (item / c != low || item % c != (w->range_anchor < w->range_end ? w->range_anchor : w->range_end) % c)
            return 1;
        return move_key_macro_steps(uint16_t(window_state.chosen), low, destination / c, high - low + 1);
    }
    // In the list the checks guarantee a source that exists and a free destination before the
    // macro is renumbered.
    if (!macro_transfer_checked(destination, item)) return 0;
    // The renumbering tells the others the old number is gone.
    return renumber_key_macro(uint16_t(item + 1), uint16_t(destination + 1));
}

// Copies a whole macro into an empty place, or an automation entry through its helper. Steps
// cannot be copied and give 0.
int copy_item(int id, uint32_t destination, uint32_t item) {
    const uint16_t view = view_of(id);
    if (view == macro_view_autom) return automation_copy_item(destination, item);
    if (view == macro_view_data || !macro_transfer_checked(destination, item)) return 0;
    const KeyMacro* source = key_macro(item + 1);
    KeyMacro* m = new_key_macro(source->step_count);
    if (!m) return 0;
    // The new macro's own step buffer is remembered because copying the record overwrites the
    // pointer with the source's. Put back afterwards, it leaves each macro with its own steps, so
    // freeing or editing one cannot touch the other.
    KeyMacroStep* steps = m->steps;
    *m = *source;
    m->steps = steps;
    if (source->step_count) std::memcpy(steps, source->steps, sizeof(KeyMacroStep) * source->step_count);
    // Everything else in the record, such as the name, trigger and icon, comes from the source.
    // Number, run state and counter must be the copy's own: it starts as a stopped macro at step
    // 0.
    m->number = uint16_t(destination + 1);
    m->run_flags = 0;
    m->next_step = 0;
    m->change_counter = 1;
    key_macro_table[destination + 1] = m;
    key_macro_changed(m);
    mark_window_dirty(id);
    return 1;
}

// Removes a step, an automation entry or, after a yes, a whole macro. Any other answer is returned
// as it is and nothing changes.
int remove_item(int id, uint32_t item) {
    const uint16_t view = view_of(id);
    if (view == macro_view_data)
        return delete_key_macro_step(uint16_t(window_state.chosen), item / key_macro_step_columns);
    if (view == macro_view_autom) return automation_remove_item(item);
    if (item >= macro_items || !key_macro(item + 1)) return 0;
    const int answer = confirm_window_action(id, "Remove macro.  Are you sure?");
    if (answer != 1) return answer;
    // Looked up again after the question, so that what is freed is the macro the table holds now
    // and not one found before the operator answered.
    KeyMacro* m = key_macro(item + 1);
    if (!m) return 0;
    // The removal is sent first, then the record is freed and its place cleared.
    send_remove_key_macro(item + 1);
    free_key_macro(m);
    key_macro_table[item + 1] = nullptr;
    mark_window_dirty(id);
    return 1;
}

// Selecting in the list runs the macro at once and returns 0, also for an empty place. In the
// other views it only asks for the data windows to be redrawn and returns 1.
int select_item(int id, uint32_t item) {
    if (view_of(id) != macro_view_macros) {
        mark_data_windows_dirty();
        return 1;
    }
    if (item < macro_items && key_macro(item + 1)) trigger_key_macro(uint16_t(item + 1), false, -1);
    return 0;
}

// The list asks for a name by keyboard; the other two views let their helpers choose the prompt
// from the cell at the cursor.
int edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, int* value,
                char* text) {
    (void)value;
    (void)text;
    const ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    const uint16_t view = view_of(id);
    if (view == macro_view_data)
        return key_macro_step_prompt_checked(kind, prompt, list, count, choice, w->cursor,
                                             uint32_t(window_state.chosen), key_macro_step_columns);
    if (view == macro_view_autom) return automation_prompt(kind, prompt, list, count, choice, w->cursor);
    *kind = 0;
    std::snprintf(prompt, 200, "%s", "Enter name");
    return 1;
}

void help_topic(int id, char* topic) {
    std::snprintf(topic, 200, "%s", view_of(id) == macro_view_autom ? "Automation" : "Keyboard Macros");
}

}  // namespace

MacroWindowState& macro_window_state() { return window_state; }

void macro_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "MACROS");
    w->kind = 0;
    w->title_height = 30;
    w->view_count = 3;
    w->view_names = nullptr;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &macro_window_draw_title;
    c.itemText = &macro_window_item_text;
    c.windowProc = &macro_window_proc;
    c.recordItem = &record_item;
    c.setItem = &set_item;
    c.moveItem = &move_item;
    c.copyItem = &copy_item;
    c.removeItem = &remove_item;
    c.selectItem = &select_item;
    c.editPrompt = &edit_prompt;
    c.helpTopic = &help_topic;
    // The state is reset before the view is set, because macro_window_set_view stores the view in
    // it.
    window_state = MacroWindowState{};
    w->view = 0;
    macro_window_set_view(id, macro_view_macros, 0);
}

// Sets the layout for a view and refuses numbers past the automation view. It does not count rows
// or redraw by itself: macro_window_draw_title does the counting, and the layout command marks the
// window dirty after calling this.
void macro_window_set_view(int id, uint16_t view, int argument) {
    (void)argument;
    ConsoleWindow* w = console_window(id);
    if (!w || view > macro_view_autom) return;
    if ((w->view & 0xff) != view) switch_window_view(id, w->view & 0xff, view);
    window_state.view = view;
    // Only the low byte changes, so the rest of the view word survives.
    w->view = uint16_t((w->view & 0xff00) | view);
    w->repaint_all = 1;
    w->rebuild_cells = 1;
    if (view == macro_view_macros) {
        w->kind = 0;
        // The list is drawn as larger cells without column headings, so the flags the two tables
        // set have to be taken off again when coming back from them.
        w->flags &= uint16_t(~list_flags);
        w->title_height = 30;
        w->row_height_nominal = w->row_height = 39;
        return;
    }
    static const uint16_t data_widths[7] = {30, 120, 120, 120, 120, 60, 60};
    w->kind = 1;
    w->flags |= list_flags;
    w->columns = view == macro_view_data ? key_macro_step_columns : automation_columns;
    w->title_height = 20;
    w->row_height_nominal = w->row_height = view == macro_view_data ? 16 : 20;
    for (int k = 0; k < window_max_columns; ++k) {
        // Step columns past the seventh get 60. In the automation view column 8, the description,
        // gets 100 and the others 50.
        const uint16_t width = view == macro_view_data ? (k < 7 ? data_widths[k] : 60) : (k == 8 ? 100 : 50);
        w->column_widths[k] = w->column_min_widths[k] = width;
    }
}

// Sets the item count that the other callbacks work with, then the titles and messages. The list
// always has 500 items, the step view one row per step or none without a macro, and the automation
// view one row more than its entries.
void macro_window_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const uint16_t view = view_of(id);
    if (view == macro_view_macros) {
        w->item_count = macro_items;
        put_titles(w, {"Macro", "Name", "Steps"});
    } else {
        const KeyMacro* m = chosen_macro();
        w->rows = view == macro_view_data ? (m ? m->step_count : 0u) : automation_count() + 1;
        w->item_count = w->rows * w->columns;
        if (view == macro_view_data) put_titles(w, {"Step", "Time", "Type", "Item", "Action", "P1", "P2"});
        else put_titles(w, {"Type", "P1", "P2", "P3", "Function", "F1", "F2", "F3", "Description"});
    }
    // If the list has become shorter than the cursor or the first visible item, both go back to 0,
    // so neither points past the end.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    if (view != macro_view_data) info_text(w);
    else w->message[0] = 0;
    // The legends follow the record option and the cursor's step on every redraw.
    if (soft_button_owner_window == id) macro_encoder_legends(id);
    const KeyMacro* m = chosen_macro();
    char title[200] = "MACRO";
    // The order decides which state is named when several are on: inserting comes before
    // recording, and recording before assigning. The macro's own name appears only when none of
    // them is on.
    if (key_macro_inserting) std::snprintf(title, sizeof title, "%s", "MACRO (Inserting)");
    else if (key_macro_recording) std::snprintf(title, sizeof title, "%s", "MACRO (Recording)");
    else if (key_macro_assigning) std::snprintf(title, sizeof title, "%s", "MACRO (Assigning)");
    else if (view == macro_view_data && m) std::snprintf(title, sizeof title, "MACRO %i %s", int(m->number), m->name);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
}

// In the step view the cell is emptied and marked as not drawn before the helper fills it, so a
// cell the helper leaves alone stays blank. List items past the 500 macros are blanked in the same
// way.
void macro_window_item_text(int id, uint32_t item, WindowCell* cell) {
    const uint16_t view = view_of(id);
    if (view == macro_view_data) {
        cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
        cell->cell_flags &= uint16_t(~cell_drawn);
        key_macro_step_cell(cell, item, uint32_t(window_state.chosen), key_macro_step_columns);
    } else if (view == macro_view_autom) {
        automation_cell(cell, item);
    } else if (item < macro_items) {
        list_entry(item, cell);
    } else {
        cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
        cell->cell_flags &= uint16_t(~(cell_drawn | cell_picture));
    }
}

// Focus relabels the soft buttons, and commands are passed to their handlers; each path returns 1.
int macro_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == message_focus) {
        macro_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    ConsoleWindow* w = console_window(id);
    switch (code) {
    case command_key:
        if ((parameter & 0xffff) == 13) macro_dialog_answer(id);
        return 1;
    case command_soft_button:
    case command_held_released: macro_button(id, parameter); return 1;
    case command_encoder: macro_encoder_turned(id, parameter); return 1;
    case command_layout_value:
        macro_window_set_view(id, uint16_t(parameter & 0xff), 0);
        macro_soft_buttons(id);
        mark_window_dirty(id);
        return 1;
    case command_cursor_moved:
        // The chosen macro follows the cursor only in the list, where item 0 is macro 1. In the
        // step view the cursor walks through cells, and following it there would switch to another
        // macro in the middle of an edit.
        if (w && view_of(id) == macro_view_macros) window_state.chosen = int32_t(w->cursor + 1);
        mark_window_dirty(id);
        macro_soft_buttons(id);
        if (w) w->repaint_all |= 1;
        return 1;
    // Cancel drops the question that was waiting for an answer.
    case command_cancel: window_state.pending = 0; return 1;
    default: return 1;
    }
}
