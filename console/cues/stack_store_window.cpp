/*
 * Runs the window that stores cue stacks, where item n stands for cue stack n + 1. The item
 * callbacks registered in cue_stack_store_window_init work on the records in cue_stack_table, then
 * report the change and mark the windows that show it. Recording branches on record_mode:
 * record_new_step makes a new cue and stores it in the stack, while merge_into_stack changes cues
 * the stack already has. A multi-step sequence keeps its target in multi_step_stack, so later
 * recordings land in the same stack. The title line comes from cue_stack_usage_report, which
 * searches the pages first and the exec grids after them.
 */
#include "console/cues/stack_store_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_store_window.h"
#include "console/cues/exec_targets.h"
#include "console/cues/store_window.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/include_cue.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/show/show_link_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t stack_items = 2000;
constexpr size_t report_capacity = 190;
constexpr int programmer_window = 2, cue_stack_window = 14, playbacks_window = 17, exec_window = 27;
// Slots 0-9 of a page are the main playbacks; the slots from 10 on belong to the wings, 24 to a
// wing.
constexpr int main_playbacks = 10, wing_size = 24;

// True while the question asked by REMOVE UNUSED waits for its answer. The window procedure passes
// its address on, so that an answer can be matched to the question.
bool remove_unused_pending = false;

const StoreWindowLayout layout{"CUE STACK STORE", stack_items, 25, {"Cue Stack", "Name", "Steps"}};

const StoreButton buttons[] = {
    {204, "VIEW", "CUE STACK", 0x202},
    {205, "TEST", "CUE STACK", 0x002},
    {206, "RETEST", "CUE STACK", 0x002},
    {211, "REMOVE", "UNUSED", 0x002},
};

// Takes the number counted from one. Null stands for 0, for a number out of range and for a stack
// not recorded, so callers need a single test.
CueStack* stack_at(uint32_t s) { return s >= 1 && s <= max_cue_stack_number ? cue_stack_table[s] : nullptr; }
Cue* cue_at(uint32_t q) { return q >= 1 && q <= max_cue_number ? cue_table[q] : nullptr; }

// A playback that merely holds the stack does not count; it must be active as well.
bool on_active_playback(const CueStack* s) {
    for (uint16_t p = 0; p < playback_count; ++p)
        if (playback_state.active[p] && playback_state.stack[p] == s) return true;
    return false;
}

void mark_stack_windows() {
    mark_window_dirty(cue_store_window_id);
    mark_window_dirty(stack_store_window_id);
}

// A stack of one step whose cue has no name: the cue takes the stack's name.
void name_single_cue(const CueStack& s) {
    // A stack without a name has nothing to give, and a name the cue already has is kept.
    if (s.step_count != 1 || !s.name[0]) return;
    if (Cue* cue = cue_at(s.steps[0].cue_number); cue && !cue->name[0]) {
        // Names are copied whole from stack to cue here and from cue to stack in
        // cue_stack_store_copy, so the two arrays must stay the same size.
        std::memcpy(cue->name, s.name, sizeof cue->name);
        note_cue_changed(cue);
    }
}

// Common end of recording a new step and of adding a cue from CUE STORE. The flag is raised first,
// so the playback refresh already finds it set.
void stack_recorded(CueStack& s) {
    s.stack_flags |= stack_changed_flag;
    refresh_playback_stacks();
    cue_stack_changed(s.number);
    mark_stack_windows();
}

// The typed step a merge or remove went to, for the comment.
uint32_t merged_step = 0;

// record_mode is 1 for merge and 2 for remove; 0 is a plain recording.
const char* record_word() {
    return record_mode == 1 ? "Merged programmer with" : record_mode == 2 ? "Removed programmer from" : "Recorded";
}

