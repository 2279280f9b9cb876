/*
 * Turns the presses and releases of the playback buttons (flash, swap, S, GO, PAUSE and the step
 * keys) into actions on the playbacks. handle_playback_button is the entry: it first settles
 * waiting commands, split wings, split crossfade and empty playbacks, then passes the button to
 * the function for its code. What a button does depends on the options of the loaded stack, on
 * SHIFT and on whether S is held, which select_button keeps in select_held_playback. A long S is
 * noticed by open_stack_window_on_long_select and undone when S is let go.
 */
#include "core/programmer/playback_buttons.h"

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_macros.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/programmer/masters.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_preview.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/show/vis_settings_seam.h"
#include "core/input/shell_state.h"

namespace {

PlaybackStateTable& ps = playback_state;

// "Tap to time buttons".
constexpr uint16_t tap_select = 2, tap_select_go = 3, tap_select_flash = 4, tap_select_pause = 5;
// "Playbacks S + GO = PAUSE".
constexpr uint32_t s_go_pause_wings = 1, s_go_pause_all = 2;
// "Playback sync type" bit 1: "Swap & DBO".
constexpr uint16_t sync_swap = 0x2;
// The value S + FLASH reasserts with.
constexpr uint16_t reassert_select_flash = 16;

uint32_t tick() { return engine::engine_tick.load(); }

// Two S presses of one playback within half a second; an S held longer than a long press.
constexpr double double_press_ticks = 16.66665;
// As 16.67 ticks make half a second, 15 are about 0.45 second.
constexpr uint32_t long_press_ticks = 15;

bool select_held_on(uint16_t p) { return select_held_playback == p; }

// S + GO pauses the playback: on wings only, or on every playback.
bool select_go_pauses(uint16_t p) {
    // Playbacks 0 to 9 do not count as wings: with the wings setting S + GO pauses playback 10 but
    // not 9.
    const uint32_t v = setup_value(opt_s_go_pause);
    return v == s_go_pause_all || (v == s_go_pause_wings && p > 9);
}

// The S + key tap: its tap option and a stack whose masters affect its level.
bool taps_with(const CueStack* s, uint16_t tap_option) {
    return playback_options.tap_to_time_buttons == tap_option && stack_masters_affect_level(s);
}

bool exec_grid_for_go_pause() { return setup_value(opt_go_pause_exec_grid) != 0; }
// On a compact console playbacks 10 to 14 belong to the main ones as well.
bool main_exec_playback(uint16_t p) { return p <= 9 || (compact_console() && p <= 14); }

// The page goes into the upper 16 bits and the playback into the lower: page 2, playback 5 is
// recorded as 0x20005. It is the loaded page, which can differ from the group's current one.
void key_record(uint16_t p, uint16_t action) {
    run_key_macro_step(macro_step_playback, action, uint32_t(ps.loaded_page[p]) << 16 | p, 0);
}

// Both the fader and the test level must be down. The flash level is not asked, as it says nothing
// about what holds the playback once the button is up.
bool at_or_below_threshold(uint16_t p) {
    const uint16_t t = playback_options.ltp_threshold;
    return ps.fader_level[p] <= int16_t(t) && ps.test_level[p] <= t;
}

// The levels to the engine and the level sync; a Prog Master stack's level is the programmer's.
void post_levels(uint16_t p) {
    post_playback_levels(p);
    if (stack_is_prog_master(ps.stack[p])) {
        engine::control_surface().prog_level_override = ps.output_level[p];
        engine::post_programmer_level();
    }
}

// A released playback whose group has turned the page since it was loaded takes the new page's stack.
void release_for_flash(uint16_t p, uint16_t page) {
    // After this ps.stack[p] may be another stack, so a pointer a caller took earlier must not be
    // used for the playback any more.
    release_playback(p, false, false);
    if (page != ps.loaded_page[p]) {
        ps.output_level[p] = 0;
        reload_playback_from_page(p, page);
    }
}

void go_or_pause(uint16_t p) {
    if (shift_held()) pause_playback(p);
    else press_playback_go(p);
}

// The press of a toggling flash (and of a button-only playback's flash while SHIFT or S is held).
void toggle_press(uint16_t p) {
    // An active playback is let go and loses its swop; an inactive one is brought up and stays up
    // after the button is released.
    if (ps.active[p]) {
        set_playback_swop(p, false);
        release_playback(p, false, false);
        return;
    }
    // The fader level is set to 256 before the output level is worked out below, so the activation
    // carries it.
    if (is_non_playback_fader(p)) {
        set_playback_fader_level(p, 256);
        engine::set_fader_touch_state(p, 256, false);
    }
    // As GO does: the activation carries the level the playback has now, not the one of its load.
    update_playback_output_level(p);
    activate_playback(p, false, 0);
    ps.flash_activated[p] = 1;
    if (setup_value(opt_follows_last_touched)) select_playback(p);
}

// Sets the flash level first, then the output level, then any swop, and only after these activates
// the playback or posts its levels. An inactive playback whose stack has neither activating option
// stays inactive and only gets its levels posted.
void flash_down(uint16_t p, uint16_t f) {
    const CueStack* s = ps.stack[p];
    ps.flash_level[p] = 256;
    update_playback_output_level(p);
    ps.flash_down[p] = 1;
    // The plain swap code always swops; the combined code does so only while add_swap_mode is on.
    if (f == button_code_swap || (f == button_code_flash_or_swap && add_swap_mode)) {
        set_playback_swop(p, true);
    }
    if (!ps.active[p] && stack_has_a(s, sa_flash_activates)) {
        activate_playback(p, false, 0);
        // flash_up reads this mark: what the flash brought up goes down with it, even with the
        // fader above the threshold.
        ps.flash_activated[p] = 1;
    } else if (!ps.active[p] && stack_has_b(s, sb_htp_always)) {
        activate_playback(p, true, 0);
        ps.flash_activated[p] = 1;
    } else {
        post_levels(p);
    }
}

// Takes back what flash_down set, then decides whether the playback is released or just gets its
// new levels.
void flash_up(uint16_t p, uint16_t page) {
    const CueStack* s = ps.stack[p];
    set_playback_swop(p, false);
    ps.flash_down[p] = 0;
    ps.flash_level[p] = 0;
    update_playback_output_level(p);
    if (ps.active[p] && stack_has_a(s, sa_flash_releases)) {
        if (stack_has_b(s, sb_flash_and_go)) go_or_pause(p);
        // The playback stays only when its fader still holds it. With a threshold of 10, a fader
        // at 200, a start by GO and sa_fader_releases set, no test here is met and only the levels
        // are posted.
        if (at_or_below_threshold(p) || ps.flash_activated[p] || !stack_has_a(s, sa_fader_releases))
            release_for_flash(p, page);
        else
            post_levels(p);
    } else if (ps.held[p] && at_or_below_threshold(p)) {
        // A held playback goes by the two levels alone; the stack's flash options are not asked
        // again.
        release_for_flash(p, page);
    } else {
        post_levels(p);
    }
}

// A flash of a stack without "Flash acts as Go/Pause".
void plain_flash(uint16_t p, uint16_t f, bool pressed, uint16_t page) {
    const CueStack* s = ps.stack[p];
    // GO or pause runs before the flash, so flash_down already sees whether that activated the
    // playback.
    if (pressed && stack_has_b(s, sb_flash_and_go)) go_or_pause(p);
    key_record(p, pressed ? 0xff01 : macro_action_button);
    // A toggling stack acts on the press alone; its release is recorded but changes nothing.
    if (stack_has_a(s, sa_flash_toggles)) {
        if (pressed) toggle_press(p);
        return;
    }
    // Only the press is held back by SHIFT or S. A release passes on to flash_up, so a flash begun
    // before SHIFT was pressed still ends.
    if (pressed && (shift_held() || select_held_on(p))) {
        if (is_non_playback_fader(p)) toggle_press(p);
        return;
    }
    if (pressed) flash_down(p, f);
    else flash_up(p, page);
}

// A flash of a stack with "Flash acts as Go/Pause".
void go_pause_flash(uint16_t p, uint16_t f, bool pressed, uint16_t page) {
    const CueStack* s = ps.stack[p];
    const bool and_flash = stack_has_b(s, sb_flash_and_go);
    if (pressed) {
        go_or_pause(p);
        // Without sb_flash_and_go the button is a pure GO or pause: no flash level, no key record,
        // and its release does nothing.
        if (!and_flash) return;
        key_record(p, 0xff01);
        flash_down(p, f);
        return;
    }
    if (!and_flash) return;
    key_record(p, macro_action_button);
    if (!stack_has_a(s, sa_flash_toggles)) flash_up(p, page);
}

void flash_button(uint16_t p, uint16_t f, bool pressed, uint16_t page) {
    const CueStack* s = ps.stack[p];
    // Read before anything acts, since a release in flash_up can put another stack on the
    // playback.
    const bool and_go = stack_has_b(s, sb_flash_and_go), go_pause = stack_has_a(s, sa_flash_go_pause);
    if (select_held_on(p)) {
        if (pressed) {
            if (select_go_pauses(p) && (go_pause || and_go)) {
                pause_playback(p);
                // A stack that flashes and goes carries on to its flash below; any other is
                // finished with the pause.
                if (!and_go) return update_playback_legend(p);
            } else if (taps_with(s, tap_select_flash)) {
                tap_playback_speed(p);
                return update_playback_legend(p);
            } else {
                engine::engine_post_playback_reassert(p, reassert_select_flash);
            }
        }
        // With S held the flash itself follows only for a stack with sb_flash_and_go or for a
        // non-playback fader.
        if (and_go) {
            if (go_pause) go_pause_flash(p, f, pressed, page);
            else plain_flash(p, f, pressed, page);
        } else if (is_non_playback_fader(p)) {
            plain_flash(p, f, pressed, page);
        }
        return update_playback_legend(p);
    }
    if (go_pause) go_pause_flash(p, f, pressed, page);
    else plain_flash(p, f, pressed, page);
    update_playback_legend(p);
}

// The window a long S press showed goes, and the playback selected before it is again.
void end_select_hold() {
    // The selection is restored before the stored number is cleared, and the window is named to
    // the hook before it is forgotten.
    select_playback(select_hold_previous_playback);
    select_hold_previous_playback = no_select_held;
    call_hook(SubsystemHook::end_window_hold, select_hold_window);
    select_hold_window = 0;
}

void select_button(uint16_t p, bool pressed) {
    // In this mode a bare S only taps the speed and never selects; SHIFT+S goes on to the normal
    // selection below.
    if (playback_options.tap_to_time_buttons == tap_select && !shift_held()) {
        if (pressed) tap_playback_speed(p);
        else if (p != selected_playback) post_command_line_message("TAP (press SHIFT+S to select)", false);
        return update_playback_legend(p);
    }
    // Each S event ends the wait for a long press, so none can be detected after the button is up.
    select_press_tick = 0;
    // Remembered because end_select_hold clears the window. The release then must not select p, or
    // it would undo the selection just restored.
    const bool long_press_ends = select_hold_window != 0;
    if (long_press_ends) end_select_hold();
    if (pressed) {
        // 0 means that no press is being timed, so a press at tick 0 is stored as 1.
        select_press_tick = tick() ? tick() : 1;
        select_hold_start_tick = tick();
        select_held_playback = p;
        ps.select_down[p] = 1;
    } else {
        // A short S selects on release, not on the press, which leaves S free to act as a modifier
        // for the other buttons.
        if (!long_press_ends) select_playback(p);
        // A long S showed the playback in the visualiser: letting go gives the source back.
        if (vis_settings.source_state != vis_settings.saved_source_state && (console_settings.visualiser & 4))
            preview_selected_playback(no_select_held);
        select_held_playback = no_select_held;
        ps.select_down[p] = 0;
    }
    update_playback_legend(p);
}

// One step on or back without fade, wrapping round the stack.
void step_without_fade(uint16_t p, bool forward) {
    const uint16_t n = ps.stack[p]->step_count, cur = ps.current_step[p];
    if (n == 0) return;
    // In a stack of 4 steps, forward from 3 gives 0 and back from 0 gives 3. A current step beyond
    // the end also lands inside: forward on 0, back on 3.
    const uint16_t target = forward ? uint16_t(cur + 1 >= n ? 0 : cur + 1) : uint16_t(cur == 0 || cur > n ? n - 1 : cur - 1);
    set_playback_step(p, target, true);
}

// The manual step keys pause a running step first, so the step they reach starts halted.
void manual_step(uint16_t p, bool forward) {
    CueStack* s = ps.stack[p];
    if (s->step_count == 0) return;
    if (ps.step_running[p]) {
        engine::engine_post_playback_control(p, 0, pc_pause, 0);
        // The start tick is turned into the time already run: started at 940 and paused at 1000,
        // the step keeps 60.
        if (CueStep* st = stack_step_at(s, ps.current_step[p])) st->start_tick = tick() - st->start_tick;
        if (stack_has_b(s, sb_sync_next)) sync_next_playbacks(p, uint16_t(p + 1));
    }
    step_without_fade(p, forward);
}

// PAUSE, and GO with SHIFT (code is the button's).
void pause_button(uint16_t p, uint16_t code, bool pressed) {
    const CueStack* s = ps.stack[p];
    // The stack's own option sends the button to the exec grid whatever its number of steps; the
    // general setting does so only for stacks of at most one step. When the hook returns false,
    // the button goes on as a normal PAUSE.
    const bool own = stack_has_b(s, sb_pause_exec_grid);
    if ((exec_grid_for_go_pause() || own) && main_exec_playback(p) && (s->step_count <= 1 || own) &&
        playback_hooks().exec_grid_playback_button(p, code, pressed))
        return update_playback_legend(p);
    if (stack_has_a(s, sa_pause_swaps)) {
        // The release is passed on too, because the swap lasts only as long as the button is down.
        playback_swap_button(p, pressed);
        return update_playback_legend(p);
    }
    if (pressed) {
        // The stack's release option comes first, so it also wins while S is held. With S held,
        // tapping goes before stepping back.
        if (stack_has_b(s, sb_pause_releases)) release_playback(p, false, false);
        else if (select_held_on(p) && taps_with(s, tap_select_pause)) tap_playback_speed(p);
        else if (select_held_on(p)) step_without_fade(p, false);
        else pause_playback(p);
    }
    update_playback_legend(p);
}

void go_button(uint16_t p, bool pressed) {
    const CueStack* s = ps.stack[p];
    const bool own = stack_has_b(s, sb_go_exec_grid);
    if ((exec_grid_for_go_pause() || own) && main_exec_playback(p) && (own || s->step_count <= 1) &&
        playback_hooks().exec_grid_playback_button(p, button_code_go, pressed))
        return update_playback_legend(p);
    // A GO release changes nothing, not even the legend.
    if (!pressed) return;
    // S is asked before SHIFT, so with both held the S action is taken.
    if (select_held_on(p)) {
        if (select_go_pauses(p)) pause_playback(p);
        else if (taps_with(s, tap_select_go)) tap_playback_speed(p);
        else step_without_fade(p, true);
    } else if (shift_held()) {
        // pause_button updates the legend itself.
        return pause_button(p, button_code_go, pressed);
    } else {
        press_playback_go(p);
    }
    update_playback_legend(p);
}

// Faders 8 and 9 of a split crossfade: their GO and PAUSE work on the selected playback's crossfade.
void split_crossfade_button(uint16_t f, bool pressed) {
    // Only presses count, and without a stack on the selected playback there is nothing to
    // cross-fade.
    const uint16_t sel = selected_playback;
    if (!pressed || !playback_valid(sel) || !ps.stack[sel]) return;
    if (f == button_code_go) {
        ps.xfade_state[sel] = xf_off;
    } else if (f == button_code_pause && ps.xfade_state[sel] == xf_off) {
        // The pickup state is set before the move is made with the masters' present levels. PAUSE
        // in any state other than off changes nothing.
        ps.xfade_state[sel] = xf_pickup;
        manual_crossfade_move(sel, master_faders.crossfade_in_level, master_faders.crossfade_out_level);
    }
}

}  // namespace

