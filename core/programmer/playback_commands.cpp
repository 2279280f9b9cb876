#include "core/programmer/playback_commands.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <vector>

#include "core/engine/control_surface.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/playback_legends.h"
#include "core/programmer/playback_legend_text.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/cue_tracking.h"
#include "core/show/page_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/include_cue.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_moves.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/display_times.h"
#include "core/programmer/cues_from_items.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/group_stacks.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/programmer.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
#include "core/input/shell_state.h"

char operation_result_text[120] = {};
bool never_confirm_removal = false;
uint16_t command_source_playback = 0xFFFF;
uint16_t command_source_page = 0;
uint16_t multi_step_page = 0;
uint16_t multi_step_playback = 0;
uint16_t multi_step_stack = 0;
uint16_t multi_step_window = 0;
uint32_t multi_step_row = 0;

namespace {

using H = SubsystemHook;

// A question of this dispatcher waits for the next select press on its playback; the dialog's
// own answer (YES, or a choice) presses that playback again with the answer typed.
enum class Question : uint8_t { none, remove_stack, remove_step, replace_stack, record_over_step, merge_steps, copy_heads_steps };

struct AskedQuestion {
    Question kind = Question::none;
    uint16_t playback = 0xFFFF;
    char typed[sizeof command_line_text] = {};   // the command line when it was asked
};
AskedQuestion asked;

constexpr int global_window = 109;

bool is_choice(Question q) {
    return q == Question::record_over_step || q == Question::merge_steps || q == Question::copy_heads_steps;
}

void remember_question(uint16_t p, Question kind) {
    asked.kind = kind;
    asked.playback = p;
    std::snprintf(asked.typed, sizeof asked.typed, "%s", command_line_text);
}

void ask_confirm(uint16_t p, Question kind, const char* text) {
    remember_question(p, kind);
    call_hook_text(H::open_confirm_dialog, text, global_window);
    playback_hooks().await_command_dialog(p, false);
}

// The choices are answered by their index.
void ask_choice(uint16_t p, Question kind, const char* title, const char* const* choices, int count) {
    remember_question(p, kind);
    set_command_line_text("");
    playback_hooks().open_choice_dialog(title, choices, count);
    playback_hooks().await_command_dialog(p, true);
}

bool answers(uint16_t p, Question kind) { return asked.kind == kind && asked.playback == p; }

void close_question() {
    asked = AskedQuestion{};
    call_hook(H::close_confirm_dialog);
    playback_hooks().close_command_dialogs();
}

// A question whose dialog went away without an answer (closed, or another command took over) is
// asked again rather than taken as answered.
void drop_stale_question(uint16_t mode) {
    if (asked.kind == Question::none) return;
    const bool same_command = (asked.kind == Question::remove_stack || asked.kind == Question::remove_step)
                                  ? mode == mode_remove
                              : asked.kind == Question::replace_stack ? (mode & (mode_copy | mode_move | mode_window)) != 0
                              : asked.kind == Question::copy_heads_steps ? (mode & mode_copy) != 0
                                                                          : mode == mode_record;
    bool gone = false;
    if (subsystem_hook_connected(H::confirm_dialog_open) && !call_hook(H::confirm_dialog_open) &&
        !call_hook(H::select_dialog_open)) {
        // The dialog's answer comes back typed: "Y" for a confirmation, the choice's index.
        const bool answered = is_choice(asked.kind) ? command_line_text[0] != 0 : strcasecmp(command_line_text, "Y") == 0;
        gone = !answered;
    }
    if (!same_command || gone) asked = AskedQuestion{};
}

CueStack* slot_stack(uint16_t page, uint16_t p) {
    return p < playback_count && page >= 1 && page <= max_page_number ? page_table[page].stacks[p] : nullptr;
}

// The step the cue went to: its id names it in the status.
float step_id_of_cue(const CueStack* s, uint32_t cue) {
    for (uint32_t i = 0; s && s->steps && i < s->step_count; ++i)
        if (s->steps[i].cue_number == cue) return s->steps[i].cue_id;
    return 0;
}

void write_status(const char* action, float step_id, uint16_t p) {
    const char* suffix = record_multi_step ? ": Press REC for next, <-- to exit" : "";
    // A result the steps' own recording already wrote names no single step.
    if (operation_result_text[0]) {
        std::snprintf(operation_result_text, sizeof operation_result_text, "%s Cues %s", action, suffix);
        return;
    }
    char step[24];
    if (step_id != 0) std::snprintf(step, sizeof step, "Cue id %2.2f", double(step_id));
    else std::snprintf(step, sizeof step, "Cue(s)");
    if (p < 10)
        std::snprintf(operation_result_text, sizeof operation_result_text, "%s %s on Playback %i %s", action, step, p + 1, suffix);
    else
        std::snprintf(operation_result_text, sizeof operation_result_text, "%s %s on Wing %i-%i %s", action, step,
                      (p - 10) / 24 + 1, (p - 10) % 24 + 1, suffix);
}

// A record that fails always says why: the reason stays on the command line.
int refuse_record(const char* why) {
    post_command_line_message(why, true);
    return 0;
}
// The steps below post their own reasons; a failure that said nothing still gets one.
int refuse_record_unless_said(uint64_t errors_before) {
    if (command_line_errors_posted() == errors_before) return refuse_record("Record failed");
    return 0;
}

// A refusal stays on the command line; only the typed text goes.
void show_result_or_clear(int ok) {
    if (ok && operation_result_text[0]) show_message(operation_result_text, false);
    else if (!ok) clear_command_line();
}


constexpr uint32_t step_cues_ahead = 0x8000;

void forget_source() {
    command_source_playback = 0xFFFF;
    command_source_page = 0;
}

void end_with_source_forgotten() {
    forget_source();
    clear_command_mode(1);
}

void choose_source(uint16_t p) {
    command_source_playback = p;
    command_source_page = playback_page(p);
    show_message("Select destination playback", false);
    command_mode |= mode_source_chosen;
}

bool source_chosen() { return (command_mode & mode_source_chosen) && command_source_playback < playback_count; }

// COPY or MOVE from playback to playback: the first press picks the source, the next one the
// destination. A full destination asks first; a second press on it replaces its stack.
void copy_or_move_press(uint16_t p, uint16_t page, bool move) {
    if (!source_chosen()) {
        choose_source(p);
        return;
    }
    if (p == command_source_playback && page == command_source_page) return;
    if (page_table[page].stacks[p]) {
        if (!answers(p, Question::replace_stack)) {
            ask_confirm(p, Question::replace_stack, "Remove existing Cue Stack?  Press playback select or YES");
            return;
        }
        close_question();
        // The destination's stack goes only when the source can take its place.
        if (!playback_source_ready(command_source_page, command_source_playback, move)) {
            end_with_source_forgotten();
            return;
        }
        remove_stack_on_playback(page, p);
    }
    const int done = move ? move_playback(command_source_page, command_source_playback, page, p)
                          : copy_playback(command_source_page, command_source_playback, page, p);
    if (done) clear_message();
    end_with_source_forgotten();
}

// Transfer: an active playback is the source; its running state moves to the next playback pressed.
void transfer_press(uint16_t p) {
    if (source_chosen()) {
        if (p == command_source_playback) return;
        if (playback_state.active[p]) {
            post_command_line_message("Playback already active", true);
        } else {
            transfer_playback(command_source_playback, p);
            show_message("Transferred active playback", false);
        }
        end_with_source_forgotten();
        return;
    }
    if (playback_state.active[p] && playback_state.stack[p]) {
        choose_source(p);
        return;
    }
    post_command_line_message("Playback is not active", true);
    end_with_source_forgotten();
}

// REMOVE with a step typed: the step leaves the page's stack, after a confirmation unless the
// console never asks.
void remove_typed_step(uint16_t page, uint16_t p) {
    // The answer (or the dialog) took the command line: the step typed before the question counts.
    const bool answering = answers(p, Question::remove_step);
    if (answering) set_command_line_text(asked.typed);
    CueStack* s = slot_stack(page, p);
    uint32_t index = 0;
    float id = 0;
    if (!s || !parse_step_number_text(s->number, &index, &id) || index >= s->step_count) {
        post_command_line_message("Cue ID not found", true);
        asked = AskedQuestion{};
        clear_command_mode(1);
        return;
    }
    if (!never_confirm_removal && !answering) {
        char text[96];
        std::snprintf(text, sizeof text, "Remove Cue id %.2f %s  Press playback select or YES", double(s->steps[index].cue_id),
                      s->steps[index].text);
        ask_confirm(p, Question::remove_step, text);
        return;
    }
    close_question();
    const int done = delete_stack_step(s, index);
    if (s->current_step >= s->step_count) s->current_step = 0;
    clamp_playback_steps();
    s->stack_flags |= stack_changed_flag;
    refresh_playback_stacks();
    if (done) clear_message();
    clear_command_mode(1);
}

// The playback's level in per cent, as "@" alone on the command line asks for it.
int playback_level_percent(uint16_t p) {
    const uint32_t product = engine::grand_master_output() * playback_fader_master_level * playback_state.output_level[p];
    return dmx_percent_table[product > 16777215u ? 255u : product / 65536u];
}

// INC on a playback: its current cue (or the typed step id) comes into the programmer.
void include_press(uint16_t p) {
    const CueStack* s = playback_state.stack[p];
    uint32_t e = playback_state.current_step[p];
    if (!s || !s->steps || e >= s->step_count) {
        post_command_line_message("Playback empty", true);
        clear_command_mode(1);
        return;
    }
    // A step that cues the next one ahead is shown by the one before it.
    if (e != 0 && (s->steps[e].step_flags & step_cues_ahead)) --e;
    if (std::strcmp(command_line_text, "@") == 0) {
        char level[16];
        std::snprintf(level, sizeof level, "@%i", playback_level_percent(p));
        set_command_line_text(level);
    } else if (command_line_text[0] && command_line_text[0] != '@') {
        float id = 0;
        uint32_t found = s->step_count;
        if (std::sscanf(command_line_text, "%f", &id) == 1)
            for (uint32_t i = 0; i < s->step_count && found == s->step_count; ++i)
                if (cue_id_equal(s->steps[i].cue_id, id)) found = i;
        if (found == s->step_count) {
            post_command_line_message("Unknown Cue Id", true);
            clear_command_mode(1);
            return;
        }
        e = found;
        // The id is used; an "@" level typed after it stays for the include.
        const char* at = std::strchr(command_line_text, '@');
        char rest[sizeof command_line_text] = {};
        if (at) std::snprintf(rest, sizeof rest, "%s", at);
        set_command_line_text(rest);
    }
    const CueStep& step = s->steps[e];
    if (include_cue_in_programmer(s, e, step.cue_number)) {
        char text[120];
        if (setup_value(opt_hide_cue_store_ids))
            std::snprintf(text, sizeof text, "Included Cue ID %2.2f, %s into the programmer", double(step.cue_id), playback_name(p));
        else
            std::snprintf(text, sizeof text, "Included Cue ID %2.2f, %s (Q%i) into the programmer", double(step.cue_id),
                          playback_name(p), int(step.cue_number));
        show_message(text, false);
        update_pending.stack_playback = p;
        update_pending.step = uint16_t(e);
        update_pending.cue_stack = s->number;
    }
    call_hook(H::mark_window_dirty, 2);
    call_hook(H::mark_all_windows_dirty);
    clear_command_mode(1);
}

// An empty programmer with heads of an existing group selected records a master of that group.
uint16_t group_master_target(const CueStack* slot) {
    if (slot || programmer_channel_count != 0 || (programmer_cue && programmer_cue->fx_list)) return 0;
    const uint16_t g = selection_state.selected_group;
    if (!count_selected_heads() || g < 1 || g > max_groups || !group_table[g]) return 0;
    return g;
}

// The new stack on the slot masters the group's intensities: "GM" and the group's name (what
// follows "All " when the name has it).
void make_group_master(CueStack* s, uint16_t g) {
    const char* name = group_table[g]->name;
    if (const char* all = std::strstr(name, "All ")) name = all + 4;
    std::snprintf(s->name, sizeof s->name, "GM %.12s", name);
    s->option_word_1 |= sa_intensity_master;
    link_stack_to_group(s, g);
    rebuild_group_stack_cue(s);
    s->stack_flags |= stack_changed_flag;
    cue_stack_changed(s->number);
    refresh_playback_stacks();
}

// The step a plain record goes to: the typed one in the slot's stack, else after its last step.
void reset_tracking_for_record(const CueStack* slot) {
    if (!slot) {
        reset_tracking_before_record(0, 0);
        return;
    }
    uint32_t index = slot->step_count;
    float id = 0;
    if (command_line_text[0]) parse_step_number_text(slot->number, &index, &id);
    reset_tracking_before_record(slot->number, uint16_t(index));
}

// The current step of the slot's stack: the playback's own while it plays that stack.
bool current_step_id(uint16_t p, const CueStack* s, float* id) {
    if (!s || !s->steps) return false;
    const uint32_t step = playback_state.stack[p] == s ? playback_state.current_step[p] : s->current_step;
    if (step >= s->step_count) return false;
    *id = s->steps[step].cue_id;
    return true;
}

bool type_current_step(uint16_t p, const CueStack* s) {
    float id = 0;
    if (!current_step_id(p, s, &id)) return false;
    char text[32];
    std::snprintf(text, sizeof text, "%f", double(id));
    set_command_line_text(text);
    return true;
}

void end_press(uint16_t p) {
    clear_command_mode(1);
    select_playback(p);
}

void cancelled(uint16_t p) {
    show_message("Cancelled", false);
    end_press(p);
}

void finish_record(uint16_t page, uint16_t p, bool replace) {
    show_result_or_clear(record_programmer_to_playback(page, p, replace));
    end_press(p);
}

// "Replace(0) or Merge(1)" over a typed step that exists; 2 merges "Cue Only". The merge is this
// record's only: the record options stay as the operator set them.
void answer_record_over_step(uint16_t page, uint16_t p) {
    char answer[sizeof command_line_text];
    std::snprintf(answer, sizeof answer, "%s", command_line_text);
    const AskedQuestion question = asked;
    close_question();
    set_command_line_text(question.typed);
    if (std::strcmp(answer, "0") == 0) {
        finish_record(page, p, true);
        return;
    }
    if (std::strcmp(answer, "1") != 0 && std::strcmp(answer, "2") != 0) {
        cancelled(p);
        return;
    }
    const uint16_t mode = record_mode;
    const bool cue_only = record_cue_only;
    record_mode = 1;
    record_cue_only = answer[0] == '2';
    finish_record(page, p, false);
    record_mode = mode;
    record_cue_only = cue_only;
}

// Merging or removing over a stack of several steps: 0 every step, 1 the current one.
void answer_merge_steps(uint16_t page, uint16_t p) {
    char answer[sizeof command_line_text];
    std::snprintf(answer, sizeof answer, "%s", command_line_text);
    close_question();
    set_command_line_text("");
    if (std::strcmp(answer, "0") == 0) {
        finish_record(page, p, false);
    } else if (std::strcmp(answer, "1") == 0) {
        if (type_current_step(p, slot_stack(page, p))) finish_record(page, p, false);
        else end_press(p);
    } else {
        cancelled(p);
    }
}

void record_press(uint16_t p, uint16_t page) {
    operation_result_text[0] = 0;
    if (record_multi_step) {
        // Recording multiple steps: the first playback pressed takes every step that follows.
        if (!multi_step_page) multi_step_page = page, multi_step_playback = p;
        finish_record(multi_step_page, multi_step_playback, false);
        return;
    }
    multi_step_page = 0;
    if (answers(p, Question::record_over_step)) return answer_record_over_step(page, p);
    if (answers(p, Question::merge_steps)) return answer_merge_steps(page, p);
    const CueStack* s = slot_stack(page, p);
    if (record_mode == 1 && record_cue_only && !command_line_text[0]) {
        // A Cue Only merge names its step: the current one is typed for the next press.
        close_question();
        type_current_step(p, s);
        end_press(p);
        return;
    }
    if ((record_mode == 1 || record_mode == 2) && !(record_mode == 1 && record_cue_only) && s && s->step_count > 1 &&
        !command_line_text[0]) {
        static const char* const steps[] = {"All Cues", "Current Cue"};
        ask_choice(p, Question::merge_steps, record_mode == 1 ? "Merge programmer into Cues" : "Remove programmer from Cues",
                   steps, 2);
        return;
    }
    uint32_t index = 0;
    float id = 0;
    if (record_mode == 0 && s && command_line_text[0] && parse_step_number_text(s->number, &index, &id)) {
        static const char* const ways[] = {"Replace", "Merge", "Merge Cue Only"};
        char title[64];
        std::snprintf(title, sizeof title, "Replace(0) or Merge(1) into Cue %2.2f", double(s->steps[index].cue_id));
        ask_choice(p, Question::record_over_step, title, ways, 3);
        return;
    }
    finish_record(page, p, false);
}

// COPY of heads into the cues of the playback's stack: with several steps and nothing typed it
// asks first, 0 all steps, 1 the current one.

void copy_heads_press(uint16_t p, uint16_t page) {
    CueStack* s = slot_stack(page, p);
    if (answers(p, Question::copy_heads_steps)) {
        char answer[sizeof command_line_text];
        std::snprintf(answer, sizeof answer, "%s", command_line_text);
        close_question();
        set_command_line_text("");
        if (std::strcmp(answer, "1") == 0) type_current_step(p, s);
        else if (std::strcmp(answer, "0") != 0) return cancelled(p);
    } else if (s && s->step_count > 1 && !command_line_text[0]) {
        static const char* const steps[] = {"All Cues", "Current Cue"};
        ask_choice(p, Question::copy_heads_steps, "Copy heads in Cues", steps, 2);
        return;
    }
    operation_result_text[0] = 0;
    show_result_or_clear(copy_heads_in_stack_steps(s));
    call_hook(H::mark_all_windows_dirty);
    end_press(p);
}

// COPY or MOVE whose source is a window item, and assign.
constexpr uint16_t mode_window_source = 0x200;
constexpr int group_window = 5, intensity_palettes = 7, beam_palettes = 8, colour_palettes = 9, position_palettes = 10,
              stack_store = 13, cue_stack_window = 14, cue_store = 16, execute_windows[] = {27, 39, 40};

bool is_execute_window(int w) { return w == execute_windows[0] || w == execute_windows[1] || w == execute_windows[2]; }
// The sources a COPY or MOVE assigns from: a stored stack or cue, or an execute item.
bool assigns_from(int w) { return w == stack_store || w == cue_store || is_execute_window(w); }

const CueStack* cue_stack_table_entry(uint32_t n) { return n >= 1 && n <= max_cue_stack_number ? cue_stack_table[n] : nullptr; }

int palette_type_of_window(int w) {
    switch (w) {
    case intensity_palettes: return 1;
    case position_palettes: return 2;
    case colour_palettes: return 3;
    case beam_palettes: return 4;
    default: return 0;
    }
}

std::vector<uint32_t> source_items(int window) {
    uint32_t items[max_cue_number];
    const int n = playback_hooks().source_window_items(window, items, int(std::size(items)));
    return std::vector<uint32_t>(items, items + (n > 0 ? n : 0));
}

// Each chosen palette or group becomes a cue recorded onto the playback; a stack made for them
// is named after what they hold.
int record_items_to_playback(uint16_t page, uint16_t p, int window) {
    const bool had_stack = slot_stack(page, p) != nullptr;
    const int type = palette_type_of_window(window);
    for (uint32_t item : source_items(window)) {
        const uint32_t cue = find_free_cue_number(1);
        if (!cue) return 0;
        const int made = type ? make_cue_from_palette(palette_id(type, uint16_t(item + 1)), cue) : make_cue_from_group(item + 1, cue);
        if (made) record_cue_to_playback(page, p, cue, false);
    }
    CueStack* s = slot_stack(page, p);
    if (!had_stack && s) {
        static const char* const names[] = {"Ints", "Ints", "Pos", "Cols", "Beams"};
        std::snprintf(s->name, sizeof s->name, "%s", names[type]);
        cue_stack_changed(s->number);
    }
    call_hook(H::mark_all_windows_dirty);
    return 1;
}

int assign_stored_stack(uint16_t page, uint16_t p) {
    const std::vector<uint32_t> items = source_items(stack_store);
    if (items.empty()) return 0;
    const bool global = playback_keeps_page_one_stack(p);
    const CueStack* slot = slot_stack(page, p);
    if (slot && !(global && playback_state.loaded_page[p] == 1)) return 0;
    if (!assign_stack_to_playback(page, p, items[0] + 1)) return 0;
    std::snprintf(operation_result_text, sizeof operation_result_text, "%s", status_text_buffer);
    if (global && !playback_state.active[p]) reload_playback_stack(p);
    return 1;
}

// The cue a playback takes: the cue itself, or with COPY unlinked a copy of it (0 when the copy failed).
uint32_t cue_or_unlinked_copy(uint32_t cue) {
    if (!command_state.copy_unlinked) return cue;
    const uint32_t copy = find_free_cue_number(1);
    if (!copy || !copy_cue(cue, copy, 0)) {
        post_command_line_message("Copy non linked failed", true);
        return 0;
    }
    return copy;
}

int assign_stored_cue(uint16_t page, uint16_t p) {
    const std::vector<uint32_t> items = source_items(cue_store);
    if (items.empty()) return 0;
    const uint32_t cue = cue_or_unlinked_copy(items[0] + 1);
    if (!cue || !record_cue_to_playback(page, p, cue, false)) return 0;
    operation_result_text[0] = 0;
    return 1;
}

constexpr uint32_t exec_item_stack = 1, exec_item_cue = 2;

// An EXECUTE item onto the playback: a cue stack item goes onto an empty slot, a cue item (or,
// with COPY unlinked, a copy of it) is recorded onto the playback; other items change nothing.
int copy_exec_item_to_playback(int window, uint16_t page, uint16_t p) {
    uint32_t kind = 0, number = 0;
    if (!playback_hooks().exec_source_item(window, &kind, &number)) {
        post_command_line_message("Source is empty", true);
        return 0;
    }
    if (kind == exec_item_stack) {
        if (!slot_stack(page, p) && cue_stack_table_entry(number)) assign_stack_to_playback(page, p, number);
    } else if (kind == exec_item_cue && number >= 1 && number <= max_cue_number && cue_table[number]) {
        const uint32_t cue = cue_or_unlinked_copy(number);
        if (!cue) return 0;
        // A refusal of the recording stays on the message line.
        if (record_cue_to_playback(page, p, cue, false)) operation_result_text[0] = 0;
    }
    return 1;
}

// COPY from a window item: palettes and groups are recorded onto the playback as cues, the CUE
// STACK window's chosen steps join its stack.
void copy_from_window_press(uint16_t p, uint16_t page, int source) {
    if (source == cue_stack_window) {
        if (playback_hooks().copy_selected_cues_to_playback(page, p)) clear_message();
        call_hook(H::mark_all_windows_dirty);
    } else if (palette_type_of_window(source) || source == group_window) {
        if (source == group_window) record_groups_to_playback(page, p);
        else record_palettes_to_playback(page, p);
        call_hook(H::mark_window_dirty, source);
    }
    end_press(p);
}

// Assign: a stored stack, a stored cue or an execute item onto the playback; a stack already on
// the slot goes only after a confirmation (a cue is added to it instead).
void assign_press(uint16_t p, uint16_t page, int source) {
    if (!assigns_from(source)) {
        post_command_line_message("Assign source must be a window item", true);
        select_playback(p);
        return;
    }
    // What is assigned must be there before the stack on the playback is taken off for it.
    const std::vector<uint32_t> chosen = is_execute_window(source) ? std::vector<uint32_t>{} : source_items(source);
    uint32_t exec_kind = 0, exec_number = 0;
    const bool ready = source == cue_store     ? !chosen.empty()
                       : source == stack_store ? !chosen.empty() && cue_stack_table_entry(chosen[0] + 1)
                                               : playback_hooks().exec_source_item(source, &exec_kind, &exec_number) != 0;
    if (!ready) {
        post_command_line_message(is_execute_window(source) ? "Source is empty" : "Nothing chosen to assign", true);
        end_press(p);
        return;
    }
    // An execute item that is neither a stack nor a cue brings nothing: the stack stays unasked.
    const bool brings_nothing = is_execute_window(source) && exec_kind == 0;
    if (source != cue_store && !brings_nothing && slot_stack(page, p)) {
        if (!answers(p, Question::replace_stack)) {
            ask_confirm(p, Question::replace_stack, "Remove existing Cue Stack?  Press playback select or YES");
            return;
        }
        close_question();
        remove_stack_on_playback(page, p);
    }
    const int done = assign_item_to_playback(page, p);
    if (done && operation_result_text[0]) show_message(operation_result_text, false);
    else if (done) clear_message();
    end_press(p);
}

}  // namespace

