/*
 * Gives the encoders 400 to 407 their legends and button faces and applies their turns and presses
 * to the shown stack. Several of them have two roles: with timecode they stand for the clock,
 * otherwise for the chase, and the legends, presses and turns each make that choice for
 * themselves. Presses and turns that change the chase end in chase_changed, which pushes the stack
 * to the playbacks and redraws the window. cue_stack_label_encoders sets everything up for a
 * window; after that, single legends are refreshed through cue_stack_encoder_legend.
 */
#include "console/cues/cue_stack_encoders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_timecode.h"
#include "console/cues/cue_stack_window.h"
#include "core/programmer/playback_buttons.h"
#include "core/engine/engine_clock.h"
#include "core/programmer/step_timing.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/formatting_settings.h"
#include "core/input/key_codes.h"
#include "core/input/key_macros.h"
#include "core/input/shell_state.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_clock.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/time_format.h"
#include "core/show/cue_table.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

const char* const column_mode_names[5] = {"Default", "Info", "Macro", "Track", "Media"};
const char* const speed_attribute_names[5] = {"Position", "Colour", "Beam", "Int in", "Int out"};
// The chase fade each speed attribute turns: position, colour, beam, HTP in, HTP out.
uint16_t CueStack::* const speed_attribute_fades[5] = {&CueStack::pos_fade, &CueStack::colour_fade,
                                                       &CueStack::beam_fade, &CueStack::int_in_fade,
                                                       &CueStack::int_out_fade};
const char* const repeat_type_names[3] = {"Normal", "Bounce", "Rnd"};

// Bits of engine::timecode_state. The legends look at the running bit only while the on bit is
// set.
constexpr uint16_t simulation_on = 0x4, simulation_running = 0x8;
constexpr uint32_t stack_clock_stopped = 0x1000;
constexpr uint32_t audio_sets_bpm = 0x10;   // option word B
constexpr uint16_t chase_forward = 1, chase_backward = 2;

// These sums belong to the file, not to a window, so every cue stack window adds to the same pair.
int32_t direction_sum = 0, chase_type_sum = 0;

uint16_t view_of(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? (w->view & 0xff) : 0;
}

// The window's clock stands for the stack's timecode: a stack with timecode, or the timecode view.
bool timecode_side(int id, const CueStack* s) {
    // timecode_legend reads the stack without testing it for null and relies on this check, which
    // is why the timecode view counts only together with a stack.
    return stack_has_timecode(s) || (s && view_of(id) == cue_view_timecode);
}

bool playback_running(const CueStackWindowState& st) {
    // The range test comes first because the playback number indexes the table; a number outside
    // it reads as not running.
    return st.playback < playback_count && playback_state.active[st.playback];
}

void legend(int id, int encoder, const char* a, const char* b, const char* c, int flags) {
    set_encoder_legend(encoder, a, b, c, id, encoder, flags, 0);
}

void timecode_legend(int id, int encoder, const CueStackWindowState& st) {
    const CueStack* s = st.shown;
    const bool external = stack_on_external_timecode(s);
    char text[format_text_capacity] = "";
    // The state is read once, so the on and running bits used below come from the same moment.
    const uint16_t clock = engine::timecode_state.load();
    switch (encoder) {
    case 402: legend(id, 402, "TC", external ? "External" : "Internal", "", 2); return;
    case 403: legend(id, 403, "TC", (s->option_word_7 & stack_timecode_off) ? "Off" : "On", "", 2); return;
    case 404: {
        const ConsoleWindow* w = console_window(id);
        char label[format_text_capacity] = "";
        uint32_t value = 0;
        // This legend follows the cursor: it shows the time of the cell the cursor stands on, and
        // a bare "TC" with flags 0 when that cell has none.
        if (w && cue_stack_cell_timecode(id, w->cursor, label, text, &value)) legend(id, 404, label, text, "", 2);
        else legend(id, 404, "TC", "", "", 0);
        return;
    }
    case 406:
        if (external) legend(id, 406, "TC SIM", (clock & simulation_on) ? "On" : "Off", "", 2);
        else legend(id, 406, "", "", "", 2);
        return;
    case 407:
        if (external) {
            if (!(clock & simulation_on)) {
                legend(id, 407, "", "", "", 2);
                return;
            }
            // The clock value is signed and the formatter takes an unsigned one. A negative time
            // shows as zero instead of wrapping to a huge value.
            format_timecode(text, sizeof text, uint32_t(std::max(0, int(engine::timecode_value.load()))));
            if (playback_running(st)) legend(id, 407, "TC SIM", (clock & simulation_running) ? "Running" : "Stopped", text, 2);
            else legend(id, 407, "PB", "Inactive", text, 2);
            return;
        }
        if (!playback_running(st)) {
            legend(id, 407, "PB", "Inactive", "", 2);
            return;
        }
        // A stopped clock shows the time stored in the stack; a running one is read from the
        // playback holding the stack.
        if (s->stack_flags & stack_clock_stopped) {
            format_timecode(text, sizeof text, uint32_t(s->stored_timecode));
            legend(id, 407, "Int TC", "Stopped", text, 2);
        } else {
            format_timecode(text, sizeof text, uint32_t(playback_elapsed_time(st.playback)));
            legend(id, 407, "Int TC", "Running", text, 2);
        }
        return;
    default: return;
    }
}

