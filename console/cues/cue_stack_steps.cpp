#include "console/cues/cue_stack_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_timecode.h"
#include "console/cues/cue_stack_window.h"
#include "core/engine/engine_builders.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/setup_options.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/show/programmer_seam.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/cue_tracking.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/include_cue.h"
#include "core/programmer/playback_commands.h"
#include "core/show/show_link_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t step_mark_cue = 0x8000;
constexpr uint32_t option_copy_mode = 62, copy_unlinked_no_state = 2;

// The stores, the cue stack windows and the playback window show the stack's steps.
void mark_step_windows_dirty() {
    for (int other : {16, 13, 17}) mark_window_dirty(other);
    mark_windows_14_26_dirty();
}

// "Recorded Cue id 2.00 on Cue Stack 5 " for the first item of a run; later items of the same
// run say "Cues".
const char* record_verb() {
    return record_mode == 1 ? "Merged programmer with" : record_mode == 2 ? "Removed programmer from" : "Recorded";
}

// While multi-cue recording runs each record says how to go on.
const char* multi_step_suffix() { return record_multi_step ? ": Press REC for next, <-- to exit" : ""; }

void report_recording(const CueStack& s, float cue_id, bool later_item) {
    char text[160];
    if (later_item)
        std::snprintf(text, sizeof text, "%s Cues on Cue Stack %i %s", record_verb(), int(s.number), multi_step_suffix());
    else
        std::snprintf(text, sizeof text, "%s Cue id %2.2f on Cue Stack %i %s", record_verb(), double(cue_id), int(s.number),
                      multi_step_suffix());
    set_window_operation_message(text);
}

}  // namespace

// A later item of the same run finds the run's message already written and says "Cues".
int record_into_stack_step(CueStack* s, uint32_t row, float cue_id) {
    if (!s) return 0;
    const bool later_item = window_operation_message()[0] != 0;
    int done = 0;
    float id = cue_id;
    if (record_mode == 1 || record_mode == 2) {
        if (row >= s->step_count) return 0;
        const CueStep& step = s->steps[row];
        if (step.step_flags & step_mark_cue) {
            post_command_line_message("Can not record into Mark Cue", true);
            return 0;
        }
        id = step.cue_id;
        done = step.cue_number ? record_into_cue(step.cue_number, 0) : 0;
    } else {
        const uint32_t n = find_free_cue_number(1);
        if (!n) return 0;
        done = record_into_cue(n, 0) && insert_cue_step(s, n, row, cue_id, false);
        if (done && row < s->step_count) id = s->steps[row].cue_id;
    }
    if (done) report_recording(*s, id, later_item);
    push_cue_stack(s);
    mark_step_windows_dirty();
    return done;
}

namespace {

// Recording cues one after another: the first REC fixes the stack and row, each REC records the
// next row of it (the shown stack itself at the REC's row).
int record_next_of_many(int id, CueStack* shown, uint32_t row) {
    if (window_has_selection(id)) {
        post_command_line_message("Cannot record multiple items when recording multiple Cues", true);
        return item_op_failed;
    }
    CueStack* s = shown;
    if (!multi_step_stack) {
        multi_step_stack = shown->number;
        multi_step_window = cue_stack_window_id;
        multi_step_row = row;
    } else if (multi_step_stack != shown->number) {
        s = multi_step_stack <= max_cue_stack_number ? cue_stack_table[multi_step_stack] : nullptr;
        row = multi_step_row;
    } else {
        multi_step_row = row;
    }
    if (!s) return item_op_failed;
    record_into_stack_step(s, row > s->step_count ? s->step_count : row, 0);
    multi_step_row = row + 1;
    set_window_operation_message("Press Record to record next Cue, <-- to end multi rec");
    return item_op_done;
}

}  // namespace

int cue_stack_record_typed_step(int id) {
    CueStack* s = cue_stack_window_state(id).shown;
    int done = 0;
    float cue_id = 0;
    if (s) {
        uint32_t index = 0;
        const bool named = parse_step_number_text(s->number, &index, &cue_id) == 1;
        if (record_mode == 1 || record_mode == 2) {
            // Merge and remove act on a step that exists; a mark cue takes no values.
            const CueStep* step = named ? &s->steps[index] : nullptr;
            if (step && (step->step_flags & step_mark_cue))
                post_command_line_message("Can not record into Mark Cue", true);
            else if (step && step->cue_number)
                done = record_into_cue(step->cue_number, 0);
            if (step) cue_id = step->cue_id;
        } else if (const uint32_t n = find_free_cue_number(1)) {
            // The typed step places the new cue; a step already there refuses it.
            done = record_into_cue(n, 0) && store_cue_in_stack(s->number, n, false);
        }
        if (done) {
            cue_stack_window_push_stack(id);
            mark_step_windows_dirty();
            char text[160];
            std::snprintf(text, sizeof text, "%s Cue id %2.2f on Cue Stack %i %s", record_verb(), double(cue_id),
                          int(s->number), multi_step_suffix());
            show_message(text, false);
        }
    }
    if (!done) clear_command_line();
    clear_command_mode(done);
    return done;
}

