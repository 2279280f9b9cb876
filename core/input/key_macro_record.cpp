// Recording key macros from live input, assigning a macro to its trigger key, and finding the
// macro an event triggers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/platform/clock.h"
#include "core/input/cue_timecode.h"
#include "core/input/shell_state.h"

// Turns live input events into stored macro steps, binds a macro to a key and finds the macro a
// key starts. Events enter at run_key_macro_step, which hands them to the recorder while
// key_macro_recording is set, to the assignment while key_macro_assigning is set, and otherwise
// compares them with the macros' triggers. start_key_macro_recording or start_key_macro_insert
// sets up the shared state below, and finish_key_macro_recording trims the macro and clears that
// state. Storing a step replaces the macro's whole block, so a KeyMacro pointer taken before
// store_step or insert_key_macro_step must be fetched again afterwards.
bool key_macro_recording = false;
bool key_macro_inserting = false;
bool key_macro_assigning = false;
uint16_t current_key_macro = 0;
// Index the next inserted step takes; store_step moves it past the step it has just added.
uint16_t key_macro_insert_position = 0;
uint32_t key_macro_record_start_tick = 0;
uint32_t key_macro_record_options = 0;
// Last merged level change per playback row. Only its sign matters, and 0 lets the next move go
// either way.
int32_t fader_record_direction[macro_playback_rows] = {};
// Set while run_key_macros is at work, so that a step reaching key_macro_tick or trigger_key_macro
// starts no second pass inside the first.
bool key_macro_pass_running = false;
// Engine tick at which a replayed button press is let go; 0 means no release is pending.
uint32_t macro_release_tick[macro_playback_rows] = {};
uint32_t macro_fade_end_tick[macro_playback_rows] = {};
uint16_t macro_fade_target[macro_playback_rows] = {};

