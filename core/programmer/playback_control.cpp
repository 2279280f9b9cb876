/*
 * Runs the playbacks: activating and releasing them, GO, pause, stepping back and on, and jumping
 * by step or cue id. Commands change the shared playback_state arrays and post messages to the
 * engine; the handlers installed at the end bring the engine's reports back and correct the same
 * arrays. For each playback, ps.current_step can run ahead to the step the next GO will take,
 * while the stack's own current_step is brought level by jumps, releases and started-step reports.
 * A pending step, when valid, is used up by the next activation, GO or advance. A timed release
 * ends in two parts: release_playback notes its end tick, and the later report reloads the
 * playback from its page.
 */
#include "core/programmer/playback_control.h"

#include <cstdio>
#include <cstring>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_playback_builders.h"
#include "core/engine/engine_queues.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_macros.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/cue_timecode.h"
#include "core/show/fx_table.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/step_commands.h"
#include "core/input/shell_state.h"
#include "core/show/keypad_parse.h"

namespace {

PlaybackStateTable& ps = playback_state;

uint32_t tick() { return engine::engine_tick.load(); }

// Null covers both a playback number out of range and an empty slot, so callers need one test for
// the two.
CueStack* stack_of(uint16_t p) { return playback_valid(p) ? ps.stack[p] : nullptr; }

// A step index from a link word, kept inside the stack.
uint16_t limit_step(const CueStack* s, uint32_t i) {
    // An empty stack gives 0, which is still not a usable index, so callers check step_count
    // before reading a step. With 5 steps a link of 3 stays 3, and a link of 7 becomes 4, the last
    // step.
    if (!s || s->step_count == 0) return 0;
    return i < s->step_count ? uint16_t(i) : uint16_t(s->step_count - 1);
}

// Indexes the arrays without a range check, so p must already be known to be valid. A pending step
// beyond the end of a stack counts as none.
bool pending_valid(uint16_t p) {
    const CueStack* s = ps.stack[p];
    return ps.pending_step[p] != no_pending_step && s && ps.pending_step[p] < s->step_count;
}

// The typed time of "/<expression>" on the command line, when there is one.
bool typed_fade_time(uint16_t* time) {
    const char* text = command_line_text;
    // A lone "/" is not a time, and the text must also pass as a time expression before it is
    // parsed. On any refusal *time is left as it was.
    if (text[0] != '/' || !text[1] || !command_line_is_time_expression()) return false;
    TimingEntry entry;
    parse_timing_text(text + 1, &entry);
    *time = entry.time;
    clear_message();
    return true;
}

struct Timing {
    uint16_t code = 0;
    uint16_t time = 0;
};

// GO, jump and activation times: the fader's under "Fader controls timing", else a typed one.
Timing go_timing(uint16_t p) {
    Timing t;
    // The fader is asked first, so with that option on a typed time is neither parsed nor cleared.
    // With neither source the code stays 0 and no time is passed on.
    if (stack_has_b(ps.stack[p], sb_fader_controls_timing)) {
        t.code = pc_timed;
        t.time = fader_fade_time(get_playback_level(p));
    } else if (typed_fade_time(&t.time)) {
        t.code = pc_timed;
    }
    return t;
}

void refresh_windows(uint16_t p) {
    playback_hooks().refresh_stack_windows(p);
    call_hook(SubsystemHook::mark_window_dirty, 12);
}

void sync_next_if_set(uint16_t p) {
    if (stack_has_b(ps.stack[p], sb_sync_next)) sync_next_playbacks(p, uint16_t(p + 1));
}

// A release also zeroes the start ticks; an unload drops only the started flags and leaves the
// ticks.
void clear_started_steps(CueStack* s, bool zero_ticks) {
    for (uint32_t i = 0; s->steps && i < s->step_count; ++i) {
        s->steps[i].runtime_flags &= ~step_started;
        if (zero_ticks) s->steps[i].start_tick = 0;
    }
}

bool one_step_with_fx(const CueStack* s) {
    if (!s || s->step_count != 1 || !s->steps) return false;
    // The range test has to come before the table lookup, because the cue number is used directly
    // as an index.
    const uint16_t c = s->steps[0].cue_number;
    return c >= 1 && c <= max_cue_number && cue_table[c] && cue_table[c]->fx_count;
}

// Level-only stacks: the masters and the programmer master.
bool level_only(const CueStack* s) { return stack_is_master(s) || stack_is_prog_master(s); }

uint16_t limited_rate(uint16_t own, uint16_t global) { return scale_rate(own, global); }

}  // namespace

