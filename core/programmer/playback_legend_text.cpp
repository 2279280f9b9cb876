/*
 * Turns the live state of each playback into what the operator sees: text lines, lamps, key
 * colours and fader values on soft buttons and wings. build_playback_legend fills one
 * playback_legend in layers, where later layers overwrite earlier ones. playback_soft_button_texts
 * then flattens it to five lines, and update_playback_legend sends these to a soft button or draws
 * the playback on its wing instead. Changes elsewhere only set a dirty flag, and
 * refresh_dirty_legends later redraws everything in one pass. The code reads the shared
 * playback_state, page and option tables and does not change them, apart from ending the page
 * banner.
 */
#include "core/programmer/playback_legend_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/engine/control_surface.h"
#include "core/engine/engine_clock.h"
#include "core/input/panel_lamps.h"
#include "core/input/playback_legends.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/show/display_times.h"
#include "core/show/page_table.h"
#include "core/programmer/masters.h"
#include "core/programmer/page_changes.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/wing_mode_legends.h"
#include "core/input/shell_state.h"

// Playbacks below this number get the soft buttons from 300 up; the others go to a split wing's
// buttons or to their wing's own display.
uint16_t soft_button_playbacks = 10;
// When set, a playback still holding another page's stack is shown with the stack of its group's
// current page; see current_page_stack_instead.
bool show_current_page_stacks = false;
// While set, update_playback_legend returns at once. Updates asked for in that time are dropped,
// not queued, so the playbacks need a fresh update once it is cleared.
bool legend_updates_blocked = false;

namespace {

// One engine tick is about 30 ms; start ticks, waits and cue totals are all counted in ticks here.
constexpr double ticks_per_second = 33.3333;
// "Playback col tags" 1: the stack kinds' colours.
constexpr uint32_t col_tags_default = 1;
// A key's colour when no tag applies: white.
constexpr uint32_t default_key_colour = 0x1f1f1f;
constexpr int big_go_lamp = 31, big_pause_lamp = 30;
// Set by mark_playbacks_dirty_now and cleared by refresh_dirty_legends after its pass.
bool playbacks_dirty = false;

uint32_t now() { return engine::engine_tick; }

// Null for a number beyond the table as well as for an empty entry, so callers must test the
// result.
const Cue* cue_of(const CueStep& st) { return st.cue_number <= max_cue_number ? cue_table[st.cue_number] : nullptr; }

// A step's name, else its id.
void step_label(char* out, size_t size, const CueStep& st) {
    // The name is cut to 15 characters; an id is written with two decimals, so 1.5 becomes "1.50".
    if (st.text[0]) std::snprintf(out, size, "%.15s", st.text);
    else std::snprintf(out, size, "%2.2f", double(st.cue_id));
}

// The page a playback shows: its group's current page, or page 1 for a global playback still
// holding page 1's stack.
uint16_t shown_page(uint16_t p) {
    // Both conditions must hold: page 1 is the loaded page, and bit 0 of page 1's word for this
    // playback is set. Otherwise a stack left over from page 1 counts as off its page.
    if (playback_state.loaded_page[p] == 1 && (page_table[1].playback_words[p] & 1)) return 1;
    return current_pages[page_group_of_playback(p)];
}

}  // namespace

// A chase step follows its second_step whenever the stack's chase direction is anything but 1. The
// result may lie outside the stack, so callers compare it with step_count before they index.
uint16_t following_step(const CueStack* s, const CueStep& st) {
    return step_is_chase(&st) && playback_hooks().chase_direction(s) != 1 ? st.second_step : st.next_step;
}

// Works out how far a step has gone, in percent, and the time left. A missing stack, a missing
// step array or a step past the end gives the default StepProgress; a step not yet started gives
// progress 0.
StepProgress step_progress(uint16_t p, const CueStack* stack, uint16_t step) {
    StepProgress out;
    if (!stack || !stack->steps || step >= stack->step_count) return out;
    const CueStep& st = stack->steps[step];
    out.started = st.runtime_flags & 1;
    if (!out.started) {
        out.progress = 0;
        return out;
    }
    const bool running = playback_state.step_running[p] != 0;
    // start_tick has two meanings. While the playback runs it is the tick the step began at; once
    // halted it is the number of ticks already elapsed.
    const int64_t start = st.start_tick, t_now = now();
    // A fade past its time shows the time it had when halted; a chase counts on.
    auto timed = [&](int64_t total, bool fade) {
        // Example for a running step: start 1000, now 1025 and total 100 give 25 percent and 75
        // ticks left, which is 2250 ms. Halted with start_tick 25, the same step gives the same
        // figures.
        int64_t progress, remaining;
        if (running) {
            progress = (t_now - start) * 100 / total;
            remaining = start + total - t_now;
            if (fade && progress >= 101) {
                progress = start * 100 / total;
                remaining = total - start;
            }
        } else {
            progress = start * 100 / total;
            remaining = total - start;
        }
        out.progress = float(progress);
        out.remaining_ms = int32_t(double(remaining) * 1000 / ticks_per_second);
        const uint16_t rate = playback_state.speed_rate[p];
        // Rates 0 and 256 both mean unscaled, and leaving out 0 also protects the divisions below.
        // At rate 128, 2250 ms left is reported as 4500 ms.
        if (rate != 0 && rate != 256) {
            out.remaining_ms = int32_t(int64_t(out.remaining_ms) * 256 / rate);
            out.progress = out.progress * 256 / rate;
        }
    };
    if (step_is_chase(&st) && stack->step_count > 1) {
        out.chase = true;
        // Converts the chase time to whole ticks, so 500 ms becomes 16. The minimum of 1 keeps a
        // chase time of zero from dividing by zero in timed.
        const int64_t total = std::max<int64_t>(1, int64_t(double(stack->chase_step_ms) * ticks_per_second / 1000));
        timed(total, false);
        return out;
    }
    const Cue* cue = cue_of(st);
    // A cue whose longest_total is 0 has nothing to time; it falls through to the fixed values
    // below, which also keeps zero out of the division.
    if (cue && cue->longest_total) {
        out.faded = true;
        timed(cue->longest_total, true);
        return out;
    }
    // Without a fade there is nothing in between: a started step reads 100 while running and 0
    // when halted.
    out.progress = running ? 100 : 0;
    return out;
}

