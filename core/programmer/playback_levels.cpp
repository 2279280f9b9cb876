/*
 * Turns a playback's fader, test and flash levels into one output level for the engine, the sync
 * link and the legend, and lets the same fader move start, release or crossfade the playback. The
 * level setters clamp and store the level, recompute the output, and only then call
 * apply_playback_fader_change, which posts it. Crossfade moves go on to manual_crossfade_move, a
 * state machine that keeps its state in the shared playback_state table between calls. Rate
 * changes, nudges and taps take a separate path that edits the stack or its cue's FX and posts the
 * result. Levels run 0-256, and a rate of 256 is unity.
 */
#include "core/programmer/playback_levels.h"

#include <algorithm>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/engine/engine_playback_builders.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tap_tempo.h"
#include "core/input/shell_state.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

namespace {

PlaybackStateTable& ps = playback_state;

// 256 rather than 255, so that full × level / 256 gives the level back unchanged.
constexpr uint32_t full_level = 256;

uint32_t tick() { return engine::engine_tick.load(); }

// A stored level as 0-256: out-of-range words never reach the arithmetic.
uint32_t level_of(int32_t v) { return v <= 0 ? 0 : v >= int32_t(full_level) ? full_level : uint32_t(v); }

uint16_t clamp_level(uint32_t v) { return uint16_t(v > full_level ? full_level : v); }

void post_prog_master(uint16_t p) {
    // Takes the output level as last computed, so update_playback_output_level has to run before
    // this.
    engine::control_surface().prog_level_override = ps.output_level[p];
    engine::post_programmer_level();
}

// The elapsed part of the current step, 0-255.
uint32_t step_progress(const CueStack* s, const CueStep* st) {
    // Valid only on a paused step: pause_for_crossfade has by then replaced the start tick with
    // the elapsed ticks.
    const uint64_t elapsed = st->start_tick;
    uint64_t span = 0;
    if (step_is_chase(st)) {
        // Milliseconds to ticks, cut to a whole number: 3000 ms gives 99 ticks, and a chase step
        // of 30 ms or less gives 0.
        span = uint64_t(double(s->chase_step_ms) * 33.3333 / 1000);
    } else {
        const Cue* cue = st->cue_number <= max_cue_number ? cue_table[st->cue_number] : nullptr;
        span = cue ? cue->longest_total : 0;
    }
    // A step without duration, or whose cue is missing, counts as finished. Otherwise 300 elapsed
    // ticks of 600 give 300 × 255 / 600 = 127.
    if (span == 0) return 255;
    return uint32_t(std::min<uint64_t>(255, elapsed * 255 / span));
}

void post_position(uint16_t p, uint32_t a, uint32_t b) { engine::engine_post_manual_crossfade(p, uint16_t(a), uint16_t(b)); }

// Pauses the running step so its start tick holds the elapsed ticks.
void pause_for_crossfade(uint16_t p, CueStep* st) {
    engine::engine_post_playback_control(p, 0, pc_pause, 0);
    // The field changes meaning here: started at tick 4700 and paused at 5000, it holds 300. A
    // second call without a restart in between would turn the elapsed time back into a start tick,
    // which is why manual_crossfade_move checks step_running first.
    if (st) st->start_tick = tick() - st->start_tick;
}

// Moving to the next step may start its timing, so it is paused at once and the fader alone drives
// it. The step is looked up after the advance, because current_step has changed by then.
void advance_and_pause(uint16_t p) {
    advance_playback_step(p);
    pause_for_crossfade(p, stack_step_at(ps.stack[p], ps.current_step[p]));
}

// The speed a stack's current step runs at changed: chase block or the FX of its cue.
int apply_step_speed(uint16_t p, bool add, int64_t value) {
    CueStack* s = ps.stack[p];
    PlaybackHooks& h = playback_hooks();
    // A current step past the end of the stack falls back to the first step; speed_change_allowed
    // has already made sure there is one.
    const uint16_t cur = ps.current_step[p] < s->step_count ? ps.current_step[p] : 0;
    const CueStep* st = &s->steps[cur];
    if (step_is_chase(st)) {
        const int64_t speed = add ? int64_t(s->chase_step_ms) + value : value;
        // A result of zero or less is dropped and the old time stays: 500 ms nudged by -600
        // remains 500.
        if (speed > 0) s->chase_step_ms = uint32_t(std::min<int64_t>(speed, UINT32_MAX));
        h.recalc_chase_timing(s);
        cue_stack_changed(s->number);
        engine::engine_post_stack_update(p, s, engine::engine_stack_options(*s), 0);
        return 1;
    }
    Cue* cue = st->cue_number <= max_cue_number ? cue_table[st->cue_number] : nullptr;
    if (!cue || !cue->fx_count) return 1;
    uint16_t i = 0;
    // Bounded by both the list's end and fx_count, so a disagreement between the two can't run
    // past either. A nudge is added to each FX's own period and keeps their differences, while a
    // tapped value makes them all equal.
    for (FxInstance* fx = cue->fx_list; fx && i < cue->fx_count; fx = fx->next, ++i) {
        const int64_t speed = add ? int64_t(fx->period_ms) + value : value;
        if (speed > 0) fx->period_ms = uint32_t(std::min<int64_t>(speed, UINT32_MAX));
        compute_fx_step_sizes(fx, fx_change_all_attributes | fx_change_speed | fx_change_xfade, 0);
    }
    engine::engine_post_cue_fx(p, cue);
    h.cue_changed(cue->number);
    if (h.window_open(12)) call_hook(SubsystemHook::mark_window_dirty, 12);
    return 1;
}

// The rights and sync checks every speed change passes; the stack must have steps.
bool speed_change_allowed(uint16_t p) {
    PlaybackHooks& h = playback_hooks();
    // Only the missing user right is reported here; the sync, playback and stack checks below
    // refuse without posting a message themselves.
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return false;
    }
    if (!h.check_sync_allowed() || !playback_valid(p)) return false;
    const CueStack* s = ps.stack[p];
    return s && s->step_count && s->steps;
}