// A fader level becomes a fade of up to 10 seconds at 33.3333 ticks a second, with 256 as full.
// Level 256 gives 333 ticks and level 128 gives 166, the fraction being dropped. Very large levels
// stop at 65535 so that the result fits its 16 bits.
uint16_t fader_fade_time(uint16_t level) {
    const double ticks = double(level) * 10 * 33.3333 / 256;
    return ticks >= 65535 ? 65535 : uint16_t(ticks);
}

// Starts the stack on the playback, or with hold only posts it to the engine marked pc_hold: held
// is set, but active, the clocks and the step state stay as they were. The control bits are passed
// on, with timing, hold and recording bits added. An empty playback is ignored.
void activate_playback(uint16_t p, bool hold, uint16_t control) {
    CueStack* s = stack_of(p);
    if (!s) return;
    // The pending step is taken while the playback still has its old active state, so an inactive
    // one moves there without its step clock being started. It is then cleared, even when it was
    // out of range, so that it cannot be used a second time.
    if (pending_valid(p)) set_playback_step(p, ps.pending_step[p], false);
    ps.pending_step[p] = no_pending_step;
    if (s->current_step >= s->step_count) s->current_step = 0;
    if (ps.current_step[p] >= s->step_count) ps.current_step[p] = 0;
    PlaybackHooks& h = playback_hooks();

    // Masters have no steps to start: they post levels only and return before the timing, the
    // first step's commands and the macros.
    if (level_only(s)) {
        ps.active[p] = 1;
        engine::engine_post_stack_playback_levels(p, s, ps.output_level[p], uint16_t(ps.swop[p]), get_playback_level(p));
        if (playback_sync_on(s)) h.sync_send_level(p, ps.output_level[p]);
        if (stack_is_prog_master(s)) {
            engine::control_surface().prog_level_override = ps.output_level[p];
            engine::post_programmer_level();
        }
        call_hook(SubsystemHook::mark_window_dirty, 17);
        return;
    }

    uint16_t flags = control;
    if (h.stack_timecode_recording(s)) flags |= pc_timecode_recording;
    if (hold) flags |= pc_hold;
    ps.held[p] = hold ? 1 : 0;
    const Timing t = go_timing(p);
    flags |= t.code;
    engine::engine_post_activate_playback(p, ps.output_level[p], uint16_t(ps.swop[p]), 0, flags, get_playback_level(p),
                                          limited_rate(ps.speed_rate[p], global_speed_rate),
                                          limited_rate(ps.size_rate[p], global_size_rate), stack_engine_order(s), t.time);
    if (!hold) {
        if (playback_sync_on(s)) h.sync_send_activate(p, ps.output_level[p]);
        if (CueStep* st = stack_step_at(s, ps.current_step[p])) st->start_tick = tick();
        ps.active[p] = 1;
        // Clearing the end tick cancels the tail of an earlier timed release. Without it,
        // playback_release_finished would reload the page over a playback that has been started
        // again.
        ps.release_end_tick[p] = 0;
        ps.step_running[p] = 1;
        ps.xfade_state[p] = 0;
        ps.time_offset_seconds[p] = ps.time_offset_hundredths[p] = 0;
        ps.start_seconds[p] = engine::engine_clock_seconds.load();
        ps.start_hundredths[p] = engine::engine_clock_hundredths.load();
        ps.stepped_back[p] = 0;
        // The step follows the activation, and only when the playback does not start on step 0.
        if (ps.current_step[p] != 0) engine::engine_post_playback_step(p, ps.current_step[p], 0);
    }
    run_first_step_commands(p);
    last_activated_playback = p;
    for (uint16_t macro : s->option_list)
        if (macro) trigger_key_macro(macro, true, p);
    call_hook(SubsystemHook::mark_window_dirty, 17);
}