namespace {

int build_stack_legend(uint16_t p, playback_legend& out);

// The flash key's lamp: a toggled-on flash, else whether the playback shows its group's page, and
// whether its flash swaps.
// A wing button without a playback fader is lit as on its page while its flash is not held.
uint16_t flash_lamp_of(uint16_t p, uint16_t cur_page, bool lit_anyway = false) {
    // Lamp codes: 1 or 2 when on the shown page, 4 or 5 when off it, 6 or 7 when toggled on. The
    // higher of each pair means a plain flash; the lower is used in add_swap_mode or when the
    // stack always swaps. Both callers have already ruled out a null stack.
    const CueStack* s = playback_state.stack[p];
    const uint16_t flashes = stack_has_a(s, sa_flash_always_swaps) ? 0 : 1;
    if (stack_has_a(s, sa_flash_toggles) && playback_state.active[p]) return uint16_t(add_swap_mode ? 6 : 6 + flashes);
    return uint16_t((cur_page == playback_state.loaded_page[p] || lit_anyway ? 1 : 4) + (add_swap_mode ? 0 : flashes));
}

// Faders 8 and 9 of a split crossfade show the crossfade of the selected playback: its state and
// how far each half has gone.
void manual_crossfade_legend(uint16_t p, playback_legend& out) {
    // Option value 1 puts the fade in on fader 8 and the fade out on 9; value 2 swaps them.
    const bool in = p == (playback_options.split_crossfade == 1 ? 8 : 9);
    std::snprintf(out.title, sizeof out.title, "Manual Xfade");
    std::snprintf(out.name, sizeof out.name, in ? "Fade in" : "Fade out");
    // Capped at 255 so that 255 - x cannot wrap and the percent table is indexed within that
    // range.
    const uint16_t x = std::min<uint16_t>(in ? master_faders.crossfade_in_level : master_faders.crossfade_out_level, 255);
    const uint16_t state = playback_valid(selected_playback) ? playback_state.xfade_state[selected_playback] : 0;
    uint16_t lamps = 0;
    if (state == 1) {
        std::snprintf(out.next_text, sizeof out.next_text, "Pickup");
        lamps = 4;
    } else if (state == 2 || state == 3) {
        // State 3 travels the opposite way, so its level is counted from the top: a fader at 55
        // gives 200.
        out.fader_value = state == 2 ? x : uint16_t(255 - x);
        std::snprintf(out.next_text, sizeof out.next_text, "%i%%", dmx_percent_table[out.fader_value]);
        lamps = 5;
    } else if (state > 3) {
        out.fader_value = 100;
        std::snprintf(out.next_text, sizeof out.next_text, "100%%");
        lamps = 5;
    }
    out.go_lamp = out.pause_lamp = lamps;
}

// Only these two faders are taken over, and only for option values 1 and 2; build_playback_legend
// then skips the normal stack legend for them.
bool split_crossfade_fader(uint16_t p) {
    const uint16_t split = playback_options.split_crossfade;
    return (split == 1 || split == 2) && (p == 8 || p == 9);
}

// A step's manual crossfade, once it moves, shows as "M" and how far it has gone.
void manual_crossfade_status(uint16_t p, playback_legend& out) {
    const uint16_t state = playback_state.xfade_state[p];
    if (state < 2) return;
    // The crossfade level comes from the fade-in half when the crossfade is split, else from the
    // crossfade master. A stack with its own manual crossfade fader overrides both with this
    // playback's output level.
    uint16_t level = playback_options.split_crossfade ? master_faders.crossfade_in_level : crossfade_master_level();
    if (stack_has_b(playback_state.stack[p], sb_fader_manual_xfade)) level = playback_state.output_level[p];
    level = std::min<uint16_t>(level, 255);
    // State 2 reads the level directly, state 3 reads it reversed, and higher states count as
    // complete. In state 3 a level of 255 therefore looks up entry 0 and a level of 0 looks up
    // entry 255.
    const int value = state == 2 ? dmx_percent_table[level] : state == 3 ? dmx_percent_table[255 - level] : 100;
    out.progress = float(value);
    std::snprintf(out.status_text, sizeof out.status_text, "M%02.0f%%", double(value));
}

// A GO (8) or PAUSE (9) line that shows exec grid 1's item instead of a step: "E<n> <name>" and
// its lamp; with mark, a missing item still shows its number. 1 when the item exists.
int exec_grid_button_legend(uint16_t p, uint16_t key, char* text, size_t size, uint16_t* lamp, uint16_t* mode,
                            bool mark) {
    char name[40] = "";
    int state = 0;
    uint32_t index = 0;
    const int found = playback_hooks().exec_grid_playback_item(p, key, name, sizeof name, &state, &index);
    // A negative answer leaves the text, lamp and mode as they were. Zero means there is no item,
    // but the index can still be shown; a positive answer means the item exists.
    if (found < 0) return 0;
    const bool go = key == 8;
    // Cleared before the missing-item case below, so that a step's text or lamp cannot remain on a
    // line that now stands for an exec grid item.
    if (mark) {
        text[0] = 0;
        *lamp = 0;
    }
    if (found == 0) {
        if (mark) {
            *mode |= go ? 0x2000 : 0x1000;
            // The index counts from 0 and the display from 1, so index 4 reads "E5". The return
            // value stays 0 even though the line was written.
            std::snprintf(text, size, "E%u", index + 1);
        }
        return 0;
    }
    // An item in state 1 lights the lamp, 2 for GO and 1 for PAUSE, and adds a second mode bit to
    // the one every shown line gets.
    if (state == 1) {
        *lamp = go ? 2 : 1;
        *mode |= go ? (0x2000 | 0x8000) : (0x1000 | 0x4000);
    } else {
        *lamp = 0;
        *mode |= go ? 0x2000 : 0x1000;
    }
    if (name[0]) std::snprintf(text, size, "E%u %s", index + 1, name);
    else std::snprintf(text, size, "E%u", index + 1);
    return 1;
}

// The main playbacks' GO and PAUSE lines follow exec grid 1 where the options route those keys there.
void exec_grid_lines(uint16_t p, playback_legend& out) {
    // Covers playbacks 0 to 9, and also 10 to 14 when the console type is not 0.
    if (p > 9 && (playback_options.console_type == 0 || p > 14)) return;
    const bool option = setup_value(opt_go_pause_exec_grid) != 0;
    const CueStack* s = playback_state.stack[p];
    const uint32_t b = stack_option_b(s);
    auto go_line = [&](bool mark) {
        return exec_grid_button_legend(p, 8, out.step_text, sizeof out.step_text, &out.go_lamp, &out.legend_mode, mark);
    };
    auto pause_line = [&](bool mark) {
        return exec_grid_button_legend(p, 9, out.next_text, sizeof out.next_text, &out.pause_lamp, &out.legend_mode, mark);
    };
    // An empty playback has no stack options to consult, so only the global option can route its
    // keys. Both lines are then taken over whether or not the items exist.
    if (!s) {
        if (!option) return;
        go_line(true);
        pause_line(true);
        out.colour = 0;
    } else if (s->step_count < 2) {
        // go_line runs only when the option or the stack's flag asks for it. It may write a bare
        // number for a missing item, but the flag and the colour change only when the item exists.
        if ((option || (b & sb_go_exec_grid)) && go_line(true)) {
            // These flag bits tell playback_soft_button_texts to print the line as it is, without
            // the run-state prefix: 0x1 for GO, 0x2 for PAUSE.
            out.legend_flags |= 0x1;
            out.colour = 0;
        }
        if ((option || (b & sb_pause_exec_grid)) && pause_line(true)) {
            out.legend_flags |= 0x2;
            out.colour = 0;
        }
    } else if ((b & sb_pause_exec_grid) && pause_line(false)) {
        // A stack with several steps keeps its GO line, and only its own flag, not the global
        // option, can hand over the PAUSE line. Since mark is false, a missing item leaves the
        // next step's text standing.
        out.colour = 0;
    }
}

// While the console shows the stacks of the current pages, a playback still holding another
// page's stack shows what its group's current page holds.
void current_page_stack_instead(uint16_t p, playback_legend& out) {
    const uint16_t page = shown_page(p);
    if (!show_current_page_stacks || page == playback_state.loaded_page[p]) return;
    // Clears the lines of the stack still held; the lamps, the fader value and the selected field
    // keep describing that stack.
    for (char* text : {out.master_text, out.status_text, out.name, out.step_text, out.next_text, out.after_text})
        text[0] = 0;
    std::snprintf(out.title, sizeof out.title, "PB%i", p + 1);
    // A page number beyond the table is treated as a page with no stack, which leaves the playback
    // showing its title alone.
    const CueStack* s = page <= max_page_number ? page_table[page].stacks[p] : nullptr;
    out.legend_mode = s ? 2 : 0;
    if (!s) return;
    if (s->name[0]) std::snprintf(out.name, sizeof out.name, "%.15s", s->name);
    else std::snprintf(out.name, sizeof out.name, "CS%i", s->number);
    std::snprintf(out.status_text, sizeof out.status_text, "(%i) ", s->step_count);
}

}  // namespace