bool copying_heads() {
    constexpr uint16_t copy_heads_kind = 6;
    return command_state.copy_kind == copy_heads_kind || record_channel_option == copy_heads_kind;
}

int record_programmer_to_playback(uint16_t page, uint16_t p, bool replace) {
    if (p >= playback_count) return refuse_record("Record failed: no such playback");
    if (page < 1 || page > max_page_number) return refuse_record("Record failed: no page selected");
    char action[48];
    if (record_mode == 1) std::snprintf(action, sizeof action, "Merged programmer %swith", record_cue_only ? "Cue Only " : "");
    else std::snprintf(action, sizeof action, "%s", record_mode == 2 ? "Removed programmer from" : "Recorded");
    CueStack* slot = slot_stack(page, p);
    float step_id = 0;
    const uint64_t before = command_line_errors_posted();
    if (record_mode == 1 || record_mode == 2) {
        // An empty global slot merges into the stack page 1 gives it.
        CueStack* target = slot;
        if (!target && playback_keeps_page_one_stack(p) && playback_state.loaded_page[p] == 1) target = slot_stack(1, p);
        if (!target) return refuse_record("No Cue to merge or remove to");
        if (!record_into_stack_steps(target)) return refuse_record_unless_said(before);
    } else {
        // A typed step that exists is refused before a cue is taken for it.
        uint32_t index = 0;
        float id = 0;
        if (slot && !replace && parse_step_number_text(slot->number, &index, &id)) {
            post_command_line_message("Cue id already exists", true);
            return 0;
        }
        // Refused before a cue is taken, so a refused record leaves no cue behind.
        if (!recording_allowed()) return refuse_record("Recording not allowed");
        const uint32_t cue = find_free_cue_number(1);
        if (!cue) return refuse_record("Record failed: no free Cue number");
        // Unless this record follows the last one in its stack, the whole programmer is recorded.
        reset_tracking_for_record(slot);
        const uint16_t group = group_master_target(slot);
        if (!record_into_cue(cue, replace)) return refuse_record_unless_said(before);
        if (!record_cue_to_playback(page, p, cue, replace)) return refuse_record_unless_said(before);
        if (group && slot_stack(page, p)) make_group_master(slot_stack(page, p), group);
        step_id = step_id_of_cue(slot_stack(page, p), cue);
    }
    write_status(action, step_id, p);
    call_hook(H::mark_all_windows_dirty);
    return 1;
}

