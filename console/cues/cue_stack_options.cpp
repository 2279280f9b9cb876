#include "console/cues/cue_stack_options.h"

#include <cstdio>
#include <cstdlib>

#include "core/show/cue_table.h"
#include "core/show/display_times.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/step_timing.h"
#include "core/programmer/text_helpers.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/programmer_seam.h"
#include "console/windows/window_records.h"

namespace {

// Where an option lives. Flags name their word and bit; the rest are read and written by store.
enum Store : uint8_t {
    in_none,
    in_a,
    in_b,
    in_steps,          // the defaults' step-options word
    in_group,
    in_group_attributes,
    in_release_time,
    in_release_attributes,
    in_priority,
    in_speed,
    in_xfade,
    in_direction,
    in_repeat_type,
    in_repeats,
    in_running,
    in_chase_time,     // index into the stack's ten delay and fade words
    in_audio_channel,
    in_audio_word,     // index into level, parameter 1 and parameter 2
    in_rate_divisor,
    in_step_time,      // index into the default time block; 10 and 11 the FX fades, 12 and 13 their delays
    in_fx,             // 0 speed, 1 in fade, 2 out fade
};

struct OptionRow {
    CueStackOption option;
    Store store;
    uint32_t bit;        // the flag's bit, or the index of a time or word
    bool yes_no = false; // the set bit reads "No"
};

constexpr uint16_t sec = option_kind_section, flag = option_kind_flag, num = option_kind_number,
                   ticks = option_kind_ticks, ms = option_kind_ms;
// Indexes into the ten delay and fade words (HTP in, HTP out, position, colour, beam).
enum : uint32_t { in_delay, in_fade, out_delay, out_fade, pos_delay, pos_fade, col_delay, col_fade, beam_delay, beam_fade };

const OptionRow cue_stack_option_table[cue_stack_option_ids] = {
    {{sec, "Fader action"}, in_none, 0},
    {{flag, "Fader activates stack"}, in_a, 0x1},
    {{flag, "Fader releases stack"}, in_a, 0x2},
    {{sec, ""}, in_none, 0},
    {{flag, "Fader controls HTP chans"}, in_a, 0x10},
    {{flag, "Fader controls LTP (IPCB) chans"}, in_a, 0x20},
    {{flag, "Fader controls Absolute chans"}, in_b, 0x200000},
    {{flag, "Fader controls FX size"}, in_a, 0x10000},
    {{flag, "Fader controls FX speed"}, in_a, 0x20000},
    {{flag, "Fader controls manual crossfades"}, in_b, 0x4},
    {{flag, "Fader controls timing"}, in_b, 0x2000000},
    {{flag, "Fader jumps to Cue Step"}, in_b, 0x4000000},
    {{sec, ""}, in_none, 0},
    {{sec, "Flash button"}, in_none, 0},
    {{flag, "Flash activates stack"}, in_a, 0x4},
    {{flag, "Flash releases stack"}, in_a, 0x8},
    {{sec, ""}, in_none, 0},
    {{flag, "Flash always swaps"}, in_a, 0x40},
    {{flag, "Flash acts as Go/Pause"}, in_a, 0x40000},
    {{flag, "Flash acts as Flash + Go"}, in_b, 0x8000},
    {{flag, "Flash toggles"}, in_a, 0x400000},
    {{flag, "Flash acts like fader"}, in_b, 0x200},
    {{sec, ""}, in_none, 0},
    {{flag, "Go jumps out of loop"}, in_a, 0x400},
    {{flag, "Go stop/starts"}, in_a, 0x1000},
    {{flag, "Go uses Exec Grid 1"}, in_b, 0x400000},
    {{sec, ""}, in_none, 0},
    {{flag, "Pause swaps"}, in_a, 0x80},
    {{flag, "Pause releases"}, in_b, 0x20000},
    {{flag, "Pause uses Exec Grid 1"}, in_b, 0x800000},
    {{sec, ""}, in_none, 0},
    {{sec, "Function"}, in_none, 0},
    {{flag, "Cue Stack is an Intensity Master"}, in_a, 0x1000000},
    {{flag, "Cue Stack is a Size Master"}, in_a, 0x2000000},
    {{flag, "Cue Stack is a Speed Master"}, in_a, 0x4000000},
    {{num, "Group ID (0 is not used)"}, in_group, 0},
    {{num, "Group attributes"}, in_group_attributes, 0},
    {{flag, "Intensity Master to 200%"}, in_b, 0x100000},
    {{sec, ""}, in_none, 0},
    {{flag, "Cue Stack is a Prog Master"}, in_b, 0x40000},
    {{sec, ""}, in_none, 0},
    {{sec, "Cue Stack options"}, in_none, 0},
    {{flag, "Halt at last step"}, in_a, 0x2000},
    {{flag, "Release after last step"}, in_a, 0x4000},
    {{flag, "Release resets to first step"}, in_a, 0x8000},
    {{flag, "Release steps 1 step"}, in_b, 0x400},
    {{sec, ""}, in_none, 0},
    {{ticks, "Release time"}, in_release_time, 0},
    {{num, "Release attributes"}, in_release_attributes, 0},
    {{flag, "Release executes last step"}, in_b, 0x1000000},
    {{sec, ""}, in_none, 0},
    {{flag, "Activate on page change"}, in_b, 0x80},
    {{flag, "Release on page change"}, in_b, 0x40},
    {{flag, "HTP always active (Use HTP)"}, in_b, 0x1000},
    {{sec, ""}, in_none, 0},
    {{sec, "Advanced Cue Stack options"}, in_none, 0},
    {{flag, "All chans controlled LTP"}, in_b, 0x2},
    {{flag, "Block FX from other playbacks"}, in_b, 0x100},
    {{flag, "Masters affect level"}, in_a, 0x8000000, true},
    {{num, "Playback priority"}, in_priority, 0},
    {{sec, ""}, in_none, 0},
    {{flag, "Move when dark"}, in_a, 0x100000},
    {{flag, "Recalculate state on jumps"}, in_a, 0x200000},
    {{flag, "Stomp other playbacks"}, in_b, 0x8, true},
    {{flag, "Sync next playback to this one"}, in_b, 0x10000},
    {{sec, ""}, in_none, 0},
    {{flag, "External timecode"}, in_a, 0x20000000},
    {{flag, "Send playback state to other consoles"}, in_b, 0x1},
    {{sec, ""}, in_none, 0},
    {{sec, "Chase options"}, in_none, 0},
    {{flag, "Skip first times"}, in_a, 0x80000},
    {{ms, "Speed"}, in_speed, 0},
    {{num, "Xfade"}, in_xfade, 0},
    {{flag, "Direction"}, in_direction, 0},
    {{num, "Repeat type"}, in_repeat_type, 0},
    {{num, "Number of repeats"}, in_repeats, 0},
    {{flag, "Running"}, in_running, 0},
    {{sec, ""}, in_none, 0},
    {{sec, "Chase time options"}, in_none, 0},
    {{ticks, "HTP in fade"}, in_chase_time, in_fade},
    {{ticks, "HTP out fade"}, in_chase_time, out_fade},
    {{ticks, "Position fade"}, in_chase_time, pos_fade},
    {{ticks, "Colour fade"}, in_chase_time, col_fade},
    {{ticks, "Beam fade"}, in_chase_time, beam_fade},
    {{sec, ""}, in_none, 0},
    {{ticks, "HTP in delay"}, in_chase_time, in_delay},
    {{ticks, "HTP out delay"}, in_chase_time, out_delay},
    {{ticks, "Position delay"}, in_chase_time, pos_delay},
    {{ticks, "Colour delay"}, in_chase_time, col_delay},
    {{ticks, "Beam delay"}, in_chase_time, beam_delay},
    {{sec, ""}, in_none, 0},
    {{sec, "Audio options"}, in_none, 0},
    {{flag, "Audio controls fader level"}, in_a, 0x40000000},
    {{flag, "Audio bumps GO"}, in_a, 0x80000000},
    {{flag, "Audio sets BPM"}, in_b, 0x10},
    {{flag, "Audio jumps to Cue Step"}, in_b, 0x20},
    {{num, "Audio channel"}, in_audio_channel, 0},
    {{num, "Audio level"}, in_audio_word, 1},
    {{num, "Audio parameter 1"}, in_audio_word, 2},
    {{num, "Audio parameter 2"}, in_audio_word, 3},
    {{num, "Rate Divisor"}, in_rate_divisor, 0},
    {{sec, ""}, in_none, 0},
    {{sec, "Cue Stack steps"}, in_none, 0},
    {{flag, "Step controlled as a chase"}, in_steps, 0x100},
    {{flag, "Step follows last"}, in_steps, 0x4000},
    {{flag, "Step halts before executing"}, in_steps, 0x2000},
    {{flag, "Zero old HTP (from previous steps)"}, in_steps, 0x1000},
    {{flag, "Zero old FX (from previous steps)"}, in_steps, 0x200},
    {{flag, "Release old chans"}, in_steps, 0x400},
    {{sec, ""}, in_none, 0},
    {{sec, "Cue Stack steps times"}, in_none, 0},
    {{ticks, "HTP in fade"}, in_step_time, in_fade},
    {{ticks, "HTP out fade"}, in_step_time, out_fade},
    {{ticks, "Position fade"}, in_step_time, pos_fade},
    {{ticks, "Colour fade"}, in_step_time, col_fade},
    {{ticks, "Beam fade"}, in_step_time, beam_fade},
    {{ticks, "FX in fade"}, in_step_time, 10},
    {{ticks, "FX out fade"}, in_step_time, 11},
    {{sec, ""}, in_none, 0},
    {{ticks, "HTP in delay"}, in_step_time, in_delay},
    {{ticks, "HTP out delay"}, in_step_time, out_delay},
    {{ticks, "Position delay"}, in_step_time, pos_delay},
    {{ticks, "Colour delay"}, in_step_time, col_delay},
    {{ticks, "Beam delay"}, in_step_time, beam_delay},
    {{ticks, "FX in delay"}, in_step_time, 12},
    {{ticks, "FX out delay"}, in_step_time, 13},
    {{sec, ""}, in_none, 0},
    {{sec, "FX options"}, in_none, 0},
    {{ticks, "Speed"}, in_fx, 0},
    {{ticks, "In fade (obsolete use Step Times)"}, in_fx, 1},
    {{ticks, "Out fade (obsolete use Step Times)"}, in_fx, 2},
};

const uint16_t page_first[cue_stack_option_pages] = {1, 14, 32, 42, 56, 70, 79, 92, 103, 111, 128, 0};
const uint16_t page_end[cue_stack_option_pages] = {12, 30, 40, 54, 68, 77, 90, 101, 109, 126, 131, 131};

const ValueNameEntry group_attribute_names[] = {{0, "All"}, {1, "Pos"}, {2, "Pan"}, {3, "Tilt"},
                                               {4, "Int"}, {5, "Col"}, {6, "Zoom"}};
const ValueNameEntry release_attribute_names[] = {{256, "Int"},      {512, "Pos"},       {1024, "Col"},
                                                 {2048, "Beam"},    {768, "Int+Pos"},   {1280, "Int+Col"},
                                                 {2304, "Int+Beam"}, {1792, "Int+Pos+Col"}, {3840, "All"}};
const ValueNameEntry rate_divisor_names[] = {{1, "Mult by 2"}, {0, "Normal"},   {2, "Div by 2"}, {3, "Div by 3"},
                                            {4, "Div by 4"},  {5, "Div by 5"}, {6, "Div by 6"}, {7, "Div by 7"},
                                            {8, "Div by 8"},  {65535, "Inhibit"}};
const char* const priority_names[5] = {"Normal", "Mid", "High", "Programmer", "Above Programmer"};
const char* const repeat_names[3] = {"Normal", "Bounce", "Rnd"};
const char* const audio_channel_names[15] = {
    "Energy",      "63Hz left",   "160Hz left",  "400Hz left", "1KHz left", "2.5KHz left", "6.2KHz left", "16KHz left",
    "63Hz right",  "160Hz right", "400Hz right", "1KHz right", "2.5KHz right", "6.2KHz right", "16KHz right"};

// A number with a choice list shows its entry's name, or the number when no entry holds it.
template <size_t N>
void choice_text(char* out, unsigned size, const ValueNameEntry (&list)[N], uint32_t value) {
    format_value_table_name(out, size, list, uint16_t(N), int32_t(value));
}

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

// The chase flag of the delay at this index of chase_times (0 for a fade): Int In, Int Out,
// Colour, Beam and Pos are bits 0-4.
uint32_t chase_delay_flag(uint32_t index) {
    switch (index) {
    case 0: return 0x1;
    case 2: return 0x2;
    case 4: return 0x10;
    case 6: return 0x4;
    case 8: return 0x8;
    default: return 0;
    }
}

uint16_t* chase_times(CueStack* s) { return &s->int_in_delay; }
const uint16_t* chase_times(const CueStack* s) { return &s->int_in_delay; }

uint16_t* default_step_time(uint32_t index) {
    if (index < 10) return &programmer_options.default_times[index];
    if (index == 10) return &programmer_options.default_fx_in_fade;
    if (index == 11) return &programmer_options.default_fx_out_fade;
    if (index == 12) return &programmer_options.default_fx_in_delay;
    if (index == 13) return &programmer_options.default_fx_out_delay;
    return nullptr;
}
uint16_t* fx_default(uint32_t index) {
    return index == 0 ? &fx_defaults.fx_speed : index == 1 ? &fx_defaults.fx_in_time : &fx_defaults.fx_out_time;
}

void seconds_text(char* out, unsigned size, double seconds) { std::snprintf(out, size, "%2.2fs", seconds); }

// One formatter and one SET for a stack and for the defaults: the defaults come as a stack of
// their own with the step-options word beside it.
void format_on(const CueStack* s, uint32_t step_word, bool defaults, uint32_t id, char* out, unsigned size) {
    out[0] = 0;
    if (id >= cue_stack_option_ids) return;
    const OptionRow& o = cue_stack_option_table[id];
    const bool stack_only = o.store == in_group || o.store == in_group_attributes || o.store == in_audio_channel ||
                            o.store == in_audio_word || o.store == in_rate_divisor;
    if (defaults && stack_only) {
        // Per-stack settings have no default; the group and channel read as their first entry.
        if (o.store == in_group) std::snprintf(out, size, "0");
        if (o.store == in_audio_channel) std::snprintf(out, size, "%s", audio_channel_names[0]);
        return;
    }
    switch (o.store) {
    case in_none: return;
    case in_a:
    case in_b:
    case in_steps: {
        const uint32_t w = o.store == in_a ? s->option_word_1 : o.store == in_b ? s->option_word_7 : step_word;
        const bool set = (w & o.bit) != 0;
        std::snprintf(out, size, "%s", set != o.yes_no ? "Yes" : "No");
        return;
    }
    case in_group: {
        const uint16_t g = s->option_word_10;
        if (g && g <= max_groups && group_table[g] && group_table[g]->name[0])
            std::snprintf(out, size, "G%i %.15s", int(g), group_table[g]->name);
        else
            std::snprintf(out, size, "%i", int(g));
        return;
    }
    case in_group_attributes:
        if (s->option_word_10 && !stack_has_a(s, sa_intensity_master))
            choice_text(out, size, group_attribute_names, s->option_word_9 & 0xff);
        return;
    case in_release_time: seconds_text(out, size, ticks_to_seconds(s->option_word_6)); return;
    case in_release_attributes: choice_text(out, size, release_attribute_names, s->option_word_9 & 0xf00); return;
    case in_priority: std::snprintf(out, size, "%s", priority_names[stack_priority(s)]); return;
    case in_speed: seconds_text(out, size, s->chase_step_ms / 1000.0); return;
    case in_xfade: std::snprintf(out, size, "%i%%", s->chase_crossfade * 100 / 256); return;
    case in_direction: std::snprintf(out, size, "%s", s->chase_words[2] == 1 ? "Forward" : "Backward"); return;
    case in_repeat_type:
        if (s->chase_words[0] <= 2) std::snprintf(out, size, "%s", repeat_names[s->chase_words[0]]);
        return;
    case in_repeats: std::snprintf(out, size, "%i", int(s->default_dword)); return;
    case in_running: std::snprintf(out, size, "%s", (s->chase_words[1] & 1) ? "Yes" : "No"); return;
    case in_chase_time: seconds_text(out, size, ticks_to_seconds(chase_times(s)[o.bit])); return;
    case in_audio_channel:
        if (s->option_words_2_5[0] < 15) std::snprintf(out, size, "%s", audio_channel_names[s->option_words_2_5[0]]);
        return;
    case in_audio_word: std::snprintf(out, size, "%i", int(s->option_words_2_5[o.bit])); return;
    case in_rate_divisor: choice_text(out, size, rate_divisor_names, stack_rate_divisor(s)); return;
    case in_step_time:
        if (const uint16_t* t = default_step_time(o.bit)) seconds_text(out, size, ticks_to_seconds(*t));
        return;
    case in_fx: seconds_text(out, size, ticks_to_seconds(*fx_default(o.bit))); return;
    }
}

uint16_t clamp_u16(double v) { return uint16_t(typed_whole(v, 0, 65535)); }

int set_on(CueStack* s, uint32_t& step_word, bool defaults, uint32_t id, const char* text) {
    if (id >= cue_stack_option_ids) return 0;
    const OptionRow& o = cue_stack_option_table[id];
    const bool typed = text && text[0];
    const double value = typed ? std::atof(text) : 0;
    const long v = long(typed_whole(value, -1000000000, 1000000000));
    const uint16_t in_ticks = seconds_to_ticks(value);
    switch (o.store) {
    case in_none: return 0;
    case in_a:
    case in_b:
    case in_steps: {
        // "1..." sets the bit, any other text clears it, no text toggles it.
        uint32_t& w = o.store == in_a ? s->option_word_1 : o.store == in_b ? s->option_word_7 : step_word;
        const bool on = typed ? text[0] == '1' : !(w & o.bit);
        w = on ? (w | o.bit) : (w & ~o.bit);
        return 1;
    }
    case in_group:
        if (defaults) return 0;
        s->option_word_10 = clamp_u16(value);
        return 1;
    case in_group_attributes: {
        if (defaults) return 0;
        const uint32_t next = typed ? (v >= 0 && v <= 6 ? uint32_t(v) : 0) : ((s->option_word_9 & 0xff) + 1) % 7;
        s->option_word_9 = (s->option_word_9 & ~0xffu) | next;
        return 1;
    }
    case in_release_time: s->option_word_6 = in_ticks; return 1;
    case in_release_attributes: s->option_word_9 = (s->option_word_9 & ~0xf00u) | (uint32_t(clamp_u16(value)) & 0xf00); return 1;
    case in_priority:
        set_stack_priority(s, typed ? (v >= 0 && v <= 4 ? int(v) : 0) : (stack_priority(s) + 1) % 5);
        return 1;
    case in_speed: {
        // Typed in seconds, kept in milliseconds, never below 1 ms.
        const double m = value * 1000;
        s->chase_step_ms = uint32_t(typed_whole(m, 1, 4000000000));
        return 1;
    }
    case in_xfade: {
        // No text reads as 0, as for every number.
        const long share = (v < 0 ? 0 : v) * 256 / 100;
        s->chase_crossfade = uint16_t(share > 256 ? 256 : share);
        if (!defaults) s->chase_flags &= ~chase_flags_derived_mask;   // every delay placed anew
        return 1;
    }
    case in_direction:
        s->chase_words[2] = typed ? (text[0] == '1' ? 2 : 1) : (s->chase_words[2] == 1 ? 2 : 1);
        return 1;
    case in_repeat_type:
        if (typed && (v < 0 || v > 2)) return 0;
        s->chase_words[0] = typed ? uint16_t(v) : uint16_t(s->chase_words[0] >= 2 ? 0 : s->chase_words[0] + 1);
        return 1;
    case in_repeats: s->default_dword = clamp_u16(value); return 1;
    case in_running: {
        const bool on = typed ? text[0] == '1' : !(s->chase_words[1] & 1);
        s->chase_words[1] = uint16_t(on ? (s->chase_words[1] | 1) : (s->chase_words[1] & ~1));
        return 1;
    }
    case in_chase_time:
        // Worked out again from the speed and Xfade only once one of them changes.
        if (!defaults && !chase_times_current(*s)) recalc_stack_chase_timing(s);
        chase_times(s)[o.bit] = in_ticks;
        if (!defaults) {
            // A delay of its own keeps its group's delay, and the fade fills the rest of the step.
            if (const uint32_t flag = chase_delay_flag(o.bit))
                s->chase_flags = in_ticks ? (s->chase_flags | flag) : (s->chase_flags & ~flag);
            note_chase_times_current(s);
        }
        return 1;
    case in_audio_channel:
        if (defaults) return 0;
        s->option_words_2_5[0] = typed ? (v >= 0 && v <= 14 ? uint16_t(v) : 0) : uint16_t(s->option_words_2_5[0] >= 14 ? 0 : s->option_words_2_5[0] + 1);
        return 1;
    case in_audio_word:
        if (defaults) return 0;
        s->option_words_2_5[o.bit] = clamp_u16(value);
        return 1;
    case in_rate_divisor:
        if (defaults) return 0;
        s->option_word_11 = clamp_u16(value);
        return 1;
    case in_step_time: {
        uint16_t* t = default_step_time(o.bit);
        if (!t) return 0;
        *t = in_ticks;
        copy_default_times_to_programmer();
        return 1;
    }
    case in_fx: {
        uint16_t& t = *fx_default(o.bit);
        t = in_ticks;
        if (o.bit == 0 && t < 1) t = 1;
        return 1;
    }
    }
    return 0;
}

CueStack defaults_as_stack(int multi, uint32_t& step_word) {
    const StackOptionDefaults& d = multi ? stack_defaults.multi : stack_defaults.single;
    const GlobalStackDefaults& g = global_stack_defaults;
    CueStack s{};
    s.option_word_1 = d.option_a;
    s.option_word_7 = d.option_b;
    s.option_word_6 = d.option_value;
    step_word = d.step_flags;
    s.chase_step_ms = g.chase_step_ms;
    for (int k = 0; k < 10; ++k) chase_times(&s)[k] = g.times[k];
    s.chase_crossfade = g.default_words[0];
    for (int k = 0; k < 3; ++k) s.chase_words[k] = g.default_words[k + 1];
    s.default_dword = g.default_dword;
    return s;
}

}  // namespace

