/*
 * Shows and edits cue stack options by number, driven by one table. An option's number is its row;
 * the row gives the kind, the choices and, through store and bit, the place of the value, and the
 * formatter and the setter both switch on that store. The flag words and the chase block come in
 * as arguments, so the same code serves a stack and a set of defaults. Other values are read and
 * written directly in the stack or the global defaults. Default chase values are edited in a block
 * made by default_chase_block and put back by store_default_chase_block.
 */
#include "console/cues/cue_stack_options.h"

#include <cstdio>
#include <cstdlib>

#include "core/show/cue_table.h"
#include "core/show/display_times.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/input/status_line.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/group_stacks.h"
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
    // Headings and blank rows: they format as empty text, and a SET on them changes nothing.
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

constexpr uint16_t sec = option_kind_section, flag = option_kind_flag, num = option_kind_number,
                   ticks = option_kind_ticks, ms = option_kind_ms;
// Indexes into the ten delay and fade words (HTP in, HTP out, position, colour, beam).
enum : uint32_t { in_delay, in_fade, out_delay, out_fade, pos_delay, pos_fade, col_delay, col_fade, beam_delay, beam_fade };

// Flags are shown by position, so entry 1 has to be the text for a set bit; this lets the reversed
// list below work with the same code.
const SelectChoice no_yes_list[] = {{0, "No"}, {1, "Yes"}};
const SelectChoice yes_no_list[] = {{0, "Yes"}, {1, "No"}};   // the stored bit set means "No"
const SelectChoice direction_list[] = {{0, "Forward"}, {1, "Backwards"}};
// The values 0 to 6 are also the range that set_cue_stack_option accepts and cycles through.
const SelectChoice group_attribute_list[] = {{0, "All"}, {1, "Pos"}, {2, "Pan"}, {3, "Tilt"},
                                             {4, "Int"}, {5, "Col"}, {6, "Zoom"}};
// Each value is a mask within 0xf00: Int+Pos+Col is 256 + 512 + 1024 = 1792, and All adds 2048 to
// make 3840.
const SelectChoice release_attribute_list[] = {{256, "Int"},      {512, "Pos"},       {1024, "Col"},
                                               {2048, "Beam"},    {768, "Int+Pos"},   {1280, "Int+Col"},
                                               {2304, "Int+Beam"}, {1792, "Int+Pos+Col"}, {3840, "All"}};
const SelectChoice priority_list[] = {{0, "Normal"}, {1, "Mid"}, {2, "High"}, {3, "Programmer"}, {4, "Above Programmer"}};
const SelectChoice repeat_list[] = {{0, "Normal"}, {1, "Bounce"}, {2, "Rnd"}};
const SelectChoice audio_channel_list[] = {
    {0, "Energy"},       {1, "63Hz left"},    {2, "160Hz left"},  {3, "400Hz left"},  {4, "1KHz left"},
    {5, "2.5KHz left"},  {6, "6.2KHz left"},  {7, "16KHz left"},  {8, "63Hz right"},  {9, "160Hz right"},
    {10, "400Hz right"}, {11, "1KHz right"},  {12, "2.5KHz right"}, {13, "6.2KHz right"}, {14, "16KHz right"}};
// The values do not follow the order of the entries, so a name has to be found by value: 0 is
// Normal although it stands second.
const SelectChoice rate_divisor_list[] = {{1, "Mult by 2"}, {0, "Normal"},   {2, "Div by 2"}, {3, "Div by 3"},
                                          {4, "Div by 4"},  {5, "Div by 5"}, {6, "Div by 6"}, {7, "Div by 7"},
                                          {8, "Div by 8"},  {65535, "Inhibit"}};

// N comes from the array itself, so the stored count cannot drift from the list. The last argument
// is a mask for the flag words and an index for stores such as in_chase_time.
template <size_t N>
constexpr CueStackOption with(uint16_t kind, const char* name, const SelectChoice (&list)[N], Store store, uint32_t bit) {
    return {kind, name, uint16_t(N), list, uint8_t(store), bit};
}
constexpr CueStackOption plain(uint16_t kind, const char* name, Store store, uint32_t bit) {
    return {kind, name, 0, nullptr, uint8_t(store), bit};
}
constexpr CueStackOption line(const char* name) { return plain(option_kind_section, name, in_none, 0); }
constexpr CueStackOption yes(const char* name, Store store, uint32_t bit) { return with(flag, name, no_yes_list, store, bit); }
// For bits whose set state means No, such as 0x8000000 for "Masters affect level".
constexpr CueStackOption no(const char* name, Store store, uint32_t bit) { return with(flag, name, yes_no_list, store, bit); }

}  // namespace

