/*
 * Reads and writes the show's options as one long "Y" record of hex fields. A single table lists
 * the fields in record order with their width, the record size from which they exist, the value
 * used when absent and a rule for converting old files. Reading walks the table and hands values
 * to store(), writing walks it and takes them from current(); both route a field to a named setup
 * option, to the stack defaults, to the patch or wing settings, or to the words in
 * options_record_state. Since one table drives both directions, its order is the file format.
 */
#include "core/files/options_record.h"

#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/small_show_records.h"
#include "core/input/shell_state.h"
#include "core/input/setup_options.h"
#include "core/input/wing_sections.h"
#include "core/engine/engine_source_slots.h"
#include "core/show/cue_table.h"
#include "core/show/dimmer_curves.h"
#include "core/show/group_seam.h"
#include "core/show/programmer_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"

#include <cstring>
#include <vector>

OptionsRecordState options_record_state;

namespace {

OptionsRecordState& S = options_record_state;

// Fields 44 and 46-60 are the global cue-stack defaults, in the order of a stack's C record:
// chase step time, the five fades, the five delays, four words and a dword.
constexpr uint8_t first_default_time = 46, first_default_word = 56, default_dword_field = 60;
constexpr uint8_t chase_step_field = 44;
// The show's patch behaviour word; it carries the show's auto-virtual-dimmer option.
constexpr uint8_t patch_behaviour_field = 148;
constexpr uint8_t wing_section_mode_field = 163, wing_section_previous_field = 164;
// Index into GlobalStackDefaults::times of each of the ten record times.
constexpr uint8_t default_time_index[10] = {1, 3, 9, 7, 5, 0, 2, 8, 6, 4};

// Field 45 lies between these but is not one of them: it is worked out from the chase step when
// written.
bool is_stack_default(uint8_t field) {
    return field == chase_step_field || (field >= first_default_time && field <= default_dword_field);
}
// Field 60 must be tested before the words, or it would be taken as word 60 - 56 = 4, past the
// four words. Field 57 gives word 1; field 46 gives times[1], through the index table.
uint32_t stack_default(uint8_t field) {
    const GlobalStackDefaults& d = global_stack_defaults;
    if (field == chase_step_field) return d.chase_step_ms;
    if (field == default_dword_field) return d.default_dword;
    if (field >= first_default_word) return d.default_words[field - first_default_word];
    return d.times[default_time_index[field - first_default_time]];
}
// Mirrors stack_default with the same order of tests. Words and times are cut to 16 bits; the
// chase step and the dword keep 32.
void set_stack_default(uint8_t field, uint32_t v) {
    GlobalStackDefaults& d = global_stack_defaults;
    if (field == chase_step_field)
        d.chase_step_ms = v;
    else if (field == default_dword_field)
        d.default_dword = v;
    else if (field >= first_default_word)
        d.default_words[field - first_default_word] = uint16_t(v);
    else
        d.times[default_time_index[field - first_default_time]] = uint16_t(v);
}

// The cue-stack option defaults: a second set (the current words of stacks with several cues) and
// a first set (the words every new stack takes).
constexpr uint32_t patch_word_auto_groups = 0x3;

// These numbers must agree with the cases of stack_option and set_stack_option. Their default
// branch stands for 162, so a field added only here would read and overwrite second_single_b.
bool is_stack_option(uint8_t field) {
    switch (field) {
        case 19: case 20: case 32: case 33: case 93: case 94: case 103: case 104: case 161: case 162: return true;
        default: return false;
    }
}
uint32_t stack_option(uint8_t field) {
    const StackDefaults& d = stack_defaults;
    switch (field) {
        case 19: return d.multi.step_flags;
        case 20: return d.multi.option_a;
        case 32: return d.single.step_flags;
        case 33: return d.single.option_a;
        case 93: return d.multi.option_value;
        case 94: return d.single.option_value;
        case 103: return d.multi.option_b;
        case 104: return d.single.option_b;
        case 161: return d.second_multi_b;
        default: return d.second_single_b;
    }
}
void set_stack_option(uint8_t field, uint32_t v) {
    StackDefaults& d = stack_defaults;
    switch (field) {
        case 19: d.multi.step_flags = v; break;
        case 20: d.multi.option_a = v; break;
        case 32: d.single.step_flags = v; break;
        case 33: d.single.option_a = v; break;
        case 93: d.multi.option_value = uint16_t(v); break;
        case 94: d.single.option_value = uint16_t(v); break;
        case 103: d.multi.option_b = v; break;
        case 104: d.single.option_b = v; break;
        case 161: d.second_multi_b = v; break;
        default: d.second_single_b = v; break;
    }
}

// The patch behaviour word: its low two bits are the patch window's automatic-group options ("All",
// "Group": patching builds the head-type groups), bit 16 the show's auto-virtual-dimmer option.
uint32_t patch_word() {
    // Starts from the word as last read, so bits without an owner here survive a load and save.
    // The owned bits are cleared first, since a bit switched off meanwhile would otherwise remain:
    // stored 0x7 with automatic groups 1 and no virtual dimmer gives 0x5.
    uint32_t w = S.words[patch_behaviour_field] & ~(patch_word_auto_groups | patch_behaviour_auto_virtual_dimmer);
    w |= patch_window_options.auto_palettes & patch_word_auto_groups;
    if (show_auto_virtual_dimmer) w |= patch_behaviour_auto_virtual_dimmer;
    return w;
}
// The whole word is kept for patch_word, then the owned bits are handed out. Other bits of
// auto_palettes stay as they are.
void set_patch_word(uint32_t v) {
    S.words[patch_behaviour_field] = v;
    patch_window_options.auto_palettes =
        uint16_t((patch_window_options.auto_palettes & ~patch_word_auto_groups) | (v & patch_word_auto_groups));
    show_auto_virtual_dimmer = (v & patch_behaviour_auto_virtual_dimmer) != 0;
}

// Written as four, eight or two hex digits, or as a quoted text; the reader picks its read call by
// the same width.
enum Width : uint8_t { w16, w32, w8, w_text };
// As a marker it cannot also serve as the value of an absent field.
constexpr uint32_t keep = 0xffffffff;   // absent: the setting keeps its value

// What read_options_record does with a value after taking it from the file. Two differ: rule_group
// also selects where a word is stored, and rule_htp_fx acts only when the field is absent.
enum Rule : uint8_t {
    rule_none, rule_dropped, rule_cleared, rule_three_is_zero, rule_one_after_read, rule_group,
    rule_before_37, rule_detect_before_37, rule_swap_up_to_40, rule_htp_fx, rule_zero_is_one,
};

// One field of the record. n_from is compared with the record's field count, not with the field's
// own number: fields 76 to 87 all have 87 and so appear together. An n_from of 0 means the field
// is in records of any count.
struct OptionField {
    uint8_t field;
    Width width;
    uint8_t n_from;
    const char* option;   // null: options_record_state.words[field]
    uint32_t absent = keep;
    Rule rule = rule_none;
    uint8_t group_index = 0;
};

// An absent named option becomes 0 unless the table says otherwise, whereas role() fields keep
// their value by default.
OptionField named(uint8_t f, uint8_t n, const char* o, uint32_t absent = 0, Width w = w16) {
    return {f, w, n, o, absent};
}
OptionField role(uint8_t f, uint8_t n, uint32_t absent = keep, Width w = w16) { return {f, w, n, nullptr, absent}; }
OptionField ruled(OptionField f, Rule r) {
    f.rule = r;
    return f;
}
// index selects the word of option_group; when the field is absent, spread_option_group fills it
// instead of an absent value.
OptionField group_word(uint8_t f, uint8_t n, uint8_t index) {
    OptionField o{f, w16, n, nullptr, keep, rule_group, index};
    return o;
}

// The numbers run from 2 to 164 without a gap, and each entry takes the next value of the record.
// Inserting, removing or reordering an entry, or changing a width, would shift the values after it
// in existing shows. A new field belongs at the end, with its own n_from.
std::vector<OptionField> build() {
    std::vector<OptionField> t;
    auto add = [&t](OptionField f) { t.push_back(f); };
    add(named(2, 0, "Activate chans/head", keep));
    add(role(3, 0));
    add(named(4, 0, "Programming", keep));
    add(named(5, 0, "Modifications", keep));
    add(named(6, 0, "Current playback follows last touched", keep));
    add(ruled(role(7, 0), rule_cleared));
    add(role(8, 0));
    add(role(9, 0));
    add(named(10, 0, "Auto backup", keep));
    add(named(11, 0, "Scroll bars", keep));
    add(role(12, 0));
    add(named(13, 0, "Grand master function", keep));
    add(named(14, 0, "Sub master function", keep));
    add(named(15, 0, "Confirmation requests", keep));
    for (uint8_t f = 16; f <= 18; ++f) add(role(f, 0));
    add(role(19, 0, keep, w32));
    add(role(20, 0, keep, w32));
    for (uint8_t f = 21; f <= 30; ++f) {
        OptionField o = role(f, 0);
        if (f == 24) o.rule = rule_dropped;
        // Field 28 turns a stored 3 into 0 and takes other values as they are.
        if (f == 28) o.rule = rule_three_is_zero;
        if (f == 29) o.rule = rule_cleared;
        add(o);
    }
    add(ruled(role(31, 0), rule_dropped));
    add(role(32, 0, keep, w32));
    add(role(33, 0, keep, w32));
    add(ruled(named(34, 35, "Level above 0 to activate LTP"), rule_dropped));
    add(ruled(named(35, 35, "Hysteresis on fader / encoder moves"), rule_dropped));
    add(ruled(named(36, 35, "Start mode"), rule_dropped));
    add(named(37, 37, "Swap pan and tilt encoders"));
    add(named(38, 37, "Swap encoder direction"));
    add(named(39, 39, "Standard logging"));
    add(named(40, 39, "Test mode"));
    add(named(41, 42, "Programmer tracking"));
    add(named(42, 42, "Auto enter on keypad intensity set"));
    add(named(43, 42, "Select heads on keypad intensity set"));
    add(role(44, 59, keep, w32));
    add(ruled(role(45, 59), rule_dropped));
    for (uint8_t f = 46; f <= 59; ++f) add(role(f, 59));
    add(role(60, 59, keep, w32));
    add(named(61, 61, "Unused chans return to defaults"));
    add(ruled(role(62, 61), rule_dropped));
    add(named(63, 63, "Delete Cue Stacks on remove Playbacks"));
    add(named(64, 63, "Select heads and palettes from keypad"));
    add(named(65, 64, "Programmer overrides HTP"));
    add(named(66, 68, "Select heads on Include"));
    add(named(67, 68, "Highlight mode"));
    add(role(68, 68, 0));
    add(role(69, 68, 0));
    add(named(70, 71, "Delete Cues when delete Cue Stacks"));
    add(named(71, 71, "Select multiple groups"));
    add(ruled(role(72, 71), rule_dropped));
    add(named(73, 72, "Stomp playbacks"));
    add(named(74, 74, "Use first free Cues, Stacks, Palettes"));
    // Whatever number the record holds, the word becomes 1; the value is read only to move past
    // it.
    add(ruled(role(75, 74), rule_one_after_read));
    // Fields 76 and 77 fill words 0 and 1 again after fields 68 and 69, so in records of 87 fields
    // or more the later pair wins.
    for (uint8_t i = 0; i < 12; ++i) add(group_word(uint8_t(76 + i), 87, i));
    add(named(88, 87, "Keep a backup archive"));
    add(named(89, 91, "Activate playbacks on start", 0, w32));
    add(role(90, 91, 0, w32));
    add(role(91, 91, 0, w32));
    add(named(92, 91, "Big text mode"));
    add(role(93, 98, 0));
    add(role(94, 98, 0));
    add(named(95, 98, "Crossfade master function"));
    add(named(96, 98, "Split crossfade"));
    add(ruled(named(97, 98, "Run in Execute window", keep), rule_dropped));
    add(ruled({98, w_text, 98, nullptr}, rule_dropped));
    add(ruled(named(99, 98, "Playback sync type", keep), rule_before_37));
    add(ruled(named(100, 101, "Hot takeover fade type"), rule_before_37));
    add(ruled(named(101, 101, "Hot takeover detect time", 166), rule_detect_before_37));
    add(ruled(named(102, 101, "Hot takeover fade time", 99), rule_before_37));
    add(role(103, 103, 0, w32));
    add(role(104, 103, 0, w32));
    add(named(105, 105, "Crossfade controls Playback"));
    add(named(106, 105, "Keypad always selects heads"));
    add(named(107, 106, "Macros"));
    add(named(108, 108, "Copy mode (linked/unlinked)"));
    add(named(109, 108, "Layout buttons always active"));
    add(named(110, 110, "Enable mouse to control pan/tilt"));
    add(role(111, 110, 0));
    add(named(112, 115, "Column sizing"));
    add(named(113, 115, "Recording to Palettes"));
    add(named(114, 115, "Always show Record Options"));
    add(named(115, 115, "Encoder mode"));
    add(named(116, 115, "Fan mode"));
    add(role(117, 117, 0));
    add(named(118, 117, "Playbacks S + GO = PAUSE"));
    add(named(119, 119, "Record merge overrides times"));
    add(named(120, 119, "Update clears programmer"));
    add(named(121, 120, "Programmer overrides FX"));
    add(ruled(named(122, 121, "Swap Palette and Cursor Page buttons", keep), rule_swap_up_to_40));
    add(named(123, 123, "Derive settings from previous Cue", 1));
    add(named(124, 123, "Hide Cue Store ids (Qids)"));
    add(role(125, 125, 0));
    add(role(126, 125, 0));
    add(ruled(named(127, 127, "Intensity (HTP) FX can add,subtract"), rule_htp_fx));
    add(named(128, 127, "Auto row ordering"));
    add(named(129, 128, "Go reasserts channels"));
    add(named(130, 129, "Keypad syntax - Theatre Patch"));
    add(named(131, 130, "Speed display"));
    add(named(132, 131, "Attribute display"));
    add(named(133, 134, "Next Page changes to next used"));
    add(named(134, 134, "Expand Palettes to same head type"));
    add(named(135, 134, "Heads Moved Aside are unpatched"));
    add(ruled(role(136, 135, 1, w32), rule_zero_is_one));
    add(ruled(role(137, 136, 1, w32), rule_zero_is_one));
    add(named(138, 137, "Fader off zero reasserts channels"));
    add(named(139, 138, "Plan intensity type"));
    add(named(140, 139, "Tap to time buttons"));
    for (uint8_t i = 0; i < 4; ++i) add(group_word(uint8_t(141 + i), 143, uint8_t(12 + i)));
    add(named(145, 144, "Visualiser", 0, w32));
    add(role(146, 146, 0));
    add(role(147, 146, 0));
    add(role(148, 147, 0, w32));
    add(named(149, 148, "Crossfade button function"));
    add(named(150, 149, "Playback Go/Pause use Exec Grid 1"));
    add(named(151, 150, "Copy heads"));
    add(named(152, 151, "Col tags"));
    add(named(153, 152, "Screen 1 fixed number of boxs"));
    add(role(154, 153, 0, w8));
    add(role(155, 153, 0));
    add(named(156, 155, "Intensity wheel"));
    add(named(157, 156, "Hide Vdims"));
    add(named(158, 157, "Screen 2 fixed number of boxs"));
    add(role(159, 158, 0));
    add(named(160, 159, "Playback col tags"));
    add(role(161, 161, 0xf00, w32));
    add(role(162, 161, 0xf00, w32));
    add(role(163, 163, 0));
    add(role(164, 163, 0));
    return t;
}

// Built at the first call and then shared by reading, writing and resetting.
const std::vector<OptionField>& table() {
    static const std::vector<OptionField> t = build();
    return t;
}

uint32_t option_id(const char* name) { return setup_option_id(name); }

// The wing section mode in force; while its button is held, the mode it will return to.
uint32_t wing_section_word(uint8_t field) {
    if (field == wing_section_mode_field)
        return wing_section_mode == wing_section_choosing ? saved_wing_section_mode : wing_section_mode;
    return previous_wing_section_mode;
}

// A mode from a file that names none of the page modes leaves the buttons to the playbacks.
void store_wing_section_word(uint8_t field, uint32_t v) {
    const uint16_t mode = v < wing_section_modes ? uint16_t(v) : 0;
    if (field == wing_section_mode_field) wing_section_mode = mode;
    else previous_wing_section_mode = mode;
}

// Gives the value to write for a field. The special cases come first because their value does not
// live in S.words: 68 and 69 repeat the first two group words, 45 is calculated, and 62 and 72 are
// written as 0.
uint32_t current(const OptionField& f) {
    if (f.field == wing_section_mode_field || f.field == wing_section_previous_field) return wing_section_word(f.field);
    if (f.rule == rule_group) return S.option_group[f.group_index];
    if (f.field == 68) return S.option_group[0];
    if (f.field == 69) return S.option_group[1];
    if (f.field == 45) {
        // Turns milliseconds into ticks of about 30 ms: 2000 ms gives 66. The product needs 64
        // bits, and the result is capped because the field has only 16.
        uint64_t ticks = uint64_t(global_stack_defaults.chase_step_ms) * 333333 / 10000000;
        return ticks > 0xffff ? 0xffff : uint32_t(ticks);
    }
    if (f.field == 62 || f.field == 72) return 0;
    if (f.field == 31) return options_engine_rows;
    if (is_stack_default(f.field)) return stack_default(f.field);
    if (is_stack_option(f.field)) return stack_option(f.field);
    if (f.field == patch_behaviour_field) return patch_word();
    return f.option ? setup_value(option_id(f.option)) : S.words[f.field];
}

// The counterpart of current(). Fields 31, 45, 62 and 72 need no branch: their rule drops the
// value read, and when absent they are left alone.
void store(const OptionField& f, uint32_t v) {
    if (f.field == wing_section_mode_field || f.field == wing_section_previous_field)
        return store_wing_section_word(f.field, v);
    if (f.rule == rule_group) {
        S.option_group[f.group_index] = v;
        return;
    }
    if (f.field == 68 || f.field == 69) {
        S.option_group[f.field - 68] = v;
        return;
    }
    if (f.option)
        set_setup_value(option_id(f.option), v);
    else if (is_stack_default(f.field))
        set_stack_default(f.field, v);
    else if (is_stack_option(f.field))
        set_stack_option(f.field, v);
    else if (f.field == patch_behaviour_field)
        set_patch_word(v);
    else
        S.words[f.field] = v;
}

// Words A and B stand for the option words a record does not hold.
void spread_option_group(bool middle, bool last) {
    // Words 2 to 6, 12 and 13 follow A, while 7 to 11, 14 and 15 follow B. A record of 100 fields
    // holds words 0 to 11, so only 12 to 15 are filled here.
    uint32_t a = S.option_group[0], b = S.option_group[1];
    if (middle) {
        for (int i : {2, 3, 4, 5, 6}) S.option_group[i] = a;
        for (int i : {7, 8, 9, 10, 11}) S.option_group[i] = b;
    }
    if (last) {
        S.option_group[12] = S.option_group[13] = a;
        S.option_group[14] = S.option_group[15] = b;
    }
}

}  // namespace