// Returns 0, with out untouched, only when p is out of range; an empty playback still gives a
// legend. The order of the calls matters because each one may overwrite fields set before it.
int build_playback_legend(uint16_t p, playback_legend& out) {
    if (p >= playback_count) return 0;
    out = playback_legend{};
    // -1 stands for no known time; build_stack_legend replaces it once it has a step to measure.
    out.remaining_ms = -1;
    std::snprintf(out.title, sizeof out.title, "PB%i", p + 1);
    // A fader that has not picked up its level yet shows which way it must go.
    const char pickup = engine::fader_pickup_mark(p);
    if (pickup == 'v') out.legend_flags |= 0x8;
    if (pickup == '^') out.legend_flags |= 0x4;
    out.fader_value = uint16_t(engine::get_fader_value(p));
    if (split_crossfade_fader(p)) {
        manual_crossfade_legend(p, out);
        return 1;
    }
    if (build_wing_mode_legend(p, out)) return 1;
    const int filled = build_stack_legend(p, out);
    // Must follow build_stack_legend, because the pickup mark replaces the whole status text. The
    // crossfade percentage further down may replace it in turn.
    if (pickup != ' ') std::snprintf(out.status_text, sizeof out.status_text, "%c", pickup);
    exec_grid_lines(p, out);
    current_page_stack_instead(p, out);
    // The stack is tested first because manual_crossfade_status reads its option flags.
    if (playback_state.stack[p]) manual_crossfade_status(p, out);
    return filled;
}

