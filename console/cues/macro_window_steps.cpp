/*
 * Shows and edits the steps of a key macro as a table. A cell is addressed by one running item
 * number, which step_of splits into a step and a column; drawing, prompting, setting and the
 * encoder's time reading all start there. The prompt routine decides what may be asked for a cell,
 * and the setter then reads the answer from command_line_text, so their conditions on column, step
 * kind and function have to agree. Step times are ticks or timecode depending on the macro's
 * timing bits, and each routine that touches a time must check them.
 */
#include "console/cues/macro_window_steps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/input/command_line_messages.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/level_format.h"
#include "core/programmer/time_format.h"
#include "core/show/display_times.h"
#include "core/show/keypad_parse.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"
#include "console/cues/step_edits.h"

namespace {

// Typed seconds as engine ticks over the whole 32-bit field: an hour-long time is kept whole.
uint32_t typed_ticks(double seconds) { return uint32_t(typed_whole(seconds * 33.333, 0, 0xFFFFFFFFll)); }

// The order is the order of the cells in a row, since the column is item % columns: with 7
// columns, item 15 is the Time cell of the third step.
enum Column : uint32_t { col_step, col_time, col_type, col_item, col_action, col_p1, col_p2 };

// The values are the function numbers kept in a step's code. They must run from 1 without gaps, as
// the prompt preselects the entry at function - 1.
const SelectChoice step_functions[5] = {
    {1, "Flash"}, {2, "Go"}, {3, "Halt"}, {4, "Release"}, {5, "Level"},
};
// Indexed by function number; the empty entry 0 puts "Flash" at 1. The index has to be checked
// against 1 to 5 first, as action_text does.
const char* const action_names[6] = {"", "Flash", "Go", "Stop", "Release", "Level"};

// Set in the value of a key word step for a press, clear for a release. The key code sits in the
// low 16 bits.
constexpr uint32_t key_word_press = 0x800000;

// Returns null for a missing macro, for 0 columns and for a row past the last step, and writes
// *column only on success. After a non-null result callers can use key_macro(macro) without
// testing it again. The pointer leads into the macro's own steps, so writes through it change the
// macro.
KeyMacroStep* step_of(uint32_t item, uint32_t macro, uint32_t columns, uint32_t* column) {
    KeyMacro* m = key_macro(macro);
    if (!m || columns == 0 || item / columns >= m->step_count) return nullptr;
    *column = item % columns;
    return &m->steps[item / columns];
}

// In these two kinds the low byte of code is the function and the upper byte a level: 0x8005 is
// function 5 with level 128.
bool function_step(const KeyMacroStep& s) { return s.kind == macro_step_playback || s.kind == macro_step_cue_stack; }
uint32_t function_of(const KeyMacroStep& s) { return s.code & 0xff; }
// For these three functions param is a time in ticks. For Go the same field holds a packed cue id,
// so param must not be read before the function is known.
bool timed_function(const KeyMacroStep& s) {
    const uint32_t f = function_of(s);
    return function_step(s) && (f == macro_action_button || f == macro_action_release || f == macro_action_level);
}
// Digits are the only key words whose Item cell can be edited.
bool digit_key(const KeyMacroStep& s) {
    const uint32_t code = s.value & 0xffff;
    return s.kind == macro_step_key_word && code >= '0' && code <= '9';
}

// Ticks are shown as seconds: 100 ticks read "3.00s". Other timings keep the time as timecode.
void time_text(char* out, size_t size, const KeyMacro& m, uint32_t time) {
    if (m.timing & macro_timing_ticks) std::snprintf(out, size, "%2.2fs", time / 33.3333);
    else format_timecode(out, int(size), time);
}

// The meaning of code and value changes with the kind of step. An unknown kind leaves out as it
// was, so the caller has to pass an empty text.
void item_text(char* out, size_t size, const KeyMacroStep& s) {
    char name[key_name_size] = "";
    switch (s.kind) {
    case macro_step_board_key:
    case macro_step_wing_key:
    case macro_step_pc_key:
        key_step_name(s.kind, s.code, name);
        std::snprintf(out, size, "%s", name);
        break;
    case macro_step_main_fader:
        // Codes 10 to 12 have names of their own; the others are playbacks counted from 0, so code
        // 0 reads "PB1".
        if (s.code == 10) std::snprintf(out, size, "%s", "Grand");
        else if (s.code == 11) std::snprintf(out, size, "%s", "Sub");
        else if (s.code == 12) std::snprintf(out, size, "%s", "Manual");
        else std::snprintf(out, size, "PB%i", int(s.code) + 1);
        break;
    case macro_step_encoder:
        // The letters run backwards: value 2 gives 'F' and value 7 gives 'A'.
        if (s.value >= 2 && s.value <= 7) std::snprintf(out, size, "Enc %c", char('H' - s.value));
        else std::snprintf(out, size, "%s", s.value == 1 ? "Enc Y" : "Enc X");
        break;
    case macro_step_wing_fader: std::snprintf(out, size, "Wing %i PB%i", int(s.code) + 1, int(s.value) + 1); break;
    case macro_step_window_touch: std::snprintf(out, size, "%i : %i", int(s.value >> 16), int(s.value & 0xffff)); break;
    // Soft buttons are numbered from 200, so code 205 reads "5".
    case macro_step_soft_button: std::snprintf(out, size, "%i", int(s.code) - 200); break;
    case macro_step_key_word:
        std::snprintf(out, size, "%s", board_key_name(board_key_for_code(s.value & 0xffff)));
        break;
    // The upper half is the page as it stands, the lower half the playback from 0: 0x20004 reads
    // "P2 PB5". set_key_macro_step_value packs it the same way.
    case macro_step_playback: std::snprintf(out, size, "P%i PB%i", int(s.value >> 16), int(s.value & 0xffff) + 1); break;
    case macro_step_cue_stack: std::snprintf(out, size, "CS%i", int(s.value >> 16) + 1); break;
    default: break;
    }
}

// The pressed state lies in value for keys, in param for touches and soft buttons, and in a single
// bit of value for key words.
void action_text(char* out, size_t size, const KeyMacroStep& s) {
    switch (s.kind) {
    case macro_step_board_key:
    case macro_step_pc_key: std::snprintf(out, size, "%s", s.value ? "Pressed" : "Released"); break;
    case macro_step_window_touch:
    case macro_step_soft_button: std::snprintf(out, size, "%s", s.param ? "Pressed" : "Released"); break;
    case macro_step_main_fader: std::snprintf(out, size, "%i", int(s.value)); break;
    case macro_step_encoder:
    // The cast brings back the sign, so a movement downwards shows as a negative number.
    case macro_step_wing_fader: std::snprintf(out, size, "%i", int32_t(s.param)); break;
    case macro_step_key_word: std::snprintf(out, size, "%s", (s.value & key_word_press) ? "Pressed" : "Released"); break;
    case macro_step_playback:
    case macro_step_cue_stack:
        if (function_of(s) >= 1 && function_of(s) <= 5) std::snprintf(out, size, "%s", action_names[function_of(s)]);
        break;
    default: break;
    }
}

// An unknown kind gives an empty text and not null, so the result can go straight to "%s".
const char* type_name(uint16_t kind) {
    switch (kind) {
    case macro_step_board_key: return "Button";
    case macro_step_main_fader: return "Main fader";
    case macro_step_encoder: return "Encoder";
    case macro_step_wing_key: return "Wing button";
    case macro_step_wing_fader: return "Wing fader";
    case macro_step_pc_key: return "Key";
    case macro_step_window_touch: return "Mouse";
    case macro_step_soft_button: return "Soft";
    case macro_step_key_word: return "Cv Key";
    case macro_step_playback: return "Playback";
    case macro_step_cue_stack: return "Cue Stack";
    default: return "";
    }
}

bool hundredths_of(const KeyMacro& m) { return !(m.timing & macro_timing_timecode); }

// The typed time: "+t" and "-t" move the old time, anything else sets it.
uint32_t typed_timecode(uint32_t old, const char* text, bool hundredths) {
    const char sign = text[0];
    // Without a leading + or - the first character is still passed on as the sign, and being
    // neither, it makes the time be set.
    const char* body = (sign == '+' || sign == '-') ? text + 1 : text;
    return timecode_add_sub(old, parse_time_hundredths(body, false), sign, hundredths);
}

// "/" on the first item of a range: ticks timing counts it as 0; timecode timings move the range
// so that its first step lies at the timecode now (external timing only).
void replace_slash(const KeyMacro& m, const KeyMacroStep& s) {
    // Changes the command line and not the step. The caller then parses the new text, as do the
    // remaining steps of the range.
    if (m.timing & macro_timing_ticks) set_command_line_text("0");
    else type_offset_to_current_timecode(s.time, (m.timing & macro_timing_timecode) != 0);
}

// A relative edit uses the number v; a typed one reads the command line again, because a timecode
// or a leading sign would be lost in a double. Signs work as offsets in the timecode timings only:
// in ticks timing "+2" simply sets 2 seconds.
void set_time(const KeyMacro& m, KeyMacroStep& s, double v, bool relative, bool first) {
    if (relative) {
        // The bounds keep the turn well inside int32_t, so std::abs below cannot overflow.
        const int32_t turned = int32_t(typed_whole(v, -1000000000, 1000000000));
        if (m.timing & macro_timing_ticks) {
            // Worked out in signed 64 bits so that 10 ticks turned by -25 end at 0 and do not wrap
            // to a huge unsigned time.
            const int64_t t = int64_t(s.time) + turned;
            s.time = uint32_t(t < 0 ? 0 : t);
        } else {
            s.time = timecode_add_sub(s.time, uint32_t(std::abs(turned)), turned < 0 ? '-' : '+', hundredths_of(m));
        }
        return;
    }
    // Only the first step of a range replaces the slash, so the whole range is moved by an offset
    // taken from that step's time.
    if (std::strcmp(command_line_text, "/") == 0 && first) replace_slash(m, s);
    const char* text = command_line_text;
    if (m.timing & macro_timing_ticks) {
        const double seconds = std::strcmp(text, "/") == 0 ? 0 : std::atof(text);
        s.time = typed_ticks(seconds);
        return;
    }
    s.time = typed_timecode(s.time, text, hundredths_of(m));
}

// A digit key's new code; its partner (the release after a press, the press before a release)
// follows it.
void set_digit(KeyMacro& m, uint32_t index) {
    // Only the first character counts: "12" sets the digit 1. Other characters leave the step
    // unchanged.
    const char c = command_line_text[0];
    if (c < '0' || c > '9') return;
    KeyMacroStep& s = m.steps[index];
    // Kept before the code is overwritten, since the partner is recognised by the old digit.
    const uint32_t old_code = s.value & 0xffff;
    const bool press = (s.value & key_word_press) != 0;
    // The upper half carries the press bit and is kept.
    s.value = (s.value & 0xffff0000u) | uint32_t(c);
    KeyMacroStep* partner = nullptr;
    if (press && index + 1 < m.step_count) partner = &m.steps[index + 1];
    if (!press && index > 0) partner = &m.steps[index - 1];
    // The neighbour follows only if it is a key word with the same old digit and the opposite
    // state. Changing a press of 5 to 7 thus also turns the release right after it into 7;
    // otherwise key 5 would be released without a press.
    if (partner && partner->kind == macro_step_key_word && (partner->value & 0xffff) == old_code &&
        ((partner->value & key_word_press) != 0) != press)
        partner->value = (partner->value & 0xffff0000u) | uint32_t(c);
}

}  // namespace