namespace {

using H = SubsystemHook;

constexpr uint16_t key_macro_code = 200;
// Serves as the limit for merging fader moves: 33 ticks after the step still merge, 34 start a new
// step.
constexpr double ticks_per_second = 33.3333;

void changed(KeyMacro* m) { key_macro_changed(m); }
void mark_macro_window() { call_hook(H::mark_window_dirty, window_macro); }

// The key can be stored as a panel position or as a key word, depending on the record options, so
// both forms are tested. Only the low 16 bits of a key word hold the code.
bool is_macro_key_step(const KeyMacroStep& s) {
    return (s.kind == macro_step_board_key && s.code == board_key_for_code(key_macro_code)) ||
           (s.kind == macro_step_key_word && (s.value & 0xffff) == key_macro_code);
}

// Index of the step a search backwards starts at: the insert position while inserting inside the
// macro, else the last step; -1 when there are no steps.
int search_start(const KeyMacro* m) {
    if (key_macro_inserting && key_macro_insert_position < m->step_count) return key_macro_insert_position;
    return int(m->step_count) - 1;
}

// The mask chooses how much of the code must agree: 0xff compares the action alone and ignores the
// level in the high byte, 0xffff compares both. The value holds the row in its low half and the
// page above it, so the same row with another page loaded does not match.
int find_back(const KeyMacro* m, uint16_t code_mask, uint16_t code, uint32_t value) {
    for (int i = search_start(m); i >= 0; --i) {
        const KeyMacroStep& s = m->steps[i];
        if (s.kind == macro_step_playback && (s.code & code_mask) == code && s.value == value) return i;
    }
    return -1;
}

// An untimed macro is stamped with clock hundredths too, although replay ignores its times.
uint32_t record_time(const KeyMacro* m) {
    if (m->timing & macro_timing_timecode) return uint32_t(call_hook(H::published_timecode));
    if ((m->timing & macro_timing_clock) || !(m->timing & macro_timing_ticks)) return key_macro_clock_time(m->number);
    return current_engine_tick() - key_macro_record_start_tick;
}

// The old block is freed by the insert, so m must not be used once this returns.
void store_step(KeyMacro* m, const KeyMacroStep& step) {
    uint32_t at = m->step_count;
    if (key_macro_inserting) {
        // Timecode and clock macros must stay in time order, so the step goes by its stamp, behind
        // steps of equal time: with times 100, 200, 200, 300 a new 200 lands at index 3. Tick and
        // untimed macros take the insert position instead, or the end when that lies past the last
        // step.
        if (m->timing & (macro_timing_timecode | macro_timing_clock)) {
            at = 0;
            while (at < m->step_count && m->steps[at].time <= step.time) ++at;
        } else if (key_macro_insert_position < m->step_count) {
            at = key_macro_insert_position;
        }
    }
    const uint32_t before = m->step_count;
    if (before >= max_key_macro_steps) {
        post_command_line_message("Key macro - too many steps", true);
        finish_key_macro_recording(false);   // every step recorded so far is the operator's
        return;
    }
    insert_key_macro_step(m->number, at, step);
    KeyMacro* now = key_macro(current_key_macro);
    // The count is compared because the insert can fail for lack of space; the position then has
    // to stay where it was.
    if (key_macro_inserting && now && now->step_count > before) key_macro_insert_position = uint16_t(at + 1);
}

// A fader move of a track recording: one level step per move, its param the fade time so far.
void record_track_fader(KeyMacro* m, uint32_t t, int row, uint32_t level) {
    // The level sits in the high byte and the action in the low one: level 128 gives 0x8005, which
    // play_playback_action takes apart again.
    const uint16_t code = uint16_t(level << 8 | macro_action_level);
    const uint32_t value = uint32_t(row) | uint32_t(call_hook(H::playback_loaded_page, row)) << 16;
    const int found = find_back(m, 0xff, macro_action_level, value);
    // A step stamped later than now cannot be extended, since the fade time would come out
    // negative.
    if (found >= 0 && m->steps[found].time <= t) {
        KeyMacroStep& s = m->steps[found];
        const int32_t d = time_stamp_difference(t, s.time, m->timing);
        const int32_t c = int32_t(level) - int32_t(s.code >> 8);
        // A repeated level neither lengthens the fade nor adds a step.
        if (c == 0) return;
        const int32_t dir = fader_record_direction[row];
        // The step keeps the time of the first move while its level and fade time grow. Moves to
        // 50, 80 and 120 at ticks 100, 110 and 120 leave one step at 100 with level 120 and param
        // 20; a move down to 100 at tick 125 then starts a new step.
        if (d < ticks_per_second && (dir == 0 || (dir > 0) == (c > 0))) {
            fader_record_direction[row] = c;
            s.code = code;
            s.param = uint32_t(d);
            changed(m);
            return;
        }
    }
    fader_record_direction[row] = 0;
    store_step(m, KeyMacroStep{t, macro_step_playback, code, value, 0});
}

// A main or wing fader of a plain recording: moves within one time stamp keep one step.
bool merged_fader(KeyMacro* m, uint32_t t, uint16_t kind, uint16_t code, uint32_t value, uint32_t param) {
    const int last = int(m->step_count) - 1;
    // Looks at no more than the last nine steps, and the newest one of the same fader decides: if
    // its time differs, the move gets a step of its own. A main fader keeps its level in value; a
    // wing fader is named by code and value together and keeps its level in param.
    for (int i = last; i >= 0 && i > last - 9; --i) {
        KeyMacroStep& s = m->steps[i];
        if (s.kind != kind || s.code != code || (kind == macro_step_wing_fader && s.value != value)) continue;
        if (s.time != t) return false;
        if (kind == macro_step_main_fader) s.value = value;
        else s.param = param;
        changed(m);
        return true;
    }
    return false;
}

void record_key_macro_step(uint16_t kind, uint16_t code, uint32_t value, uint32_t param) {
    const bool raw_key = kind == macro_step_board_key || kind == macro_step_wing_key || kind == macro_step_pc_key;
    // Keys are kept in one form only, either as raw keys or as key words, according to the record
    // options.
    if ((key_macro_record_options & record_key_words) ? raw_key : kind == macro_step_key_word) return;
    const bool track_kind = kind == macro_step_main_fader || kind == macro_step_wing_fader || kind == macro_step_playback;
    // A track recording takes nothing but faders and playback actions, while a plain one leaves
    // playback actions out.
    if ((key_macro_record_options & record_track) ? !track_kind : kind == macro_step_playback) return;
    KeyMacro* m = key_macro(current_key_macro);
    if (!m) {
        post_command_line_message("Key macro - too many steps", true);
        finish_key_macro_recording(false);   // every step recorded so far is the operator's
        return;
    }
    const uint32_t t = record_time(m);
    // Main faders 0-9 become playback rows 0-9, and wing faders follow from row 10, 24 to a wing.
    // Wing 7, fader 23 gives 10 + 168 + 23 = 201, the last row, so these range checks also keep
    // fader_record_direction within bounds.
    if ((kind == macro_step_main_fader || kind == macro_step_wing_fader) && (key_macro_record_options & record_track)) {
        if (kind == macro_step_main_fader) {
            if (code <= 9) record_track_fader(m, t, code, value);
        } else if (value <= 23 && code < 8) {
            record_track_fader(m, t, 10 + code * 24 + int(value), param);
        }
        return;
    }
    if (kind == macro_step_main_fader || kind == macro_step_wing_fader) {
        if (!merged_fader(m, t, kind, code, value, param)) store_step(m, KeyMacroStep{t, kind, code, value, param});
        return;
    }
    if (kind == macro_step_playback) {
        // A release is not stored as a step: pressed at tick 200 and released at 230, the press
        // gets param 30, which replay uses to time its own release. A release without an earlier
        // press is dropped.
        if (code == macro_action_button) {   // the release of button 1 gives its press a hold time
            const int found = find_back(m, 0xffff, macro_button_press_code, value);
            if (found >= 0 && m->steps[found].time < t) {
                m->steps[found].param = uint32_t(time_stamp_difference(t, m->steps[found].time, m->timing));
                changed(m);
            }
            return;
        }
    }
    store_step(m, KeyMacroStep{t, kind, code, value, param});
}

// SHIFT, CTRL and ALT never name a trigger.
bool is_modifier_button(uint32_t index) {
    // A range test, so it relies on the modifier codes lying next to each other.
    const uint32_t code = board_key_code(index);
    return code >= key_shift && code <= key_alt;
}

// A macro without a modifier matches whatever is held. As the searches run from macro 1 upwards,
// such a macro wins over a higher-numbered one that has the same trigger and asks for a modifier.
bool held_matches(const KeyMacro* m) {
    const HeldKey& held = input_state.held_key_last;
    return m->modifier_kind == 0 || (m->modifier_kind == held.source && m->modifier_code == held.index);
}

// Returning 1 for a key that cannot be a trigger swallows it and leaves the assignment waiting for
// another.
int assign_key_macro_to_key(uint16_t kind, uint16_t code, uint32_t value, uint32_t param) {
    KeyMacro* m = key_macro(current_key_macro);
    if (!m || (kind != macro_step_board_key && kind != macro_step_pc_key)) return 0;
    if (kind == macro_step_board_key && (is_modifier_button(code) || code == board_key_for_code(key_macro_code)))
        return 1;
    if (kind == macro_step_pc_key && (code == 16 || code == 17 || code == 18 || code == 160)) return 1;
    // The half of the key that does not count returns 0 and acts as usual: a panel key is assigned
    // on its release (value 0), a PC key when param is 2.
    if (kind == macro_step_board_key ? value != 0 : param != 2) return 0;
    for (uint32_t n = 1; n <= max_key_macros; ++n) {
        const KeyMacro* other = key_macro(n);
        // The macro being assigned is compared as well, so offering the trigger it already has
        // ends the assignment with the same message.
        if (other && other->trigger_kind == kind && other->trigger_code == code && held_matches(other)) {
            key_macro_assigning = false;
            show_message("Key already has an assigned macro", false);
            mark_macro_window();
            return 0;
        }
    }
    m->trigger_kind = kind;
    m->trigger_code = code;
    // The held key has to be copied before clear_held_keys below.
    m->modifier_kind = input_state.held_key_last.source;
    m->modifier_code = input_state.held_key_last.index;
    changed(m);
    clear_held_keys();
    key_macro_assigning = false;
    show_message("Assigned macro to key", false);
    mark_macro_window();
    return 1;
}

}  // namespace

