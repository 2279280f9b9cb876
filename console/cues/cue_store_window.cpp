/*
 * Presents the numbered cues as a grid of items and carries out the operations on them: record,
 * name, move, copy, remove, test, include and import. cue_store_window_init hooks the callbacks
 * into the window's record, and cue_store_window_proc passes messages to the shared store window
 * code together with this window's button and Enter handlers. Items count from 0 and cues from 1,
 * so nearly every callback starts by checking the item and adding 1. Questions that wait for an
 * Enter keep their state in file-scope variables, shared by whichever window uses these callbacks.
 * Operations answer with an item_op code, and refusals go through store_refuse with the text for
 * the operator.
 */
#include "console/cues/cue_store_window.h"
#include "core/net/item_sync.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/cues/cue_import.h"
#include "console/cues/exec_targets.h"
#include "console/cues/store_window.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/programmer/cue_tracking.h"
#include "core/programmer/engine_push.h"
#include "core/show/fx_table.h"
#include "core/programmer/include_cue.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/stack_tests.h"
#include "core/show/engine_post_seam.h"
#include "core/programmer/free_numbers.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

// Items run from 0 to 4999 and stand for cues 1 to 5000; a callback given a larger item turns it
// down.
constexpr uint32_t cue_items = 5000;
constexpr size_t report_capacity = 190;
constexpr int programmer_window = 2, cue_window = 12, cue_stack_window = 14, output_window = 31, exec_window = 27;
constexpr int retest_button = 206;

// Set by soft button 211 and consulted at the next Enter, which is how the answer is matched to
// the question.
bool remove_unused_pending = false;
// IMPORT CUE: 0 none, 2 the choice open, 3 the show file being chosen, 4 the head types.
enum ImportState : uint16_t { import_idle = 0, import_choosing = 2, import_choosing_file = 3, import_choosing_heads = 4 };
uint16_t import_state = import_idle;
// Written through the pointer given to the import dialog and read again once the show file has
// been chosen, so it has to outlive the button handler that opens the dialog.
uint32_t import_choice = 0;

const StoreWindowLayout layout{"CUE STORE", cue_items, 25, {"Cue", "Name", "Chans, FX"}};

// Gives null for 0, for numbers past the table and for cues not recorded, so callers need only one
// test before using a cue.
Cue* cue_at(uint32_t q) { return q >= 1 && q <= max_cue_number ? cue_table[q] : nullptr; }

bool is_special(uint32_t q) {
    // A setting of 0 means no cue is assigned; without the test on q, cue 0 would match every
    // unassigned setting.
    const ShowSettings& s = show_settings;
    return q && (q == s.default_cue || q == s.locate_cue || q == s.highlight_cue || q == s.lowlight_cue);
}

// Accepts a null stack or one without steps and answers false, which lets callers pass table
// entries unchecked. A true answer also proves that the stack and its steps exist.
bool stack_uses(const CueStack* s, uint32_t q) {
    for (uint32_t i = 0; s && s->steps && i < s->step_count; ++i)
        if (s->steps[i].cue_number == q) return true;
    return false;
}

// Looks only at stacks on playbacks marked active; a stack that merely holds the cue does not
// count.
bool on_active_playback(uint32_t q) {
    for (uint16_t p = 0; p < playback_count; ++p)
        if (playback_state.active[p] && stack_uses(playback_state.stack[p], q)) return true;
    return false;
}

void mark_record_windows() {
    for (int w : {cue_store_window_id, cue_window, output_window}) mark_window_dirty(w);
}

// The source of a MOVE or COPY was chosen in this window (or the operation began here).
bool source_is_here(int id) { return operation_source_window() == 0 || operation_source_window() == id; }

// Appends to text while the result keeps within limit characters; false when it would not.
bool append_within(std::string& text, const char* piece, size_t limit) {
    // The length is tested before anything is added, so a refused piece leaves the text as it was
    // rather than cut in the middle of a number.
    if (text.size() + std::strlen(piece) > limit) return false;
    text += piece;
    return true;
}