// The rates are kept in the playback table and also on the stack, as scale_1 and scale_2. An empty
// playback still takes its rates; only the stack's copy is skipped.
void store_rates(uint16_t p, uint16_t speed, uint16_t mode, uint16_t size) {
    CueStack* s = ps.stack[p];
    engine::engine_post_stack_playback_rates(p, s, speed, mode, size);
    ps.speed_rate[p] = speed;
    ps.size_rate[p] = size;
    if (s) {
        s->scale_1 = speed;
        s->scale_2 = size;
    }
}

}  // namespace

// Strictly above: with a threshold of 10, a level of 10 still counts as down. One raised level of
// the three is enough, so a fader at zero doesn't count as down while flash or test holds the
// playback up.
bool playback_level_above_threshold(uint16_t p) {
    if (p >= playback_count) return false;
    const uint32_t t = playback_options.ltp_threshold;
    return level_of(ps.fader_level[p]) > t || level_of(ps.test_level[p]) > t || level_of(ps.flash_level[p]) > t;
}

// 256 is unity: 384 with 384 gives 576, and 65535 with 512 would give 131070 and is held at 65535.
uint16_t scale_rate(uint32_t a, uint32_t b) {
    const uint64_t v = uint64_t(a) * b / 256;
    return uint16_t(v > 0xffff ? 0xffff : v);
}

