/*
 * Carries out record, remove, copy, move, assign and include for one cell of the PLAYBACK window
 * per call. Each operation first turns the cell into a playback and fails on a filler, then
 * settles source and destination and leaves the edit itself to the programmer's routines. Copy and
 * move share choose_source, which either finishes the job or names a source playback and page.
 * Where a question is put to the operator, any answer but item_op_done goes straight back to the
 * caller with nothing changed.
 */
#include "console/patch/playback_window.h"

#include <cstdio>
#include <cstring>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/cue_timecode.h"
#include "core/input/status_line.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/include_cue.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_moves.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/record_cues.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr int programmer_window = 2;
constexpr int beam_window = 8, colour_window = 9, position_window = 10;
constexpr int stack_store_window = 13, cue_stack_window = 14, cue_store_window = 16;

int refuse(const char* why) {
    post_command_line_message(why, true);
    return item_op_failed;
}

// The item's playback, or playback_count for a filler or an item beyond the list.
uint16_t item_playback(uint32_t item) {
    const uint32_t p = playback_window_item_playback(item);
    return p < uint32_t(playback_count) ? uint16_t(p) : uint16_t(playback_count);
}

uint16_t window_page() { return playback_window_state().window_page; }

// Page 0, which a Source holds until it is filled in, gives null and does not reach the table. p
// is not checked here, so it must already be below playback_count.
const CueStack* stack_on(uint16_t page, uint16_t p) {
    return page >= 1 && page <= max_page_number ? page_table[page].stacks[p] : nullptr;
}

// The first item chosen in a store window, as its 1-based number; 0 when none is chosen.
uint32_t first_chosen_number(int window) {
    uint32_t item = 0;
    return chosen_window_items(window, &item, 1) > 0 ? item + 1 : 0;
}

int assign_from(int source, uint16_t p) {
    const uint16_t page = window_page();
    if (source == stack_store_window) {
        // A stack from the store goes only onto an empty place, and there is no offer to clear it.
        // The cue store branch below passes its destination on without this test.
        if (stack_on(page, p)) return refuse("Destination playback not empty");
        const uint32_t n = first_chosen_number(stack_store_window);
        // The zero and range tests have to stay ahead of the table lookup they guard.
        if (!n || n > max_cue_stack_number || !cue_stack_table[n]) return refuse("No source cue stack");
        const int done = assign_stack_to_playback(page, p, n);
        mark_all_windows_dirty();
        return done;
    }
    if (source == cue_store_window) {
        const uint32_t q = first_chosen_number(cue_store_window);
        if (!q || q > max_cue_number || !cue_table[q]) return refuse("No source cue");
        const int done = record_cue_to_playback(page, p, q, false);
        mark_all_windows_dirty();
        return done;
    }
    return item_op_failed;
}

// COPY and MOVE share their source rules: the CUE STACK window's chosen steps and palettes are
// taken by copy_or_palettes; a store window assigns. Else the source playback and its page.
struct Source {
    int result = item_op_done;   // not item_op_done: the operation ended with this
    // Needed beside result, because item_op_done alone cannot tell a finished job from a source
    // that still has to be copied or moved.
    bool ended = false;
    uint16_t page = 0, playback = 0;
};