// Row numbers are the option ids, with headings and blank rows counted, and page_first and
// page_end are written in them. A row added or removed in the middle shifts the ids after it, so
// the page tables have to change with it.
const CueStackOption cue_stack_option_table[cue_stack_option_ids] = {
    line("Fader action"),
    yes("Fader activates stack", in_a, 0x1),
    yes("Fader releases stack", in_a, 0x2),
    line(""),
    yes("Fader controls HTP chans", in_a, 0x10),
    yes("Fader controls LTP (IPCB) chans", in_a, 0x20),
    yes("Fader controls Absolute chans", in_b, 0x200000),
    yes("Fader controls FX size", in_a, 0x10000),
    yes("Fader controls FX speed", in_a, 0x20000),
    yes("Fader controls manual crossfades", in_b, 0x4),
    yes("Fader controls timing", in_b, 0x2000000),
    yes("Fader jumps to Cue Step", in_b, 0x4000000),
    line(""),
    line("Flash button"),
    yes("Flash activates stack", in_a, 0x4),
    yes("Flash releases stack", in_a, 0x8),
    line(""),
    yes("Flash always swaps", in_a, 0x40),
    yes("Flash acts as Go/Pause", in_a, 0x40000),
    yes("Flash acts as Flash + Go", in_b, 0x8000),
    yes("Flash toggles", in_a, 0x400000),
    yes("Flash acts like fader", in_b, 0x200),
    line(""),
    yes("Go jumps out of loop", in_a, 0x400),
    yes("Go stop/starts", in_a, 0x1000),
    yes("Go uses Exec Grid 1", in_b, 0x400000),
    line(""),
    yes("Pause swaps", in_a, 0x80),
    yes("Pause releases", in_b, 0x20000),
    yes("Pause uses Exec Grid 1", in_b, 0x800000),
    line(""),
    line("Function"),
    yes("Cue Stack is an Intensity Master", in_a, 0x1000000),
    yes("Cue Stack is a Size Master", in_a, 0x2000000),
    yes("Cue Stack is a Speed Master", in_a, 0x4000000),
    plain(num, "Group ID (0 is not used)", in_group, 0),
    with(num, "Group attributes", group_attribute_list, in_group_attributes, 0),
    yes("Intensity Master to 200%", in_b, 0x100000),
    line(""),
    yes("Cue Stack is a Prog Master", in_b, 0x40000),
    line(""),
    line("Cue Stack options"),
    yes("Halt at last step", in_a, 0x2000),
    yes("Release after last step", in_a, 0x4000),
    yes("Release resets to first step", in_a, 0x8000),
    yes("Release steps 1 step", in_b, 0x400),
    line(""),
    plain(ticks, "Release time", in_release_time, 0),
    with(num, "Release attributes", release_attribute_list, in_release_attributes, 0),
    yes("Release executes last step", in_b, 0x1000000),
    line(""),
    yes("Activate on page change", in_b, 0x80),
    yes("Release on page change", in_b, 0x40),
    yes("HTP always active (Use HTP)", in_b, 0x1000),
    line(""),
    line("Advanced Cue Stack options"),
    yes("All chans controlled LTP", in_b, 0x2),
    yes("Block FX from other playbacks", in_b, 0x100),
    no("Masters affect level", in_a, 0x8000000),
    with(num, "Playback priority", priority_list, in_priority, 0),
    line(""),
    yes("Move when dark", in_a, 0x100000),
    yes("Recalculate state on jumps", in_a, 0x200000),
    no("Stomp other playbacks", in_b, 0x8),
    yes("Sync next playback to this one", in_b, 0x10000),
    line(""),
    yes("External timecode", in_a, 0x20000000),
    yes("Send playback state to other consoles", in_b, 0x1),
    line(""),
    line("Chase options"),
    yes("Skip first times", in_a, 0x80000),
    plain(ms, "Speed", in_speed, 0),
    plain(num, "Xfade", in_xfade, 0),
    with(flag, "Direction", direction_list, in_direction, 0),
    with(num, "Repeat type", repeat_list, in_repeat_type, 0),
    plain(num, "Number of repeats", in_repeats, 0),
    yes("Running", in_running, 0),
    line(""),
    line("Chase time options"),
    plain(ticks, "HTP in fade", in_chase_time, in_fade),
    plain(ticks, "HTP out fade", in_chase_time, out_fade),
    plain(ticks, "Position fade", in_chase_time, pos_fade),
    plain(ticks, "Colour fade", in_chase_time, col_fade),
    plain(ticks, "Beam fade", in_chase_time, beam_fade),
    line(""),
    plain(ticks, "HTP in delay", in_chase_time, in_delay),
    plain(ticks, "HTP out delay", in_chase_time, out_delay),
    plain(ticks, "Position delay", in_chase_time, pos_delay),
    plain(ticks, "Colour delay", in_chase_time, col_delay),
    plain(ticks, "Beam delay", in_chase_time, beam_delay),
    line(""),
    line("Audio options"),
    yes("Audio controls fader level", in_a, 0x40000000),
    yes("Audio bumps GO", in_a, 0x80000000),
    yes("Audio sets BPM", in_b, 0x10),
    yes("Audio jumps to Cue Step", in_b, 0x20),
    with(num, "Audio channel", audio_channel_list, in_audio_channel, 0),
    plain(num, "Audio level", in_audio_word, 1),
    plain(num, "Audio parameter 1", in_audio_word, 2),
    plain(num, "Audio parameter 2", in_audio_word, 3),
    with(num, "Rate Divisor", rate_divisor_list, in_rate_divisor, 0),
    line(""),
    line("Cue Stack steps"),
    yes("Step controlled as a chase", in_steps, 0x100),
    yes("Step follows last", in_steps, 0x4000),
    yes("Step halts before executing", in_steps, 0x2000),
    yes("Zero old HTP (from previous steps)", in_steps, 0x1000),
    yes("Zero old FX (from previous steps)", in_steps, 0x200),
    yes("Release old chans", in_steps, 0x400),
    line(""),
    line("Cue Stack steps times"),
    plain(ticks, "HTP in fade", in_step_time, in_fade),
    plain(ticks, "HTP out fade", in_step_time, out_fade),
    plain(ticks, "Position fade", in_step_time, pos_fade),
    plain(ticks, "Colour fade", in_step_time, col_fade),
    plain(ticks, "Beam fade", in_step_time, beam_fade),
    plain(ticks, "FX in fade", in_step_time, 10),
    plain(ticks, "FX out fade", in_step_time, 11),
    line(""),
    plain(ticks, "HTP in delay", in_step_time, in_delay),
    plain(ticks, "HTP out delay", in_step_time, out_delay),
    plain(ticks, "Position delay", in_step_time, pos_delay),
    plain(ticks, "Colour delay", in_step_time, col_delay),
    plain(ticks, "Beam delay", in_step_time, beam_delay),
    plain(ticks, "FX in delay", in_step_time, 12),
    plain(ticks, "FX out delay", in_step_time, 13),
    line(""),
    line("FX options"),
    plain(ticks, "Speed", in_fx, 0),
    plain(ticks, "In fade (obsolete use Step Times)", in_fx, 1),
    plain(ticks, "Out fade (obsolete use Step Times)", in_fx, 2),
};