namespace {

// Fills the legend from the loaded stack, or only the test and selection marks when there is none.
// A stack without steps stops at "no steps", so the code after that point may index the steps.
int build_stack_legend(uint16_t p, playback_legend& out) {
    const PlaybackStateTable& ps = playback_state;
    const CueStack* s = ps.stack[p];
    const bool selected = p == selected_playback;
    const uint16_t cur_page = shown_page(p);
    if (!s) {
        if (ps.test_level[p]) std::snprintf(out.master_text, sizeof out.master_text, "TEST");
        if (selected) out.legend_mode = 1024, out.selected = 1;
        return 1;
    }
    const uint16_t n = s->step_count;
    const uint16_t cur = ps.current_step[p];
    const bool active = ps.active[p] != 0, running = ps.step_running[p] != 0;
    out.flash_lamp = flash_lamp_of(p, cur_page);
    // The low bits are 5 for held, 1 for active and 2 for loaded but inactive; 1024 marks the
    // selected playback. A held, selected playback therefore gives 1029.
    const uint16_t base = ps.held[p] ? 5 : active ? 1 : 2;
    out.legend_mode = uint16_t(base | (selected ? 1024 : 0));
    out.selected = selected ? 1 : 0;
    // Only one of the two lamps is lit: GO while steps run, PAUSE when active but halted. Both
    // stay dark for an inactive playback.
    if (active) {
        if (running) out.go_lamp = 2;
        else out.pause_lamp = 1;
    }
    const uint16_t rate = ps.speed_rate[p];
    // One text has to serve several facts, so they are ranked: a test level first, then a changed
    // speed rate, then the master kind. An intensity and size master reads "ISZM".
    if (ps.test_level[p]) {
        std::snprintf(out.master_text, sizeof out.master_text, "TEST");
    } else if (rate == 256 || rate == 0) {
        if (stack_is_master(s))
            std::snprintf(out.master_text, sizeof out.master_text, "%s%s%sM", stack_has_a(s, sa_intensity_master) ? "I" : "",
                          stack_has_a(s, sa_size_master) ? "SZ" : "", stack_has_a(s, sa_speed_master) ? "SP" : "");
        else if (stack_is_prog_master(s))
            std::snprintf(out.master_text, sizeof out.master_text, "PROGM");
    } else {
        // 256 is full speed, so a rate of 128 reads "50%".
        std::snprintf(out.master_text, sizeof out.master_text, "%i%%", (rate * 100) >> 8);
    }
    // The stack's own name comes first, then the name of its only step, then "CS" with the stack
    // number.
    if (s->name[0]) std::snprintf(out.name, sizeof out.name, "%.15s", s->name);
    else if (n == 1 && s->steps) std::snprintf(out.name, sizeof out.name, "%.15s", s->steps[0].text);
    else std::snprintf(out.name, sizeof out.name, "CS%i", s->number);
    out.colour = s->icon_id;
    if (n == 0 || !s->steps) {
        std::snprintf(out.name, sizeof out.name, "no steps");
        return 1;
    }
    // A current step outside the stack falls back to step 0, which exists because n is at least 1
    // here.
    const uint16_t step = cur < n ? cur : 0;
    const CueStep& st = s->steps[step];
    const Cue* cue = cue_of(st);
    const StepProgress sp = step_progress(p, s, step);
    out.progress = sp.progress;
    out.remaining_ms = sp.remaining_ms;
    // A single-step stack shows R or H with the fade's percentage, such as "R45%". Past 100 only
    // the letter remains.
    if (n == 1) {
        const char* prefix = running ? "R" : "H";
        if (active) {
            if (sp.faded && sp.started) {
                if (sp.progress > 100) std::snprintf(out.status_text, sizeof out.status_text, "%s", prefix);
                else std::snprintf(out.status_text, sizeof out.status_text, "%s%02.0f%%", prefix, double(sp.progress));
            } else if (cue) {
                std::snprintf(out.status_text, sizeof out.status_text, "ACT ");
            }
        } else {
            // Here the bracketed number tells whether the only step has a cue, so a step without
            // one reads "(0)".
            std::snprintf(out.status_text, sizeof out.status_text, "(%i) ", cue ? 1 : 0);
        }
        // The cue's colour is a fallback only; a colour set on the stack itself is kept.
        if (cue && !out.colour) out.colour = cue->icon_id;
    } else if (active) {
        // For an active stack of several steps, run_state ends as 1 for running, 2 for started but
        // halted, 3 for halted before the step starts and 4 for running while the step has not
        // started. playback_soft_button_texts picks its line prefixes from these values.
        const char* prefix = "";
        if (running) {
            prefix = "R";
            out.run_state |= 1;
        } else if (stack_has_a(s, sa_move_when_dark) && ps.mwd_pending[p]) {
            prefix = "MWD";
        }
        if (sp.started) {
            if (sp.chase && sp.progress < 100) {
                std::snprintf(out.status_text, sizeof out.status_text, "%s%02.0f%%", prefix, double(sp.progress));
            } else if (sp.faded && sp.progress < 100) {
                // 166.67 ticks is about 5 seconds. Longer fades show the seconds left, shorter
                // ones a percentage: a total of 400 ticks at 25 percent leaves 300 ticks, shown as
                // "R09s" while running.
                if (cue && cue->longest_total > 166.67) {
                    const double left = cue->longest_total * (100 - sp.progress) / (ticks_per_second * 100);
                    std::snprintf(out.status_text, sizeof out.status_text, "%s%02.0fs", prefix, left);
                } else {
                    std::snprintf(out.status_text, sizeof out.status_text, "%s%02.0f%%", prefix, double(sp.progress));
                }
            } else {
                std::snprintf(out.status_text, sizeof out.status_text, "%s", prefix);
            }
            if (!running) out.run_state = 2;
        } else {
            std::snprintf(out.status_text, sizeof out.status_text, "%s", prefix);
            out.run_state = running ? 4 : 3;
        }
    } else {
        std::snprintf(out.status_text, sizeof out.status_text, "(%i) ", n);
    }
    const bool halts = stack_has_a(s, sa_halt_at_last_step);
    // "(End)" replaces the step's label only when the last step is complete and the stack is set
    // to halt there. The next-step lines are left empty on such a last step even before it
    // completes.
    if (out.progress >= 100 && step + 1 == n && halts) std::snprintf(out.step_text, sizeof out.step_text, "(End)");
    else step_label(out.step_text, sizeof out.step_text, st);
    if (n > 1 && !(step + 1 == n && halts)) {
        uint16_t next = following_step(s, st);
        // A step already queued takes precedence over the normal order; the sentinel and numbers
        // outside the stack are ignored.
        if (ps.pending_step[p] != no_pending_step && ps.pending_step[p] < n) next = ps.pending_step[p];
        if (next < n) {
            const CueStep& ns = s->steps[next];
            step_label(out.next_text, sizeof out.next_text, ns);
            if (out.run_state == 4 && !(ns.step_flags & step_follows_previous)) {
                // Ticks until the next step: start 1000, now 1050, wait 250 and a cue total of 100
                // leave 100 ticks, shown as "W3s". The speed rate then scales the result, and a
                // wait already overdue is held at 0.
                int64_t wait = int64_t(st.start_tick) - int64_t(now()) + int64_t(ns.wait) - (cue ? cue->longest_total : 0);
                if (rate != 0 && rate != 256) wait = wait * 256 / rate;
                wait = std::max<int64_t>(wait, 0);
                out.wait_seconds = float(double(wait) / ticks_per_second);
                std::snprintf(out.status_text, sizeof out.status_text, "W%.0fs", double(out.wait_seconds));
            }
            // Follows from the step shown as next, so a queued step also changes which step is
            // shown after it.
            const uint16_t after = following_step(s, ns);
            if (after < n) step_label(out.after_text, sizeof out.after_text, s->steps[after]);
        }
    }
    return 1;
}

}  // namespace

