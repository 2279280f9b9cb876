#include "console/cues/cue_stack_options.h"

#include <cstdio>
#include <cstdlib>

#include "core/programmer/cue_table.h"
#include "core/programmer/playback_stack_fields.h"

namespace {

enum : uint16_t { option_priority = 59, option_speed = 71, option_xfade = 72, option_rate_divisor = 100 };

const CueStackOption options[] = {
    {option_priority, "Playback priority"},
    {option_speed, "Speed"},
    {option_xfade, "Xfade"},
    {option_rate_divisor, "Rate Divisor"},
};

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
const CueStackOption& cue_stack_option(uint32_t row) { return options[row < cue_stack_option_count() ? row : 0]; }

void format_cue_stack_option(const CueStack* s, uint32_t row, char* out, unsigned size) {
    out[0] = 0;
    if (!s || row >= cue_stack_option_count()) return;
    switch (options[row].id) {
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
    const long v = typed ? std::strtol(text, nullptr, 10) : 0;
    switch (options[row].id) {
    case option_priority:
        set_stack_priority(s, typed ? (v >= 0 && v <= 4 ? int(v) : 0) : (stack_priority(s) + 1) % 5);
        s->stack_flags |= stack_reload_needed;
        return 1;
    case option_speed:
        if (!typed) return 0;
        s->chase_step_ms = uint32_t(v < 1 ? 1 : v);
        return 1;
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