void chase_legend(int id, int encoder, const CueStackWindowState& st) {
    const CueStack* s = st.shown;
    char text[format_text_capacity] = "";
    switch (encoder) {
    // Any word other than chase_forward shows as Backward, and cue_stack_turn_direction treats
    // such a word the same way.
    case 402: legend(id, 402, "Chase", "Direction", s->chase_words[2] == chase_forward ? "Forward" : "Backward", 2); return;
    case 403:
        legend(id, 403, "Chase", "Type", s->chase_words[0] <= 2 ? repeat_type_names[s->chase_words[0]] : "", 2);
        return;
    case 404: {
        const uint16_t a = st.speed_attribute % 5;
        format_tick_speed(s->*speed_attribute_fades[a], 0, text, 0);
        legend(id, 404, speed_attribute_names[a], "Speed", text, 2);
        return;
    }
    case 406:
        // The share is kept in 256ths: 128 gives 128 * 100 / 256 = 50% and 256 gives 100%. The
        // division drops the remainder, so 1 still shows as 0%.
        std::snprintf(text, sizeof text, "%d%%", s->chase_crossfade * 100 / 256);
        legend(id, 406, "Chase", "Xfade", text, 2);
        return;
    case 407:
        format_speed(s->chase_step_ms, text, (s->option_word_7 & audio_sets_bpm) ? 1 : 0);
        legend(id, 407, "Chase", "Speed", text, 2);
        return;
    default: return;
    }
}

// Without timecode the tap button says how far the taps have got.
void tap_button_legend(int id, const CueStackWindowState& st) {
    // No taps give "tap to time", one to three "tap again", and the fourth "tap done".
    const int taps = st.taps.count;
    set_soft_button(406, taps > 3 ? "tap done" : taps > 0 ? "tap again" : "tap to time", "", "", id, 406, 0);
}

void chase_changed(int id) {
    cue_stack_window_push_stack(id);
    mark_window_dirty(id);
}

}  // namespace

// One chase step is enough. A missing stack, a missing step array or an empty stack gives false,
// and turns of the chase encoders are then ignored.
bool stack_can_chase(const CueStack* s) {
    for (uint32_t i = 0; s && s->steps && i < s->step_count; ++i)
        if (step_is_chase(&s->steps[i])) return true;
    return false;
}