// Builds the legend afresh and lays it out as the five button lines plus lamps, colour and fader
// value. On an invalid playback it returns 0 with out reset to its defaults.
int playback_soft_button_texts(uint16_t p, PlaybackButtonLines& out) {
    playback_legend l;
    out = PlaybackButtonLines{};
    if (!build_playback_legend(p, l)) return 0;
    if (l.master_text[0]) std::snprintf(out.title, sizeof out.title, "%s %s", l.title, l.master_text);
    else std::snprintf(out.title, sizeof out.title, "%s", l.title);
    std::snprintf(out.name, sizeof out.name, "%s", l.name);
    std::snprintf(out.status, sizeof out.status, "%s", l.status_text);
    // A line that shows an exec grid item stands as the item's own text.
    if (l.legend_flags & 0x1) {
        std::snprintf(out.step, sizeof out.step, "%s", l.step_text);
    } else {
        // The prefixes mark running, halted and waiting steps. With run_state 0 an empty step text
        // leaves the line empty rather than filled with blanks.
        switch (l.run_state) {
        case 1: std::snprintf(out.step, sizeof out.step, ">  %s", l.step_text); break;
        case 2: std::snprintf(out.step, sizeof out.step, "|| %s", l.step_text); break;
        case 3: case 4: case 5: std::snprintf(out.step, sizeof out.step, "*   %s", l.step_text); break;
        default:
            if (l.step_text[0]) std::snprintf(out.step, sizeof out.step, "    %s", l.step_text);
            break;
        }
    }
    // In run_state 3 the halt sign moves to the next line, since the playback stands before a step
    // that has not started.
    if (l.legend_flags & 0x2) std::snprintf(out.next, sizeof out.next, "%s", l.next_text);
    else if (l.run_state == 3) std::snprintf(out.next, sizeof out.next, "||  %s", l.next_text);
    else if (l.next_text[0]) std::snprintf(out.next, sizeof out.next, "    %s", l.next_text);
    out.legend_mode = l.legend_mode;
    out.selected = l.selected;
    out.go_lamp = l.go_lamp;
    out.pause_lamp = l.pause_lamp;
    out.flash_lamp = l.flash_lamp;
    out.colour = l.colour;
    out.fader_value = l.fader_value;
    return 1;
}