// The order of the tests decides which source wins: the CUE STACK window comes before a playback
// picked by its select button, and that comes before the palette and store windows. Only the
// picked playback and a cell of this same window return with ended false, leaving the caller to do
// the work.
Source choose_source(int id, uint16_t destination, uint32_t item, bool move) {
    Source s;
    const int window = operation_source_window();
    auto end = [&](int result) {
        s.ended = true;
        s.result = result;
        return s;
    };
    if (window == cue_stack_window) {
        const int done = playback_hooks().copy_selected_cues_to_playback(window_page(), destination);
        if (done) clear_command_line_message();
        return end(done);
    }
    if (command_mode & mode_source_chosen) {
        // Picked with a playback's select button: that playback on its page.
        s.playback = command_source_playback;
        s.page = command_source_page;
        playback_window_state().source_page = s.page;
        if (s.playback >= playback_count) return end(item_op_failed);
        return s;
    }
    if (window == beam_window || window == colour_window || window == position_window) {
        return end(record_window_items_to_playback(window_page(), destination, window));
    }
    if (window == stack_store_window || window == cue_store_window) return end(assign_from(window, destination));
    if (window != id) return end(refuse(move ? "Move not allowed to this window" : "Copy not allowed to this window"));
    s.playback = item_playback(item);
    // The source page is kept apart from the page now shown, so a cell taken with source_page 2
    // can go onto a cell while the window stands on page 5.
    s.page = playback_window_state().source_page;
    if (s.playback >= playback_count) return end(item_op_failed);
    return s;
}

// A destination holding a stack on the window page gives it up once the operator agrees.
int clear_destination(int id, uint16_t destination) {
    if (!stack_on(window_page(), destination)) return item_op_done;
    const int answer = confirm_window_action(id, "Remove existing Cue Stack.  Are you sure?");
    if (answer != item_op_done) return answer;
    remove_stack_on_playback(window_page(), destination);
    return item_op_done;
}

// MOVE in View All: the playback's stacks on every page at once.
int move_on_all_pages(int id, uint16_t source, uint16_t destination) {
    bool destination_used = false;
    // All pages are looked at before asking, so one question covers the whole move. On agreement
    // the destination is emptied on every page, even where the source has nothing to bring: with
    // the source on page 2 only, a destination stack on page 7 goes too.
    for (uint16_t page = 1; page <= max_page_number; ++page) destination_used |= stack_on(page, destination) != nullptr;
    if (destination_used) {
        const int answer = confirm_window_action(id, "Remove existing Cue Stacks.  Are you sure?");
        if (answer != item_op_done) return answer;
        for (uint16_t page = 1; page <= max_page_number; ++page)
            if (stack_on(page, destination)) remove_stack_on_playback(page, destination);
    }
    // Stays the result when the source has no stack on any page.
    int result = item_op_failed;
    for (uint16_t page = 1; page <= max_page_number; ++page)
        if (stack_on(page, source)) result |= move_playback(page, source, page, destination);
    return result;
}

}  // namespace

int playback_record_item(int id, uint32_t item) {
    const uint16_t p = item_playback(item);
    if (p >= playback_count) return item_op_failed;
    if (!record_multi_step) {
        // An ordinary REC forgets the earlier target, so the next run of multiple cues fixes its
        // own.
        multi_step_page = 0;
        multi_step_stack = 0;
        // The answer to the question comes back on the command line: a pending question is asked on.
        const ConsoleWindow* w = console_window(id);
        const bool asking = w && (w->state & (window_confirm_pending | window_confirmed_yes));
        // Text on the line normally skips the question, since the whole stack is then not meant.
        // While the question is open that text is its answer, so without the asking test a typed
        // reply would pass for a cue number and go straight to recording.
        if ((record_mode == 1 || record_mode == 2) && (!command_line_text[0] || asking)) {
            const int answer = confirm_window_action(id, record_mode == 1
                                                             ? "Merge programmer with entire Cue Stack.  Are you sure?"
                                                             : "Remove programmer from entire Cue Stack.  Are you sure?");
            if (answer != item_op_done) return answer;
        }
        return record_programmer_to_playback(window_page(), p, false);
    }
    // Recording cues one after another goes into one playback: the first REC fixes it.
    if (window_has_selection(id)) return refuse("Cannot record multiple items when recording multiple Cues");
    // The recording already goes into a stack chosen in the CUE STACK window.
    if (multi_step_stack) return item_op_done;
    // Page 0 means no target yet. If the first REC falls on page 3, playback 5, a later one on
    // playback 9 still records into page 3, playback 5.
    if (!multi_step_page) multi_step_page = window_page(), multi_step_playback = p;
    return record_programmer_to_playback(multi_step_page, multi_step_playback, false);
}