// Releases the playback, with the time typed on the command line if use_typed_time is set; no_hold
// prevents the held state that the HTP option would otherwise give. The order matters: the last
// step is run while the playback is still active, then the engine is told, then the kept step is
// settled, and only then may another stack be loaded into the slot.
void release_playback(uint16_t p, bool use_typed_time, bool no_hold) {
    CueStack* s = stack_of(p);
    if (!s) return;
    PlaybackHooks& h = playback_hooks();
    const uint16_t page = current_pages[page_group_of_playback(p)];
    // There is no return here, unlike in activate_playback. The active flag is left set so that
    // the common path below still finds a running playback and does its bookkeeping.
    if (level_only(s)) {
        if (stack_is_prog_master(s)) {
            engine::control_surface().prog_level_override = 0xffff;
            engine::post_programmer_level();
        }
        engine::engine_post_release_playback(p, 0, 0);
        ps.held[p] = 0;
        if (playback_sync_on(s)) h.sync_send_release(p);
    }
    ps.media_wait_flags[p] &= ~0x20;
    ps.pending_step[p] = no_pending_step;
    ps.flash_activated[p] = 0;

    // Read before anything clears the flags. A playback that is only held also counts as running,
    // so a second release can let go of it.
    const bool was_running = ps.active[p] || ps.held[p];
    uint16_t release_time = 0;
    if (!was_running) {
        engine::engine_post_release_playback(p, 0, 0);
    } else {
        h.stop_stack_timecode_recording(s);
        for (uint16_t macro : s->option_list) {
            if (!macro) continue;
            stop_key_macro(macro);
            // Releasing the stack ends the recording of its own macro; every step recorded is kept.
            if (key_macro_recording && current_key_macro == macro) finish_key_macro_recording(false);
        }
        // The jump is made without a fade and before active is cleared, so the step is treated as
        // one of a running playback.
        if (stack_has_b(s, sb_release_executes_last) && s->step_count)
            set_playback_step(p, uint16_t(s->step_count - 1), true);
        release_time = stack_release_time(s);
        // Typed seconds replace the stack's own release time: "2.5" gives 83 ticks, a negative
        // number gives 0, and the result stops at 65535. Text that is not a number leaves the
        // stack's time in force.
        if (use_typed_time && command_line_text[0]) {
            float seconds = 0;
            if (std::sscanf(command_line_text, "%f", &seconds) == 1) {
                const double ticks = seconds > 0 ? seconds * 33.3333 : 0;
                release_time = ticks >= 65535 ? 65535 : uint16_t(ticks);
            }
            clear_message();
        }
        // Zero means that no release is in progress. A release of 83 ticks begun at tick 1000
        // stores 1083, and any nonzero value tells playback_release_finished that a reload is due.
        ps.release_end_tick[p] = release_time ? tick() + release_time : 0;
        // The stack stays held only if its output is above the threshold. The last argument of the
        // message and ps.held have to agree.
        if (!no_hold && stack_has_b(s, sb_htp_always) && ps.output_level[p] > playback_options.ltp_threshold) {
            engine::engine_post_release_playback(p, release_time, 1);
            ps.held[p] = 1;
        } else {
            engine::engine_post_release_playback(p, release_time, 0);
            ps.held[p] = 0;
        }
        if (playback_sync_on(s)) h.sync_send_release(p);
        ps.active[p] = 0;
        // By now active is 0, and playback_step_started skips the text and macro of an inactive
        // playback with this option. An instant release therefore runs them here.
        if (release_time == 0 && stack_has_b(s, sb_release_executes_last)) {
            h.run_step_bang_text(p, ps.current_step[p]);
            run_step_macro(p, ps.current_step[p]);
        }
        ps.start_seconds[p] = ps.start_hundredths[p] = 0;
        ps.step_running[p] = 0;
        ps.xfade_state[p] = 0;
        ps.time_offset_seconds[p] = ps.time_offset_hundredths[p] = 0;
        call_hook(SubsystemHook::mark_window_dirty, 17);
        // Chooses the step for the next start. Either both positions go back to 0, or
        // ps.current_step returns to the stack's own position, or the stack takes over
        // ps.current_step, which GO may already have moved on to the following step.
        if (stack_has_a(s, sa_release_resets)) s->current_step = ps.current_step[p] = 0;
        else if (stack_has_b(s, sb_release_steps_one)) ps.current_step[p] = limit_step(s, s->current_step);
        else s->current_step = ps.current_step[p];
        clear_started_steps(s, true);

        // While the playback ran, the current page may have changed or its slot may have been
        // given another stack. If neither happened, the stack stays loaded unless a reload was put
        // off until now. Otherwise the current page's stack comes in, but not while a test level
        // above the threshold holds the playback.
        const bool same_slot = page_table[page].stacks[p] == s;
        if (page == ps.loaded_page[p] && same_slot) {
            if (s->stack_flags & stack_reload_when_released) {
                // The flag is cleared before the reload so that one request causes a single
                // reload.
                s->stack_flags &= ~stack_reload_when_released;
                unload_playback_stack(p);
                load_page_stack_into_playback(p, page);
            }
        } else if (ps.test_level[p] <= playback_options.ltp_threshold) {
            ps.output_level[p] = 0;
            reload_playback_from_page(p, page);
        }
        refresh_windows(p);
        update_playback_legend(p);
    }
    if (ps.audio_player[p]) h.stop_audio_player(p);
    // A timed release keeps its test level for now, since dropping it at once would cut the fade
    // short.
    if (ps.test_level[p] && (release_time == 0 || !was_running)) set_playback_test_level(p, 0);
    h.fader_resync(p);
}