uint8_t macro_level_from_percent(double percent) {
    // Written as a negation so that NaN also gives 0. The two limits handled here leave
    // percent_to_level with values strictly between 0 and 100.
    if (!(percent > 0)) return 0;
    if (percent >= 100) return 255;
    uint16_t level = 0;
    percent_to_level(&level, float(percent));
    return uint8_t(level);
}

// An item without a step leaves the cell untouched, so rows past the end of the macro are not
// marked as drawn.
void key_macro_step_cell(WindowCell* cell, uint32_t item, uint32_t macro, uint32_t columns) {
    uint32_t column = 0;
    const KeyMacroStep* s = step_of(item, macro, columns, &column);
    if (!s) return;
    const KeyMacro& m = *key_macro(macro);
    cell->cell_flags |= cell_drawn;
    cell->colour = 2;
    char text[64] = "";   // format_level_percent writes up to 48
    switch (column) {
    case col_step:
        std::snprintf(text, sizeof text, "%u", item / columns + 1);
        cell->colour = 3;
        break;
    case col_time: time_text(text, sizeof text, m, s->time); break;
    case col_type: std::snprintf(text, sizeof text, "%s", type_name(s->kind)); break;
    case col_item: item_text(text, sizeof text, *s); break;
    case col_action: action_text(text, sizeof text, *s); break;
    case col_p1:
        // P1 depends on the function: a cue id from param for Go, the upper byte of code for
        // Level, and blank for the rest.
        if (function_step(*s) && function_of(*s) == macro_action_go)
            std::snprintf(text, sizeof text, "%2.2f", unpack_cue_id(s->param));
        else if (function_step(*s) && function_of(*s) == macro_action_level)
            format_level_percent(text, uint16_t(s->code >> 8));
        break;
    case col_p2:
        if (timed_function(*s)) std::snprintf(text, sizeof text, "%.2fs", ticks_to_seconds(s->param));
        break;
    default: break;
    }
    std::snprintf(cell->text2, sizeof cell->text2, "%s", text);
}