int cue_stack_record_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    CueStack* s = cue_stack_window_state(id).shown;
    if (!w || w->columns == 0 || !s || (w->view & 0xff) != cue_view_list) return item_op_failed;
    const uint32_t row = item / w->columns;
    if (record_multi_step) return record_next_of_many(id, s, row);
    multi_step_stack = 0;
    multi_step_page = 0;
    // One recording per chosen row: only the column the range began in acts.
    if ((w->state & window_selection) && item % w->columns != w->range_anchor % w->columns) return item_op_done;
    // Done only when recorded: the framework shows the recording's message for a done run.
    return record_into_stack_step(s, row > s->step_count ? s->step_count : row, 0) ? item_op_done : item_op_failed;
}

int cue_stack_include_item(int id, uint32_t item) {
    const ConsoleWindow* w = console_window(id);
    const CueStack* s = cue_stack_window_state(id).shown;
    if (!w || w->columns == 0 || !s || !s->steps) return item_op_failed;
    const uint32_t row = item / w->columns;
    if (row >= s->step_count || !s->steps[row].cue_number) return item_op_failed;
    if (!include_cue_in_programmer(s, row, s->steps[row].cue_number)) return item_op_failed;
    update_pending.stack_playback = 65535;   // from a stack, not from a playback
    update_pending.step = uint16_t(row);
    update_pending.cue_stack = s->number;
    set_window_operation_message("Included Cue from Cue Stack into programmer");
    mark_window_dirty(2);
    mark_data_windows_dirty();
    return item_op_done;
}

CueStack* cue_stack_pair_rows(int id, uint32_t destination, uint32_t source, uint32_t& from, uint32_t& to) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return nullptr;
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    if (!s || (w->view & 0xff) != cue_view_list || destination % w->columns != 0) return nullptr;
    if (w->state & window_first_item) {
        st.source_offset = st.destination_offset = 0;
        w->state &= ~window_first_item;
    }
    const int64_t a = int64_t(source / w->columns) + st.source_offset;
    const int64_t b = int64_t(destination / w->columns) + st.destination_offset;
    if (a < 0 || a >= s->step_count || b < 0 || b > s->step_count) return nullptr;
    from = uint32_t(a);
    to = uint32_t(b);
    return s;
}

int cue_stack_copy_item(int id, uint32_t destination, uint32_t source) {
    uint32_t from = 0, to = 0;
    CueStack* s = cue_stack_pair_rows(id, destination, source, from, to);
    if (!s) return item_op_failed;
    CueStackWindowState& st = cue_stack_window_state(id);
    if (programmer_options.programmer_tracking)
        record_options.copy_state = !setup_option_equals(option_copy_mode, copy_unlinked_no_state);
    const int copied = copy_step_within_stack(s, from, to);
    // The new step pushed the sources at and after it down by one.
    if (copied && to <= from) ++st.source_offset;
    fix_step_ids(s);
    cue_stack_window_push_stack(id);
    mark_step_windows_dirty();
    return copied ? item_op_done : item_op_failed;
}

namespace {

constexpr uint16_t preload_control = 512;
constexpr int cue_window = 12;

// The step the typed cue id names, else the row; -1 after "Invalid cue id" for an id no step has.
int64_t target_step(const CueStack& s, uint32_t row, bool& typed) {
    typed = command_line_text[0] != 0;
    if (!typed) return row;
    const float wanted = float(std::atof(command_line_text));
    for (uint32_t i = 0; i < s.step_count; ++i)
        if (cue_id_equal(s.steps[i].cue_id, wanted)) return i;
    post_command_line_message("Invalid cue id", true);
    return -1;
}

// The stack the window shows when it is the one loaded on the window's playback.
CueStack* loaded_stack(int id) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    return st.shown && st.playback < playback_count && playback_state.stack[st.playback] == st.shown ? st.shown
                                                                                                     : nullptr;
}