// The SET or CLEAR wording is worked out from the settings at the time of the call, so this has to
// run again whenever one of the four special cues changes.
void cue_store_soft_buttons(int id) {
    const ShowSettings& s = show_settings;
    const StoreButton buttons[] = {
        {203, "IMPORT", "CUE", 0x102},
        {204, "VIEW", "CUE", 0x202},
        {205, "TEST", "CUE", 0x002},
        {206, "RETEST", "CUE", 0x002},
        {207, s.highlight_cue ? "CLEAR" : "SET", "HIGHL CUE", 0x202},
        {208, s.lowlight_cue ? "CLEAR" : "SET", "LOWL CUE", 0x002},
        {209, s.default_cue ? "CLEAR" : "SET", "DEF CUE", 0x002},
        {210, s.locate_cue ? "CLEAR" : "SET", "LOC CUE", 0x102},
        {211, "REMOVE", "UNUSED", 0x002},
    };
    store_label_buttons(id, buttons, int(sizeof buttons / sizeof buttons[0]), true);
}

// Turns the cursor's item into a cue number, or 0 when the window has no record; cue_at then finds
// nothing for that 0.
uint32_t cursor_cue(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? w->cursor + 1 : 0;
}

// Shared by the RETEST button and by selecting an item. The level is read after the toggle, so a
// nonzero value means the cue is now under test and 0 means the toggle ended it. The message
// appears only when this is the current window.
int test_from_window(int id, uint32_t q, bool retest) {
    const int done = toggle_test_cue(q, retest);
    if (done && current_window_id() == id) {
        const uint16_t level = get_cue_test_level(q);
        set_window_operation_message(retest && level ? "Retesting Cue" : level ? "Testing Cue" : "Stopped testing Cue");
    }
    return done ? item_op_done : item_op_failed;
}

// SET / CLEAR of a special cue: the cursor cue, or none when one is set.
void toggle_special(int id, uint16_t& cue, bool resend_patch) {
    // A set cue is always cleared first, wherever the cursor is: with cue 7 set and the cursor on
    // cue 9, the first press gives 0 and the second gives 9.
    cue = cue ? 0 : uint16_t(cursor_cue(id));
    refresh_head_attribute_info(0);
    if (resend_patch) send_patch_to_engine();
    cue_store_soft_buttons(id);
    mark_window_dirty(id);
}

void cue_store_button(int id, int b) {
    const uint32_t c = cursor_cue(id);
    ShowSettings& s = show_settings;
    switch (b) {
    case 203:
        // With SHIFT held the button checks the cursor cue's channels and leaves the import state
        // alone.
        if (shift_held()) {
            if (Cue* cue = cue_at(c)) check_cue_channels(cue, true);
        } else {
            import_state = import_choosing;
            open_import_cue_dialog(id, &import_choice);
        }
        break;
    case 204:
        // The hook may be unset, so it is tested before the call; the cue window is asked to open
        // either way.
        if (auto show = window_hooks().show_cue_in_cue_window) show(uint16_t(c), 0, 0, 0);
        post_window_message(cue_window, message_command, command_open, 0);
        break;
    // TEST is handed on as a command for the selection, while RETEST below acts on the cursor cue
    // alone.
    case 205: apply_command_to_selection(id, uint32_t(window_key_press | 13)); break;
    case retest_button: test_from_window(id, c, true); break;
    case 207: toggle_special(id, s.highlight_cue, true); break;
    case 208: toggle_special(id, s.lowlight_cue, true); break;
    case 209: toggle_special(id, s.default_cue, true); break;
    case 210: toggle_special(id, s.locate_cue, false); break;
    case 211:
        // Only notes the question; the removal itself runs from the Enter handler in
        // cue_store_window_proc.
        remove_unused_pending = true;
        store_ask(id, "Remove all unused Cues?");
        break;
    case 405: store_scroll_pressed(id); break;
    default: break;
    }
}

}  // namespace