void handle_playback_button(uint16_t p, uint16_t f, bool pressed) {
    if (!playback_valid(p)) return;
    const CueStack* s = ps.stack[p];
    // A press while a playback command waits (RECORD, SET, COPY...) is that command's target.
    const bool command_press = pressed && (command_mode & mode_waiting);
    if (is_split_wing_second_block(p) && (f == button_code_flash || f == button_code_flash_or_swap)) {
        // On such a block a flash button of an empty playback serves as S. With a stack loaded it
        // only names the target of a waiting command and never flashes.
        if (!s) {
            f = button_code_select;
        } else {
            if (command_press) playback_select_command(p);
            return;
        }
    }
    if (f == button_code_select) {
        if (command_press) {
            playback_select_command(p);
            return;
        }
        const bool taps = playback_options.tap_to_time_buttons == tap_select && !shift_held();
        // This runs before the test for an empty playback below, so a double S is noticed there
        // too.
        if (pressed && !setup_value(opt_run_in_execute) && !taps) open_stack_window_on_double_select(p);
    }
    // The group's page now, not the page the playback was loaded from; release_for_flash compares
    // the two.
    const uint16_t page = current_pages[page_group_of_playback(p)];
    const uint16_t split = playback_options.split_crossfade;
    // While the split is on, faders 8 and 9 lose all their normal button actions; only a waiting
    // command on S has been served before this.
    if ((split == 1 || split == 2) && (p == 8 || p == 9)) return split_crossfade_button(f, pressed);
    if (!s) {
        // An empty playback is selected on the press, as it does not reach select_button.
        if (f == button_code_select && pressed) select_playback(p);
        if (exec_grid_for_go_pause() && (f == button_code_go || f == button_code_pause) && main_exec_playback(p))
            playback_hooks().exec_grid_playback_button(p, f, pressed);
        return;
    }
    switch (f) {
    case button_code_flash:
    case button_code_swap:
    case button_code_flash_or_swap: return flash_button(p, f, pressed, page);
    case button_code_select: return select_button(p, pressed);
    case button_code_go: return go_button(p, pressed);
    case button_code_pause: return pause_button(p, f, pressed);
    case button_code_next_step:
    case button_code_previous_step:
        if (pressed) manual_step(p, f == button_code_next_step);
        return update_playback_legend(p);
    default: return update_playback_legend(p);
    }
}