const CueStackOption& cue_stack_option(uint32_t id) {
    return cue_stack_option_table[id < cue_stack_option_ids ? id : 0].option;
}
uint32_t cue_stack_page_first(uint32_t page) { return page < cue_stack_option_pages ? page_first[page] : 0; }
uint32_t cue_stack_page_end(uint32_t page) { return page < cue_stack_option_pages ? page_end[page] : 0; }

void format_cue_stack_option(const CueStack* s, uint32_t id, char* out, unsigned size) {
    out[0] = 0;
    if (s) format_on(s, 0, false, id, out, size);
}

int set_cue_stack_option(CueStack* s, uint32_t id, const char* text) {
    uint32_t no_step_word = 0;
    // The step defaults and FX defaults are not a stack's own.
    if (!s || id > cue_stack_last_stack_option) return 0;
    return set_on(s, no_step_word, false, id, text);
}

void format_cue_stack_default(uint32_t id, int multi, char* out, unsigned size) {
    uint32_t step_word = 0;
    const CueStack s = defaults_as_stack(multi, step_word);
    format_on(&s, step_word, true, id, out, size);
}

int set_cue_stack_default(uint32_t id, int multi, const char* text) {
    uint32_t step_word = 0;
    CueStack s = defaults_as_stack(multi, step_word);
    if (!set_on(&s, step_word, true, id, text)) return 0;
    StackOptionDefaults& d = multi ? stack_defaults.multi : stack_defaults.single;
    GlobalStackDefaults& g = global_stack_defaults;
    d.option_a = s.option_word_1;
    d.option_b = s.option_word_7;
    d.option_value = s.option_word_6;
    d.step_flags = step_word;
    g.chase_step_ms = s.chase_step_ms;
    for (int k = 0; k < 10; ++k) g.times[k] = chase_times(&s)[k];
    g.default_words[0] = s.chase_crossfade;
    for (int k = 0; k < 3; ++k) g.default_words[k + 1] = s.chase_words[k];
    g.default_dword = s.default_dword;
    return 1;
}