// Clears only the words held in this state; named options live in the setup settings and are
// untouched. The ones set afterwards agree with the rules for fields 75, 136 and 137, which do not
// store a 0.
void reset_options_record_state() {
    std::memset(&S, 0, sizeof S);
    S.words[8] = 512;
    S.words[75] = 1;
    S.words[18] = 20;
    S.words[136] = S.words[137] = 1;
}

void reset_show_settings() {
    // Clears all named options first, so the list below only has to name those that start at 1.
    // Fields without a name, such as the stack defaults, are not reset here.
    for (const OptionField& f : table())
        if (f.option && f.width != w_text) set_setup_value(option_id(f.option), 0);
    for (const char* on : {"Auto backup", "Keep a backup archive", "Programmer overrides HTP",
                           "Use first free Cues, Stacks, Palettes", "Current playback follows last touched"})
        set_setup_value(option_id(on), 1);
}

// Takes the fields in table order, fills in the absent ones, then applies the corrections for old
// versions that depend on more than one field. Those come after the loop because they need all the
// values in place.
int read_options_record(RecordReader& r) {
    const uint16_t version = r.show_file_version;
    // Records up to version 8 carry no count and are treated as having 61 fields.
    const uint32_t n = version > 8 ? show_record_read_hex(r) : 61;
    uint32_t raw[options_record_fields + 1] = {};
    for (const OptionField& f : table()) {
        // Up to version 4 only fields 2 to 14 exist. Later the count decides: with 100 fields,
        // field 99 (from 98) is read and field 103 (from 103) is not. An absent field must not be
        // read, or the following values would shift.
        bool present = version <= 4 ? f.field <= 14 : (f.n_from == 0 || n >= f.n_from);
        if ((f.field == 32 || f.field == 33) && version <= 8) present = false;
        if (!present) {
            // Without the field, files before version 27 switch the option on and later ones
            // switch it off.
            if (f.rule == rule_htp_fx)
                store(f, version < 27 ? 1 : 0);
            else if (f.rule != rule_group && f.absent != keep)
                store(f, f.absent);
            continue;
        }
        uint32_t v;
        if (f.width == w_text) {
            char text[record_field_capacity];
            // The text is read only to move past it.
            show_record_read_text(r, text, 16);
            continue;
        }
        v = f.width == w32 ? show_record_read_hex32(r) : f.width == w8 ? show_record_read_hex8(r) : show_record_read_hex(r);
        // Keeps the value as it stood in the file, before any rule; the old chase step below needs
        // field 45, which is dropped as a setting.
        raw[f.field] = v;
        // Inside this switch continue moves on to the next field and leaves the setting alone,
        // while break goes on to store().
        switch (f.rule) {
            case rule_dropped: continue;
            case rule_cleared: v = 0; break;
            case rule_three_is_zero: if (v == 3) v = 0; break;
            case rule_one_after_read: v = 1; break;
            case rule_before_37: if (version >= 37) continue; break;
            case rule_detect_before_37:
                if (version >= 37) continue;
                // A detect time below 67 is replaced by 166, the value also used when the field is
                // absent.
                if (v < 67) v = 166;
                break;
            case rule_swap_up_to_40: if (version > 40 || v == 0) continue; break;
            case rule_zero_is_one: if (v == 0) v = 1; break;
            default: break;
        }
        store(f, v);
    }
    // Runs after the loop, when words 0 and 1 have their final values.
    spread_option_group(n < 87, n < 143);
    const uint32_t fields_known = options_record_fields - 1;
    // A record with more fields than are known here has the surplus read and discarded. The test
    // also keeps the unsigned difference from wrapping for shorter records.
    if (n > fields_known)
        for (uint32_t i = 0; i < n - fields_known; ++i) show_record_read_hex32(r);
    show_record_skip_record(r);   // the engine-source rows belong to the engine's own slots

    if (version <= 65 && n >= 59) {
        // The older form: sixteenths of a tick, split over the two fields.
        uint64_t sixteenths = uint64_t(raw[45]) * 16 + (raw[44] & 15);
        // 533.3328 sixteenths make a second. With 66 in field 45 and 10 in the low bits of field
        // 44, that is 66 * 16 + 10 = 1066 sixteenths, 1998 ms after truncation, stored as 1999.
        // Zero stays zero. This replaces the raw field 44 that the loop stored as the step.
        uint32_t ms = uint32_t(double(sixteenths) * 1000 / 533.3328);
        global_stack_defaults.chase_step_ms = ms ? ms + 1 : 0;
    }
    StackDefaults& d = stack_defaults;
    // These versions lack fields 32 and 33, so the single set copies the multi set. It must
    // precede the next correction, or bit 14 would come back from the multi set.
    if (version <= 8) {
        d.single.step_flags = d.multi.step_flags;
        d.single.option_a = d.multi.option_a;
    }
    if (version < 16) d.single.option_a &= ~(1u << 14);
    if (version <= 18) {
        d.single.option_a |= 0x10;
        d.multi.option_a |= 0x10;
    }
    // The global default step keeps no derived longest times (a stack derives its own), so the
    // read times need no recalculation here.
    send_programmer_fx_override_to_engine();
    return 1;
}

