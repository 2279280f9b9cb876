/*
 * Applies typed text to a single cue stack step in place: its text, its wait or trigger time, and
 * its tracking flags. The step's own flags choose how a time is read, so an edit that changes the
 * flags also changes how the next text is parsed. Several steps edited as one run share the
 * caller's run_was_timecode, which the first step must write before the later ones read it. The
 * offset typed for a run is a signed text that set_step_wait can then add to or subtract from
 * timecode steps.
 */
#include "console/cues/step_edits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cues/cue_stack_timecode.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/time_format.h"
#include "core/show/keypad_parse.h"

bool set_step_text(CueStep& step, const char* text) {
    char name[16];
    std::snprintf(name, sizeof name, "%.15s", text ? text : "");
    // The cue's name is compared with the old step text, so this must come before step.text is
    // overwritten. With step and cue both "Intro", typing "Verse" changes both; a cue named
    // "Chorus" keeps its name.
    Cue* c = cue_by_number(step.cue_number);
    const bool rename = c && (!c->name[0] || std::strcmp(c->name, step.text) == 0);
    if (rename) {
        std::snprintf(c->name, sizeof c->name, "%s", name);
        note_cue_changed(c);
    }
    std::snprintf(step.text, sizeof step.text, "%s", name);
    return rename;
}

void set_step_wait(const CueStack& stack, CueStep& step, const char* text, bool relative, bool first,
                   bool* run_was_timecode) {
    const bool timecode = (step.step_flags & step_timecode) != 0;
    bool ignored_run = false;
    if (run_was_timecode) {
        if (first) *run_was_timecode = timecode;
        ignored_run = *run_was_timecode;
    }
    const double v = std::strtod(text, nullptr);
    // Tested before the step's kind, so any kind can be turned into a following step. Only a lone
    // "." counts: ".5" goes on as a number.
    if (std::strcmp(text, ".") == 0 || text[0] == 'F' || text[0] == 'f') {
        step.step_flags = (step.step_flags | step_follows_previous) & ~(step_timecode | step_scheduled | step_remote);
        step.wait = 0;
    } else if (step.step_flags & step_remote) {
        step.trigger_time = uint32_t(v < 0 ? 0 : v);
    } else if (timecode) {
        if (!text[0]) return;
        // Frames on external timecode, hundredths on the stack's own.
        const bool hundredths = !stack_on_external_timecode(&stack);
        uint32_t amount = 0;
        char sign = '+';
        if (relative) {
            amount = uint32_t(std::abs(v));
            sign = v < 0 ? '-' : '+';
        } else {
            // A bare number after the sign counts hundredths (frames); a time with separators is read as one.
            const char* t = text[0] == '+' || text[0] == '-' ? text + 1 : text;
            amount = std::strpbrk(t, "./:;") ? parse_time_hundredths(t, false) : uint32_t(std::strtoul(t, nullptr, 10));
            // Without a leading sign the first character is passed on as it is: "150" gives amount
            // 150 and sign '1', while "-150" gives 150 and '-'.
            sign = text[0];
        }
        step.trigger_time = timecode_add_sub(step.trigger_time, amount, sign, hundredths);
    } else if (step.step_flags & step_scheduled) {
        step.trigger_time = parse_time_of_day(text);
    } else {
        // Inside a run that began on timecode even empty text stops here, so plain waits in that
        // run stay unchanged.
        if (text[0] == '+' || text[0] == '-' || ignored_run) return;
        if (!text[0]) {
            step.step_flags |= step_follows_previous;
            step.wait = 0;
        } else {
            step.step_flags &= ~(step_wait_for_go | step_follows_previous);
            step.wait = seconds_to_ticks(v);
        }
    }
}

void set_step_tracking(CueStep& step, const char* text) {
    uint32_t on = 0;   // bit 0 H, 1 L, 2 F
    if (text && text[0]) {
        for (const char* c = text; *c; ++c) {
            if (*c == 'H' || *c == 'h') on |= 1;
            if (*c == 'L' || *c == 'l') on |= 2;
            if (*c == 'F' || *c == 'f') on |= 4;
        }
    } else {
        const uint32_t now = ((step.step_flags & step_zero_old_htp) ? 0 : 1) | ((step.step_flags & step_release_old) ? 0 : 2) |
                             ((step.step_flags & step_zero_old_fx) ? 0 : 4);
        // Adding one modulo 8 walks through the combinations: none (0) becomes H (1), H becomes L
        // (2), L becomes H and L (3), and all three (7) wrap to none.
        on = (now + 1) & 7;
    }
    // A letter shows that the step tracks: its bit is then clear.
    step.step_flags |= step_zero_old_htp | step_release_old | step_zero_old_fx;
    if (on & 1) step.step_flags &= ~step_zero_old_htp;
    if (on & 2) step.step_flags &= ~step_release_old;
    if (on & 4) step.step_flags &= ~step_zero_old_fx;
}

uint32_t current_external_timecode() { return uint32_t(call_hook(SubsystemHook::published_timecode)); }

void type_offset_to_current_timecode(uint32_t time, bool external) {
    if (!external) {
        set_command_line_text("+0");
        return;
    }
    const uint32_t now = current_external_timecode();
    char tc[40];
    char text[48];
    // The smaller time is always subtracted from the larger, and the sign carries the direction.
    // An item at frame 400 with timecode at 1000 gets "+" and the time of 600 frames.
    if (now >= time) {
        format_timecode(tc, sizeof tc, timecode_add_sub(now, time, '-', false));
        std::snprintf(text, sizeof text, "+%s", tc);
    } else {
        format_timecode(tc, sizeof tc, timecode_add_sub(time, now, '-', false));
        std::snprintf(text, sizeof text, "-%s", tc);
    }
    set_command_line_text(text);
}
