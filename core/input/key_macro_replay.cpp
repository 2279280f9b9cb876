// Starting, stopping and replaying key macros: one pass per base-task pass, each step through the
// handler of its live input, and the button releases and fader fades replayed steps leave behind.
#include <cstdio>

#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/faders.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/key_sources.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/input/shell_state.h"

namespace {

using H = SubsystemHook;

// Replays running macros in passes and carries out the timed releases and fades their steps leave
// behind. trigger_key_macro marks a macro as running and sets its start times; run_key_macros then
// lets advance_key_macro run the due steps of each running macro through execute_key_macro_step,
// and afterwards serves the playback timers. A step can stop its own macro or replace its block,
// so the macro is looked up again after every step. The timers are kept per playback row, not per
// macro, and go on after a macro has stopped.
constexpr uint16_t key_macro_code = 200;
constexpr int message_press = 513, message_release = 514;
// Highest window and soft-button numbers a step may address; steps with larger codes are ignored.
constexpr uint32_t last_window = 42, last_soft_button = 739;

void mark_macro_windows() {
    call_hook(H::mark_window_dirty, window_macro);
    call_hook(H::mark_window_dirty, window_execute);
}

// For an untimed macro this reads the timecode, but advance_key_macro does not use the value.
uint32_t macro_now(const KeyMacro* m) {
    if (m->timing & macro_timing_ticks) return current_engine_tick() - m->start_tick;
    if (m->timing & macro_timing_clock) return key_macro_clock_time(m->number);
    return uint32_t(call_hook(H::published_timecode));
}

// Rewinds the macro and clears its running flag, which ends the loop in advance_key_macro. Untimed
// macros and those started by a key finish without a message.
void complete(KeyMacro* m) {
    m->next_step = 0;
    m->run_flags &= uint16_t(~macro_running);
    if (!(m->run_flags & macro_started_by_key) && m->timing) {
        char text[64];
        std::snprintf(text, sizeof text, "Macro %i %s completed", int(m->number), m->name);
        show_message(text, false);
    }
    mark_macro_windows();
}

void play_board_key(const KeyMacroStep& s) {
    const uint32_t wing = s.param & 0xffff, state = s.value & 0xffff;
    const bool compact = call_hook(H::console_type_word) != 0;
    // Codes past the front panel count on into the wing that param names. Where the panel ends at
    // 156, code 160 is wing position 3; where it ends at 222, code 225 is position 2.
    if (!compact && s.code > 156) handle_wing_key(wing, s.code - 157u, state);
    else if (compact && s.code > 222) handle_wing_key(wing, s.code - 223u, state);
    else handle_board_key(s.code, state, 0);
}

void play_playback_action(const KeyMacroStep& s) {
    const int row = int(s.value & 0xffff), page = int(s.value >> 16);
    if (row >= macro_playback_rows) return;
    // Page 0 accepts whatever is loaded. An active playback keeps its stack even if the step names
    // another page.
    if (page && page != call_hook(H::playback_loaded_page, row) && !call_hook(H::playback_is_active, row)) {
        call_hook(H::unload_playback_stack, row);
        call_hook(H::load_page_stack_into_playback, row, page);
    }
    if (!call_hook(H::playback_has_stack, row)) return;
    const int level = s.code >> 8;
    switch (s.code & 0xff) {
    case macro_action_button:
        call_hook(H::handle_playback_button, row, 1, 1);
        // Only the press happens here; run_playback_timers sends the release. With param 30 at
        // tick 1000 it follows at tick 1030, and with param 0 already at the end of the same pass.
        macro_release_tick[row] = current_engine_tick() + s.param;
        break;
    case macro_action_go:
        if (s.param) call_hook(H::set_playback_step_to_cue, row, int(s.param));
        else call_hook(H::go_playback, row);
        break;
    case macro_action_pause: call_hook(H::pause_playback, row); break;
    case macro_action_release: call_hook(H::release_playback, row, 1, 0); break;
    case macro_action_level:
        // A fade time turns the level into a target that run_playback_timers approaches; without
        // one the level is set at once.
        if (s.param) {
            macro_fade_end_tick[row] = current_engine_tick() + s.param;
            macro_fade_target[row] = uint16_t(level);
        } else {
            call_hook(H::set_playback_fader_level, row, level);
        }
        break;
    default: break;
    }
}

void run_playback_timers() {
    const uint32_t now = current_engine_tick();
    for (int r = 0; r < macro_playback_rows; ++r) {
        if (macro_release_tick[r] && now >= macro_release_tick[r]) {
            // Cleared before the call, so the release is sent once.
            macro_release_tick[r] = 0;
            call_hook(H::handle_playback_button, r, 1, 0);
        }
        const uint32_t end = macro_fade_end_tick[r];
        if (!end) continue;
        const int target = macro_fade_target[r];
        if (now < end) {
            const int current = call_hook(H::playback_fader_level, r);
            if (current == target) continue;
            // The remaining distance is spread over the remaining ticks: from 100 to 200 with 10
            // ticks left gives 110, and one tick later 110 + 90 / 9 = 120. A distance smaller than
            // the ticks left divides to 0, so the level waits until the end is near enough.
            int level = current + (target - current) / int(end - now);
            level = level < 0 ? 0 : level > 255 ? 255 : level;
            call_hook(H::set_playback_fader_level, r, level);
        } else {
            macro_fade_end_tick[r] = 0;
            // Sets the exact target, whatever the divisions left over or however late the pass
            // comes.
            call_hook(H::set_playback_fader_level, r, target);
        }
    }
}

}  // namespace