namespace {

// Ends are exclusive: page 0 covers ids 1 to 11 and leaves out its heading 0 and the blank row 12.
// The last page, 0 to 131, spans the whole table.
const uint16_t page_first[cue_stack_option_pages] = {1, 14, 32, 42, 56, 70, 79, 92, 103, 111, 128, 0};
const uint16_t page_end[cue_stack_option_pages] = {12, 30, 40, 54, 68, 77, 90, 101, 109, 126, 131, 131};

// Three bits hold the priority: Mid A 0x10000000 with B 0x4000, High B 0x4000, Programmer
// B 0x8000000, Above Programmer A 0x10000000 alone.
int priority_of(uint32_t a, uint32_t b) {
    // The programmer bit is tested first and wins whatever the other two say. The A bit alone
    // means 4, but next to the B bit it turns High into Mid, so neither can be read by itself.
    const bool high_bit = (a & sa_priority_bit) != 0, mid_high = (b & sb_priority_mid_high) != 0;
    if (b & sb_priority_programmer) return 3;
    if (mid_high) return high_bit ? 1 : 2;
    return high_bit ? 4 : 0;
}

void set_priority(uint32_t& a, uint32_t& b, int priority) {
    // All three bits are cleared first, so nothing of the old priority combines with the new one;
    // 0 leaves them clear and reads back as Normal.
    a &= ~uint32_t(sa_priority_bit);
    b &= ~uint32_t(sb_priority_mid_high | sb_priority_programmer);
    if (priority == 1) a |= sa_priority_bit, b |= sb_priority_mid_high;
    if (priority == 2) b |= sb_priority_mid_high;
    if (priority == 3) b |= sb_priority_programmer;
    if (priority == 4) a |= sa_priority_bit;
}

// The chase flag of the delay at this index of chase_times (0 for a fade): Int In, Int Out,
// Colour, Beam and Pos are bits 0-4.
uint32_t chase_delay_flag(uint32_t index) {
    // Delays have the even indexes and fades the odd ones. The bits do not follow the index order,
    // so a flag cannot be had by shifting the index.
    switch (index) {
    case 0: return 0x1;
    case 2: return 0x2;
    case 4: return 0x10;
    case 6: return 0x4;
    case 8: return 0x8;
    default: return 0;
    }
}

// Treats the ten uint16_t fields from int_in_delay on as an array, so they must stay next to each
// other in CueStack and in the order of the index enum above.
uint16_t* chase_times(CueStack* s) { return &s->int_in_delay; }
const uint16_t* chase_times(const CueStack* s) { return &s->int_in_delay; }

// Points into the live programmer options, so a write through it changes them directly. Indexes
// past 13 give null, which both callers test for.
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

// The release time of the stack, or of the column's defaults.
uint16_t& release_time(CueStack* stack, int mode) {
    // Returns a reference so that reading and writing share one choice of place. Mode 0 without a
    // stack falls through to the single defaults; only mode 2 picks the multi ones.
    if (mode == 0 && stack) return stack->option_word_6;
    return (mode == 2 ? stack_defaults.multi : stack_defaults.single).option_value;
}

void seconds_text(char* out, unsigned size, double seconds) { std::snprintf(out, size, "%2.2fs", seconds); }

void choice_text(char* out, unsigned size, const CueStackOption& o, int32_t value) {
    format_value_table_name(out, size, o.choices, o.choice_count, value);
}

uint16_t clamp_u16(double v) { return uint16_t(typed_whole(v, 0, 65535)); }

// These are the stores whose cases use stack without testing it; both functions turn them away
// first when there is no stack or the mode is not 0. A new store read straight from stack belongs
// in this list.
bool stack_only(uint8_t store) {
    return store == in_group || store == in_group_attributes || store == in_audio_channel || store == in_audio_word ||
           store == in_rate_divisor;
}

}  // namespace