void go_playback(uint16_t p) {
    if (!playback_valid(p)) return;
    engine::engine_post_playback_reassert(p, playback_options.go_reasserts);
    CueStack* s = ps.stack[p];
    if (!s || ps.current_step[p] >= s->step_count) return;
    Timing t = go_timing(p);
    CueStep* st = &s->steps[ps.current_step[p]];
    // A step already started is not sent again: the engine is told to go on, unless a pending step
    // is waiting, which is jumped to instead.
    if (st->runtime_flags & step_started) {
        if (pending_valid(p)) {
            set_playback_step(p, ps.pending_step[p], false);
            ps.pending_step[p] = no_pending_step;
            ps.current_step[p] = limit_step(s, s->steps[ps.current_step[p]].next_step);
        } else {
            engine::engine_post_playback_control(p, 0, uint16_t(t.code | pc_go_on), t.time);
        }
        // While a step runs, start_tick holds the tick it began; here it is turned into the time
        // elapsed. Begun at 1000 and continued at 1250, it becomes 250. st still points to the
        // step that was current on entry, even after a pending jump.
        st->start_tick = tick() - st->start_tick;
    } else {
        if (pending_valid(p)) {
            set_playback_step(p, ps.pending_step[p], false);
            ps.pending_step[p] = no_pending_step;
            ps.current_step[p] = limit_step(s, s->steps[ps.current_step[p]].next_step);
        } else {
            // With this option, GO on a chase step also carries pc_go_on, so the message can leave
            // the loop.
            if (stack_has_a(s, sa_go_jumps_out_of_loop) && step_is_chase(st)) t.code |= pc_go_on;
            engine::engine_post_playback_control(p, ps.current_step[p], t.code, t.time);
            if (playback_sync_on(s)) playback_hooks().sync_send_go(p);
            // This follows the post, which needs the step being started and not the one after it.
            ps.current_step[p] = limit_step(s, st->next_step);
        }
    }
    // Also discards a pending step that was out of range, so that it cannot become valid if the
    // stack grows.
    ps.pending_step[p] = no_pending_step;
    ps.step_running[p] = 1;
    ps.xfade_state[p] = 0;
    ps.stepped_back[p] = 0;
    sync_next_if_set(p);
}

namespace {

struct StepTiming {
    uint16_t code;
    uint16_t time;
};

// The common path of untimed and timed jumps; the function passed in decides the timing code and
// time from the stack, the playback and the given value. An inactive playback gets the messages
// and its new position too, but its step clock is not started and it stays inactive.
void post_playback_step(uint16_t p, uint16_t step, StepTiming (*timing)(const CueStack*, uint16_t, uint16_t),
                        uint16_t given) {
    CueStack* s = stack_of(p);
    if (!s || step >= s->step_count || !s->steps) return;
    // Both positions are set together, so a release right after the jump keeps this step whichever
    // of the two it reads.
    s->current_step = ps.current_step[p] = step;
    ps.stepped_back[p] = 0;
    if (ps.active[p]) {
        s->steps[step].start_tick = tick();
        ps.step_running[p] = 1;
        engine::engine_post_playback_reassert(p, playback_options.go_reasserts);
    } else {
        refresh_windows(p);
    }
    const StepTiming t = timing(s, p, given);
    engine::engine_post_playback_control(p, step, t.code, t.time);
    if (playback_sync_on(s)) playback_hooks().sync_send_jump(p, step);
    engine::engine_post_playback_step(p, step, 0);
    // Runs last because the following playbacks are matched to the cue at ps.current_step.
    sync_next_if_set(p);
}

// A jump without fade wins over the fader's timing and sends time 0. A plain pc_jump leaves the
// time to the engine.
StepTiming usual_timing(const CueStack* s, uint16_t p, uint16_t without_fade) {
    if (without_fade) return {uint16_t(pc_jump | pc_without_fade), 0};
    if (stack_has_b(s, sb_fader_controls_timing)) return {uint16_t(pc_jump | pc_timed), fader_fade_time(get_playback_level(p))};
    return {pc_jump, 0};
}

StepTiming given_timing(const CueStack*, uint16_t, uint16_t ticks) { return {uint16_t(pc_jump | pc_timed), ticks}; }

}  // namespace

void set_playback_step(uint16_t p, uint16_t step, bool without_fade) {
    post_playback_step(p, step, &usual_timing, without_fade ? 1 : 0);
}

void set_playback_step_timed(uint16_t p, uint16_t step, uint16_t fade_ticks) {
    post_playback_step(p, step, &given_timing, fade_ticks);
}

void jump_playback_step(uint16_t p, uint16_t step, bool without_fade) {
    set_playback_step(p, step, without_fade);
    // The step is set first so that the activation starts on it. A playback already running has
    // nothing more to do.
    if (stack_of(p) && !ps.active[p]) activate_playback(p, false, 0);
}