namespace {

// A step's name, else its id, cut or blank-filled to exactly 6 characters.
void six_of(char (&out)[7], const CueStep& st) {
    char label[20];
    step_label(label, sizeof label, st);
    std::snprintf(out, sizeof out, "%-6.6s", label);
}

// A wing playback's legend and lamps on the wing itself (the wings that show playback legends).
void wing_legend(uint16_t p) {
    if (p < 10 || p >= playback_count) return;
    const PlaybackStateTable& ps = playback_state;
    // Wing playbacks start at 10 with 24 positions to a wing, so playback 40 sits at position 6.
    const uint16_t w = wing_of_playback(p), b = uint16_t((p - 10) % 24), mode = wing_setup_word[w];
    // The wing's mode word must ask for legends; the exception is the first four positions of wing
    // 0, which a serial remote option can switch on as well.
    const bool shows = (mode & 0x6) == 0x2 || (mode & (0x10 | 0x80 | 0x100)) ||
                       (w == 0 && b <= 3 && (setup_value(opt_serial_remote_protocol) & 0x20));
    if (!shows) return;
    // A wing of head or channel faders names what each fader controls.
    const uint16_t fader_mode = wing_fader_mode(p);
    if (fader_mode == engine::wing_heads || fader_mode == engine::wing_dmx_channels) {
        char text[24];
        wing_mode_display_legend(p, text, sizeof text);
        set_wing_encoder_legend(w, b, text, 0);
        const char pickup = engine::fader_pickup_mark(p);
        set_wing_button_lamp(w, b, 3, 0);
        set_wing_button_lamp(w, b, 1, 0);
        // The lamp shows which way the fader must move to pick up: 1 for down, 2 for up, 0 when it
        // already matches.
        set_wing_button_lamp(w, b, 0, pickup == 'v' ? 1 : pickup == '^' ? 2 : 0);
        return;
    }
    const uint16_t group = page_group_of_playback(p);
    // While the banner is up, positions 0 and 12 of each wing show their group's page number
    // instead of the stack.
    const bool banner = page_banner_until_tick != 0 && (b == 0 || b == 12);
    char text[24] = "";
    const CueStack* s = ps.stack[p];
    const CueStep* cur = s ? stack_step_at(s, ps.current_step[p]) : nullptr;
    if (s && !banner) {
        // With no valid current step, a single step or a chase, step names would say little or
        // change constantly, so the whole text goes to one name.
        if (!cur || s->step_count < 2 || step_is_chase(cur)) {
            if (s->name[0]) std::snprintf(text, sizeof text, "%.15s", s->name);
            else if (s->step_count == 1 && s->steps) std::snprintf(text, sizeof text, "%.15s", s->steps[0].text);
            else std::snprintf(text, sizeof text, "CS%i", s->number);
            // Catches a single step that has no name, which would otherwise leave the legend
            // blank.
            if (!text[0]) std::snprintf(text, sizeof text, "CS%i", s->number);
        } else {
            char first[7], second[20];
            // The first six characters and the rest form two parts: stack name and current step,
            // or, for an unnamed stack, current step and next step. The first part is blank-filled
            // so that the second starts at a fixed column.
            if (s->name[0]) {
                std::snprintf(first, sizeof first, "%-6.6s", s->name);
                step_label(second, sizeof second, *cur);
            } else {
                six_of(first, *cur);
                const CueStep* next = stack_step_at(s, cur->next_step);
                if (next) step_label(second, sizeof second, *next);
                else second[0] = 0;
            }
            std::snprintf(text, sizeof text, "%s%s", first, second);
        }
        const char pickup = engine::fader_pickup_mark(p);
        if (pickup != ' ') {
            char padded[24];
            // Cuts or pads the text to ten characters so that the pickup mark lands in the
            // eleventh column.
            std::snprintf(padded, sizeof padded, "%-10.10s%c", text, pickup);
            std::snprintf(text, sizeof text, "%s", padded);
        }
    } else if (banner) {
        std::snprintf(text, sizeof text, "Page  %i", current_pages[group]);
    }
    // Positions 12-23 of a four-slot wing share four legends: the block of the selected playback's.
    uint32_t slot = b;
    bool send = true;
    // Position 17 belongs to the block 16 to 19 and uses slot 13. It is sent only when the
    // selected playback is in that same block; with the selection outside 12 to 23, positions 12
    // to 15 take the slots.
    if ((mode & 0x20) && !(mode & 0x400) && b >= 12) {
        const int first = 10 + 24 * w;
        const int sel = selected_playback - first;
        const bool sel_in_block = sel >= 12 && sel <= 23 && sel / 4 == b / 4;
        const bool sel_outside = sel < 12 || sel > 23;
        slot = 12 + b % 4;
        send = sel_in_block || (b <= 15 && sel_outside);
        // Positions 16 and 20 share slot 12 with the banner and must not overwrite it while it is
        // up.
        if (page_banner_until_tick != 0 && slot == 12 && !banner) send = false;
    }
    // The last argument is 1 when the stack shown does not come from the group's current page.
    if (send) set_wing_encoder_legend(w, slot, text, !banner && s && current_pages[group] != ps.loaded_page[p] ? 1 : 0);
    const uint16_t selected = p == selected_playback ? 1 : 0;
    set_wing_button_lamp(w, b, 3, selected);
    if (!s) {
        set_wing_button_lamp(w, b, 1, 0);
        set_wing_button_lamp(w, b, 0, 0);
        return;
    }
    const uint16_t go = ps.active[p] ? (ps.step_running[p] ? 2 : 1) : 0;
    set_wing_button_lamp(w, b, 1, go);
    const bool button_only = !ps.flash_down[p] && is_non_playback_fader(p);
    set_wing_button_lamp(w, b, 0, flash_lamp_of(p, current_pages[group], button_only));
}

}  // namespace