// The chosen rows (both ends within the steps), or the cursor row.
bool chosen_rows(int id, const CueStack& s, uint32_t& first, uint32_t& last) {
    const ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0 || s.step_count == 0) return false;
    const uint32_t top = s.step_count - 1u;
    if (w->state & window_selection) {
        first = std::min(std::min(w->range_anchor, w->range_end) / w->columns, top);
        last = std::min(std::max(w->range_anchor, w->range_end) / w->columns, top);
    } else {
        first = last = std::min(w->cursor / w->columns, top);
    }
    return true;
}

template <typename Op>
int over_chosen_rows(int id, Op op) {
    CueStack* s = cue_stack_window_state(id).shown;
    uint32_t first = 0, last = 0;
    if (!s || !chosen_rows(id, *s, first, last)) return 0;
    int done = 0;
    for (uint32_t row = first; row <= last; ++row) done |= op(s, row);
    cue_stack_window_push_stack(id);
    mark_step_windows_dirty();
    return done ? 1 : 0;
}

}  // namespace

int cue_stack_goto_cue(int id, uint32_t row) {
    CueStack* s = loaded_stack(id);
    if (!s) return 0;
    bool typed = false;
    const int64_t target = target_step(*s, row, typed);
    if (target < 0 || target >= s->step_count) return 0;
    char text[80];
    if (typed) std::snprintf(text, sizeof text, "Jumped to cue id %2.2f", double(s->steps[target].cue_id));
    else std::snprintf(text, sizeof text, "%s", "Jumped to specified cue id");
    set_command_line_text("");
    // A timecode step is reached on the stack's clock too, so the steps after it follow on time.
    const CueStep& step = s->steps[target];
    if (stack_has_timecode(s) && (step.step_flags & step_timecode))
        set_stack_internal_timecode(cue_stack_window_state(id), step.trigger_time);
    jump_playback_step(cue_stack_window_state(id).playback, uint16_t(target), false);
    post_command_line_message(text, false);
    mark_windows_14_26_dirty();
    return 1;
}

int cue_stack_preload_cue(int id, uint32_t row) {
    CueStack* s = loaded_stack(id);
    if (!s || row >= s->step_count) return 0;
    bool typed = false;
    const int64_t target = target_step(*s, row, typed);
    if (target < 0) return 0;
    const uint16_t p = cue_stack_window_state(id).playback;
    set_command_line_text("");
    playback_state.pending_step[p] = uint16_t(target);
    engine::engine_post_playback_control(p, uint16_t(target), preload_control, 0);
    char text[80];
    std::snprintf(text, sizeof text, "Preloaded cue id %2.2f %.15s", double(s->steps[target].cue_id),
                  s->steps[target].text);
    post_command_line_message(text, false);
    mark_window_dirty(id);
    return 1;
}

int cue_stack_open_cue(int id, uint32_t row, int times_view) {
    CueStack* s = cue_stack_window_state(id).shown;
    if (!s) return 0;
    bool typed = false;
    const int64_t target = target_step(*s, row, typed);
    if (target < 0 || target >= s->step_count) return 0;
    const CueStep& step = s->steps[target];
    const auto show = window_hooks().show_cue_in_cue_window;
    if (!step.cue_number || step.cue_number > max_cue_number || !cue_table[step.cue_number] || !show) return 0;
    // Opened first: a window that opens starts from its own first state.
    send_window_message(cue_window, message_command, command_open, 0);
    if (!show(step.cue_number, s->number, uint16_t(target), times_view)) return 0;
    clear_command_line_message();
    return 1;
}