namespace {

const SelectChoice no_yes_list[] = {{0, "No"}, {1, "Yes"}};
const SelectChoice yes_no_list[] = {{0, "Yes"}, {1, "No"}};
const SelectChoice direction_list[] = {{0, "Forward"}, {1, "Backwards"}};
const SelectChoice group_attribute_list[] = {{0, "All"}, {1, "Pos"}, {2, "Pan"}, {3, "Tilt"},
                                             {4, "Int"}, {5, "Col"}, {6, "Zoom"}};
const SelectChoice release_attribute_list[] = {{256, "Int"},      {512, "Pos"},       {1024, "Col"},
                                               {2048, "Beam"},    {768, "Int+Pos"},   {1280, "Int+Col"},
                                               {2304, "Int+Beam"}, {1792, "Int+Pos+Col"}, {3840, "All"}};
const SelectChoice priority_list[] = {{0, "Normal"}, {1, "Mid"}, {2, "High"}, {3, "Programmer"}, {4, "Above Programmer"}};
const SelectChoice repeat_list[] = {{0, "Normal"}, {1, "Bounce"}, {2, "Rnd"}};
const SelectChoice audio_channel_list[] = {
    {0, "Energy"},       {1, "63Hz left"},    {2, "160Hz left"},  {3, "400Hz left"},  {4, "1KHz left"},
    {5, "2.5KHz left"},  {6, "6.2KHz left"},  {7, "16KHz left"},  {8, "63Hz right"},  {9, "160Hz right"},
    {10, "400Hz right"}, {11, "1KHz right"},  {12, "2.5KHz right"}, {13, "6.2KHz right"}, {14, "16KHz right"}};
const SelectChoice rate_divisor_list[] = {{1, "Mult by 2"}, {0, "Normal"},   {2, "Div by 2"}, {3, "Div by 3"},
                                          {4, "Div by 4"},  {5, "Div by 5"}, {6, "Div by 6"}, {7, "Div by 7"},
                                          {8, "Div by 8"},  {65535, "Inhibit"}};

template <size_t N>
int offer(const SelectChoice (&table)[N], int32_t value, const SelectChoice** list, int* current) {
    *list = table;
    *current = 0;
    for (size_t k = 0; k < N; ++k)
        if (table[k].value == value) *current = int(k);
    return int(N);
}

}  // namespace