// REC in merge or remove mode: the typed step's cue, or every step's once confirmed.
int merge_into_stack(int id, uint32_t s) {
    CueStack* stack = stack_at(s);
    if (!stack) return store_refuse("No Cue Stack to merge/remove with");
    uint32_t index = 0;
    float typed_id = 0;
    // A typed step narrows the operation to one cue and needs no confirmation. Its index is kept
    // in merged_step, from which cue_stack_store_record finds the cue id for its comment.
    if (command_line_text[0] && parse_step_number_text(s, &index, &typed_id)) {
        merged_step = index;
        const int done = record_into_cue(stack->steps[index].cue_number, 0);
        cue_stack_changed(s);
        return done ? item_op_done : item_op_failed;
    }
    // Scrolled into view before the question, so that the operator sees which stack is meant.
    window_item_visible(id, s - 1);
    const int answer = confirm_window_action(id, record_mode == 1 ? "Merge programmer with Cue Stack(s).  Are you sure?"
                                                                  : "Remove programmer from Cue Stack(s).  Are you sure?");
    if (answer != item_op_done) return answer;
    int result = item_op_done;
    // A cue that fails does not stop the rest; the failure is reported once the last step has been
    // tried. A stack without steps counts as done.
    for (uint32_t i = 0; i < stack->step_count; ++i)
        if (!record_into_cue(stack->steps[i].cue_number, 0)) result = item_op_failed;
    set_window_operation_message("Cues");
    cue_stack_changed(s);
    return result;
}

// Records the programmer into a free cue first and then stores that cue in the stack. If the
// second part fails the cue is removed again, otherwise it would be left behind belonging to no
// stack. Without a free cue number it ends before anything has changed.
int record_new_step(uint32_t s) {
    const uint32_t q = find_free_cue_number(1);
    if (!q) return item_op_failed;
    last_recorded_cue = uint16_t(q);
    if (!record_into_cue(q, 0)) {
        cue_stack_changed(s);
        return item_op_failed;
    }
    if (!store_cue_in_stack(s, q, false)) {
        remove_cue(q);
        return item_op_failed;
    }
    // Looked up only now, because stack s may not have existed before the cue was stored in it.
    CueStack* stack = cue_stack_table[s];
    name_single_cue(*stack);
    stack_recorded(*stack);
    return item_op_done;
}

// REC into stack s by the record mode: a new step, or the programmer merged into or taken out of
// its cues.
int cue_stack_record(int id, uint32_t s) { return record_mode ? merge_into_stack(id, s) : record_new_step(s); }

int test_from_window(int id, uint32_t s, bool retest) {
    // The level before and after the toggle tells what happened: from 0 to more is a start, 0
    // afterwards is a stop. A retest that leaves the stack under test is announced as one whatever
    // the level was before.
    const bool was_tested = get_stack_test_level(s) != 0;
    if (!toggle_test_cue_stack(s, retest)) return item_op_failed;
    const bool tested = get_stack_test_level(s) != 0;
    if (current_window_id() == id) {
        if (retest && tested) set_window_operation_message("Retesting Cue Stack");
        else if (tested && !was_tested) set_window_operation_message("Testing Cue Stack");
        else if (!tested) set_window_operation_message("Stopped testing Cue Stack");
    }
    return item_op_done;
}

void cue_stack_store_button(int id, int b) {
    const ConsoleWindow* w = console_window(id);
    // The cursor counts from zero and cue stacks from one. Without a window c is 0, which is no
    // stack number.
    const uint32_t c = w ? w->cursor + 1 : 0;
    switch (b) {
    case 204:
        cue_stack_window_show_stack(cue_stack_window, c);
        post_window_message(cue_stack_window, message_command, command_open, 0);
        break;
    // TEST hands on what an Enter press would, the press flag with key code 13, so it works on the
    // selected items. RETEST below acts on the cursor's stack alone.
    case 205: apply_command_to_selection(id, uint32_t(window_key_press | 13)); break;
    case 206: test_from_window(id, c, true); break;
    case 211:
        remove_unused_pending = true;
        store_ask(id, "Remove all unused Cue Stacks?");
        break;
    case 405: store_scroll_pressed(id); break;
    default: break;
    }
}

}  // namespace