// Describes the first kind of use it finds, looking at cue stacks, then FX, then exec grids; later
// kinds are not mentioned once an earlier one matches. Returns 0 for a cue not recorded or a zero
// capacity and 1 otherwise, so a recorded but unused cue also gives 1.
int cue_usage_report(uint32_t q, char* text, size_t capacity) {
    if (!capacity) return 0;
    const Cue* cue = cue_at(q);
    if (!cue) {
        std::snprintf(text, capacity, "Q%d not recorded", int(q));
        return 0;
    }
    char piece[64];
    std::snprintf(piece, sizeof piece, "Q%d %.15s used in CS", int(q), cue->name);
    std::string report = piece;
    bool listed = false, stopped = false;
    // Keeps the list short enough that the final snprintf never cuts a number. With a capacity of
    // 190 the limit is 188: at 186 characters "12," would make 189 and is left out, while at 185
    // it fits exactly and ends the list.
    const size_t limit = capacity > 2 ? capacity - 2 : 0;
    for (uint32_t n = 1; n <= max_cue_stack_number && !stopped; ++n) {
        if (!stack_uses(cue_stack_table[n], q)) continue;
        std::snprintf(piece, sizeof piece, "%u,", n);
        // The list ends once it reaches the limit; a number that would pass it is left out.
        stopped = !append_within(report, piece, limit) || report.size() >= limit;
        listed = true;
    }
    if (listed) {
        // A complete list loses its last comma; one that stopped at the limit keeps it.
        if (!stopped) report.pop_back();
        std::snprintf(text, capacity, "%s", report.c_str());
        return 1;
    }
    for (uint32_t f = 1; f <= max_fx_number; ++f)
        if (fx_table[f] && fx_table[f]->cue_number == q) {
            std::snprintf(text, capacity, "Q%d used by FX %u", int(q), f);
            return 1;
        }
    uint32_t grid = 0, cell = 0;
    if (exec_grid_use(exec_type_cue, q, &grid, &cell)) {
        // The cell comes back counted from 0 and is shown counted from 1.
        std::snprintf(text, capacity, "Q%d %.15s used in Exec Grid %u item %u", int(q), cue->name, grid, cell + 1);
        return 1;
    }
    std::snprintf(text, capacity, "Q%d not used in any Cue Stacks.", int(q));
    return 1;
}

namespace {

// Enter while an import step waits; false when none does.
bool import_answer(int id) {
    const uint16_t state = import_state;
    if (state == import_idle) return false;
    // Cleared before the state is handled, so every early return ends the import; only the steps
    // that go on to another question set it again.
    import_state = import_idle;
    if (state == import_choosing_heads) {
        finish_cue_import_with_heads();
        return true;
    }
    // Taken after the head types step has returned, since that step needs no typed text.
    const std::string answer = store_take_typed_answer();
    if (state == import_choosing) {
        if (!import_cue_accepted(answer)) {
            clear_command_line_message();
            return true;
        }
        import_state = import_choosing_file;
        open_import_show_chooser(id);
        return true;
    }
    if (answer.empty()) return true;   // the chooser was cancelled
    std::vector<uint16_t> cues;
    uint32_t item = 0;
    // Walks the window's item range until it runs out, skips items beyond the last cue and turns
    // the rest into cue numbers.
    for (uint32_t n = 0; window_item_range(id, &item, n); ++n)
        if (item < cue_items) cues.push_back(uint16_t(item + 1));
    // When the import does not begin, the state stays idle and the next Enter is no longer treated
    // as an import answer.
    if (begin_cue_import(id, answer, import_choice, cues)) import_state = import_choosing_heads;
    return true;
}

}  // namespace

// Also drops any waiting remove or import question, so an Enter after a fresh start cannot answer
// an old one. The window's record must exist, because it is used without a null test.
void cue_store_window_init(int id) {
    store_window_init(id, layout);
    remove_unused_pending = false;
    import_state = import_idle;
    ConsoleWindowCallbacks& c = console_window(id)->callbacks;
    c.refreshItems = &cue_store_draw_title;
    c.itemText = &cue_store_item_text;
    c.windowProc = &cue_store_window_proc;
    c.recordItem = &cue_store_record;
    c.setItem = &cue_store_set;
    c.moveItem = &cue_store_move;
    c.copyItem = &cue_store_copy;
    c.removeItem = &cue_store_remove;
    c.selectItem = &cue_store_select;
    c.includeItem = &cue_store_include;
}

// The title line reports where the cursor cue is used, so it is rebuilt for the cursor's present
// position.
void cue_store_draw_title(int id) {
    char text[report_capacity];
    cue_usage_report(cursor_cue(id), text, sizeof text);
    store_set_info_text(id, text);
}