// Finds the time under a cell, for the timecode view from the track's macro and for the cue list
// from the step itself. The label, text and value are written only when the result is 1, so
// callers set their own defaults beforehand. Both buffers must hold format_text_capacity
// characters.
int cue_stack_cell_timecode(int id, uint32_t item, char* label, char* text, uint32_t* value) {
    const ConsoleWindow* w = console_window(id);
    const CueStackWindowState& st = cue_stack_window_state(id);
    const CueStack* s = st.shown;
    if (!w || !w->columns || !s) return 0;
    const uint32_t row = item / w->columns, column = item % w->columns;
    if (view_of(id) == cue_view_timecode) {
        // Macro number 0 means an empty track. The number is checked against the table's limit
        // before it is used as an index.
        const uint16_t n = st.track < 10 ? s->option_list[st.track] : 0;
        const KeyMacro* m = n && n <= max_key_macros ? key_macro_table[n] : nullptr;
        if (!m || !m->steps || row >= m->step_count || column != 1) return 0;
        const uint32_t t = m->steps[row].time;
        if (m->timing == macro_timing_ticks) {
            std::snprintf(label, format_text_capacity, "%s", "Time");
            // 33.3333 ticks make one unit on display, so 50 ticks read 1.50. The value handed back
            // stays in raw ticks.
            std::snprintf(text, format_text_capacity, "%2.2f", t / 33.3333);
        } else {
            std::snprintf(label, format_text_capacity, "%s", m->timing == macro_timing_timecode ? "EXT TC" : "INT TC");
            format_timecode(text, format_text_capacity, t);
        }
        *value = t;
        return 1;
    }
    // In the cue list a time exists only in the wait column, and there only for a step that is
    // triggered by timecode.
    if (view_of(id) != cue_view_list || row >= s->step_count ||
        cue_stack_column_kind(st.column_mode, column) != cue_column_wait || !(s->steps[row].step_flags & step_timecode))
        return 0;
    std::snprintf(label, format_text_capacity, "%s", "TC");
    format_timecode(text, format_text_capacity, s->steps[row].trigger_time);
    *value = s->steps[row].trigger_time;
    return 1;
}

// The owner test keeps this window from overwriting legends while another window has the encoder.
// Encoders 400, 401 and 405 come first because their legends don't depend on timecode or chase;
// the rest go to the clock or to the chase.
int cue_stack_encoder_legend(int id, int encoder) {
    if (encoder < 400 || encoder > 407 || soft_button_owner(encoder, id) != id) return 0;
    const CueStackWindowState& st = cue_stack_window_state(id);
    const CueStack* s = st.shown;
    const bool view3 = view_of(id) == cue_view_timecode;
    char text[16] = "";
    switch (encoder) {
    case 400:
        if (view3) {
            const uint16_t macro = s && st.track < 10 ? s->option_list[st.track] : 0;
            char track[16];
            // Tracks count from 0 inside and from 1 on the display.
            std::snprintf(track, sizeof track, "Track %i", st.track + 1);
            if (macro) std::snprintf(text, sizeof text, "M%i", int(macro));
            legend(id, 400, "TC", track, text, 2);
        } else {
            legend(id, 400, "View", "Mode", column_mode_names[st.column_mode % 5], 2);
        }
        return 1;
    case 401: legend(id, 401, "Display", "Current Cue", st.display_current ? "On" : "Off", 2); return 1;
    case 405: legend(id, 405, "Scroll", "Window", "", 2); return 1;
    default: break;
    }
    if (timecode_side(id, s)) {
        timecode_legend(id, encoder, st);
        return 1;
    }
    if (view3) {   // no stack: the clock's legends are blank
        legend(id, encoder, "", "", "", 0);
        return 1;
    }
    if (stack_can_chase(s)) {
        chase_legend(id, encoder, st);
    } else if (encoder == 406) {
        legend(id, 406, "", "Xfade", "", 0);
    } else if (encoder == 407) {
        legend(id, 407, "", "Speed", "", 0);
    } else {
        legend(id, encoder, "", "", "", 0);
    }
    // Button 406 carries the tap count for any stack on this path, even one that has no chase
    // steps.
    if (encoder == 406) tap_button_legend(id, st);
    return 1;
}

void cue_stack_refresh_encoder_legends(int id) {
    for (int e = 400; e <= 407; ++e) cue_stack_encoder_legend(id, e);
}