int cue_stack_mark_cue(int id, uint32_t row) {
    CueStack* s = cue_stack_window_state(id).shown;
    if (!s || s->step_count == 0) {
        post_command_line_message("No steps to insert mark for", true);
        return 0;
    }
    const uint32_t n = find_free_cue_number(1);
    Cue* cue = n ? new_cue(uint16_t(n), 0, 0) : nullptr;
    if (!cue) return 0;
    // A mark cue fades everything it is given over three seconds.
    cue->int_in_fade = cue->int_out_fade = cue->pos_fade = cue->colour_fade = cue->beam_fade = 99;
    recalc_cue_max_times(cue);
    cue->flags |= cue_flag_changed;
    cue_table[n] = cue;
    uint32_t at = row > s->step_count ? s->step_count : row;
    uint32_t index = 0;
    float typed_id = 0;
    parse_step_number_text(s->number, &index, &typed_id);
    if (typed_id != 0) at = index;
    set_command_line_text("");
    if (!insert_cue_step(s, n, at, typed_id, false)) return 0;
    CueStep& step = s->steps[at];
    std::snprintf(step.text, sizeof step.text, "%s", "mark cue");
    constexpr uint32_t cleared = 0x200 | 0x400 | 0x1000 | step_timecode | step_wait_for_go;
    step.step_flags = (step.step_flags & ~cleared) | step_mark_cue | step_follows_previous;
    if (at == 0) step.step_flags |= step_wait_for_go;
    note_cue_changed(cue);
    cue_stack_window_push_stack(id);
    mark_step_windows_dirty();
    return 1;
}

int cue_stack_block_range(int id) {
    const int done = over_chosen_rows(id, [](CueStack* s, uint32_t row) { return block_cue(s, row); });
    mark_window_dirty(12);
    mark_window_dirty(31);
    return done;
}

int cue_stack_unblock_range(int id) {
    const int done = over_chosen_rows(id, [](CueStack* s, uint32_t row) { return unblock_cue(s, row); });
    mark_window_dirty(12);
    mark_window_dirty(31);
    return done;
}

int cue_stack_unlink_range(int id) {
    return over_chosen_rows(id, [](CueStack* s, uint32_t row) { return make_step_unlinked(s, row); });
}

int copy_selected_cues_to_playback(uint16_t page, uint16_t p) {
    if (p >= playback_count || page < 1 || page > max_page_number) return 0;
    CueStack* s = cue_stack_window_state(cue_stack_window_id).shown;
    // The playback holds the shown stack: the pending COPY takes the chosen steps to its End row.
    if (s && page_table[page].stacks[p] == s) {
        const ConsoleWindow* w = console_window(cue_stack_window_id);
        if (w && w->columns && (w->view & 0xff) == cue_view_list) {
            window_item_visible(cue_stack_window_id, s->step_count * w->columns);
            send_window_message(cue_stack_window_id, message_command, command_key, int(window_key_press | 13));
        }
        return 1;
    }
    uint32_t first = 0, last = 0;
    if (!s || !s->steps || !chosen_rows(cue_stack_window_id, *s, first, last)) return 1;
    struct Row {
        uint16_t cue;
        char text[sizeof s->steps[0].text];
    };
    std::vector<Row> rows;
    for (uint32_t row = first; row <= last; ++row) {
        Row r{s->steps[row].cue_number, {}};
        std::memcpy(r.text, s->steps[row].text, sizeof r.text);
        rows.push_back(r);
    }
    const uint16_t variant = command_state.copy_kind;
    for (const Row& row : rows) {
        uint32_t cue = row.cue;
        // An unlinked copy of the first row under programmer tracking carries everything the stack
        // holds at that step, so it plays the same on its own.
        const bool tracked = &row == &rows.front() && command_state.copy_unlinked &&
                             programmer_options.programmer_tracking && variant != 3 && variant != 5;
        if (variant == 3 || variant == 5 || command_state.copy_unlinked) {
            const uint32_t copy = find_free_cue_number(1);
            const bool made = copy && (tracked ? store_tracked_cue_state(s, first, copy) != 0
                                               : copy_cue(cue, copy, variant == 3 || variant == 5 ? variant : 0) != 0);
            if (tracked && made) mark_window_dirty(16);
            if (!made) {
                post_command_line_message(variant == 3 || variant == 5 ? "Copy selected failed" : "Copy non linked failed",
                                          true);
                cue_stack_window_end_choose(cue_stack_window_id);   // the steps copied so far stay
                return 0;
            }
            cue = copy;
        }
        if (record_cue_to_playback(page, p, cue, false)) {
            CueStack* to = page_table[page].stacks[p];
            for (uint32_t i = to && to->steps ? to->step_count : 0; i-- > 0;)
                if (to->steps[i].cue_number == cue) {
                    std::memcpy(to->steps[i].text, row.text, sizeof row.text);
                    break;
                }
        }
        // A typed cue id moves on, so the next cue lands on the next id.
        if (command_line_text[0]) {
            char next[32];
            std::snprintf(next, sizeof next, "%f", std::atof(command_line_text) + 0.01);
            set_command_line_text(next);
        }
    }
    cue_stack_window_end_choose(cue_stack_window_id);
    return 1;
}
