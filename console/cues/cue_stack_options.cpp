#include "console/cues/cue_stack_options.h"

#include <cstdio>
#include <cstdlib>

#include "core/show/cue_table.h"
#include "core/show/keypad_parse.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/show/programmer_seam.h"

namespace {

enum : uint16_t { option_priority = 59, option_speed = 71, option_xfade = 72, option_rate_divisor = 100 };
enum OptionWord : uint8_t { word_none, word_a, word_b };

// The flags name their option word and bit; the rest are read and written by id below.
struct OptionRow {
    CueStackOption option;
    OptionWord word;
    uint32_t bit;
};

const OptionRow options[] = {
    {{1, "Fader activates stack"}, word_a, 0x1},
    {{2, "Fader releases stack"}, word_a, 0x2},
    {{4, "Fader controls HTP chans"}, word_a, 0x10},
    {{5, "Fader controls LTP (IPCB) chans"}, word_a, 0x20},
    {{6, "Fader controls Absolute chans"}, word_b, 0x200000},
    {{7, "Fader controls FX size"}, word_a, 0x10000},
    {{8, "Fader controls FX speed"}, word_a, 0x20000},
    {{9, "Fader controls manual crossfades"}, word_b, 0x4},
    {{10, "Fader controls timing"}, word_b, 0x2000000},
    {{11, "Fader jumps to Cue Step"}, word_b, 0x4000000},
    {{14, "Flash activates stack"}, word_a, 0x4},
    {{15, "Flash releases stack"}, word_a, 0x8},
    {{17, "Flash always swaps"}, word_a, 0x40},
    {{18, "Flash acts as Go/Pause"}, word_a, 0x40000},
    {{19, "Flash acts as Flash + Go"}, word_b, 0x8000},
    {{20, "Flash toggles"}, word_a, 0x400000},
    {{21, "Flash acts like fader"}, word_b, 0x200},
    {{23, "Go jumps out of loop"}, word_a, 0x400},
    {{24, "Go stop/starts"}, word_a, 0x1000},
    {{25, "Go uses Exec Grid 1"}, word_b, 0x400000},
    {{27, "Pause swaps"}, word_a, 0x80},
    {{28, "Pause releases"}, word_b, 0x20000},
    {{29, "Pause uses Exec Grid 1"}, word_b, 0x800000},
    {{32, "Cue Stack is an Intensity Master"}, word_a, 0x1000000},
    {{33, "Cue Stack is a Size Master"}, word_a, 0x2000000},
    {{34, "Cue Stack is a Speed Master"}, word_a, 0x4000000},
    {{37, "Intensity Master to 200%"}, word_b, 0x100000},
    {{39, "Cue Stack is a Prog Master"}, word_b, 0x40000},
    {{option_priority, "Playback priority"}, word_none, 0},
    {{option_speed, "Speed"}, word_none, 0},
    {{option_xfade, "Xfade"}, word_none, 0},
    {{option_rate_divisor, "Rate Divisor"}, word_none, 0},
};

uint32_t* option_word(CueStack* s, OptionWord w) {
    return w == word_a ? &s->option_word_1 : w == word_b ? &s->option_word_7 : nullptr;
}

const char* const priority_names[5] = {"Normal", "Mid", "High", "Programmer", "Above Programmer"};

struct RateDivisor {
    uint16_t value;
    const char* name;
};
const RateDivisor rate_divisors[] = {{1, "Mult by 2"}, {0, "Normal"},   {2, "Div by 2"}, {3, "Div by 3"},
                                     {4, "Div by 4"},  {5, "Div by 5"}, {6, "Div by 6"}, {7, "Div by 7"},
                                     {8, "Div by 8"},  {65535, "Inhibit"}};

// Three bits hold the priority: Mid A 0x10000000 with B 0x4000, High B 0x4000, Programmer
// B 0x8000000, Above Programmer A 0x10000000 alone.
int stack_priority(const CueStack* s) {
    const bool a = stack_has_a(s, sa_priority_bit), mid_high = stack_has_b(s, sb_priority_mid_high);
    if (stack_has_b(s, sb_priority_programmer)) return 3;
    if (mid_high) return a ? 1 : 2;
    return a ? 4 : 0;
}

void set_stack_priority(CueStack* s, int priority) {
    s->option_word_1 &= ~uint32_t(sa_priority_bit);
    s->option_word_7 &= ~uint32_t(sb_priority_mid_high | sb_priority_programmer);
    if (priority == 1) s->option_word_1 |= sa_priority_bit, s->option_word_7 |= sb_priority_mid_high;
    if (priority == 2) s->option_word_7 |= sb_priority_mid_high;
    if (priority == 3) s->option_word_7 |= sb_priority_programmer;
    if (priority == 4) s->option_word_1 |= sa_priority_bit;
}

}  // namespace