// Gives 0 for a stack not recorded, although the text still says so, and 1 when the text tells
// where the stack is used or that no playback has it. With a capacity of 0 nothing is written.
int cue_stack_usage_report(uint32_t s, char* text, size_t capacity) {
    if (!capacity) return 0;
    const CueStack* stack = stack_at(s);
    if (!stack) {
        std::snprintf(text, capacity, "CS%d not recorded", int(s));
        return 0;
    }
    char piece[64];
    std::snprintf(piece, sizeof piece, "CS%d %.15s used on ", int(s), stack->name);
    std::string report = piece;
    // The list stops once it comes within 9 characters of the capacity: 190 gives a limit of 181.
    // An entry that still runs over is cut by snprintf. A capacity of 9 or less gives 0 instead of
    // wrapping round, and the list then stops after one entry.
    const size_t limit = capacity > 9 ? capacity - 9 : 0;
    bool listed = false, stopped = false;
    for (uint32_t page = 1; page <= max_page_number && !stopped; ++page)
        for (int slot = 0; slot < playback_count && !stopped; ++slot) {
            if (page_table[page].stacks[slot] != stack) continue;
            // Slot 9 reads PB10. Slot 10 is the first of wing 1 and reads PB1-1, slot 33 reads
            // PB1-24, and slot 34 starts the next wing as PB2-1.
            if (slot < main_playbacks)
                std::snprintf(piece, sizeof piece, "P%u PB%i,", page, slot + 1);
            else
                std::snprintf(piece, sizeof piece, "P%u PB%i-%i,", page, (slot - main_playbacks) / wing_size + 1,
                              (slot - main_playbacks) % wing_size + 1);
            report += piece;
            listed = true;
            stopped = report.size() >= limit;
        }
    if (listed) {
        // Each entry ends in a comma. A list that ran to its end drops the last one; a list
        // stopped at the limit keeps it.
        if (!stopped) report.pop_back();
        std::snprintf(text, capacity, "%s", report.c_str());
        return 1;
    }
    uint32_t grid = 0, cell = 0;
    // Reached only when no page holds the stack, so exec grid use is not mentioned beside
    // playbacks. The cell counts from zero and is shown from one.
    if (exec_grid_use(exec_type_cue_stack, s, &grid, &cell)) {
        std::snprintf(text, capacity, "CS%d %.15s used in Exec Grid %u item %u", int(s), stack->name, grid, cell + 1);
        return 1;
    }
    std::snprintf(text, capacity, "CS%d not used on any playbacks.", int(s));
    return 1;
}

void cue_stack_store_window_init(int id) {
    store_window_init(id, layout);
    remove_unused_pending = false;
    ConsoleWindowCallbacks& c = console_window(id)->callbacks;
    c.refreshItems = &cue_stack_store_draw_title;
    c.itemText = &cue_stack_store_item_text;
    c.windowProc = &cue_stack_store_window_proc;
    c.recordItem = &cue_stack_store_record;
    c.setItem = &cue_stack_store_set;
    c.moveItem = &cue_stack_store_move;
    c.copyItem = &cue_stack_store_copy;
    c.removeItem = &cue_stack_store_remove;
    c.selectItem = &cue_stack_store_select;
    c.includeItem = &cue_stack_store_include;
}

// Registered as refreshItems; the text follows the cursor, so cursor 4 reports on CS5.
void cue_stack_store_draw_title(int id) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    char text[report_capacity];
    cue_stack_usage_report(w->cursor + 1, text, sizeof text);
    store_set_info_text(id, text);
}

void cue_stack_store_item_text(int, uint32_t item, WindowCell* cell) {
    if (item >= stack_items) return store_cell_empty(cell);
    const uint32_t s = item + 1;
    const CueStack* stack = stack_at(s);
    const uint16_t level = stack ? get_stack_test_level(s) : 0;
    char label[16], steps[16] = "";
    std::snprintf(label, sizeof label, "CS%u", s);
    if (stack) std::snprintf(steps, sizeof steps, "%u", unsigned(stack->step_count));
    // A test level above 0 goes before the recorded state, so a stack under test shows as active.
    const int32_t state = !stack ? store_state_unused : level ? store_state_active : store_state_recorded;
    store_cell(cell, label, stack ? stack->name : "", steps, state, stack ? stack->icon_id : 0);
    // Set after store_cell has filled the cell, and held to 255: a level of 300 is stored as 255.
    cell->value = uint16_t(level > 255 ? 255 : level);
}