PlaybackBeingNamed playback_being_named;

int name_playback_stack(uint16_t page, uint16_t p) {
    CueStack* s = slot_stack(page, p);
    if (!s) {
        post_command_line_message("Playback empty", true);
        return 0;
    }
    std::snprintf(s->name, sizeof s->name, "%.15s", command_line_text);
    cue_stack_changed(s->number);
    // A one-cue stack's unnamed cue takes the name too.
    if (s->step_count == 1 && s->steps) {
        const uint16_t c = s->steps[0].cue_number;
        if (c >= 1 && c <= max_cue_number && cue_table[c] && !cue_table[c]->name[0]) {
            std::memcpy(cue_table[c]->name, s->name, sizeof s->name);
            playback_hooks().cue_changed(c);   // the other consoles take the cue's new name too
        }
    }
    page_changed(page);
    if (playback_state.loaded_page[p] == page) update_playback_legend(p);
    for (int w : {17, 12, 31, 14, 16, 13}) call_hook(H::mark_window_dirty, w);
    return 1;
}

int record_palettes_to_playback(uint16_t page, uint16_t p) {
    const int source = playback_hooks().command_source_window();
    return palette_type_of_window(source) ? record_items_to_playback(page, p, source) : 0;
}

int record_groups_to_playback(uint16_t page, uint16_t p) { return record_items_to_playback(page, p, group_window); }