// The table is indexed by the macro number itself, so number 0, which current_key_macro holds when
// idle, gives null.
KeyMacro* key_macro(uint32_t n) { return n >= 1 && n <= max_key_macros ? key_macro_table[n] : nullptr; }

// A macro tied to a playback reads that playback's clock; others count from their start. Started
// at 10 s 80 and read at 12 s 30, the result is 2 * 100 + 30 - 80 = 150.
uint32_t key_macro_clock_time(uint16_t number) {
    const KeyMacro* m = key_macro(number);
    if (!m) return 0;
    if ((m->run_flags & macro_tied) && m->playback_row >= 0 && m->playback_row < 209)
        return uint32_t(call_hook(H::playback_clock_time, m->playback_row));
    int32_t s = 0, h = 0;
    engine_clock_now(&s, &h);
    return uint32_t((s - m->start_seconds) * 100 + h - m->start_hundredths);
}

// The callers here pass the later stamp first and check the order beforehand, because they store
// the result unsigned.
int32_t time_stamp_difference(uint32_t a, uint32_t b, uint32_t timing) {
    // The cue timecodes share the arithmetic: bit 2 hundredths, bit 1 timecode frames.
    return timecode_difference_ticks(a, b, timing & (macro_timing_timecode | macro_timing_clock));
}