int cue_stack_option_choices(uint32_t id, const CueStack* stack, int mode, const SelectChoice** list, int* current) {
    *list = nullptr;
    *current = 0;
    if (id >= cue_stack_option_ids) return 0;
    uint32_t step_word = 0;
    CueStack defaults{};
    if (mode) defaults = defaults_as_stack(mode == 2, step_word);
    const CueStack* s = mode ? &defaults : stack;
    if (!s) return 0;
    const OptionRow& o = cue_stack_option_table[id];
    switch (o.store) {
    case in_a:
    case in_b:
    case in_steps: {
        const uint32_t w = o.store == in_a ? s->option_word_1 : o.store == in_b ? s->option_word_7 : step_word;
        return o.yes_no ? offer(yes_no_list, (w & o.bit) ? 1 : 0, list, current)
                        : offer(no_yes_list, (w & o.bit) ? 1 : 0, list, current);
    }
    case in_running: return offer(no_yes_list, s->chase_words[1] & 1, list, current);
    case in_direction: return offer(direction_list, s->chase_words[2] == 1 ? 0 : 1, list, current);
    case in_priority: return offer(priority_list, stack_priority(s), list, current);
    case in_repeat_type: return offer(repeat_list, s->chase_words[0], list, current);
    case in_release_attributes: return offer(release_attribute_list, int32_t(s->option_word_9 & 0xf00), list, current);
    case in_group_attributes: return mode ? 0 : offer(group_attribute_list, int32_t(s->option_word_9 & 0xff), list, current);
    case in_audio_channel: return mode ? 0 : offer(audio_channel_list, s->option_words_2_5[0], list, current);
    case in_rate_divisor: return mode ? 0 : offer(rate_divisor_list, stack_rate_divisor(s), list, current);
    default: return 0;
    }
}