void set_playback_swop(uint16_t p, bool on) {
    // An unchanged state returns here, so repeated calls send no second message.
    if (!playback_valid(p) || bool(ps.swop[p]) == on) return;
    ps.swop[p] = on ? 1 : 0;
    if (!(playback_options.playback_sync_type & sync_swap)) return;
    // The flag is already written, so no_swop_active sees the new state. With two playbacks
    // swopped, ending the first sends only its own message; ending the second also switches the
    // mode off.
    if (on || no_swop_active()) playback_hooks().sync_send_swop_mode(on);
    playback_hooks().sync_send_swop(p, on);
}

int playback_swap_button(uint16_t p, bool pressed) {
    if (!playback_valid(p) || !ps.stack[p]) return 1;
    const CueStack* s = ps.stack[p];
    if (pressed) {
        ps.flash_level[p] = 256;
        update_playback_output_level(p);
        ps.flash_down[p] = 1;
        ps.swop[p] = 1;   // the press sends no swap message; the release does
        if (!ps.active[p] && stack_has_a(s, sa_flash_activates)) activate_playback(p, false, 0);
        else post_levels(p);
        return 1;
    }
    ps.flash_down[p] = 0;
    set_playback_swop(p, false);
    ps.flash_level[p] = 0;
    update_playback_output_level(p);
    // Unlike in flash_up, flash_activated is not asked: with sa_fader_releases set, a fader above
    // the threshold keeps the playback up.
    if (ps.active[p] && stack_has_a(s, sa_flash_releases) &&
        (at_or_below_threshold(p) || !stack_has_a(s, sa_fader_releases)))
        release_for_flash(p, current_pages[page_group_of_playback(p)]);
    else
        post_levels(p);
    return 1;
}