// Writes the values in table order, then the engine source slots, and closes the record with ";".
// The stored views and key macros follow as records of their own.
void write_options_record(RecordWriter& w) {
    show_record_stop_scrambling(w);
    // The same count that the reader takes as its known fields, so a record written here has no
    // surplus when read back.
    show_record_printf(w, "Y,%04x,", options_record_fields - 1);
    int on_line = 0;
    for (const OptionField& f : table()) {
        // The empty text keeps the field's place in the row. The masks matter because %04x and
        // %02x set only a minimum width: a larger value would print extra digits.
        if (f.width == w_text)
            show_record_printf(w, "\"\",");
        else if (f.width == w32)
            show_record_printf(w, "%08x,", current(f));
        else if (f.width == w8)
            show_record_printf(w, "%02x,", current(f) & 0xff);
        else
            show_record_printf(w, "%04x,", current(f) & 0xffff);
        // Breaks the row after 16 values; the newline after the loop ends the last one.
        if (++on_line == 16) {
            show_record_printf(w, "\n");
            on_line = 0;
        }
    }
    show_record_printf(w, "\n");
    // These rows lie beyond the counted fields, and read_options_record passes over them with
    // show_record_skip_record. All slots' words come first, then a second pass writes their two
    // further words.
    for (const EngineSourceSlot& slot : engine_source_slots) {
        for (uint16_t word : slot.words) show_record_printf(w, "%04x,", unsigned(word));
        show_record_printf(w, "\n");
    }
    for (const EngineSourceSlot& slot : engine_source_slots)
        show_record_printf(w, "%04x,%04x,\n", unsigned(slot.further[0]), unsigned(slot.further[1]));
    show_record_printf(w, ";\n\n");
    for (uint32_t n = 1; n <= max_stored_views; ++n) write_view_record(w, n);
    for (uint32_t n = 1; n <= max_key_macros; ++n) write_key_macro_record(w, n);
}