// The first match wins, so a stack that is both intensity and size master gets the intensity
// colour. An empty playback, or a setting other than 1, gives white.
uint32_t playback_colour_tag(uint16_t p) {
    const CueStack* s = playback_valid(p) ? playback_state.stack[p] : nullptr;
    if (setup_value(opt_playback_col_tags) != col_tags_default || !s) return default_key_colour;
    if (stack_has_a(s, sa_intensity_master)) return 0x1f0000;
    if (stack_has_a(s, sa_size_master | sa_speed_master)) return 0x1f1400;
    if (stack_has_a(s, sa_fader_controls_ltp)) return 0x1f10;
    if (stack_has_b(s, sb_fader_manual_xfade)) return 0x1010;
    return default_key_colour;
}

void update_playback_legend(uint16_t p) {
    if (legend_updates_blocked || p >= playback_count) return;
    const PlaybackStateTable& ps = playback_state;
    // Faders taken over by the split crossfade are excluded, so their legend does not drive the
    // big keys.
    if (p == selected_playback && !split_crossfade_fader(p)) {
        // The big GO and PAUSE keys follow the selected playback.
        uint16_t go = 0, pause = 0;
        // An empty or inactive playback turns both big keys off. A manual crossfade in progress
        // outranks the running state and lights both keys alike.
        if (ps.stack[p] && ps.active[p]) {
            if (ps.xfade_state[p] == 1) go = pause = 4;
            else if (ps.xfade_state[p] >= 2) go = pause = 5;
            else if (ps.step_running[p]) go = 2;
            else pause = 1;
        }
        set_key_lamp(big_go_lamp, go);
        set_key_lamp(big_pause_lamp, pause);
    }
    // A section position of a Wexley pair shows its page while a section mode is on.
    if (update_wing_section_legend(p)) return;
    // 0 means that no soft button belongs to this playback, which sends it to wing_legend at the
    // end.
    int button = 0;
    int split_wing = -1;
    if (p < soft_button_playbacks) {
        button = 300 + p;
    } else if (call_hook(SubsystemHook::panel_module_detected)) {
        const int first = first_split_wing_playback();
        // A split wing takes 30 consecutive playbacks, on buttons 330 to 359.
        if (first >= 0 && p >= first && p < first + 30) {
            button = 330 + (p - first);
            split_wing = (first - 10) / 24;
        }
    }
    if (button) {
        PlaybackButtonLines lines;
        playback_soft_button_texts(p, lines);
        // The five lines travel as one text, a line each.
        char text[160];
        std::snprintf(text, sizeof text, "%s\n%s\n%s\n%s\n%s", lines.title, lines.name, lines.step, lines.status,
                      lines.next);
        HookArgs a;
        a.a = button;
        a.b = lines.legend_mode;
        a.c = int(lines.colour);
        a.d = lines.fader_value;
        a.text = text;
        call_hook(SubsystemHook::set_playback_soft_button, a);
        // Key colours show only while "Playback col tags" is on.
        const uint32_t tag = setup_value(opt_playback_col_tags) ? playback_colour_tag(p) : 0;
        const uint16_t type = playback_options.console_type;
        if (p < 10) {
            // Each of the first ten playbacks has four lamps at fixed offsets: playback 3 uses 42
            // for selected, 23 for GO, 13 for PAUSE and 3 for flash.
            set_key_lamp(p + 39, lines.selected);
            set_key_lamp(p + 20, lines.go_lamp);
            set_key_lamp(p + 10, lines.pause_lamp);
            set_key_lamp(p, lines.flash_lamp);
            // The compact console's playback keys are lit in their tag colours.
            if (type == 2) {
                set_wing_key_colour(0, p, tag);
                // These keys belong to no single playback, so they are refreshed along with
                // playback 0, once per full update.
                if (p == 0) {
                    const uint32_t plain = setup_value(opt_playback_col_tags) ? default_key_colour : 0;
                    for (uint32_t key = 0; key < 12; ++key) set_panel_key_colour(key, plain);
                    set_wing_key_colour(0, 15, 0);
                    set_wing_key_colour(0, 16, 0);
                }
            }
        } else {
            // The split wing's own number is used because its 30 playbacks run past the usual 24
            // per wing. If it starts at 34, playback 60 must be position 26 of wing 1.
            const uint32_t w = split_wing >= 0 ? uint32_t(split_wing) : wing_of_playback(p);
            const uint32_t position = type != 0 && p <= 30 ? p : p - 10 - 24 * w;
            // Positions above 29 have no keys here. Console type 0 also needs one of two bits in
            // the wing's mode word.
            if (position <= 29 && ((wing_setup_word[w] & (0x800 | 0x1000)) || type != 0)) {
                set_wing_button_lamp(w, position, 3, lines.selected);
                set_wing_button_lamp(w, position, 1, lines.go_lamp);
                set_wing_button_lamp(w, position, 2, lines.pause_lamp);
                set_wing_button_lamp(w, position, 0, lines.flash_lamp);
                // Key colours skip indices 15 and 16, so position 15 uses index 17; the lamps
                // above have no such gap.
                set_wing_key_colour(w, position < 15 ? position : position + 2, tag);
            }
        }
    } else {
        wing_legend(p);
    }
}