// Acts only on enter. Empty text returns 1 and does nothing; an unknown id or text that is not a
// number shows an error and returns 0. With repeated ids the first step wins. Key 10 makes the
// jump without a fade, and typing 12.5 reports "Jumped to cue id 12.50".
int jump_playback_to_cue_id(uint16_t p, int key, bool enter) {
    if (!enter) return 0;
    CueStack* s = stack_of(p);
    if (!s) return 0;
    if (!command_line_text[0]) return 1;
    float id = 0;
    if (std::sscanf(command_line_text, "%f", &id) == 1) {
        for (uint16_t i = 0; s->steps && i < s->step_count; ++i) {
            if (!cue_id_equal(s->steps[i].cue_id, id)) continue;
            jump_playback_step(p, i, key == 10);
            char text[64];
            std::snprintf(text, sizeof text, "Jumped to cue id %2.2f", double(id));
            show_message(text, false);
            call_hook(SubsystemHook::mark_window_dirty, 14);
            return 1;
        }
    }
    show_message("Invalid cue id", true);
    return 0;
}

// Pauses a running stack. On one that is already paused or stepped back, a further press moves a
// step instead, and the stack stays paused. The result is 1 on every path.
int pause_playback(uint16_t p) {
    CueStack* s = stack_of(p);
    if (!s) return 1;
    PlaybackHooks& h = playback_hooks();
    // Page and playback share one word, the page in the upper half: page 2, playback 5 is
    // 0x00020005. This is recorded before the branches, so a press that ends early is recorded
    // too.
    run_key_macro_step(macro_step_playback, macro_action_pause, uint32_t(ps.loaded_page[p]) << 16 | p, 0);
    if (stack_is_prog_master(s)) {
        h.programmer_step_key(0);
        return 1;
    }
    bool pause_now = false;
    if (s->step_count == 1) {
        // A single step with effects has its rates changed by this message. It then still goes
        // through the tests below, so it is paused as well if it was running.
        if (one_step_with_fx(s)) {
            const uint16_t mode = playback_options.tap_to_time_buttons == 1 && stack_masters_affect_level(s) ? 5 : 3;
            engine::engine_post_stack_playback_rates(p, s, 0, mode, 0);
        } else if (ps.step_running[p] && !ps.stepped_back[p]) {
            pause_now = true;
        } else {
            ps.step_running[p] = 0;
            return 1;
        }
    }
    if (!pause_now && (!ps.step_running[p] || ps.stepped_back[p])) {
        if (s->step_count > 1) {
            const uint16_t cur = limit_step(s, ps.current_step[p]);
            if (step_is_chase(stack_step_at(s, cur))) {
                const uint16_t last = uint16_t(s->step_count - 1);
                // Chase steps wrap at both ends. In a 4-step stack step 3 goes to step 0, and with
                // SHIFT step 0 goes to step 3.
                const uint16_t target = shift_held() ? (cur == 0 ? last : uint16_t(cur - 1))
                                                       : (cur >= last ? 0 : uint16_t(cur + 1));
                set_playback_step(p, target, true);
            } else {
                back_playback_step(p);
            }
        }
        // Needed because set_playback_step marks an active playback as running.
        ps.step_running[p] = 0;
        return 1;
    }
    engine::engine_post_playback_control(p, 0, pc_pause, 0);
    // Keeps the elapsed time in place of the start tick, as go_playback does when it continues a
    // step.
    if (CueStep* st = stack_step_at(s, ps.current_step[p])) st->start_tick = tick() - st->start_tick;
    sync_next_if_set(p);
    ps.step_running[p] = 0;
    return 1;
}

// Follows second_step backwards, except for a chase whose direction is not 1, where going back
// means next_step. Only ps.current_step is changed; the stack's own position waits for the
// engine's report. stepped_back makes the next pause press step again and not pause.
void back_playback_step(uint16_t p) {
    CueStack* s = stack_of(p);
    if (!s || s->step_count == 0) return;
    // Keeps a stack that halts at its end from wrapping backwards past its first step.
    if (stack_has_a(s, sa_halt_at_last_step) && ps.current_step[p] == 0) return;
    uint32_t target = 0;
    if (const CueStep* st = stack_step_at(s, ps.current_step[p])) {
        target = st->second_step;
        if (step_is_chase(st) && playback_hooks().chase_direction(s) != 1) target = st->next_step;
    }
    ps.current_step[p] = limit_step(s, target);
    engine::engine_post_playback_reassert(p, playback_options.go_reasserts);
    uint16_t code = pc_back | pc_jump, time = 0;
    if (stack_has_b(s, sb_fader_controls_timing)) {
        code |= pc_timed;
        time = fader_fade_time(get_playback_level(p));
    }
    engine::engine_post_playback_control(p, ps.current_step[p], code, time);
    if (playback_sync_on(s)) playback_hooks().sync_send_jump(p, ps.current_step[p]);
    engine::engine_post_playback_step(p, ps.current_step[p], 0);
    ps.stepped_back[p] = 1;
    sync_next_if_set(p);
}