int cue_stack_store_record(int id, uint32_t item) {
    if (item >= stack_items) return item_op_failed;
    // Recording cues in sequence goes into one stack at a time.
    if (record_multi_step && window_has_selection(id))
        return store_refuse("Cannot record multiple items when recording multiple Cues");
    uint32_t s = item + 1;
    // The first stack of the sequence takes every cue that follows, whichever item RECORD reaches.
    const CueStack* playback_stack = multi_step_page && multi_step_page <= max_page_number &&
                                             multi_step_playback < playback_count
                                         ? page_table[multi_step_page].stacks[multi_step_playback]
                                         : nullptr;
    // The target is chosen in this order: the stack the sequence already records into, the stack
    // of the playback it was begun on, and last the item itself. Outside a sequence s stays item +
    // 1.
    if (record_multi_step && multi_step_stack) {
        s = multi_step_stack;
    } else if (record_multi_step && playback_stack) {
        // A sequence begun on a playback keeps recording into that playback's stack.
        s = playback_stack->number;
    } else if (record_multi_step) {
        // First recording of a sequence begun in this window: the stack is remembered, so that the
        // next REC goes into it even if another item is reached.
        multi_step_stack = uint16_t(s);
        multi_step_window = stack_store_window_id;
    }
    // Starts at the first step; merge_into_stack overwrites it when a step was typed.
    merged_step = 0;
    const int result = cue_stack_record(id, s);
    if (result != item_op_done) return result;
    // A whole-stack merge has written "Cues", so it comments as a later item does.
    const bool first_item = !window_operation_message()[0];
    const char* suffix = record_multi_step ? ": Press REC for next, <-- to exit" : "";
    char text[160];
    if (!first_item) {
        std::snprintf(text, sizeof text, "%s Cues in Cue Stack(s) %s", record_word(), suffix);
    } else {
        const CueStack* stack = stack_at(s);
        // Merge and remove name the typed step, a plain recording the step last edited. A step
        // past the end gives id 0 instead of reading outside the steps. Cue id 3.5 recorded into
        // stack 12 reads "Recorded Cue id 3.50 in Cue Stack 12".
        const uint32_t step = record_mode ? merged_step : last_edited_step;
        const float cue_id = stack && step < stack->step_count ? stack->steps[step].cue_id : 0;
        std::snprintf(text, sizeof text, "%s Cue id %2.2f in Cue Stack %u %s", record_word(), double(cue_id), s, suffix);
    }
    set_window_operation_message(text);
    return result;
}

int cue_stack_store_set(int, uint32_t item) {
    CueStack* stack = item < stack_items ? stack_at(item + 1) : nullptr;
    if (stack) {
        if (store_setting_icon()) {
            stack->icon_id = store_typed_icon();
        } else {
            store_take_typed_name(stack->name);
            // Runs after the typed name is in the stack, so a nameless single cue gets the new
            // name and not the old one.
            name_single_cue(*stack);
        }
        cue_stack_changed(stack->number);
    }
    mark_stack_windows();
    mark_window_dirty(playbacks_window);
    return stack ? item_op_done : item_op_failed;
}

// Moving item 4 to item 9 turns CS5 into CS10. The refusals come before the first change, so a
// refused move leaves both numbers as they were. A stack moved onto itself is refused as well,
// since its destination is in use.
int cue_stack_store_move(int id, uint32_t destination, uint32_t source) {
    if (destination >= stack_items || source >= stack_items) return item_op_failed;
    const uint32_t d = destination + 1, s = source + 1;
    const int from = operation_source_window();
    if (from && from != id) return store_refuse("Move not allowed to this window");
    CueStack* stack = stack_at(s);
    if (!stack) return store_refuse("Source Cue Stack empty");
    if (stack_at(d)) return store_refuse("Destination Cue Stack in use");
    if (get_stack_test_level(s)) return store_refuse("Source Cue Stack active");
    if (on_active_playback(stack)) return store_refuse("Cue Stack active - move not allowed");
    // Sent under the old number while the table still has the stack there; cue_stack_changed(d)
    // below reports it under the new one.
    send_remove_cue_stack(s);
    // Pages and playbacks hold the record itself, so only its number changes.
    cue_stack_table[s] = nullptr;
    cue_stack_table[d] = stack;
    stack->number = uint16_t(d);
    // Key macros refer to the stack by number, so their steps have to follow it from s to d.
    renumber_stack_in_key_macros(stack, uint16_t(s), uint16_t(d));
    cue_stack_changed(d);
    renumber_exec_targets(exec_type_cue_stack, source, destination);
    for (int w : {stack_store_window_id, cue_store_window_id, cue_stack_window, exec_window}) mark_window_dirty(w);
    return item_op_done;
}