void open_stack_window_on_double_select(uint16_t p) {
    const uint32_t now = tick();
    PlaybackHooks& h = playback_hooks();
    // The unsigned difference stays right when the tick counter wraps round.
    if (p == last_select_button && now - last_select_button_tick < double_press_ticks) {
        h.stack_window_show_playback(p);
        if (shift_held() && playback_options.tap_to_time_buttons != tap_select) {
            h.cue_window_end_choose();
            call_hook(SubsystemHook::post_window_message, window_cue, message_command, command_open);
        } else {
            // The second quick press passes 0 and shows the stack; the third and later ones pass
            // 1, until a slower press or another playback resets it.
            h.stack_window_toggle_view(double_press_toggle);
            call_hook(SubsystemHook::post_window_message, window_cue_stack, message_command, command_open);
        }
        double_press_toggle = 1;
    } else {
        double_press_toggle = 0;
    }
    last_select_button = p;
    last_select_button_tick = now;
}

int return_from_cue_window() {
    // Only a long S that opened the cue window is ended here; one that shows the stack window
    // stays until S is let go.
    if (select_hold_window != window_cue) return 0;
    end_select_hold();
    return 1;
}

void open_stack_window_on_long_select() {
    if (!select_press_tick || tick() - select_press_tick <= long_press_ticks) return;
    // Cleared at once, so one long press opens the window only once however often this is called.
    select_press_tick = 0;
    const uint16_t p = select_held_playback;
    if (!playback_valid(p) || !ps.stack[p]) return;
    PlaybackHooks& h = playback_hooks();
    // A stack with fewer than two steps opens the cue window, a longer one the stack window.
    if (ps.stack[p]->step_count < 2) {
        select_hold_window = window_cue;
        h.cue_window_end_choose();
    } else {
        select_hold_window = window_cue_stack;
        h.stack_window_show_playback(p);
    }
    // Must be saved before p is selected, as end_select_hold goes back to it.
    select_hold_previous_playback = selected_playback;
    select_playback(p);
    // Shown in front as a held window key shows its window, until S is let go.
    call_hook(SubsystemHook::hold_window_open, select_hold_window);
}

void refresh_playback_button_mode(uint16_t p) {
    if (!playback_valid(p)) return;
    const CueStack* s = ps.stack[p];
    // The swap code makes flash_down swop in any case; with the combined code add_swap_mode
    // decides.
    engine::set_playback_go_function(p, stack_has_a(s, sa_flash_always_swaps) ? button_code_swap : button_code_flash_or_swap);
}

void refresh_playback_button_modes() {
    for (uint16_t p = 0; p < playback_count; ++p)
        if (ps.stack[p]) refresh_playback_button_mode(p);
}