void cue_store_item_text(int, uint32_t item, WindowCell* cell) {
    if (item >= cue_items) return store_cell_empty(cell);
    const uint32_t q = item + 1;
    const ShowSettings& s = show_settings;
    char label[40];
    // The letters join up when a cue has several roles: cue 7 as both default and highlight cue
    // reads "Q7 (DH)".
    if (is_special(q))
        std::snprintf(label, sizeof label, "Q%u (%s%s%s%s)", q, q == s.default_cue ? "D" : "", q == s.locate_cue ? "L" : "",
                      q == s.highlight_cue ? "H" : "", q == s.lowlight_cue ? "Lo" : "");
    else
        std::snprintf(label, sizeof label, "Q%u", q);
    const Cue* cue = cue_at(q);
    const uint16_t level = cue ? get_cue_test_level(q) : 0;
    // Later tests override earlier ones: a cue under test shows as active even if it is special,
    // and a special cue shows its own state even if it is empty or barred to the current user.
    int32_t state = cue ? store_state_recorded : store_state_unused;
    if (cue && !current_user_may_use_cue(q)) state = store_state_unused;
    if (is_special(q)) state = 3;
    if (cue && level) state = store_state_active;
    char summary[32] = "";
    if (cue) std::snprintf(summary, sizeof summary, "%u %u", cue->entry_count, unsigned(cue->fx_count));
    store_cell(cell, label, cue ? cue->name : "", summary, state, cue ? cue->icon_id : 0);
    // The level is wider than the cell shows, so it is capped: 300 becomes 255.
    cell->value = uint16_t(level > 255 ? 255 : level);
}

// Plain recording needs an empty cue, while merging or removing (a nonzero record_mode) needs a
// recorded one. The windows are marked dirty even when recording fails.
int cue_store_record(int, uint32_t item) {
    if (item >= cue_items) return item_op_failed;
    const uint32_t q = item + 1;
    const bool merging = record_mode != 0;
    if (merging && !cue_at(q)) {
        show_message("Cue is empty", true);
        return item_op_failed;
    }
    if (!merging && cue_at(q)) return store_refuse("Cue already in use");
    if (!record_into_cue(q, 0)) {
        mark_record_windows();
        return item_op_failed;
    }
    const char* word = record_mode == 1 ? "Merged programmer with" : record_mode == 2 ? "Removed programmer from" : "Recorded";
    char text[96];
    // A message already present when this item finishes switches the wording to the plural without
    // a number, as in "Recorded Cues".
    if (window_operation_message()[0]) std::snprintf(text, sizeof text, "%s Cues", word);
    else std::snprintf(text, sizeof text, "%s Cue Q%u", word, q);
    set_window_operation_message(text);
    mark_record_windows();
    return item_op_done;
}

int cue_store_set(int, uint32_t item) {
    Cue* cue = item < cue_items ? cue_at(item + 1) : nullptr;
    if (!cue) return item_op_failed;
    // The same SET gives either an icon or a name, depending on what the operator typed.
    if (store_setting_icon()) cue->icon_id = store_typed_icon();
    else store_take_typed_name(cue->name);
    note_cue_changed(cue);
    mark_window_dirty(cue_store_window_id);
    mark_window_dirty(cue_stack_window);
    return item_op_done;
}

// Every refusal comes before the first change, so a refused move leaves the tables untouched.
// After that the cue object itself is rehung under the new number, and all references held by
// stacks, FX, special cues and exec targets are switched from s to d.
int cue_store_move(int id, uint32_t destination, uint32_t source) {
    if (destination >= cue_items || source >= cue_items) return item_op_failed;
    const uint32_t d = destination + 1, s = source + 1;
    if (!source_is_here(id)) return store_refuse("Move not allowed to this window");
    if (!cue_at(s)) return store_refuse("Source Cue empty");
    if (cue_at(d)) return store_refuse("Destination Cue in use");
    if (get_cue_test_level(s)) return store_refuse("Source Cue active");
    if (!current_user_may_use_cue(s)) return store_refuse("Not allowed by current User");
    if (on_active_playback(s)) return store_refuse("Cue used by active Stack - move not allowed");

    // Sent while the cue still stands under its old number, before the table entry is emptied.
    send_remove_cue(s);
    Cue* cue = cue_table[s];
    cue_table[s] = nullptr;
    cue_table[d] = cue;
    // The cue carries its own number, which must match its table slot before note_cue_changed is
    // called, as that gets only the cue.
    cue->number = uint16_t(d);
    cue->flags |= cue_flag_changed;
    note_cue_changed(cue);
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        CueStack* stack = cue_stack_table[n];
        if (!stack_uses(stack, s)) continue;
        // A stack may use the cue in several steps, so the loop goes through them all instead of
        // stopping at the first match.
        for (uint32_t i = 0; i < stack->step_count; ++i)
            if (stack->steps[i].cue_number == s) stack->steps[i].cue_number = uint16_t(d);
        stack->stack_flags |= stack_channel_list_changed | stack_reload_needed;
        cue_stack_changed(n);
    }
    // Runs once, after all stacks have their new numbers, rather than for each stack.
    refresh_playback_stacks();
    for (uint32_t f = 1; f <= max_fx_number; ++f)
        if (Fx* fx = fx_table[f]; fx && fx->cue_number == s) {
            fx->cue_number = uint16_t(d);
            fx_changed(f);
        }
    // The console's special cues go with the cue rather than naming a number now empty.
    for (uint16_t* special : {&show_settings.default_cue, &show_settings.locate_cue, &show_settings.highlight_cue,
                              &show_settings.lowlight_cue})
        if (*special == s) *special = uint16_t(d);
    renumber_exec_targets(exec_type_cue, source, destination);
    for (int w : {cue_store_window_id, cue_stack_window, cue_window, output_window, exec_window}) mark_window_dirty(w);
    return item_op_done;
}

