/*
 * Applies the command line text to one cell of the cue list and supplies the prompt for editing a
 * cell. cue_stack_set_field changes the step, the cue that the step names or the End row's release
 * time, then pushes the stack, notes the change or marks windows for redrawing. A delay or fade
 * edit may first return with an open question and come through again with the answer.
 * cue_stack_field_prompt reads the same fields without changing them, and its choice numbers have
 * to stay the ones the setter parses.
 */
#include "console/cues/cue_stack_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_steps.h"
#include "console/cues/cue_stack_timecode.h"
#include "console/cues/step_edits.h"
#include "core/services/file_access.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/input/command_line_messages.h"
#include "core/show/users.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/keypad_parse.h"
#include "core/show/show_link_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

// Column kinds of the cue list (cue_stack_state.h numbers them for the column modes).
enum : int {
    // Kind 1, the cue id, has no name here: cue_stack_set_field refuses it through its default
    // case, while cue_stack_field_prompt answers it as a bare 1.
    kind_status = 0, kind_cue_text = 2, kind_wait = 3, kind_halt = 4, kind_delay = 5, kind_fade = 6, kind_cue = 7,
    kind_next = 8, kind_timing = 9, kind_track = 10, kind_zero_old_htp = 11, kind_zero_old_fx = 12,
    kind_release_old = 13, kind_block_fx = 14, kind_cue_only = 15, kind_macro = 16, kind_comment = 17,
    kind_audio = 18, kind_media = 19,
};
// The triggers exclude each other, so set_halt clears the whole group before it sets one; a bit
// left out here would survive a change of halt type.
constexpr uint32_t step_triggers = step_wait_for_go | step_timecode | step_remote | step_scheduled;

// A number sets the flag when not 0 and clears it at 0; empty text toggles it.
void set_flag(uint32_t& flags, uint32_t bit, const char* text) {
    // atoi reads text that is no number as 0, so "abc" clears the flag just as "0" does.
    if (text[0] ? std::atoi(text) != 0 : !(flags & bit)) flags |= bit;
    else flags &= ~bit;
}


// Halt choices: 0 No, 1 Yes, 2 Timecode, 3 Remote, 4 Sched.
int halt_choice(const CueStep& step) {
    // The order decides when several bits stand: timecode wins over remote, remote over scheduled,
    // and step_wait_for_go counts only when none of these is set.
    if (step.step_flags & step_timecode) return 2;
    if (step.step_flags & step_remote) return 3;
    if (step.step_flags & step_scheduled) return 4;
    return (step.step_flags & step_wait_for_go) ? 1 : 0;
}

// Typed text is the choice number itself. Empty text with shift held walks from 0 to 4 and back to
// 0; without shift it turns Yes into No and any other halt type into Yes.
void set_halt(CueStack& s, uint32_t row, const char* text) {
    CueStep& step = s.steps[row];
    const int now = halt_choice(step);
    int choice = 0;
    if (text[0]) choice = std::atoi(text);
    else if (shift_held()) choice = now == 4 ? 0 : now + 1;
    else choice = now == 1 ? 0 : 1;
    // Has to come before the flags are cleared, so that a number such as 7 leaves the step as it
    // was.
    if (choice < 0 || choice > 4) return;
    step.step_flags &= ~step_triggers;
    if (choice == 1) step.step_flags |= step_wait_for_go;
    if (choice == 3) step.step_flags |= step_remote;
    if (choice == 4) step.step_flags |= step_scheduled;
    if (choice == 2) {
        step.step_flags |= step_timecode;
        // A new timecode step takes the timecode now on external timecode, else it comes a
        // second after the nearest earlier one.
        if (step.trigger_time == 0 && row > 0) {
            // Off external timecode, the search goes upwards from the row above: with the nearest
            // timecode step at 1500 this one gets 1600, and with none found it gets 100. The first
            // row, and a step that already has a time, keep what they hold.
            uint32_t time = 0;
            for (uint32_t i = row; i-- > 0;)
                if (s.steps[i].step_flags & step_timecode) {
                    time = s.steps[i].trigger_time;
                    break;
                }
            step.trigger_time = stack_on_external_timecode(&s) ? current_external_timecode() : time + 100;
        }
    }
    recalc_stack_flags(&s);
}