void update_playback_output_level(uint16_t p) {
    if (!playback_valid(p)) return;
    const CueStack* s = ps.stack[p];
    const uint32_t fader = level_of(ps.fader_level[p]), test = level_of(ps.test_level[p]);
    const uint32_t flash = level_of(ps.flash_level[p]);
    const bool htp = stack_has_a(s, sa_fader_controls_htp);
    const uint64_t grand = engine::grand_master_output();
    uint64_t level;
    // The masters are left out for this stack: it follows its highest level if the fader controls
    // HTP, and otherwise stays at full.
    if (s && !stack_masters_affect_level(s)) {
        level = htp ? std::max({fader, test, flash}) : full_level;
    } else if (s && !htp) {
        // The fader doesn't drive HTP here, so its position plays no part and only the playback
        // master and grand master scale the output.
        level = uint64_t(playback_fader_master_level) * grand / 256;
    } else {
        // Fader and test share the playback master while flash has the add/swap master, so each
        // side is scaled before the higher one is taken. With the fader at 128, its master at 256,
        // the grand master at 128 and no flash, the output is 128 × 256 × 128 / 65536 = 64. An
        // empty playback takes this branch too.
        const uint64_t a = uint64_t(std::max(fader, test)) * playback_fader_master_level;
        const uint64_t b = uint64_t(flash) * add_swap_master_level;
        level = std::max(a, b) * grand / 65536;
    }
    // 255 is rounded up to full, so losses in the divisions don't leave a full playback one short.
    ps.output_level[p] = level >= 255 ? uint16_t(full_level) : uint16_t(level);
}

void zero_playback_page_levels(uint16_t page, uint16_t p) {
    if (!playback_valid(p)) return;
    ps.output_level[p] = 0;
    if (page >= 1 && page <= max_page_number) page_table[page].fader_levels[p] = 0;
}

// The level before any master is applied. Flash counts only when the stack treats it like the
// fader, and only when it is the higher one.
uint16_t get_playback_level(uint16_t p) {
    if (!playback_valid(p)) return 0;
    uint32_t level = std::max(level_of(ps.fader_level[p]), level_of(ps.test_level[p]));
    const uint32_t flash = level_of(ps.flash_level[p]);
    if (flash > level && stack_has_b(ps.stack[p], sb_flash_like_fader)) level = flash;
    return uint16_t(level);
}

// Sends output_level as it stands, so a caller that changed a fader, test or flash level must
// recompute it first.
void post_playback_levels(uint16_t p) {
    if (!playback_valid(p)) return;
    const CueStack* s = ps.stack[p];
    engine::engine_post_stack_playback_levels(p, s, ps.output_level[p], uint16_t(ps.swop[p]), get_playback_level(p));
    if (playback_sync_on(s)) playback_hooks().sync_send_level(p, ps.output_level[p]);
    update_playback_legend(p);
}

void set_playback_fader_level(uint16_t p, uint16_t level) {
    if (!playback_valid(p)) return;
    level = clamp_level(level);
    // The old level is kept before the overwrite, because the activate and release rules depend on
    // the direction of the move.
    const uint16_t old = uint16_t(level_of(ps.fader_level[p]));
    ps.fader_level[p] = int16_t(level);
    update_playback_output_level(p);
    apply_playback_fader_change(p, old, level);
    // Read after the change was applied: the move may have released the playback and loaded
    // another page's stack, and the level belongs to the page loaded now.
    const uint16_t page = ps.loaded_page[p];
    if (page >= 1 && page <= max_page_number) page_table[page].fader_levels[p] = level;
}

void set_playback_test_level(uint16_t p, uint16_t level) {
    if (!playback_valid(p)) return;
    level = clamp_level(level);
    const uint16_t old = ps.test_level[p];
    ps.test_level[p] = level;
    if (p > 9) {
        // Playbacks from 10 up are grouped in 24s, one setup word each: playback 34 uses word 1.
        const uint16_t mode = wing_setup_word[(p - 10) / 24];
        // In these wing modes a test level below the fader pulls the stored fader level down with
        // it; otherwise the higher fader would still win in the output.
        if ((mode & (0x08 | 0x40 | 0x80)) && !(mode & 0x02) && ps.fader_level[p] > int16_t(level))
            ps.fader_level[p] = int16_t(level);
    }
    update_playback_output_level(p);
    apply_playback_fader_change(p, old, level);
}