// The mirror of back_playback_step: a pending step comes first, then next_step, or second_step for
// a chase whose direction is not 1.
void advance_playback_step(uint16_t p) {
    CueStack* s = stack_of(p);
    if (!s || s->step_count == 0) return;
    uint32_t target = 0;
    if (pending_valid(p)) {
        target = ps.pending_step[p];
        ps.pending_step[p] = no_pending_step;
    } else if (const CueStep* st = stack_step_at(s, ps.current_step[p])) {
        target = step_is_chase(st) && playback_hooks().chase_direction(s) != 1 ? st->second_step : st->next_step;
    }
    ps.current_step[p] = limit_step(s, target);
    uint16_t code = pc_advance | pc_jump, time = 0;
    if (stack_has_b(s, sb_fader_controls_timing)) {
        code |= pc_timed;
        time = fader_fade_time(get_playback_level(p));
    }
    engine::engine_post_playback_control(p, ps.current_step[p], code, time);
    if (playback_sync_on(s)) playback_hooks().sync_send_jump(p, ps.current_step[p]);
    ps.step_running[p] = 1;
    sync_next_if_set(p);
}

int press_playback_go(uint16_t p) {
    if (!playback_valid(p)) return 1;
    CueStack* s = ps.stack[p];
    PlaybackHooks& h = playback_hooks();
    if (!ps.active[p]) {
        if (!s || ps.current_step[p] < s->step_count) {
            // The output level is brought up to date first because activate_playback posts it to
            // the engine.
            update_playback_output_level(p);
            activate_playback(p, false, 0);
        }
    } else if (s) {
        if (stack_is_prog_master(s)) {
            h.programmer_step_key(1);
            return 1;
        }
        // With this option GO works as a toggle, pausing a running step and continuing a stopped
        // one.
        if (stack_has_a(s, sa_go_stop_starts)) {
            if (ps.step_running[p]) pause_playback(p);
            else go_playback(p);
        } else {
            go_playback(p);
            const uint16_t tap = playback_options.tap_to_time_buttons;
            const bool masters = stack_masters_affect_level(s);
            if ((tap == 1 && masters) || (tap == 3 && masters && select_held_playback == p)) tap_playback_speed(p);
            else if (one_step_with_fx(s)) engine::engine_post_stack_playback_rates(p, s, 0, 1, 0);
        }
    }
    // Read again so that the rest works on the stack that is on the playback after the calls
    // above.
    s = ps.stack[p];
    if (s && h.stack_timecode_recording(s)) h.stack_timecode_store_step(p);
    const CueStep* st = stack_step_at(s, ps.current_step[p]);
    run_key_macro_step(macro_step_playback, macro_action_go, uint32_t(ps.loaded_page[p]) << 16 | p,
                       st ? pack_cue_id(st->cue_id) : 0);
    return 1;
}

// Walks the playbacks from first upwards and moves each to its first step with the same cue id as
// p. A stack without that id stays where it is, but the walk passes through it. The walk returns 1
// at the first stack without the sync option, and 0 at an empty slot, at the end of the playbacks,
// or when p has no current step.
int sync_next_playbacks(uint16_t p, uint16_t first) {
    const CueStack* s = stack_of(p);
    const CueStep* cur = stack_step_at(s, ps.current_step[p]);
    if (!cur) return 0;
    const float id = cur->cue_id;
    for (uint32_t q = first; q < uint32_t(playback_count) && ps.stack[q]; ++q) {
        const CueStack* t = ps.stack[q];
        for (uint16_t i = 0; t->steps && i < t->step_count; ++i) {
            if (!cue_id_equal(t->steps[i].cue_id, id)) continue;
            ps.current_step[q] = i;
            // Posts directly because set_playback_step would begin another walk from each playback
            // reached.
            engine::engine_post_playback_control(uint16_t(q), i, pc_jump, 0);
            engine::engine_post_playback_step(uint16_t(q), i, 0);
            break;
        }
        if (!stack_has_b(t, sb_sync_next)) return 1;
    }
    return 0;
}