const CueStackOption& cue_stack_option(uint32_t id) {
    // An id outside the table gives row 0, a heading, so the returned reference is always valid.
    return cue_stack_option_table[id < cue_stack_option_ids ? id : 0];
}
// An unknown page gets 0 from both functions, which makes an empty range.
uint32_t cue_stack_page_first(uint32_t page) { return page < cue_stack_option_pages ? page_first[page] : 0; }
uint32_t cue_stack_page_end(uint32_t page) { return page < cue_stack_option_pages ? page_end[page] : 0; }

// Writes the value's text to out and returns the value as a number: 0 or 1 for a flag, the list's
// number for a choice, the stored unit for a time. Flags, priority and attributes come from the
// words passed in, not from stack.
int format_cue_stack_option(char* out, unsigned size, uint32_t word_a, uint32_t step_word, uint32_t word_b,
                            uint32_t attribute_word, const CueStack& chase, uint32_t id, const CueStack* stack,
                            int mode) {
    // Paths with nothing to show rely on this empty text, so out must hold at least one character.
    out[0] = 0;
    if (id >= cue_stack_option_ids) return 0;
    const CueStackOption& o = cue_stack_option_table[id];
    if (mode != 0 || !stack) {
        // Per-stack settings have no default; the group and channel read as their first entry.
        if (stack_only(o.store)) {
            if (o.store == in_group) std::snprintf(out, size, "0");
            if (o.store == in_audio_channel) choice_text(out, size, o, 0);
            return 0;
        }
    }
    switch (o.store) {
    case in_none: return 0;
    case in_a:
    case in_b:
    case in_steps: {
        const uint32_t w = o.store == in_a ? word_a : o.store == in_b ? word_b : step_word;
        const int set = (w & o.bit) ? 1 : 0;
        std::snprintf(out, size, "%s", o.choices[set].text);
        return set;
    }
    case in_group: {
        // A group that exists and has a name shows as "G12 name"; 0, a number past max_groups, an
        // empty slot or a nameless group shows as the bare number.
        const uint16_t g = stack->option_word_10;
        if (g && g <= max_groups && group_table[g] && group_table[g]->name[0])
            std::snprintf(out, size, "G%i %.15s", int(g), group_table[g]->name);
        else
            std::snprintf(out, size, "%i", int(g));
        return g;
    }
    case in_group_attributes: {
        const int32_t v = int32_t(attribute_word & 0xff);
        // The text stays empty without a group and for an intensity master, while the number is
        // returned all the same.
        if (stack->option_word_10 && !(word_a & sa_intensity_master)) choice_text(out, size, o, v);
        return v;
    }
    case in_release_time: {
        // release_time also serves the setter and so wants a non-const stack; here its reference
        // is only read.
        const uint16_t t = release_time(const_cast<CueStack*>(stack), mode);
        seconds_text(out, size, ticks_to_seconds(t));
        return t;
    }
    case in_release_attributes: {
        const int32_t v = int32_t(attribute_word & 0xf00);
        choice_text(out, size, o, v);
        return v;
    }
    case in_priority: {
        const int p = priority_of(word_a, word_b);
        choice_text(out, size, o, p);
        return p;
    }
    // A chase_step_ms of 1500 shows as "1.50s" but is returned as 1500.
    case in_speed: seconds_text(out, size, chase.chase_step_ms / 1000.0); return int(chase.chase_step_ms);
    // A full crossfade is stored as 256, so 128 shows as 50%; the return value is the raw 128.
    case in_xfade: std::snprintf(out, size, "%i%%", chase.chase_crossfade * 100 / 256); return chase.chase_crossfade;
    case in_direction:
        // Forward is stored as 1 and everything else counts as backward, but the return value is 0
        // or 1 to match direction_list.
        std::snprintf(out, size, "%s", chase.chase_words[2] == 1 ? "Forward" : "Backward");
        return chase.chase_words[2] == 1 ? 0 : 1;
    case in_repeat_type:
        // A stored value past 2 has no name, so the text stays empty and only the number comes
        // back.
        if (chase.chase_words[0] <= 2) choice_text(out, size, o, chase.chase_words[0]);
        return chase.chase_words[0];
    case in_repeats: std::snprintf(out, size, "%i", int(chase.default_dword)); return int(chase.default_dword);
    case in_running: {
        const int on = chase.chase_words[1] & 1;
        std::snprintf(out, size, "%s", o.choices[on].text);
        return on;
    }
    case in_chase_time: {
        // For this store bit is the index into the ten words, not a mask.
        const uint16_t t = chase_times(&chase)[o.bit];
        seconds_text(out, size, ticks_to_seconds(t));
        return t;
    }
    case in_audio_channel: {
        const uint16_t c = stack->option_words_2_5[0];
        if (c < 15) choice_text(out, size, o, c);
        return c;
    }
    case in_audio_word: {
        // Index 0 of these words is the audio channel, so the level and the two parameters sit at
        // 1 to 3.
        const uint16_t v = stack->option_words_2_5[o.bit];
        std::snprintf(out, size, "%i", int(v));
        return v;
    }
    case in_rate_divisor: {
        const uint16_t v = stack_rate_divisor(stack);
        choice_text(out, size, o, v);
        return v;
    }
    case in_step_time: {
        const uint16_t* t = default_step_time(o.bit);
        if (!t) return 0;
        seconds_text(out, size, ticks_to_seconds(*t));
        return *t;
    }
    case in_fx: {
        const uint16_t t = *fx_default(o.bit);
        seconds_text(out, size, ticks_to_seconds(t));
        return t;
    }
    }
    return 0;
}