// Old and new level are normally equal here, so the rise and fall tests in
// apply_playback_fader_change don't fire, while the output is recomputed for the stack now loaded.
void reapply_playback_test_levels() {
    for (uint16_t p = 0; p < playback_count; ++p)
        if (ps.test_level[p]) set_playback_test_level(p, ps.test_level[p]);
}

void apply_playback_fader_change(uint16_t p, uint16_t old_level, uint16_t new_level) {
    if (!playback_valid(p) || !ps.stack[p]) return;
    old_level = clamp_level(old_level);
    new_level = clamp_level(new_level);
    const CueStack* s = ps.stack[p];
    PlaybackHooks& h = playback_hooks();
    const bool xfade = stack_has_b(s, sb_fader_manual_xfade);
    const uint32_t threshold = playback_options.ltp_threshold;

    // Master stacks leave before the activate and release rules, so their fader doesn't start or
    // release them there. While inactive, only their legend is refreshed.
    if (stack_is_master(s)) {
        if (xfade) manual_crossfade_move(p, new_level, new_level);
        if (!ps.active[p]) {
            update_playback_legend(p);
            return;
        }
        if (stack_is_prog_master(s)) post_prog_master(p);
        post_playback_levels(p);
        return;
    }
    if (!stack_is_prog_master(s) && !engine::control_surface().applying_fader_levels) {
        // Activation needs both an upward move and a level above the threshold; lowering a fader
        // from 200 to 100 doesn't start an inactive playback.
        const bool rising = new_level > old_level && new_level > threshold;
        if (!ps.active[p] && !ps.held[p]) {
            if (rising && stack_has_a(s, sa_fader_activates)) {
                activate_playback(p, false, 0);
                update_playback_legend(p);
                return;
            }
            if (rising && stack_has_b(s, sb_htp_always)) {
                activate_playback(p, true, 0);
                update_playback_legend(p);
                return;
            }
        } else {
            // Released only on a downward move once fader, test and flash are all at or below the
            // threshold. A held playback is released this way even if its stack lacks the
            // fader-releases option.
            if (!playback_level_above_threshold(p) && old_level > new_level && (stack_has_a(s, sa_fader_releases) || ps.held[p])) {
                const uint16_t page = current_pages[page_group_of_playback(p)];
                release_playback(p, false, false);
                // The group has changed page while this playback kept its old stack. Now that it
                // is released, it takes the current page's stack and starts dark.
                if (page != ps.loaded_page[p]) {
                    ps.output_level[p] = 0;
                    reload_playback_from_page(p, page);
                }
                update_playback_legend(p);
                if (playback_sync_on(ps.stack[p])) h.sync_send_level(p, ps.output_level[p]);
                return;
            }
            // The fader has taken over a playback that a flash may have started, so the flash mark
            // is dropped.
            if (rising && stack_has_a(s, sa_fader_activates)) ps.flash_activated[p] = 0;
            if (playback_options.fader_off_zero_reasserts) {
                // Reaching zero arms the flag, and the next rise above the threshold reasserts the
                // playback once and clears it.
                if (!playback_level_above_threshold(p)) {
                    ps.fader_zero_reassert[p] = 1;
                } else if (new_level > old_level && ps.fader_zero_reassert[p]) {
                    engine::engine_post_playback_reassert(p, playback_options.go_reasserts);
                    ps.fader_zero_reassert[p] = 0;
                }
            }
        }
    }
    if (xfade) manual_crossfade_move(p, new_level, new_level);
    if (stack_is_prog_master(s)) {
        if (ps.active[p]) {
            post_prog_master(p);
            post_playback_levels(p);
        } else {
            update_playback_legend(p);
        }
        return;
    }
    post_playback_levels(p);
}