int assign_item_to_playback(uint16_t page, uint16_t p) {
    const int source = playback_hooks().command_source_window();
    if (!assigns_from(source)) return 0;
    operation_result_text[0] = 0;
    const int done = source == stack_store ? assign_stored_stack(page, p)
                     : source == cue_store ? assign_stored_cue(page, p)
                                           : copy_exec_item_to_playback(source, page, p);
    call_hook(H::mark_all_windows_dirty);
    return done;
}

int record_window_items_to_playback(uint16_t page, uint16_t p, int window) {
    return record_items_to_playback(page, p, window);
}

int remove_stack_on_playback(uint16_t page, uint16_t p) {
    const int result = show_settings.delete_stacks_with_playbacks ? remove_playback_stack(page, p)
                                                                  : unassign_playback_stack(page, p);
    call_hook(H::mark_all_windows_dirty);
    page_changed(page);
    return result;
}

int playback_select_command(uint16_t p) {
    if (p >= playback_count) return 0;
    uint16_t mode = command_mode & mode_active_mask;
    const uint16_t page = playback_page(p);
    const int source = (command_mode & mode_window_source) ? playback_hooks().command_source_window() : 0;
    // A stored stack or cue copied or moved onto a playback is assigned to it.
    if ((mode & (mode_copy | mode_move)) && assigns_from(source)) mode = uint16_t((mode & ~(mode_copy | mode_move)) | mode_window);
    drop_stale_question(mode);
    if (mode == mode_select) {
        select_playback(p);
        clear_message();
        clear_command_mode(1);
        return 1;
    }
    if (mode == mode_window) {
        assign_press(p, page, source);
        return 1;
    }
    if ((mode & (mode_copy | mode_move)) && source) {
        // A window item moved onto a playback: palettes, groups and stored items only copy; the
        // CUE STACK window's steps move as they copy.
        if ((mode & mode_copy) || source == cue_stack_window) copy_from_window_press(p, page, source);
        else end_press(p);
        return 1;
    }
    if (mode == mode_copy && copying_heads()) {
        copy_heads_press(p, page);
        return 1;
    }
    if (mode & (mode_copy | mode_move)) {
        copy_or_move_press(p, page, (mode & mode_copy) == 0);
        select_playback(p);
        return 1;
    }
    if (mode & mode_transfer) {
        transfer_press(p);
        return 1;
    }
    if (mode == mode_include) {
        include_press(p);
        select_playback(p);
        return 1;
    }
    if (mode == mode_record) {
        record_press(p, page);
        return 1;
    }
    if (mode == mode_set) {
        if (command_line_text[0]) {
            const int named = name_playback_stack(page, p);
            call_hook(H::close_keyboard_dialog);
            clear_command_mode(1);
            if (named) clear_message();
        } else {
            playback_being_named = {page, p};
            playback_hooks().await_playback_name();
            // SHIFT + SET: the icon chosen in the show's icons folder comes back as the typed name.
            if (command_state.set_icon) call_hook(H::open_icon_chooser, global_window);
            else call_hook_text(H::open_keyboard_dialog, "Enter text for naming playback", global_window);
        }
        select_playback(p);
        return 1;
    }
    if (mode == mode_remove && !answers(p, Question::remove_stack) && (command_line_text[0] || answers(p, Question::remove_step))) {
        remove_typed_step(page, p);
        return 1;
    }
    if (mode == mode_remove) {
        // The first press asks; the second press on the same playback (or YES) removes.
        if (!never_confirm_removal && !answers(p, Question::remove_stack)) {
            ask_confirm(p, Question::remove_stack, "Remove Cue Stack?  Press playback select or YES");
            return 1;
        }
        close_question();
        set_command_line_text("");   // the answer is no step
        if (remove_stack_on_playback(page, p)) clear_message();
        clear_command_mode(1);
        return 1;
    }
    return 0;
}

void forget_playback_command_dialog() { asked = AskedQuestion{}; }