// Sets kind to 1 for a typed entry, 2 for a choice from a list and 4 when the cell has nothing to
// edit. list, count and choice are written only for kind 2. The prompt buffer must hold 200
// characters. The result is 1 in each case, even when no step is there.
int key_macro_step_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, uint32_t item,
                          uint32_t macro, uint32_t columns) {
    *kind = 4;
    prompt[0] = 0;
    uint32_t column = 0;
    const KeyMacroStep* s = step_of(item, macro, columns, &column);
    if (!s) return 1;
    const char* text = nullptr;
    if (column == col_time) text = "Enter time";
    else if (column == col_item && s->kind == macro_step_playback) text = "Enter Page/Playback Num";
    else if (column == col_item && s->kind == macro_step_cue_stack) text = "Enter Cue Stack ID";
    else if (column == col_item && digit_key(*s)) text = "Enter number between 0 and 9";
    else if (column == col_action && function_step(*s)) {
        *kind = 2;
        // Function 3 preselects index 2, "Halt"; a function outside 1 to 5 falls back to the first
        // entry.
        std::snprintf(prompt, 200, "%s", "Set Function");
        *list = step_functions;
        *count = 5;
        *choice = function_of(*s) >= 1 && function_of(*s) <= 5 ? int(function_of(*s)) - 1 : 0;
        return 1;
    } else if (column == col_p1 && function_step(*s) && function_of(*s) == macro_action_go) text = "Enter Cue ID";
    else if (column == col_p1 && function_step(*s) && function_of(*s) == macro_action_level) text = "Enter Level";
    else if (column == col_p2 && timed_function(*s)) text = "Enter time";
    if (text) {
        *kind = 1;
        std::snprintf(prompt, 200, "%s", text);
    }
    return 1;
}