void manual_crossfade_move(uint16_t p, uint16_t x, uint16_t y) {
    if (!playback_valid(p) || !ps.stack[p]) return;
    x = clamp_level(x);
    y = clamp_level(y);
    CueStack* s = ps.stack[p];
    const bool split = playback_options.split_crossfade != 0;
    uint16_t& state = ps.xfade_state[p];
    if (!ps.active[p]) {
        // Only a split crossfade starts an inactive playback, and only with both levels at 9 or
        // less and x rising. With 3 remembered, x = 5 and y = 4 start it, while a jump to 40 is
        // merely remembered.
        if (!split || x > 9 || y > 9 || x <= last_xfade_level) {
            last_xfade_level = x;
            return;
        }
        update_playback_output_level(p);
        activate_playback(p, false, 0);
        state = xf_rising;
    } else if (state == xf_off) {
        const bool option = stack_has_b(s, sb_fader_manual_xfade);
        // A move starts a crossfade when select or shift is held, the stack has the option, or the
        // crossfade is split. With the option, a fader near an end skips pickup: up to 15 it is
        // rising, above 240 falling. The switch below then handles this same move.
        if (select_held_playback != no_select_held || shift_held() || option) {
            state = xf_pickup;
            if (option && x <= 15) state = xf_rising;
            else if (option && x > 240) state = xf_falling;
        } else if (split) {
            state = xf_pickup;
        } else {
            return;
        }
    }
    CueStep* st = stack_step_at(s, ps.current_step[p]);
    if (!st) return;
    // The running flag is cleared along with the pause, so later moves don't convert the start
    // tick again.
    if (ps.step_running[p]) {
        pause_for_crossfade(p, st);
        ps.step_running[p] = 0;
    }
    const uint32_t progress = step_progress(s, st);

    auto rising_rule = [&] {
        // The top is reached above 250 but left at 249 or below, so a fader trembling at the end
        // doesn't step twice. A split crossfade needs both levels at the top.
        if (x > 250 && (!split || y > 250)) {
            post_position(p, 255, 255);
            state = xf_top;
        } else {
            post_position(p, x, y);
        }
    };
    auto falling_rule = [&] {
        if (x > 4 || (split && y > 4)) {
            // The fader's travel is mirrored, so moving down also takes the step forward: at 56
            // the position is 200.
            post_position(p, 256u - x, 256u - y);
        } else {
            post_position(p, 255, 255);
            state = xf_bottom;
        }
    };
    auto top_rule = [&] {
        // Leaving the top begins the next step on the way down; for a split crossfade, the first
        // of the two levels to leave is enough.
        if (x <= 249 || (split && y <= 249)) {
            advance_and_pause(p);
            state = xf_falling;
            post_position(p, 256u - x, 256u - y);
        }
    };
    auto bottom_rule = [&] {
        // Mirrors the top: the end is reached at 4 or below and left above 5, which starts the
        // next step upwards.
        if (x > 5 || (split && y > 5)) {
            advance_and_pause(p);
            state = xf_rising;
            post_position(p, x, y);
        }
    };
    auto end_check = [&] {
        if (x <= 4) {
            state = xf_bottom;
            bottom_rule();
        } else if (state == xf_rising) {
            post_position(p, x, y);
        } else if (state == xf_falling) {
            falling_rule();
        }
    };

    switch (state) {
        case xf_pickup: {
            // Picks up when the fader is from 1 below to 2 above the step's progress, so the
            // output doesn't jump: at progress 100, x from 99 to 102 catches it. Other moves leave
            // the state at pickup and post nothing.
            const int32_t d = int32_t(progress) - int32_t(x) + 2;
            if (d >= 0 && d <= 3) {
                if (x > 244) {
                    state = xf_falling;
                    if (progress == 255 && x > 250) {
                        state = xf_top;
                        top_rule();
                    } else if (progress == 255) {
                        end_check();
                    } else {
                        falling_rule();
                    }
                } else {
                    state = xf_rising;
                    if (progress == 255) end_check();
                    else post_position(p, x, y);
                }
            } else if (progress == 255 && (x < 10 || x > 245)) {
                // A finished step can also be picked up from either end of the fader, since the
                // next step may start from the top or the bottom.
                if (x > 244) {
                    state = xf_falling;
                    if (x > 250) {
                        state = xf_top;
                        top_rule();
                    } else {
                        end_check();
                    }
                } else {
                    state = xf_rising;
                    end_check();
                }
            }
            break;
        }
        case xf_rising: rising_rule(); break;
        case xf_falling: falling_rule(); break;
        case xf_top: top_rule(); break;
        case xf_bottom: bottom_rule(); break;
        default: break;
    }
}