void select_playback(uint16_t p) {
    if (!playback_valid(p) || selected_playback == p) return;
    PlaybackHooks& h = playback_hooks();
    selected_playback = p;
    ps.last_selected_tick[p] = tick();
    call_hook(SubsystemHook::mark_playbacks_dirty);
    for (int w : {14, 26, 12, 31, 17}) call_hook(SubsystemHook::mark_window_dirty, w);
    h.stack_window_end_choose();
    h.cue_window_end_choose();
}

void select_last_selected_playback() {
    int best = -1;
    // Empty playbacks are passed over, and when ticks are equal the lowest number wins.
    for (int p = 0; p < playback_count; ++p)
        if (ps.stack[p] && (best < 0 || ps.last_selected_tick[p] > ps.last_selected_tick[best])) best = p;
    if (best >= 0) select_playback(uint16_t(best));
}

// Takes the stack off the playback without deleting it; its position is kept in the stack
// according to the release options. The engine gets the release before the reset, and the step is
// saved before the arrays are cleared.
void unload_playback_stack(uint16_t p) {
    CueStack* s = stack_of(p);
    if (!s) return;
    if (ps.active[p]) {
        engine::engine_post_release_playback(p, 0, 0);
        if (playback_sync_on(s)) playback_hooks().sync_send_release(p);
        call_hook(SubsystemHook::mark_window_dirty, 17);
    }
    engine::engine_post_reset_playback(p);
    if (stack_has_a(s, sa_release_resets)) s->current_step = 0;
    else if (!stack_has_b(s, sb_release_steps_one)) s->current_step = ps.current_step[p];
    clear_started_steps(s, false);
    ps.step_running[p] = 0;
    ps.stack[p] = nullptr;
    ps.current_step[p] = 0;
    ps.active[p] = 0;
    ps.held[p] = 0;
    ps.release_end_tick[p] = 0;
}

// Leaves out the playback whose select button is held, inactive ones, and stacks whose level the
// masters do not affect.
void release_all_playbacks(bool only_tests) {
    char saved[command_line_capacity];
    for (uint16_t p = 0; p < playback_count; ++p) {
        CueStack* s = ps.stack[p];
        if (p == select_held_playback || !s || !ps.active[p] || !stack_masters_affect_level(s)) continue;
        if (only_tests && !ps.test_level[p]) continue;
        // A release can use up the typed time. Putting the text back each time gives every
        // playback in the loop the same release time.
        std::memcpy(saved, command_line_text, sizeof saved);
        // Taken before the release, which can replace the stack on the playback.
        const uint16_t number = s->number;
        release_playback(p, true, false);
        stop_stack_test(number);
        stop_stack_cue_test(number);
        std::memcpy(command_line_text, saved, sizeof saved);
    }
    show_message(only_tests ? "Released all test playbacks" : "Released all playbacks", false);
    call_hook(SubsystemHook::mark_all_windows_dirty);
}

int set_playback_page_step_level(uint16_t p, uint16_t page, uint16_t step, uint16_t level, bool without_fade,
                                 bool force_level) {
    if (page == 0 || page > max_page_number || !playback_valid(p)) return 0;
    // The page's slot is checked before the unload, so a request that cannot be met leaves the
    // present stack running. The loaded stack is checked again below.
    const CueStack* slot = page_table[page].stacks[p];
    if (!slot || slot->step_count <= step) return 0;
    if (page != ps.loaded_page[p]) {
        unload_playback_stack(p);
        load_page_stack_into_playback(p, page);
    }
    if (!ps.stack[p] || ps.stack[p]->step_count <= step) return 0;
    jump_playback_step(p, step, without_fade);
    // A fader that has been moved keeps its level unless force_level is set. Levels above 256
    // become 256.
    if (force_level || !playback_hooks().fader_moved()) set_playback_fader_level(p, level > 256 ? 256 : level);
    return 1;
}

void clamp_playback_steps() {
    // A position past the end returns to the first step, unlike in limit_step, which takes the
    // last.
    for (int p = 0; p < playback_count; ++p)
        if (ps.stack[p] && ps.current_step[p] >= ps.stack[p]->step_count) ps.current_step[p] = 0;
}

// The result has to be tested, since the 0 stored when no select button is held is also a real
// playback number.
bool get_current_playback(uint16_t* out) {
    if (select_held_playback == no_select_held) {
        if (out) *out = 0;
        return false;
    }
    if (out) *out = select_held_playback;
    return true;
}