// The destination must be empty and open to the current user. Unlike a move, this leaves the
// source in place, so a source under test or on an active playback is no obstacle.
int cue_store_copy(int id, uint32_t destination, uint32_t source) {
    if (destination >= cue_items || source >= cue_items) return item_op_failed;
    if (!source_is_here(id)) return store_refuse("Copy not allowed to this window");
    if (!cue_at(source + 1)) return store_refuse("Source Cue empty");
    if (cue_at(destination + 1)) return store_refuse("Destination Cue in use");
    if (!current_user_may_use_cue(destination + 1)) return store_refuse("Not allowed by current User");
    // The pending COPY's variant: with "*" held only the selected heads' part of the cue.
    const int copied = copy_cue(source + 1, destination + 1, command_state.copy_kind);
    // Looked up again because the destination was empty before the copy and may still be if
    // copying failed.
    if (Cue* cue = cue_at(destination + 1)) note_cue_changed(cue);
    mark_record_windows();
    return copied ? item_op_done : item_op_failed;
}

int cue_store_remove(int id, uint32_t item) {
    if (item >= cue_items) return item_op_failed;
    const uint32_t q = item + 1;
    if (get_cue_test_level(q)) return store_refuse("Cue active");
    if (!current_user_may_use_cue(q)) return store_refuse("Not allowed by current User");
    // Only a recorded cue raises the question; an answer other than done is passed back unchanged
    // and nothing is removed.
    if (cue_at(q)) {
        const int answer = confirm_window_action(id, "Remove Cue(s).  Are you sure?");
        if (answer != item_op_done) return answer;
    }
    // Announced only once it is gone: a cue a stack still uses stays, here and on the peers.
    const int removed = remove_cue(q);
    if (removed) send_remove_cue(q);
    mark_record_windows();
    return removed ? item_op_done : item_op_failed;
}

// Selecting an item here toggles its test. Empty cues, disabled tests and cues the current user
// may not use are turned down first.
int cue_store_select(int id, uint32_t item) {
    if (item >= cue_items || !cue_at(item + 1)) return item_op_failed;
    if (setup_tests_disabled()) return item_op_failed;
    if (!current_user_may_use_cue(item + 1)) return store_refuse("Not allowed by current User");
    // CTRL, or the key under RETEST CUE held, retests.
    return test_from_window(id, item + 1, ctrl_held() || key_held(key_top_soft_7));
}

int cue_store_include(int, uint32_t item) {
    if (item >= cue_items || !cue_at(item + 1)) return item_op_failed;
    // Only the message depends on the include's result; the windows are refreshed and the item
    // counts as done either way.
    if (include_cue_in_programmer(nullptr, 0, item + 1)) set_window_operation_message("Included Cue into programmer");
    mark_window_dirty(programmer_window);
    mark_data_windows_dirty();
    return item_op_done;
}

int cue_store_window_proc(int id, int message, uint16_t code, int parameter) {
    static const StoreWindowParts parts{
        &cue_store_soft_buttons, &cue_store_button, [](int id) {
            // Enter goes to the remove question first, and the import sees it only when that
            // handler returns false.
            return store_answer_remove_unused(remove_unused_pending, &remove_all_unused_cues) || import_answer(id);
        }};
    return store_window_proc(id, message, code, parameter, parts);
}