int insert_key_macro_step(uint16_t number, uint32_t index, const KeyMacroStep& step) {
    KeyMacro* old = key_macro(number);
    if (!old) return 1;
    if (old->step_count >= max_key_macro_steps) return 0;   // the count would wrap
    KeyMacro* m = new_key_macro(uint16_t(old->step_count + 1));   // reports running out of space
    if (!m) return 0;
    // Kept aside because copying the whole record below would overwrite both with the old block's
    // pointer and count.
    KeyMacroStep* steps = m->steps;
    const uint16_t count = m->step_count;
    *m = *old;
    m->steps = steps;
    m->step_count = count;
    index = std::min<uint32_t>(index, old->step_count);
    std::copy(old->steps, old->steps + index, steps);
    steps[index] = step;
    std::copy(old->steps + index, old->steps + old->step_count, steps + index + 1);
    changed(m);
    // The table must point to the new block before the old one is freed.
    key_macro_table[number] = m;
    free_key_macro(old);
    return 1;
}

// The block keeps its size and the change is not reported; callers do that themselves. With 5
// steps, index 3 and count 4, the count is cut to 2 and 3 steps remain.
void remove_key_macro_steps(KeyMacro* m, uint32_t index, uint32_t count) {
    if (index >= m->step_count) return;
    count = std::min<uint32_t>(count, m->step_count - index);
    std::copy(m->steps + index + count, m->steps + m->step_count, m->steps + index);
    m->step_count = uint16_t(m->step_count - count);
}

int run_key_macro_step(uint16_t kind, uint16_t code, uint32_t value, uint32_t param) {
    // Recording comes first and lets the event act, so the operator sees the effect of what is
    // recorded. The setup option further down switches off triggers, not recording or assigning.
    if (key_macro_recording) {
        record_key_macro_step(kind, code, value, param);
        return 0;
    }
    if (key_macro_assigning) return assign_key_macro_to_key(kind, code, value, param);
    if (setup_value(opt_macros) == 1) return 0;
    if (kind != macro_step_board_key && kind != macro_step_pc_key) return 0;
    if (kind == macro_step_board_key && is_modifier_button(code)) return 0;
    for (uint32_t n = 1; n <= max_key_macros; ++n) {
        KeyMacro* m = key_macro(n);
        if (!m || m->trigger_kind != kind || m->trigger_code != code || !held_matches(m)) continue;
        // A panel trigger acts on its release, a PC-key trigger on its press; the other half of
        // the key is swallowed.
        if (kind == macro_step_board_key && value != 0) return 1;
        if (kind == macro_step_pc_key && (param != 2 || value == 2)) return 1;
        clear_held_keys();
        // The trigger of a macro that is still running is swallowed without starting it again.
        if (m->run_flags & macro_running) return 1;
        return trigger_key_macro(uint16_t(n), true, -1);
    }
    return 0;
}