int cue_stack_store_copy(int id, uint32_t destination, uint32_t source) {
    // The source is checked further down, because a copy from CUE STORE does not use it.
    if (destination >= stack_items) return item_op_failed;
    const uint32_t d = destination + 1;
    const int from = operation_source_window();
    if (from == cue_store_window_id) {
        // A cue chosen in CUE STORE becomes the stack's new last step, every time.
        const ConsoleWindow* cues = console_window(cue_store_window_id);
        // range_anchor counts from zero and cues from one. Without that window q is 0, cue_at
        // gives null, and the copy ends as done with nothing changed.
        const uint32_t q = cues ? cues->range_anchor + 1 : 0;
        if (!cue_at(q)) return item_op_done;
        if (!store_cue_in_stack(d, q, false)) return item_op_failed;
        CueStack* stack = cue_stack_table[d];
        // A count of 1 after storing means that this cue is the stack's first, so the stack takes
        // over its name.
        if (stack->step_count == 1) std::memcpy(stack->name, cue_table[q]->name, sizeof stack->name);
        stack_recorded(*stack);
        return item_op_done;
    }
    if (from && from != id) return store_refuse("Copy not allowed to this window");
    if (source >= stack_items) return item_op_failed;
    if (!stack_at(source + 1)) return store_refuse("Source Cue Stack empty");
    if (stack_at(d)) return store_refuse("Destination Cue Stack in use");
    const int copied = copy_cue_stack(source + 1, d, command_state.copy_unlinked != 0, 0);
    if (copied) cue_stack_changed(d);
    mark_stack_windows();
    return copied ? item_op_done : item_op_failed;
}

int cue_stack_store_remove(int id, uint32_t item) {
    if (item >= stack_items) return item_op_failed;
    const uint32_t s = item + 1;
    // A stack under test is refused before the operator is asked anything.
    if (get_stack_test_level(s)) return store_refuse("Source Cue Stack active");
    // An item without a stack skips the question. Any answer but item_op_done is handed back as it
    // is, and the stack stays.
    if (stack_at(s)) {
        const int answer = confirm_window_action(id, "Remove Cue Stack(s).  Are you sure?");
        if (answer != item_op_done) return answer;
    }
    // Announced while it is still there (the announcement names its change counter), and only
    // when it will go: the peers drop it without asking their pages.
    if (cue_stack_removable(s)) send_remove_cue_stack(s);
    const int removed = remove_cue_stack(s, false);
    mark_stack_windows();
    return removed ? item_op_done : item_op_failed;
}

int cue_stack_store_select(int id, uint32_t item) {
    if (item >= stack_items || !stack_at(item + 1) || setup_tests_disabled()) return item_op_failed;
    // Ctrl held while selecting makes it a retest instead of switching the test on or off.
    return test_from_window(id, item + 1, ctrl_held());
}

int cue_stack_store_include(int, uint32_t item) {
    const CueStack* stack = item < stack_items ? stack_at(item + 1) : nullptr;
    // The order matters: the step count is tested before step 0 is read, and cue_at then makes
    // sure that the step's cue still exists.
    if (!stack || !stack->step_count || !cue_at(stack->steps[0].cue_number)) return item_op_failed;
    if (include_cue_in_programmer(stack, 0, stack->steps[0].cue_number))
        set_window_operation_message("Included first Cue from Cue Stack into programmer");
    mark_window_dirty(programmer_window);
    mark_data_windows_dirty();
    return item_op_done;
}

int cue_stack_store_window_proc(int id, int message, uint16_t code, int parameter) {
    // Static, so the parts are built once and serve later calls too. They supply what is
    // particular to this window: its button labels, its button actions and the answer to the
    // REMOVE UNUSED question; store_window_proc handles the messages with them.
    static const StoreWindowParts parts{
        [](int w) { store_label_buttons(w, buttons, int(sizeof buttons / sizeof buttons[0]), true); }, &cue_stack_store_button,
        [](int) { return store_answer_remove_unused(remove_unused_pending, &remove_all_unused_stacks); }};
    return store_window_proc(id, message, code, parameter, parts);
}