// Applies the command line text to one option. A result of 1 only says that the id exists:
// headings and ignored input return it too. Without text, flags toggle, some lists step on to
// their next entry and the other values read as 0.
int set_cue_stack_option(uint32_t id, uint32_t& word_a, uint32_t& step_word, uint32_t& word_b,
                         uint32_t& attribute_word, CueStack& chase, CueStack* stack, int mode) {
    if (id >= cue_stack_option_ids) return 0;
    const CueStackOption& o = cue_stack_option_table[id];
    const char* text = command_line_text;
    const bool typed = text[0] != 0;
    const double value = typed ? std::atof(text) : 0;
    const long v = long(typed_whole(value, -1000000000, 1000000000));
    const uint16_t in_ticks = seconds_to_ticks(value);
    const bool own_stack = mode == 0 && stack;
    // Group, audio and rate settings are a stack's own: the defaults keep none.
    if (stack_only(o.store) && !own_stack) return 1;
    switch (o.store) {
    case in_none: return 1;
    case in_a:
    case in_b:
    case in_steps: {
        // "1..." sets the bit, any other text clears it, no text toggles it.
        uint32_t& w = o.store == in_a ? word_a : o.store == in_b ? word_b : step_word;
        // The reversed list follows the same rule, because its number 1, No, is the set bit.
        const bool on = typed ? text[0] == '1' : !(w & o.bit);
        w = on ? (w | o.bit) : (w & ~o.bit);
        return 1;
    }
    case in_group:
        // Stored before the rebuild, which is given only the stack and has to find the new group
        // there.
        stack->option_word_10 = clamp_u16(value);
        rebuild_group_stack_cue(stack);
        return 1;
    case in_group_attributes: {
        // A typed number outside 0 to 6 becomes 0; without text 6 wraps round to 0. Only the low
        // byte is replaced, as the release attributes share this word in 0xf00.
        const uint32_t next = typed ? (v >= 0 && v <= 6 ? uint32_t(v) : 0) : ((attribute_word & 0xff) + 1) % 7;
        attribute_word = (attribute_word & ~0xffu) | next;
        rebuild_group_stack_cue(stack);
        return 1;
    }
    case in_release_time: release_time(stack, mode) = in_ticks; break;
    case in_release_attributes:
        // Only the four bits of 0xf00 are taken, so 768 stores Int+Pos, and no text clears all
        // four. The group attributes in the low byte stay.
        attribute_word = (attribute_word & ~0xf00u) | (uint32_t(clamp_u16(value)) & 0xf00);
        break;
    case in_priority:
        // Steps the decoded number, since the stored bits cannot be counted up: High, 2, goes on
        // to 3, and 4 wraps to 0.
        set_priority(word_a, word_b, typed ? (v >= 0 && v <= 4 ? int(v) : 0) : (priority_of(word_a, word_b) + 1) % 5);
        break;
    // Typing 0.25 stores 250, and the upper bound still fits a uint32_t. The chase times are not
    // recalculated here; the in_chase_time case does that when chase_times_current finds them out
    // of date.
    case in_speed: {
        // Typed in seconds, kept in milliseconds, never below 1 ms.
        chase.chase_step_ms = uint32_t(typed_whole(value * 1000, 1, 4000000000));
        break;
    }
    case in_xfade: {
        // No text reads as 0, as for every number.
        const long share = (v < 0 ? 0 : v) * 256 / 100;
        // 50 typed is stored as 128 and 100 as 256, which is also the cap; a negative number
        // counts as 0.
        chase.chase_crossfade = uint16_t(share > 256 ? 256 : share);
        chase.chase_flags &= ~chase_flags_derived_mask;   // every delay placed anew
        recalc_stack_chase_timing(&chase);
        break;
    }
    case in_direction:
        // A typed 1 is Backwards in direction_list and is stored as 2; other text stores 1,
        // forward.
        chase.chase_words[2] = typed ? (text[0] == '1' ? 2 : 1) : (chase.chase_words[2] == 1 ? 2 : 1);
        return 1;
    case in_repeat_type:
        if (typed && (v < 0 || v > 2)) break;   // not a repeat type: ignored
        // Without text the type goes 0, 1, 2 and back to 0; a stored value beyond 2 also returns
        // to 0.
        chase.chase_words[0] = typed ? uint16_t(v) : uint16_t(chase.chase_words[0] >= 2 ? 0 : chase.chase_words[0] + 1);
        break;
    case in_repeats: chase.default_dword = clamp_u16(value); break;
    case in_running: {
        const bool on = typed ? text[0] == '1' : !(chase.chase_words[1] & 1);
        // Only bit 0 is the running state; the other bits of the word are kept.
        chase.chase_words[1] = uint16_t(on ? (chase.chase_words[1] | 1) : (chase.chase_words[1] & ~1));
        return 1;
    }
    // The recalculation has to come before the typed time is stored. Done afterwards it could
    // replace that time, and left out it would let the other nine be marked current while still
    // out of date.
    case in_chase_time:
        // A stack's times are worked out again from the speed and Xfade only once one of them changes.
        if (own_stack && !chase_times_current(chase)) recalc_stack_chase_timing(&chase);
        // A delay of 0 also clears its flag, so the delay no longer counts as the stack's own; a
        // fade has no flag and leaves chase_flags alone.
        chase_times(&chase)[o.bit] = in_ticks;
        // A delay of its own keeps its group's delay, and the fade fills the rest of the step.
        if (const uint32_t flag = chase_delay_flag(o.bit))
            chase.chase_flags = in_ticks ? (chase.chase_flags | flag) : (chase.chase_flags & ~flag);
        // Without this the next time edited could set off a recalculation over the one just typed.
        if (own_stack) note_chase_times_current(&chase);
        break;
    case in_audio_channel:
        // Without text the channel steps through 0 to 14, the entries of audio_channel_list, and
        // wraps; a typed number outside them becomes 0.
        stack->option_words_2_5[0] = typed ? (v >= 0 && v <= 14 ? uint16_t(v) : 0)
                                           : uint16_t(stack->option_words_2_5[0] >= 14 ? 0 : stack->option_words_2_5[0] + 1);
        break;
    case in_audio_word: stack->option_words_2_5[o.bit] = clamp_u16(value); break;
    case in_rate_divisor: stack->option_word_11 = clamp_u16(value); break;
    case in_step_time:
        // Edits the shared default whatever stack or mode was passed, and then has the
        // programmer's copy brought up to date.
        if (uint16_t* t = default_step_time(o.bit)) {
            *t = in_ticks;
            copy_default_times_to_programmer();
        }
        break;
    case in_fx: {
        // The FX speed is kept at 1 tick or more, even with 0 or no text, while the two fades may
        // be 0.
        uint16_t& t = *fx_default(o.bit);
        t = in_ticks;
        if (o.bit == 0 && t < 1) t = 1;
        break;
    }
    }
    return 1;
}