int start_key_macro_recording(uint16_t number, uint32_t timing, int row, uint32_t options) {
    // The caller empties the slot first; a macro still there is kept rather than overwritten.
    if (number < 1 || number > max_key_macros || key_macro_table[number]) return 0;
    KeyMacro* m = new_key_macro(0);
    if (!m) return 0;
    key_macro_table[number] = m;
    // Done before recording begins; trigger_key_macro refuses to start anything while it lasts, so
    // no macro replays during a recording.
    stop_all_key_macros();
    if (row == -1) show_message("Started record of key macro", false);
    key_macro_recording = true;
    key_macro_assigning = key_macro_inserting = false;
    key_macro_insert_position = 0;
    key_macro_record_start_tick = current_engine_tick();
    current_key_macro = number;
    key_macro_record_options = options;
    std::fill(std::begin(fader_record_direction), std::end(fader_record_direction), 0);
    m->number = number;
    m->playback_row = int16_t(row);
    m->timing = timing;
    engine_clock_now(&m->start_seconds, &m->start_hundredths);
    if (command_line_text[0]) std::snprintf(m->name, sizeof m->name, "%.15s", command_line_text);
    changed(m);
    mark_macro_window();
    return 1;
}

int start_key_macro_insert(uint16_t number, uint16_t position, uint32_t options) {
    KeyMacro* m = key_macro(number);
    if (key_macro_recording || !m) return 0;
    stop_all_key_macros();
    key_macro_recording = key_macro_inserting = true;
    key_macro_assigning = false;
    show_message("Started insert new keys in key macro", false);
    key_macro_record_options = options;
    current_key_macro = number;
    key_macro_insert_position = position;
    int32_t s = 0, h = 0;
    engine_clock_now(&s, &h);
    // New stamps carry on from the step before the insert position. With position 5 and
    // steps[4].time 250, the clock start moves back 2 s and 50 hundredths, so the macro clock
    // reads 250 at once. The hundredths may go negative, which key_macro_clock_time's sum allows
    // for. Positions 0 and 1, or one beyond the end, start from 0.
    const uint32_t t = position >= 2 && position - 1 < m->step_count ? m->steps[position - 1].time : 0;
    key_macro_record_start_tick = current_engine_tick() - t;
    m->start_seconds = s - int32_t(t / 100);
    m->start_hundredths = h - int32_t(t % 100);
    mark_macro_window();
    return 1;
}

void end_key_macro_recording() { finish_key_macro_recording(true); }

void finish_key_macro_recording(bool ended_by_key) {
    if (!key_macro_recording) return;
    key_macro_recording = key_macro_assigning = false;
    key_macro_record_start_tick = 0;
    if (KeyMacro* m = key_macro(current_key_macro)) {
        if (ended_by_key && m->step_count > 2 && !(key_macro_record_options & record_track)) {
            // The key that ended the recording (and MACRO before it) is not part of the macro.
            const uint32_t end = key_macro_inserting ? std::min<uint32_t>(key_macro_insert_position, m->step_count) : m->step_count;
            uint32_t drop = 2;
            // With end at 10, steps 8 and 9 belong to the ending key; if step 7 is MACRO, steps 6
            // to 9 go.
            if (m->step_count >= 4 && end >= 3 && is_macro_key_step(m->steps[end - 3])) drop = 4;
            // An insert near the start may have fewer steps before its end, and end - drop must
            // not wrap below zero.
            drop = std::min(drop, end);
            remove_key_macro_steps(m, end - drop, drop);
        }
        // Steps were stored as they arrived, but replay takes the first and last step as the
        // bounds of the macro's time.
        if (m->timing & macro_timing_timecode) sort_key_macro_steps(m->number);
        m->start_seconds = m->start_hundredths = 0;
        changed(m);
    }
    current_key_macro = 0;
    key_macro_inserting = false;
    key_macro_insert_position = 0;
    show_message("Completed record of key macro", false);
}

// Unlike finish_key_macro_recording this touches no macro and shows no message, so it does not
// depend on current_key_macro still existing.
void reset_key_macro_state() {
    // A show cleared by a replayed step: the pass that runs it goes on, and the timers earlier
    // steps left on the playbacks are the playbacks', not the macros'.
    key_macro_recording = key_macro_inserting = key_macro_assigning = false;
    current_key_macro = key_macro_insert_position = 0;
    key_macro_record_start_tick = key_macro_record_options = 0;
    std::fill(std::begin(fader_record_direction), std::end(fader_record_direction), 0);
}