void cue_stack_label_encoders(int id) {
    const CueStackWindowState& st = cue_stack_window_state(id);
    const CueStack* s = st.shown;
    const bool view3 = view_of(id) == cue_view_timecode;
    const bool clock = timecode_side(id, s);
    // In the cue list view the two clock buttons need a stack with timecode; in the timecode view
    // any shown stack will do, so timecode can be set up on a stack that has none yet.
    const bool clock_buttons = view3 ? s != nullptr : stack_has_timecode(s);
    set_soft_button(400, "", "", "", id, 400, 0);
    set_soft_button(401, "on/off", "", "", id, 401, 0);
    set_soft_button(402, clock_buttons ? "int/ext" : "", "", "", id, 402, 0);
    set_soft_button(403, clock_buttons ? "on/off" : "", "", "", id, 403, 0);
    set_soft_button(404, view3 ? "" : "next attrib", "", "", id, 404, 0);
    set_soft_button(405, "", "", "", id, 405, view3 ? 0 : 2);
    if (clock) {
        set_soft_button(406, stack_on_external_timecode(s) ? "On/Off" : "Restart", "", "", id, 406, 2);
        // While the simulation is on, 407 starts and stops it or sets its time; otherwise it just
        // sets the external or internal time.
        if (engine::timecode_state.load() & simulation_on)
            set_soft_button(407, "Start/Stop/", "Set TC", "", id, 407, 2);
        else
            set_soft_button(407, stack_on_external_timecode(s) ? "Set Ext TC" : "Set Int TC", "", "", id, 407, 2);
    } else {
        tap_button_legend(id, st);
        set_soft_button(407, "dbl/half", "", "", id, 407, 0);
    }
    // The encoders past 407 have no role here, so faces left by another window are wiped.
    for (int e = 408; e <= 419; ++e) {
        set_soft_button(e, "", "", "", id, e, 0);
        set_encoder_legend(e, "", "", "", id, e, 0, 0);
    }
    // Encoder 400 is not attached, and 405 is left out in the timecode view, where its button has
    // flags 0 as well.
    for (int e = 401; e <= 407; ++e)
        if (!(view3 && e == 405)) attach_encoder(e, id, e);
    // The legends come last because cue_stack_encoder_legend skips an encoder that belongs to
    // another window, and the buttons above have just been set for this one.
    cue_stack_refresh_encoder_legends(id);
}

void cue_stack_turn_direction(int id, int32_t steps) {
    CueStack* s = cue_stack_window_state(id).shown;
    direction_sum += steps;
    if (!s || direction_sum == 0) return;
    // One call flips the direction once, however many steps it brings: +1 and +3 both turn Forward
    // into Backward.
    s->chase_words[2] = s->chase_words[2] == chase_forward ? chase_backward : chase_forward;
    direction_sum = 0;
    chase_changed(id);
}

void cue_stack_turn_chase_type(int id, int32_t steps) {
    CueStack* s = cue_stack_window_state(id).shown;
    chase_type_sum += steps;
    if (!s) return;
    const uint16_t type = s->chase_words[0] <= 2 ? s->chase_words[0] : 0;
    // Adding 2 and taking the remainder of 3 is one step back without going below zero: type 0
    // becomes 2 and type 2 becomes 1. A stored type above 2 counts as 0. As with the direction,
    // the size of the turn doesn't matter, only its sign.
    if (chase_type_sum > 0) s->chase_words[0] = uint16_t((type + 1) % 3);
    else if (chase_type_sum < 0) s->chase_words[0] = uint16_t((type + 2) % 3);
    chase_type_sum = 0;
    chase_changed(id);
}