void execute_key_macro_step(KeyMacro* macro, const KeyMacroStep& s) {
    switch (s.kind) {
    case macro_step_board_key:
        // The MACRO key recorded in the macro is where it ends, as at its last step.
        if (s.code == board_key_for_code(key_macro_code)) complete(macro);
        else play_board_key(s);
        break;
    case macro_step_main_fader: apply_fader_move(s.code, s.value & 0xffff); break;
    case macro_step_encoder: dispatch_encoder_turn(s.value & 0xffff, int32_t(s.param)); break;
    case macro_step_wing_key: handle_wing_key(s.param & 0xffff, s.code, s.value & 0xffff); break;
    case macro_step_wing_fader:
        // Eight wings of 24 faders; a step from a damaged show names no other fader.
        if (s.code < 8 && s.value <= 23)
            call_hook(H::set_fader_touch_state, int(s.code * 24u + s.value + 10), int(s.param & 0xffff), 0);
        break;
    case macro_step_pc_key: handle_pc_key(s.code, int(s.value & 0xffff), 0); break;
    case macro_step_window_touch:
        if (s.code <= last_window)
            call_hook(H::send_window_message, s.code, s.param ? message_press : message_release, 0, int(s.value));
        break;
    case macro_step_soft_button:
        if (s.code <= last_soft_button)
            call_hook(H::send_window_message, s.code, s.param ? message_press : message_release, 0, 0);
        break;
    case macro_step_key_word:
        // The down state is set first, so that it is already current when the key word is
        // dispatched.
        set_key_down(s.value & 0xffff, uint8_t(key_is_press(s.value) ? 1 : 0));
        dispatch_key(s.value, s.param);
        break;
    case macro_step_playback: play_playback_action(s); break;
    default: break;
    }
}

int trigger_key_macro(uint16_t number, bool by_key, int row) {
    KeyMacro* m = key_macro(number);
    if (setup_value(opt_macros) == 1 || !m || (m->run_flags & macro_running) || key_macro_recording) return 0;
    row = int16_t(row);   // 65535 from a 16-bit caller is "no playback"
    // Flags of an earlier start are dropped, so a macro once tied to a playback can run free the
    // next time.
    m->run_flags = uint16_t((m->run_flags & ~(macro_tied | macro_started_by_key)) | macro_running |
                            (row != -1 ? macro_tied : 0) | (by_key ? macro_started_by_key : 0));
    m->playback_row = int16_t(row);
    m->next_step = 0;
    m->start_tick = current_engine_tick();
    engine_clock_now(&m->start_seconds, &m->start_hundredths);
    // The first steps run at once instead of waiting for the next pass. When a replayed step
    // triggers the macro, the pass under way picks it up only if its number is higher than the
    // current one's; a lower number waits for the next pass.
    if (!key_macro_pass_running) run_key_macros();
    return 1;
}

// Succeeds for a macro that is not running as well. Button releases and fades already under way
// are left to finish.
int stop_key_macro(uint16_t number) {
    KeyMacro* m = key_macro(number);
    if (!m) return 0;
    m->run_flags &= uint16_t(~macro_running);
    m->next_step = 0;
    mark_macro_windows();
    return 1;
}

void stop_all_key_macros() {
    for (uint32_t n = 1; n <= max_key_macros; ++n)
        if (key_macro(n)) stop_key_macro(uint16_t(n));
}

void advance_key_macro(uint16_t number) {
    KeyMacro* m = key_macro(number);
    if (!m || !(m->run_flags & macro_running)) return;
    const uint32_t t = macro_now(m);
    const bool timed = m->timing != 0;
    if (m->step_count && (m->timing & (macro_timing_timecode | macro_timing_clock))) {
        // Only from 5 s before the first step to 10 s after the last; a clock gone back replays.
        if (t + 500 < m->steps[0].time || t > m->steps[m->step_count - 1].time + 1000) return;
        // With times 100, 200, 300 all played, a clock that falls back to 150 sets next_step to 1,
        // so 200 and 300 play again.
        if (m->next_step > 0 && m->next_step <= m->step_count && t < m->steps[m->next_step - 1].time) {
            uint32_t i = 0;
            while (i < m->step_count && m->steps[i].time <= t) ++i;
            m->next_step = i;
        }
    }
    while (m->next_step < m->step_count) {
        if (timed && m->steps[m->next_step].time > t) return;
        // Copied, because the step may free the block it is stored in.
        const KeyMacroStep step = m->steps[m->next_step];
        ++m->next_step;
        execute_key_macro_step(m, step);
        // The step may have stopped this macro or changed the table.
        m = key_macro(number);
        if (!m || !(m->run_flags & macro_running)) return;
        // An untimed macro runs one step per pass, while a timed one catches up on every step that
        // is due.
        if (!timed && m->next_step < m->step_count) return;
    }
    // A macro tied to a playback stays running after its last step, so it can follow a clock or
    // timecode that goes back.
    if (m->playback_row == -1 || m->step_count == 0) complete(m);
}

int run_key_macros() {
    key_macro_pass_running = true;
    bool any = false;
    for (uint32_t n = 1; n <= max_key_macros; ++n) {
        const KeyMacro* m = key_macro(n);
        if (!m || !(m->run_flags & macro_running)) continue;
        any = true;
        advance_key_macro(uint16_t(n));
    }
    // Served even when no macro is running, since the timers outlast the macros.
    run_playback_timers();
    key_macro_pass_running = false;
    return any ? 1 : 0;
}

// A call from inside a pass, for instance out of a step's handler, does nothing and returns 0.
int key_macro_tick() { return key_macro_pass_running ? 0 : run_key_macros(); }