// Delay or Fade: "in/out" sets the HTP in and out times; one value all seven (a fade only the
// times already in use, while the cue has any). A value below the cue's own channel times asks
// before those go; until then the cue keeps its times.
int set_times(int id, Cue& c, const char* text, bool delay) {
    static const char question[] = "Cue has complex times.  Delete complex times?";
    const ConsoleWindow* w = console_window(id);
    bool confirmed = false;
    if (w && (w->state & window_confirm_pending)) {
        // The SET carrying the answer; the typed value is back on the command line after it.
        const int answer = confirm_window_action(id, question);
        if (answer != item_op_done) return answer;
        confirmed = true;
    }
    uint16_t* in = delay ? &c.int_in_delay : &c.int_in_fade;
    uint16_t* out = delay ? &c.int_out_delay : &c.int_out_fade;
    uint16_t* all[7] = {in, out, delay ? &c.pos_delay : &c.pos_fade, delay ? &c.colour_delay : &c.colour_fade,
                        delay ? &c.beam_delay : &c.beam_fade, delay ? &c.fx_in_delay : &c.fx_in_fade,
                        delay ? &c.fx_out_delay : &c.fx_out_fade};
    // In "2/3.5" atof stops at the slash, giving 2 seconds in and 3.5 seconds out; "/3" gives 0
    // in. The other five times stay, and this form returns without raising the question about
    // channel times.
    if (const char* slash = std::strchr(text, '/')) {
        *in = seconds_to_ticks(std::atof(text));
        *out = seconds_to_ticks(std::atof(slash + 1));
        recalc_cue_max_times(&c);
        return item_op_done;
    }
    // The new times are written first and then judged by the recalculated maximum, so the old ones
    // are kept for the way back.
    uint16_t kept[7];
    for (int k = 0; k < 7; ++k) kept[k] = *all[k];
    const uint16_t value = seconds_to_ticks(std::atof(text));
    // Has to be read before the loop writes. With in and position fades at 2 seconds and the rest
    // at 0, typing 5 changes those two and leaves the zeros; a cue with no fade at all gets all
    // seven.
    const bool some = (delay ? c.longest_delay : c.longest_fade) != 0;
    for (uint16_t* t : all)
        if (delay || !some || *t != 0) *t = value;
    recalc_cue_max_times(&c);
    // What still exceeds the typed value comes from the channel times: typing 3 against a channel
    // time of 5 seconds goes on to the question, while typing 6 ends here and leaves the channel
    // times alone.
    if ((delay ? c.longest_delay : c.longest_fade) <= value) return item_op_done;
    if (!confirmed) {
        // Recalculating after the restore brings longest_delay and longest_fade back in line with
        // the old times while the question is open.
        for (int k = 0; k < 7; ++k) *all[k] = kept[k];
        recalc_cue_max_times(&c);
        return confirm_window_action(id, question);
    }
    // Clearing bit 0 leaves the entries and their count in place. It happens to the same bit
    // whether a delay or a fade was typed.
    for (uint32_t i = 0; c.channel_times && i < c.channel_time_count; ++i) c.channel_times[i].flags &= ~1u;
    recalc_cue_max_times(&c);
    return item_op_done;
}

// Replaces a text that the field owns. The old one is freed before text is read, so text must not
// point into the field; empty text leaves a null pointer, which the prompt turns into an empty
// string.
void set_text(char*& field, const char* text, bool file_name) {
    free_show_text(field);
    field = nullptr;
    if (!text[0]) return;
    // A copy is needed because file_name_in_place changes its argument; text beyond 399 characters
    // is cut off.
    char copy[400];
    std::snprintf(copy, sizeof copy, "%s", text);
    if (file_name) file_name_in_place(copy);
    field = dup_show_text(copy);
}

}  // namespace

int cue_stack_list_edit_allowed() {
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return 0;
    }
    // A slave out of step with its master would edit a stack the master no longer holds.
    return call_hook(SubsystemHook::check_sync_allowed) != 0;
}