// The result only carries chase values for the formatter and setter: speed, times, crossfade,
// chase words and repeat count are filled, and the rest stays as initialised.
CueStack default_chase_block() {
    const GlobalStackDefaults& g = global_stack_defaults;
    CueStack s{};
    s.chase_step_ms = g.chase_step_ms;
    for (int k = 0; k < 10; ++k) chase_times(&s)[k] = g.times[k];
    s.chase_crossfade = g.default_words[0];
    // default_words is shifted by one against chase_words: word 0 is the crossfade, and words 1 to
    // 3 are repeat type, running and direction.
    for (int k = 0; k < 3; ++k) s.chase_words[k] = g.default_words[k + 1];
    s.default_dword = g.default_dword;
    return s;
}

// The inverse of default_chase_block field by field, so a change in one has to be made in the
// other. chase_flags is not carried in either direction.
void store_default_chase_block(const CueStack& s) {
    GlobalStackDefaults& g = global_stack_defaults;
    g.chase_step_ms = s.chase_step_ms;
    for (int k = 0; k < 10; ++k) g.times[k] = chase_times(&s)[k];
    g.default_words[0] = s.chase_crossfade;
    for (int k = 0; k < 3; ++k) g.default_words[k + 1] = s.chase_words[k];
    g.default_dword = s.default_dword;
}