uint32_t cue_stack_option_count() { return sizeof options / sizeof options[0]; }
const CueStackOption& cue_stack_option(uint32_t row) {
    return options[row < cue_stack_option_count() ? row : 0].option;
}

void format_cue_stack_option(const CueStack* s, uint32_t row, char* out, unsigned size) {
    out[0] = 0;
    if (!s || row >= cue_stack_option_count()) return;
    if (const OptionRow& o = options[row]; o.word != word_none) {
        const uint32_t w = o.word == word_a ? s->option_word_1 : s->option_word_7;
        std::snprintf(out, size, "%s", (w & o.bit) ? "Yes" : "No");
        return;
    }
    switch (options[row].option.id) {
    case option_priority: std::snprintf(out, size, "%s", priority_names[stack_priority(s)]); break;
    case option_speed: std::snprintf(out, size, "%2.2fs", s->chase_step_ms / 1000.0); break;
    case option_xfade: std::snprintf(out, size, "%i%%", s->chase_crossfade * 100 / 256); break;
    case option_rate_divisor:
        for (const RateDivisor& d : rate_divisors)
            if (d.value == stack_rate_divisor(s)) std::snprintf(out, size, "%s", d.name);
        break;
    default: break;
    }
}

int set_cue_stack_option(CueStack* s, uint32_t row, const char* text) {
    if (!s || row >= cue_stack_option_count()) return 0;
    const bool typed = text && text[0];
    if (const OptionRow& o = options[row]; o.word != word_none) {
        // "1..." sets, any other text clears, no text toggles.
        uint32_t& w = *option_word(s, o.word);
        const bool on = typed ? text[0] == '1' : !(w & o.bit);
        w = on ? (w | o.bit) : (w & ~o.bit);
        return 1;
    }
    const double value = typed ? std::atof(text) : 0;
    const long v = long(typed_whole(value, -1000000000, 1000000000));
    switch (options[row].option.id) {
    case option_priority:
        set_stack_priority(s, typed ? (v >= 0 && v <= 4 ? int(v) : 0) : (stack_priority(s) + 1) % 5);
        s->stack_flags |= stack_reload_needed;
        return 1;
    case option_speed: {
        // Typed in seconds, kept in milliseconds, never below 1 ms.
        const double ms = value * 1000;
        s->chase_step_ms = uint32_t(typed_whole(ms, 1, 4000000000));
        return 1;
    }
    case option_xfade: {
        if (!typed) return 0;
        const long share = (v < 0 ? 0 : v) * 256 / 100;
        s->chase_crossfade = uint16_t(share > 256 ? 256 : share);
        return 1;
    }
    case option_rate_divisor:
        if (!typed) return 0;
        s->option_word_11 = uint16_t(v);
        return 1;
    default: return 0;
    }
}

namespace {

// The defaults as a stack of their own, so that one formatter and one SET serve both views.
CueStack defaults_as_stack(int multi) {
    const StackOptionDefaults& d = multi ? stack_defaults.multi : stack_defaults.single;
    CueStack s{};
    s.option_word_1 = d.option_a;
    s.option_word_7 = d.option_b;
    s.chase_step_ms = global_stack_defaults.chase_step_ms;
    s.chase_crossfade = global_stack_defaults.default_words[0];
    return s;
}

bool has_default(uint32_t row) { return row < cue_stack_option_count() && options[row].option.id != option_rate_divisor; }

}  // namespace

void format_cue_stack_default(uint32_t row, int multi, char* out, unsigned size) {
    out[0] = 0;
    if (!has_default(row)) return;
    const CueStack s = defaults_as_stack(multi);
    format_cue_stack_option(&s, row, out, size);
}

int set_cue_stack_default(uint32_t row, int multi, const char* text) {
    if (!has_default(row)) return 0;
    CueStack s = defaults_as_stack(multi);
    if (!set_cue_stack_option(&s, row, text)) return 0;
    StackOptionDefaults& d = multi ? stack_defaults.multi : stack_defaults.single;
    d.option_a = s.option_word_1;
    d.option_b = s.option_word_7;
    global_stack_defaults.chase_step_ms = s.chase_step_ms;
    global_stack_defaults.default_words[0] = s.chase_crossfade;
    return 1;
}