int set_playback_rates(uint16_t p, uint16_t speed, uint16_t mode, uint16_t size) {
    if (p == all_playbacks) {
        engine::engine_post_playback_rates(all_playbacks, speed, mode, size);
        global_speed_rate = speed;
        global_size_rate = size;
    } else if (p == test_playbacks) {
        // Each playback under test gets the rate multiplied by the global one: 128 under a global
        // 512 stores 256.
        for (uint16_t i = 0; i < playback_count; ++i)
            if (ps.test_level[i])
                store_rates(i, scale_rate(speed, global_speed_rate), mode, scale_rate(size, global_size_rate));
    } else if (playback_valid(p)) {
        store_rates(p, speed, mode, size);
    } else {
        return 0;
    }
    call_hook(SubsystemHook::mark_window_dirty, 17);
    return 1;
}

void reset_all_playback_rates() {
    engine::engine_post_playback_rates(all_playbacks, 256, 0, 256);
    global_speed_rate = global_size_rate = 256;
    for (uint16_t i = 0; i < playback_count; ++i) {
        engine::engine_post_stack_playback_rates(i, ps.stack[i], 256, 0, 256);
        ps.speed_rate[i] = ps.size_rate[i] = 256;
    }
    // Covers the whole stack table, so stacks not loaded on a playback also return to unity.
    for (CueStack* s : cue_stack_table)
        if (s) s->scale_1 = s->scale_2 = 256;
}

int adjust_playback_speed(uint16_t p, int32_t delta) {
    if (!speed_change_allowed(p)) return 0;
    return apply_step_speed(p, true, delta);
}

// 800 ms becomes 400 with a divisor of 1 and 2400 with 3; 0 and 0xffff leave it unchanged.
uint64_t scale_tapped_period(uint64_t period, const CueStack* s) {
    const uint16_t w = stack_rate_divisor(s);
    if (w == 1) period /= 2;
    else if (w >= 2 && w <= 0xfffe) period *= w;
    return period;
}

uint64_t tapped_step_period(TapTempo& taps, const CueStack* s) { return scale_tapped_period(tap_tempo(taps), s); }

int tap_playback_speed(uint16_t p) {
    if (!speed_change_allowed(p)) return 0;
    const uint64_t period = tapped_step_period(playback_tap_records[p], ps.stack[p]);
    // A period of 0 means the taps give no tempo yet. The speed then stays, but the tap flag and
    // the window are still updated.
    if (period) apply_step_speed(p, false, int64_t(std::min<uint64_t>(period, UINT32_MAX)));
    PlaybackHooks& h = playback_hooks();
    h.set_tap_flag();
    if (h.window_open(12)) call_hook(SubsystemHook::mark_window_dirty, 12);
    return 1;
}

void tap_all_playbacks() {
    // Each playback has its own tap record, so one press adds a tap to every active playback that
    // qualifies.
    for (uint16_t p = 0; p < playback_count; ++p)
        if (ps.active[p] && ps.stack[p] && stack_rate_divisor(ps.stack[p]) != 0xffff) tap_playback_speed(p);
    if (playback_hooks().window_open(12)) call_hook(SubsystemHook::mark_window_dirty, 12);
}