// Returns -1 for a button outside 400 to 407. The timecode side is asked first, and the switch is
// reached only when it declines with a negative result, so the chase actions below never run for a
// press it took.
int cue_stack_encoder_button(int id, int button, bool shift) {
    if (button < 400 || button > 407) return -1;
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    ConsoleWindow* w = console_window(id);
    const bool view3 = view_of(id) == cue_view_timecode;
    const bool set_mode = (command_mode & mode_set) != 0, typed = command_line_text[0] != 0;
    int done = cue_stack_timecode_button(id, button, shift);
    if (done < 0) {
        done = 0;
        switch (button) {
        case 400:
            // Forward wraps from the last mode to the first, while shift steps back and stops at
            // 0. The change also brings up the cue list, since the mode governs that view's
            // columns.
            st.column_mode = shift ? uint16_t(st.column_mode ? st.column_mode - 1 : 0) : uint16_t((st.column_mode + 1) % 5);
            cue_stack_set_view(id, cue_view_list, 0);
            done = 1;
            break;
        case 401:
            st.display_current = st.display_current ? 0 : 1;
            mark_window_dirty(id);
            if (!view3 && st.display_current && s && w && w->columns) {
                const uint32_t row = s->current_step, first_row = w->first_item / w->columns;
                // The list moves only when the current step is out of sight. With nine columns, a
                // first item of 90 and 8 visible rows, rows 10 to 17 show: step 12 leaves the list
                // alone and step 18 scrolls it.
                if (row < first_row || row >= first_row + w->visible_rows) {
                    w->first_item = 0;
                    window_scroll_to(id, row * w->columns);
                }
            }
            cue_stack_encoder_legend(id, 401);
            done = 1;
            break;
        case 402:
            cue_stack_turn_direction(id, shift ? -1 : 1);
            done = 1;
            break;
        case 403:
            cue_stack_turn_chase_type(id, shift ? -1 : 1);
            done = 1;
            break;
        case 404:
            if (view3) break;
            // Adding 4 modulo 5 is one step back, so 0 goes to 4 without passing through a
            // negative number.
            st.speed_attribute = shift ? uint16_t((st.speed_attribute + 4) % 5) : uint16_t((st.speed_attribute + 1) % 5);
            mark_window_dirty(id);
            cue_stack_encoder_legend(id, 404);
            done = 1;
            break;
        case 405: done = window_move_rows(id, 0); break;
        case 406: done = cue_stack_tap(id); break;
        case 407:
            if (!s) break;
            if (set_mode && typed) {
                s->chase_step_ms = parse_speed_entry(command_line_text);
                post_command_line_message("Set Chase speed", false);
            } else {
                // The value is the length of a step, so doubling it halves the speed.
                s->chase_step_ms = shift ? s->chase_step_ms / 2 : s->chase_step_ms * 2;
            }
            // Halving 1 gives 0, and a typed entry may give 0 too; a chase step always keeps at
            // least one millisecond.
            if (s->chase_step_ms == 0) s->chase_step_ms = 1;
            chase_changed(id);
            done = 1;
            break;
        default: break;
        }
    }
    // The set mode is used up by the press even if the button did nothing, so it can't carry over
    // to the next one.
    if (set_mode) {
        clear_command_mode(0);
        if (typed) clear_message();
    }
    return done;
}

// The turn has to pass the right to modify, the sync check and a shown stack before it can change
// anything. Scrolling with 405 comes before the chase test and so works for every stack, while the
// remaining encoders act only on a stack with chase steps.
int cue_stack_encoder_turned(int id, int encoder) {
    CueStackWindowState& st = cue_stack_window_state(id);
    CueStack* s = st.shown;
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(encoder, param, id);
    if (!user_may_modify()) {
        post_command_line_message("Modification not allowed", true);
        return 0;
    }
    if (!call_hook(SubsystemHook::check_sync_allowed) || !s || steps == 0) return 0;
    // A turn while a long S press holds the CUE window over this one only brings this one back.
    if (return_from_cue_window()) return 1;
    // A negative result means the cursor isn't on a time the timecode side handles, and the turn
    // goes on to the chase fade.
    if (encoder == 404)
        if (const int done = cue_stack_timecode_encoder(id, steps); done >= 0) return done;
    if (encoder == 405) return window_move_rows(id, steps);
    if (!stack_can_chase(s)) return 0;
    switch (encoder) {
    case 402: cue_stack_turn_direction(id, steps); return 1;
    case 403: cue_stack_turn_chase_type(id, steps); return 1;
    case 404: {
        uint16_t& fade = s->*speed_attribute_fades[st.speed_attribute % 5];
        // The sum is made in a signed 32-bit value because the field is unsigned and 16 bits wide.
        // A fade of 5 turned by 8 gives -3 and is held at 1, where the field itself would wrap to
        // 65533.
        const int32_t next = int32_t(fade) - steps;
        fade = uint16_t(next < 1 ? 1 : next > 0xffff ? 0xffff : next);
        break;
    }
    case 406: {
        const int32_t x = int32_t(s->chase_crossfade) + steps;
        // The limit is 256, not 255, because 256 stands for the full 100%: 250 turned by 10 stops
        // at 256.
        s->chase_crossfade = uint16_t(x < 0 ? 0 : x > 256 ? 256 : x);
        s->chase_flags &= ~chase_flags_derived_mask;   // every delay placed anew
        break;
    }
    case 407:
        // Against the turn: turning up shortens the step.
        adjust_speed_value(&s->chase_step_ms, -steps, shift_held());
        break;
    default: return 0;
    }
    // The fade, crossfade and speed turns meet here. Direction and type have returned already,
    // since their functions push the stack themselves.
    chase_changed(id);
    return 1;
}