// The End row and the Status column return item_op_failed even after acting, so that result does
// not prove that nothing changed. Times, cue name and Block FX live in the cue, not the step, and
// so change for other steps with the same cue number too.
int cue_stack_set_field(int id, CueStack* s, uint32_t row, int kind) {
    if (!s) return item_op_failed;
    const char* text = command_line_text;
    if (row == s->step_count) {
        // The End row: the stack's release time.
        if (kind == kind_status && text[0]) {
            s->option_word_6 = seconds_to_ticks(std::atof(text));
            cue_stack_window_push_stack(id);
        }
        return item_op_failed;
    }
    if (row > s->step_count) return item_op_failed;
    CueStep& step = s->steps[row];
    Cue* c = cue_by_number(step.cue_number);
    int result = item_op_done;
    switch (kind) {
    case kind_status: cue_stack_goto_cue(id, row); return item_op_failed;
    case kind_cue_text:
        set_step_text(step, text);
        mark_window_dirty(16);
        cue_stack_changed(s->number);
        break;
    case kind_wait: {
        CueStackWindowState& st = cue_stack_window_state(id);
        const ConsoleWindow* w = console_window(id);
        const bool first = w && (w->state & window_first_item);
        // "/" takes the timecode now: the run moves by the offset that brings its first step there.
        if (first && std::strcmp(text, "/") == 0 && (step.step_flags & step_timecode))
            type_offset_to_current_timecode(step.trigger_time, stack_on_external_timecode(s));
        // run_was_timecode sits in the window's state, so it lasts from one row's call to the
        // next, which a local could not do.
        set_step_wait(*s, step, text, false, first, &st.run_was_timecode);
        cue_stack_window_push_stack(id);
        recalc_stack_step_times(s);
        break;
    }
    case kind_halt:
        set_halt(*s, row, text);
        cue_stack_window_push_stack(id);
        recalc_stack_step_times(s);
        break;
    case kind_delay:
    case kind_fade:
        if (!c) return item_op_failed;
        result = set_times(id, *c, text, kind == kind_delay);
        // An open question ends the call here, before the cue is noted as changed or the step
        // times are recalculated.
        if (result != item_op_done) return result;
        note_cue_changed(c);
        cue_stack_changed(s->number);
        recalc_stack_step_times(s);
        break;
    case kind_cue:
        if (!c) return item_op_failed;
        std::snprintf(c->name, sizeof c->name, "%.15s", text);
        note_cue_changed(c);
        mark_window_dirty(16);
        break;
    case kind_timing:
        // Matches the prompt's list: 1 is Cue, other text is Chase, and empty text swaps the two.
        // Both flags change together, so a step set to Cue also waits for a go.
        if (std::strcmp(text, "1") == 0 || (!text[0] && step_is_chase(&step)))
            step.step_flags = (step.step_flags & ~step_follows_chase) | step_wait_for_go;
        else
            step.step_flags = (step.step_flags | step_follows_chase) & ~step_wait_for_go;
        cue_stack_window_push_stack(id);
        break;
    case kind_next: {
        const float id_typed = float(std::atof(text));
        // Links both ways by row, not by id: with id 3.5 in row 4, typing 3.5 on row 1 stores 4 in
        // row 1's next_step and 1 in row 4's second_step. The first match wins; an empty or
        // unknown id leaves the links alone.
        for (uint32_t i = 0; text[0] && i < s->step_count; ++i)
            if (cue_id_equal(s->steps[i].cue_id, id_typed)) {
                step.next_step = uint16_t(i);
                s->steps[i].second_step = uint16_t(row);
                break;
            }
        cue_stack_window_push_stack(id);
        break;
    }
    case kind_track: set_step_tracking(step, text), cue_stack_window_push_stack(id); break;
    case kind_zero_old_htp: set_flag(step.step_flags, step_zero_old_htp, text), cue_stack_window_push_stack(id); break;
    case kind_zero_old_fx: set_flag(step.step_flags, step_zero_old_fx, text), cue_stack_window_push_stack(id); break;
    case kind_release_old: set_flag(step.step_flags, step_release_old, text), cue_stack_window_push_stack(id); break;
    case kind_cue_only: set_flag(step.step_flags, step_cue_only, text), cue_stack_window_push_stack(id); break;
    case kind_block_fx:
        if (!c) return item_op_failed;
        set_flag(c->cue_options, 1, text);
        note_cue_changed(c);
        break;
    case kind_macro: set_text(step.macro_text, text, false), cue_stack_changed(s->number); break;
    case kind_comment: set_text(step.comment_text, text, false), cue_stack_changed(s->number); break;
    case kind_audio: set_text(step.audio_text, text, true), cue_stack_changed(s->number); break;
    case kind_media: set_text(step.media_text, text, true), cue_stack_changed(s->number); break;
    default: return item_op_failed;
    }
    mark_windows_14_26_dirty();
    return result;
}