// The engine's report that a step has begun; it overrides the position the commands predicted.
void playback_step_started(uint16_t p, uint16_t step, uint16_t running) {
    CueStack* s = stack_of(p);
    if (!s || step >= s->step_count || !s->steps) return;
    PlaybackHooks& h = playback_hooks();
    if (step != ps.current_step[p]) engine::log_engine_event(14, ps.current_step[p], step);
    ps.current_step[p] = s->current_step = step;
    if (stack_has_a(s, sa_move_when_dark)) ps.mwd_pending[p] = 1;
    CueStep& st = s->steps[step];
    // During a manual crossfade the fader drives the step, so it is neither marked as running nor
    // given a start tick.
    if (ps.xfade_state[p] == xf_rising || ps.xfade_state[p] == xf_falling) {
        ps.step_running[p] = 0;
        st.start_tick = 0;
    } else {
        ps.step_running[p] = running ? 1 : 0;
        if (running) {
            st.runtime_flags |= step_started;
            st.start_tick = tick();
        } else {
            st.start_tick = 0;
        }
    }
    // Cues are marked when bit 0 of the sync type is clear, or when the slave mode is 1 or 2. Type
    // 2 passes in any mode; type 3 with mode 0 does not.
    if (playback_options.multi_console_kind8 &&
        (!(playback_options.playback_sync_type & 1) || playback_options.playback_sync_slave_mode == 1 ||
         playback_options.playback_sync_slave_mode == 2))
        h.sync_mark_cue_channels(st.cue_number);
    h.play_step_audio(p, step);
    if (ps.active[p] || !stack_has_b(s, sb_release_executes_last)) {
        h.run_step_bang_text(p, step);
        run_step_macro(p, step);
    }
    refresh_windows(p);
    update_playback_legend(p);
}

void playback_step_finished(uint16_t p, uint16_t step, uint16_t wait_cleared) {
    CueStack* s = stack_of(p);
    if (!s || step >= s->step_count || !s->steps) return;
    // This report only ends the wait flagged when the step began; the step itself keeps its
    // started flag.
    if (wait_cleared) {
        ps.mwd_pending[p] = 0;
        return;
    }
    s->steps[step].runtime_flags &= ~step_started;
    s->steps[step].start_tick = tick();
    // The stack's number is taken first because the release may load another stack; the tests are
    // then stopped by number.
    if (stack_has_a(s, sa_release_after_last_step) && step == s->step_count - 1) {
        const uint16_t number = s->number;
        release_playback(p, false, false);
        stop_stack_test(number);
        stop_stack_cue_test(number);
    }
    refresh_windows(p);
    update_playback_legend(p);
}

void playback_step_state_changed(uint16_t p, uint16_t running, uint16_t step, uint16_t time, uint32_t kept) {
    CueStack* s = stack_of(p);
    if (!s || step >= s->step_count || !s->steps) return;
    ps.step_running[p] = running ? 1 : 0;
    s->steps[step].start_tick = time;
    ps.current_step[p] = s->current_step = step;
    // Releases with no_hold, so the HTP option cannot keep the playback held.
    if (playback_options.stomp_playbacks && kept == 0) {
        const uint16_t number = s->number;
        release_playback(p, true, true);
        if (ps.test_level[p]) set_playback_test_level(p, 0);
        stop_stack_test(number);
        stop_stack_cue_test(number);
        // Ends a timed release at once. With the end tick at 0, a later playback_release_finished
        // finds nothing to do and the page is not loaded twice.
        if (ps.release_end_tick[p]) {
            ps.release_end_tick[p] = 0;
            reload_playback_from_page(p, current_pages[page_group_of_playback(p)]);
        }
    }
    playback_hooks().refresh_stack_windows(p);
    update_playback_legend(p);
}

int playback_release_finished(uint16_t p) {
    if (!playback_valid(p)) return 0;
    // The end tick is nonzero only while a timed release is pending, so repeated reports, or one
    // for a playback started again since, cause no reload.
    if (ps.release_end_tick[p]) {
        ps.release_end_tick[p] = 0;
        reload_playback_from_page(p, current_pages[page_group_of_playback(p)]);
    }
    return 1;
}

void install_playback_event_handlers() {
    engine::EngineEventHandlers& h = engine::engine_event_handlers();
    h.apply_step_change = [](uint16_t slot, uint16_t step, uint32_t word) {
        // Only the lowest bit of the word says whether the step runs: 5 means running, 4 means
        // not.
        playback_step_started(slot, step, uint16_t(word & 1));
    };
    h.apply_step_event = [](uint16_t slot, uint16_t step, uint16_t cleared) { playback_step_finished(slot, step, cleared); };
    h.apply_playback_status = [](uint16_t slot, uint16_t running, uint16_t step, uint16_t time, uint32_t kept) {
        playback_step_state_changed(slot, running ? 1 : 0, step, time, kept);
    };
    // This event completes a timed release.
    h.start_playback_audio = [](uint16_t slot) { (void)playback_release_finished(slot); };
}
