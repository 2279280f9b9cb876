#include "core/programmer/playback_commands.h"

#include <cstdio>
#include <cstring>

#include "core/engine/control_surface.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/playback_legends.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/cue_tracking.h"
#include "core/show/page_table.h"
#include "core/programmer/include_cue.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_moves.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/display_times.h"
#include "core/programmer/free_numbers.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

char operation_result_text[120] = {};
uint16_t remove_confirm_playback = 0xFFFF;
bool never_confirm_removal = false;
uint16_t command_source_playback = 0xFFFF;
uint16_t command_source_page = 0;
uint16_t replace_confirm_playback = 0xFFFF;
uint16_t multi_step_page = 0;
uint16_t multi_step_playback = 0;

namespace {

using H = SubsystemHook;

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


constexpr uint32_t opt_hide_cue_store_ids = 64;
constexpr uint32_t step_cues_ahead = 0x8000;

void forget_source() {
    command_source_playback = 0xFFFF;
    command_source_page = 0;
    replace_confirm_playback = 0xFFFF;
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
        if (replace_confirm_playback != p) {
            replace_confirm_playback = p;
            call_hook_text(H::open_confirm_dialog, "Remove existing Cue Stack?  Press playback select or YES", 109);
            return;
        }
        call_hook(H::close_confirm_dialog);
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

// The typed step of a REMOVE waiting for its confirmation (the dialog may take the command line).
char remove_confirm_text[sizeof command_line_text] = {};

// REMOVE with a step typed: the step leaves the page's stack, after a confirmation unless the
// console never asks.
void remove_typed_step(uint16_t page, uint16_t p) {
    if (!command_line_text[0]) set_command_line_text(remove_confirm_text);
    CueStack* s = slot_stack(page, p);
    uint32_t index = 0;
    float id = 0;
    if (!s || !parse_step_number_text(s->number, &index, &id) || index >= s->step_count) {
        post_command_line_message("Cue ID not found", true);
        remove_confirm_playback = 0xFFFF;
        clear_command_mode(1);
        return;
    }
    if (!never_confirm_removal && remove_confirm_playback != p) {
        remove_confirm_playback = p;
        std::snprintf(remove_confirm_text, sizeof remove_confirm_text, "%s", command_line_text);
        char text[96];
        std::snprintf(text, sizeof text, "Remove Cue id %.2f %s  Press playback select or YES", double(s->steps[index].cue_id),
                      s->steps[index].text);
        call_hook_text(H::open_confirm_dialog, text, 109);
        return;
    }
    remove_confirm_playback = 0xFFFF;
    remove_confirm_text[0] = 0;
    call_hook(H::close_confirm_dialog);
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
        include_target.stack_playback = p;
        include_target.step = uint16_t(e);
        include_target.cue_stack = s->number;
    }
    call_hook(H::mark_window_dirty, 2);
    call_hook(H::mark_all_windows_dirty);
    clear_command_mode(1);
}

}  // namespace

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
        if (!target && playback_state.loaded_page[p] == 1) target = slot_stack(1, p);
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
        if (!record_into_cue(cue, replace)) return refuse_record_unless_said(before);
        if (!record_cue_to_playback(page, p, cue, replace)) return refuse_record_unless_said(before);
        step_id = step_id_of_cue(slot_stack(page, p), cue);
    }
    write_status(action, step_id, p);
    call_hook(H::mark_all_windows_dirty);
    return 1;
}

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
        if (c >= 1 && c <= max_cue_number && cue_table[c] && !cue_table[c]->name[0])
            std::memcpy(cue_table[c]->name, s->name, sizeof s->name);
    }
    page_changed(page);
    if (playback_state.loaded_page[p] == page) update_playback_legend(p);
    for (int w : {17, 12, 31, 14, 16, 13}) call_hook(H::mark_window_dirty, w);
    return 1;
}

int remove_stack_on_playback(uint16_t page, uint16_t p) {
    const int result = show_settings.delete_stacks_with_playbacks ? remove_playback_stack(page, p)
                                                                  : unassign_playback_stack(page, p);
    call_hook(H::mark_all_windows_dirty);
    page_changed(page);
    return result;
}

int playback_command_press(uint16_t p) {
    if (p >= playback_count) return 0;
    const uint16_t mode = command_mode & mode_active_mask;
    const uint16_t page = playback_page(p);
    // A confirmation closed meanwhile, or another command, asks again before removing.
    const bool dialog_gone = subsystem_hook_connected(H::confirm_dialog_open) && !call_hook(H::confirm_dialog_open);
    if (mode != mode_remove || dialog_gone) {
        remove_confirm_playback = 0xFFFF;
        remove_confirm_text[0] = 0;
    }
    if (!(mode & (mode_copy | mode_move)) || dialog_gone) replace_confirm_playback = 0xFFFF;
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
        operation_result_text[0] = 0;
        // Recording multiple steps: the first playback pressed takes every step that follows.
        if (!record_multi_step) multi_step_page = 0;
        else if (!multi_step_page) multi_step_page = page, multi_step_playback = p;
        const bool multi = multi_step_page != 0;
        show_result_or_clear(record_programmer_to_playback(multi ? multi_step_page : page, multi ? multi_step_playback : p, false));
        clear_command_mode(1);
        select_playback(p);
        return 1;
    }
    if (mode == mode_set) {
        if (command_line_text[0]) {
            const int named = name_playback_stack(page, p);
            call_hook(H::close_keyboard_dialog);
            clear_command_mode(1);
            if (named) clear_message();
        } else {
            call_hook_text(H::open_keyboard_dialog, "Enter text for naming playback", 109);
        }
        select_playback(p);
        return 1;
    }
    if (mode == mode_remove && (command_line_text[0] || (remove_confirm_playback == p && remove_confirm_text[0]))) {
        remove_typed_step(page, p);
        return 1;
    }
    if (mode == mode_remove) {
        // The first press asks; the second press on the same playback removes.
        if (!never_confirm_removal && remove_confirm_playback != p) {
            remove_confirm_playback = p;
            call_hook_text(H::open_confirm_dialog, "Remove Cue Stack?  Press playback select or YES", 109);
            return 1;
        }
        remove_confirm_playback = 0xFFFF;
        call_hook(H::close_confirm_dialog);
        if (remove_stack_on_playback(page, p)) clear_message();
        clear_command_mode(1);
        return 1;
    }
    return 0;
}