void update_all_playback_legends() {
    for (uint16_t p = 0; p < playback_count; ++p) update_playback_legend(p);
}

// Lets the first ten playbacks catch up when their loaded page differs from the group's current
// page, and takes the page banner down once its time has passed.
void refresh_changed_page_legends() {
    for (uint16_t p = 0; p < 10; ++p)
        if (playback_state.loaded_page[p] != current_pages[page_group_of_playback(p)]) update_playback_legend(p);
    if (page_banner_until_tick && now() > page_banner_until_tick) {
        // Must be cleared before the updates below, because wing_legend draws the banner for as
        // long as this is not zero.
        page_banner_until_tick = 0;
        // Steps of 12 from 10 hit positions 0 and 12 of each wing, the ones that carried the
        // banner.
        for (uint16_t p = 10; p <= 190; p += 12) update_playback_legend(p);
    }
}

// Only sets the flag, so it is cheap to call repeatedly; several changes lead to a single redraw.
void mark_playbacks_dirty_now() { playbacks_dirty = true; }

namespace {

// A page soft button: its kind ("Fader" or "Button"), the group's current page and its name.
void page_soft_button(int id, const char* kind, uint16_t group) {
    const uint16_t page = current_pages[group];
    char text[64];
    // Uses the same five-line layout as a playback button, hence the trailing line breaks. A page
    // number outside the table is still shown, but with an empty name.
    std::snprintf(text, sizeof text, "%.13s\nPage %i\n%.13s\n\n", kind, int(page),
                  page >= 1 && page <= max_page_number ? page_table[page].name : "");
    HookArgs a;
    a.a = id;
    a.text = text;
    call_hook(SubsystemHook::set_playback_soft_button, a);
}

}  // namespace

// Fills 600 and 601 on console type 2, and 602 and 603 when a panel module and a split wing are
// present. Both pairs can apply together.
void update_page_soft_buttons() {
    if (playback_options.console_type == 2) {
        page_soft_button(600, "Fader", 0);
        if (playback_options.console_mode != 2) page_soft_button(601, "Button", 1);
    }
    if (!call_hook(SubsystemHook::panel_module_detected)) return;
    const int first = first_split_wing_playback();
    if (first < 0) return;
    page_soft_button(602, "Fader", page_group_of_playback(uint16_t(first)));
    // The split wing's second half starts 15 playbacks in and may belong to another page group, so
    // it is looked up separately.
    page_soft_button(603, "Button", page_group_of_playback(uint16_t(first + 15)));
}

// Does nothing unless something was marked since the last pass; otherwise it redraws every
// playback, the page buttons and, on console type 2, the exec key lamps.
void refresh_dirty_legends() {
    if (!playbacks_dirty) return;
    update_all_playback_legends();
    update_page_soft_buttons();
    if (playback_options.console_type == 2) update_exec_key_lamps();
    playbacks_dirty = false;
}