int cue_stack_field_prompt(CueStack* s, uint32_t row, int column_kind, int* kind, char* prompt,
                           const SelectChoice** list, int* count, int* choice, char* text) {
    // Static because the caller is handed a pointer to the table that has to outlive this call.
    // The halt numbers are those of halt_choice and set_halt.
    static const SelectChoice halts[5] = {{0, "No"}, {1, "Yes"}, {2, "Timecode"}, {3, "Remote"}, {4, "Sched"}};
    static const SelectChoice timings[2] = {{0, "Chase"}, {1, "Cue"}};
    static const SelectChoice no_yes[2] = {{0, "No"}, {1, "Yes"}};
    if (!s || row >= s->step_count) return 0;
    const CueStep& step = s->steps[row];
    const Cue* c = cue_by_number(step.cue_number);
    // prompt and text must each have room for 200 bytes. text is written only when an initial
    // value is given; otherwise the caller's content stays.
    auto say = [&](int k, const char* p, const char* initial = nullptr) {
        *kind = k;
        std::snprintf(prompt, 200, "%s", p);
        if (initial) std::snprintf(text, 200, "%s", initial);
        return 1;
    };
    auto pick = [&](const char* p, const SelectChoice* table, int n, int current) {
        *list = table;
        *count = n;
        *choice = current;
        return say(2, p);
    };
    auto flag = [&](const char* p, bool on) { return pick(p, no_yes, 2, on ? 1 : 0); };
    switch (column_kind) {
    case kind_status: return say(4, "");
    case 1: return say(1, "Set cue id");
    case kind_cue_text: return say(0, "Set name", step.text);
    case kind_wait:
        // A chase step, or one with bit 0x8000 set, gets the fixed kind, so no wait time is asked
        // for.
        if ((step.step_flags & 0x8000) || step_is_chase(&step)) return say(4, "");
        return say(1, (step.step_flags & step_timecode) ? "Set TC: hh/mm/ss.ff (+ or - to offset)"
                                                        : "Set wait time (enter to follow)");
    case kind_halt: return pick("Set halt type", halts, 5, halt_choice(step));
    case kind_delay: return say(1, "Set delay time");
    case kind_fade: return say(1, "Set fade time");
    case kind_cue: return say(0, "Set cue name", "");
    case kind_next: return say(1, "Set next cue");
    // The list has Chase as 0 and Cue as 1, hence the reversed result.
    case kind_timing: return pick("Set timing type", timings, 2, step_is_chase(&step) ? 0 : 1);
    case kind_track: return say(0, "Set flags", "");
    case kind_zero_old_htp: return flag("Set zero old htp", step.step_flags & step_zero_old_htp);
    case kind_zero_old_fx: return flag("Set zero old FX", step.step_flags & step_zero_old_fx);
    case kind_release_old: return flag("Set rel old chans", step.step_flags & step_release_old);
    case kind_block_fx: return flag("Set Block FX from other playbacks", c && (c->cue_options & 1));
    case kind_cue_only: return flag("Set Cue Only", step.step_flags & step_cue_only);
    case kind_macro: return say(0, "Set macro", step.macro_text ? step.macro_text : "");
    case kind_comment: return say(0, "Set comment", step.comment_text ? step.comment_text : "");
    case kind_audio: return say(6, "Set audio file", step.audio_text ? step.audio_text : "");
    case kind_media: return say(7, "Set media file", step.media_text ? step.media_text : "");
    default: return say(4, "");
    }
}