// With 0 columns this returns 0 and leaves the outputs alone, where the plain routine would set
// kind 4 and return 1.
int key_macro_step_prompt_checked(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                                  uint32_t item, uint32_t macro, uint32_t columns) {
    if (columns == 0) return 0;
    return key_macro_step_prompt(kind, prompt, list, count, choice, item, macro, columns);
}

// Expects the typed text in command_line_text. Returns 0 only when the item has no step; a value
// out of range leaves the field as it was but still returns 1. relative and first matter to the
// Time column alone.
int set_key_macro_step_value(uint32_t item, uint32_t macro, uint32_t columns, bool relative, bool first) {
    uint32_t column = 0;
    KeyMacroStep* s = step_of(item, macro, columns, &column);
    if (!s) return 0;
    KeyMacro& m = *key_macro(macro);
    const double v = std::atof(command_line_text);
    switch (column) {
    case col_time: set_time(m, *s, v < 0 && !relative ? 0 : v, relative, first); break;
    case col_item:
        if (s->kind == macro_step_playback) {
            // "2/5" stores page 2 and playback 5 as 0x20004. Without a slash only the page
            // changes, so "3" then makes it 0x30004. Numbers outside the ranges are ignored.
            const char* slash = std::strchr(command_line_text, '/');
            const long a = std::strtol(command_line_text, nullptr, 10);
            if (slash) {
                const long b = std::strtol(slash + 1, nullptr, 10);
                if (a >= 0 && a <= 500 && b >= 1 && b <= 209) s->value = uint32_t(b - 1) | uint32_t(a) << 16;
            } else if (a >= 0 && a <= 500) {
                s->value = (s->value & 0xffff) | uint32_t(a) << 16;
            }
        } else if (s->kind == macro_step_cue_stack) {
            // The stack is kept as number - 1 in the upper half, where the Item cell reads it.
            if (v >= 1 && v <= 2000) s->value = (s->value & 0xffff) | (uint32_t(v) - 1) << 16;
        } else if (digit_key(*s)) {
            set_digit(m, item / columns);
        }
        break;
    case col_action:
        // The upper byte is kept, so a level survives a change of function.
        if (function_step(*s) && v >= 1 && v <= 5) s->code = uint16_t((s->code & 0xff00) | uint32_t(v));
        break;
    case col_p1:
        // Go takes the whole param for the cue id. Level goes into the upper byte of code beside
        // the function: 100 percent with function 5 gives 0xFF05.
        if (function_step(*s) && function_of(*s) == macro_action_go) s->param = pack_cue_id(float(v));
        else if (function_step(*s) && function_of(*s) == macro_action_level)
            s->code = uint16_t(macro_level_from_percent(v) << 8 | (s->code & 0xff));
        break;
    case col_p2:
        // Typed in seconds and stored in ticks, whatever the macro's timing is.
        if (timed_function(*s)) s->param = typed_ticks(v);
        break;
    default: break;
    }
    key_macro_changed(&m);
    return 1;
}

// Succeeds only on the Time cell of an existing step; otherwise the outputs stay untouched. The
// encoder code relies on this to skip other cells. value is the raw time in the macro's own unit,
// which macro_encoder_turned uses for its limit at 0.
int key_macro_step_time_value(uint32_t item, uint32_t macro, uint32_t columns, char (&label)[40], char (&text)[40],
                              uint32_t* value) {
    uint32_t column = 0;
    const KeyMacroStep* s = step_of(item, macro, columns, &column);
    if (!s || column != col_time) return 0;
    const KeyMacro& m = *key_macro(macro);
    if (m.timing & macro_timing_ticks) {
        std::snprintf(label, sizeof label, "%s", "Time");
        std::snprintf(text, sizeof text, "%2.2f", s->time / 33.3333);
    } else {
        // Both timecode timings share the text format, so the label is what tells external from
        // internal.
        std::snprintf(label, sizeof label, "%s", (m.timing & macro_timing_timecode) ? "EXT TC" : "INT TC");
        format_timecode(text, sizeof text, s->time);
    }
    *value = s->time;
    return 1;
}