int playback_remove_item(int id, uint32_t item) {
    const uint16_t p = item_playback(item);
    if (p >= playback_count) return item_op_failed;
    const int answer = confirm_window_action(id, "Remove Playback(s).  Are you sure?");
    if (answer != item_op_done) return answer;
    // Takes the stack off the window's page only, in View All as well, unlike MOVE.
    return remove_stack_on_playback(window_page(), p);
}

int playback_copy_item(int id, uint32_t destination, uint32_t item) {
    const uint16_t d = item_playback(destination);
    if (d >= playback_count) return item_op_failed;
    const Source s = choose_source(id, d, item, false);
    if (s.ended) return s.result;
    // The page counts too: the same playback on another page is a valid source.
    if (s.playback == d && s.page == window_page()) return refuse("Source and destination the same");
    // Tested before clear_destination, or an empty source would cost the destination its stack for
    // nothing.
    if (!stack_on(s.page, s.playback)) return refuse("Source playback empty");
    const int cleared = clear_destination(id, d);
    if (cleared != item_op_done) return cleared;
    return copy_playback(s.page, s.playback, window_page(), d);
}

int playback_move_item(int id, uint32_t destination, uint32_t item) {
    const uint16_t d = item_playback(destination);
    if (d >= playback_count) return item_op_failed;
    const Source s = choose_source(id, d, item, true);
    if (s.ended) return s.result;
    if (s.playback == d && s.page == window_page()) return refuse("Source and destination the same");
    // Branches off before the empty-source test, because in View All the source's stacks may sit
    // on pages other than s.page.
    if (playback_window_state().view_all) return move_on_all_pages(id, s.playback, d);
    if (!stack_on(s.page, s.playback)) return refuse("Source playback empty");
    const int cleared = clear_destination(id, d);
    if (cleared != item_op_done) return cleared;
    return move_playback(s.page, s.playback, window_page(), d);
}

int playback_assign_item(int id, uint32_t destination, uint32_t item) {
    (void)id;
    (void)item;
    const uint16_t d = item_playback(destination);
    if (d >= playback_count) return item_op_failed;
    return assign_from(operation_source_window(), d);
}

int playback_include_item(int id, uint32_t item) {
    (void)id;
    const uint16_t p = item_playback(item);
    if (p >= playback_count) return item_op_failed;
    // Works from the stack loaded in the playback, which need not be the one the window's page
    // puts there.
    const CueStack* s = playback_state.stack[p];
    if (!s || !s->steps || !s->step_count) return item_op_failed;
    // A current step beyond the end of the stack falls back to the first step.
    uint32_t step = playback_state.current_step[p] < s->step_count ? playback_state.current_step[p] : 0;
    float typed = 0;
    // A typed cue number replaces the current step: with cues 1, 2.5 and 3, "2.5" picks index 1.
    // The first match wins, and a number that matches nothing leaves the current step chosen
    // without a message.
    if (command_line_text[0] && command_line_text[0] != '@' && std::sscanf(command_line_text, "%f", &typed) == 1)
        for (uint32_t i = 0; i < s->step_count; ++i)
            if (cue_id_equal(s->steps[i].cue_id, typed)) {
                step = i;
                break;
            }
    const CueStep& chosen = s->steps[step];
    if (!include_cue_in_programmer(s, step, chosen.cue_number)) return item_op_failed;
    char text[120];
    std::snprintf(text, sizeof text, "Included Cue Q%i, %s step %2.2f into programmer", int(chosen.cue_number),
                  playback_name(p), double(chosen.cue_id));
    set_window_operation_message(text);
    // Records which playback, step and stack the included cue came from. It is reached only after
    // the include succeeded, so a failed one leaves the earlier record in place.
    update_pending.stack_playback = p;
    update_pending.step = uint16_t(step);
    update_pending.cue_stack = s->number;
    mark_window_dirty(programmer_window);
    mark_data_windows_dirty();
    return item_op_done;
}
