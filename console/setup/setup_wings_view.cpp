// The Wings view: row 0 the console's own playbacks, then the lower and upper section of each of
// the eight wings. A wing's type word is the console's one wing_setup_word, which the panels, the
// engine's control surface (DMX-input wings) and the playbacks (page groups, legends) all read; the
// wing-number switch IDs are the panel code's. The wing entries of the settings record hold the whole
// configuration as it is saved with the show and the status file: every change here is stored
// there, and a loaded record is applied back to the panels and the engine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/engine/control_surface.h"
#include "core/files/dmx_input_wings.h"
#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/scene_setter.h"
#include "core/show/page_table.h"
#include "core/programmer/page_changes.h"
#include "core/programmer/playback_tables.h"
#include "core/input/shell_state.h"
#include "core/show/users.h"

namespace {

// The complement within 16 bits, 0x1adc, is exactly the eight type bits: DMX input, Fendral,
// remote panels, reserved, and both parts of Wexley and Halvard. Masking with this clears a wing's
// type but keeps the wand and the detected-hardware bits. A new type bit must be left out of this
// mask.
constexpr uint32_t keep_non_type_bits = 0xe523;
constexpr uint32_t dmx_input = 0x0004, fendral = 0x0008, remote_panels = 0x0010, wexley_wing = 0x0040,
                   wexley_top = 0x0080, wand = 0x0100, reserved = 0x0200, halvard_wing = 0x0800,
                   halvard_top = 0x1000, detected = 0x0002, caddon_mark = 0x0020, caddon_compact_mark = 0x0400;
constexpr int playback_window = 17;

// The words of a wing entry: the type word without the detected-hardware bits, the mode / options
// word, the wing ID, start channel, channel count, sensitivity, and the section ties (lower in
// the low byte, upper in the high byte).
enum WingWord {
    word_type = 0, word_mode = 1, word_id = 2, word_start = wing_entry_start, word_count = wing_entry_count,
    word_sensitivity = wing_entry_sensitivity, word_ties = 6
};
// These bits tell what hardware was found, not what the user chose. They are stripped on saving
// and taken from the live word on loading: 0x010a, a detected Fendral wing with wand, is saved as
// 0x0108.
constexpr uint32_t detected_bits = detected | caddon_mark | caddon_compact_mark;
// A saved type word of 0 reads back as an old file's Fendral/Caddon wing; "No Wing" is saved with
// this otherwise unused bit so that it stays "No Wing".
constexpr uint32_t no_wing_saved = 0x8000;

// No range check here: the wing must be 0-7. The functions below return references, so assigning
// through them changes the live word at once; store_wing_entry must then follow to bring the saved
// copy up to date.
SettingsWingEntry& entry(int w) { return settings_record_state.wings[w]; }
uint32_t& type_word(int w) { return wing_setup_word[w]; }
uint16_t& mode_word(int w) { return engine::control_surface().wing_mode[w]; }
// A section's tie is the page group it follows on a page change (page_group_links); the settings
// entry keeps the two ties of a wing, lower in the low byte, upper in the high byte.
uint32_t tie(int section) { return page_group_links[section]; }
// Wing w has sections 2w + 1 (lower) and 2w + 2 (upper). For wing 0 with the lower section tied to
// 0 and the upper to 2 the result is 0x0200.
uint32_t saved_ties(int w) { return uint32_t(page_group_links[2 * w + 1]) | uint32_t(page_group_links[2 * w + 2]) << 8; }
void set_tie(int section, uint32_t value) {
    // Writes the live tie first, since saved_ties reads both ties of the wing back from the live
    // table. The section must be 1-16; section 4, for example, belongs to wing index 1.
    page_group_links[section] = uint16_t(value);
    entry((section - 1) / 2).words[word_ties] = saved_ties((section - 1) / 2);
}

// The wing's working values as its settings entry keeps them.
void store_wing_entry(int w) {
    // The check lets wings_set_item pass w + 1 even for the last wing. Start channel, channel
    // count, sensitivity and ties are not copied here, because edits write those into the entry
    // directly.
    if (w < 0 || w >= panel_wing_count) return;
    SettingsWingEntry& e = entry(w);
    const uint32_t type = type_word(w) & 0xffff & ~detected_bits;
    // A wing with only the wand bit is not zero and is saved as it is; the marker is used only
    // when nothing at all is left.
    e.words[word_type] = type ? type : no_wing_saved;
    e.words[word_mode] = mode_word(w);
    e.words[word_id] = panel_hardware.wing_ids[w];
}

// The numbers are those that set_wing_type switches on and type_value gives back. The list order
// is only for display, which is why 6 comes last.
const SelectChoice wing_types[] = {{0, "No Wing"},      {1, "DMX In"},     {2, "Fendral/Caddon"},
                                   {3, "Remote Panels"}, {4, "Wexley Wing"}, {5, "Wexley Top"},
                                   {7, "Halvard Wing"},  {8, "Halvard Top"}, {6, "Reserved"}};
// Each number is a complete value of the mode word under the mask 0xfe, not a single flag: 6 is
// its own mode and not 2 and 4 together.
const SelectChoice wing_modes[] = {{0, "Playbacks"}, {2, "Heads"},    {4, "DMX chans"},
                                   {6, "Sel ints"},  {8, "Sel head"}, {16, "Groups"}};
const SelectChoice no_yes_choices[] = {{0, "No"}, {1, "Yes"}};

// Section ties: 0 "Main", 1-16 the wing sections, 17 "No tie".
struct TieChoices {
    // The position in the list equals the value, from 0 to 17. Section 3 becomes "Wing 2 Lower":
    // (3 - 1) / 2 + 1 is 2, and odd sections are lower.
    SelectChoice list[18];
    TieChoices() {
        list[0] = {0, "Main"};
        for (int s = 1; s <= 16; ++s) {
            list[s].value = s;
            std::snprintf(list[s].text, sizeof list[s].text, "Wing %i %s", (s - 1) / 2 + 1, s % 2 ? "Lower" : "Upper");
        }
        list[17] = {17, "No tie"};
    }
};
const TieChoices& tie_choices() {
    // Built on the first call and kept for the rest of the run, so a prompt can go on pointing at
    // the list after the call that handed it out.
    static const TieChoices t;
    return t;
}

// The type value of the wing-type list that a type word holds.
int type_value(uint32_t word) {
    // The order matters: wings with a top part, and the tops themselves, also carry the Fendral
    // bit, so those bits must be tested before it. The word 0x0048 gives 4, a Wexley Wing, and not
    // 2.
    const struct { uint32_t bit; int value; } order[] = {{wexley_wing, 4}, {wexley_top, 5}, {halvard_wing, 7},
                                                         {halvard_top, 8}, {fendral, 2},    {remote_panels, 3},
                                                         {reserved, 6}};
    for (const auto& o : order)
        if (word & o.bit) return o.value;
    return (word & dmx_input) ? 1 : 0;
}

const char* type_name(uint32_t word) {
    const int v = type_value(word);
    if (v == 0) return "No Wing";
    // Worded differently from the choice list, which says "DMX In" for the same value.
    if (v == 1) return "DMX Input";
    for (const SelectChoice& c : wing_types)
        if (c.value == v) return c.text;
    return "";
}

const char* front_panel_name() {
    // The kind counts only while bit 0 of the flags is set. A kind without a name below also reads
    // "Not detected".
    if (!(panel_hardware.front.flags & 1)) return "Not detected";
    switch (panel_hardware.front.kind) {
    case 1: return "Lorin Wing";
    case 2: return "Pimbel Wing";
    case 3: return "Pellam Wing";
    case 5: return "Lorin Wing Compact";
    case 7: return "Cv92 Front";
    case 8: return "Ostrel Prog";
    default: return "Not detected";
    }
}

const char* mode_name(uint16_t mode) {
    // Bit 0 and the high byte of the mode word are ignored: 0x11 is compared as 0x10 and gives
    // "Groups". A value that is not in the list gives an empty text.
    for (const SelectChoice& c : wing_modes)
        if (c.value == (mode & 0xfe)) return c.text;
    return "";
}

// Finds the option by its text on each call, so the row stays right when options are added or
// moved in the table.
int wings_option_row() { return setup_option_index(setup_option_id("Corvane Wings and Interfaces")); }

void page_text(int section, char* text, size_t size) {
    const uint16_t page = current_pages[section];
    // The page number is checked before the table is read, so a page above max_page_number shows
    // its number without a name. Names are cut to 15 characters.
    std::snprintf(text, size, "P%i %.15s", int(page), page <= max_page_number ? page_table[page].name : "");
}

void playbacks_text(int section, char* text, size_t size) {
    // The first playback counts from 0 and the display from 1: first 10 with a count of 10 reads
    // "PB11..PB20". A section without playbacks reads "Reserved".
    const uint16_t first = page_group_first_playback(uint16_t(section));
    const uint16_t count = page_group_size(uint16_t(section));
    if (count == 0)
        std::snprintf(text, size, "Reserved");
    else
        std::snprintf(text, size, "%s PB%i..PB%i", section % 2 ? "Lower" : "Upper", first + 1, first + count);
}

// The engine's control surface reads the wing's DMX input channel count; the engine watches the
// wing's input channels.
void configure_dmx_input(int w) {
    // A wing that is not a DMX input gets a count of 0. This therefore has to run for a wing that
    // has just stopped being one, as well as for one that is or becomes one.
    engine::ControlSurface& s = engine::control_surface();
    s.wing_fader_count[w] = (type_word(w) & dmx_input) ? entry(w).words[word_count] : 0;
    post_dmx_input_watch(uint32_t(w));
}

// The playbacks' page groups, legends and lamps follow a wing's type word.
void wing_word_changed() { call_hook(SubsystemHook::mark_playbacks_dirty); }

// Empty or non-numeric text gives 0, the same as a typed 0. Where the difference matters, the
// caller asks nothing_typed first.
uint32_t typed_number() { return uint32_t(std::strtoul(command_line_text, nullptr, 10)); }
bool nothing_typed() { return command_line_text[0] == 0; }

// Changes the type bits of wing w and, where a top part is involved, of the wing after it. Only
// the live words are written; the caller stores both entries afterwards and tells the playbacks.
void set_wing_type(int w, uint32_t value) {
    const bool last = w == panel_wing_count - 1;
    if (!last) {
        uint32_t& next = type_word(w + 1);
        // A top part cannot stay without its wing: when this wing is no longer of the matching
        // type, a next wing marked as its top becomes an ordinary Fendral wing. Choosing the same
        // two-part type again leaves the next wing's top mark in place here.
        if ((value != 4 && (next & wexley_top)) || (value != 7 && (next & halvard_top)))
            next = (next & keep_non_type_bits) | fendral;
    }
    uint32_t& word = type_word(w);
    // The old type goes before the new one is set, so two types never mix. A value without a case
    // below leaves the wing at "No Wing".
    word &= keep_non_type_bits;
    switch (value) {
    case 1: word |= dmx_input; break;
    case 2: word |= fendral; break;
    case 3: word |= remote_panels; break;
    case 5: word |= wexley_top; break;
    case 6: word |= reserved; break;
    case 8: word |= halvard_top; break;
    // A wing with a top part takes the next wing as that part; the last wing has none.
    case 4:
        // 0x0088 is the Wexley top bit with the Fendral bit. The next wing loses whatever type it
        // had but keeps its wand and detected bits. On the last wing nothing is set, so it ends as
        // "No Wing".
        if (!last) word |= wexley_wing | fendral, type_word(w + 1) = (type_word(w + 1) & keep_non_type_bits) | 0x0088;
        break;
    // The same pairing for Halvard: 0x1008 is its top bit with the Fendral bit.
    case 7:
        if (!last) word |= halvard_wing | fendral, type_word(w + 1) = (type_word(w + 1) & keep_non_type_bits) | 0x1008;
        break;
    default: break;
    }
    mark_window_dirty(playback_window);
}

}  // namespace

const char* wing_section_name(char* text, int section) {
    // The buffer is handed back so that the call can stand inside a printf argument list. Section
    // 5 gives "Wing 3 lower".
    if (section == 0)
        std::snprintf(text, 16, "Main");
    else
        std::snprintf(text, 16, "Wing %i %s", (section - 1) / 2 + 1, section % 2 ? "lower" : "upper");
    return text;
}

// Each wing takes two rows, so rows 1 and 2 are wing index 0 and rows 15 and 16 wing index 7. A
// result of 0 means that the cell was not filled.
int wings_cell_text(uint32_t row, uint32_t column, WindowCell* cell) {
    if (row > 16) return 0;
    char text[64] = "";
    const int section = int(row);
    // The main row has no section arithmetic: (0 - 1) / 2 would also give wing index 0, so it must
    // be dealt with before that.
    if (row == 0) {
        switch (column) {
        case 0: setup_cell_style(cell, 3); setup_cell_heading(cell); set_cell_text(cell, "Main"); return 1;
        case 1: {
            char value[40];
            format_setup_option(wings_option_row(), value);
            setup_cell_style(cell, 2);
            set_cell_text(cell, value);
            return 1;
        }
        case 2: setup_cell_style(cell, 3); set_cell_text(cell, front_panel_name()); return 1;
        case 3: setup_cell_style(cell, 3); set_cell_text(cell, "Main PB1..PB10"); return 1;
        case 5: page_text(0, text, sizeof text); setup_cell_style(cell, 2); set_cell_text(cell, text); return 1;
        default: return 0;
        }
    }
    const int w = (section - 1) / 2;
    const bool lower = section % 2;
    // Playbacks, tie and page belong to a section; all other columns describe the whole wing and
    // are shown on its lower row only.
    if (!lower && column != 3 && column != 4 && column != 5) return 0;
    const uint32_t word = type_word(w);
    const SettingsWingEntry& e = entry(w);
    const bool dmx = word & dmx_input, remote = word & remote_panels;
    // Colour 2 stays for the columns that wings_set_item can change. Columns 0, 2, 3 and 13, which
    // only report, switch to 3.
    int colour = 2;
    switch (column) {
    case 0:
        std::snprintf(text, sizeof text, "PB Wing %i", w + 1);
        colour = 3;
        setup_cell_heading(cell);
        break;
    case 1: std::snprintf(text, sizeof text, "%s", type_name(word)); break;
    case 2:
        colour = 3;
        if (dmx) {
            std::snprintf(text, sizeof text, "DMX in");
        } else if (remote) {
            // The six remote panels of the wing are its six scene-setter slots.
            std::snprintf(text, sizeof text, "- - - - - -");
            // Wing w owns slots 6w to 6w + 5, and panel n sits at character 2n, between the
            // blanks. For wing index 1 an online slot 8 is n = 2 and puts the D at character 4.
            for (int n = 0; n < 6; ++n)
                if (scene_setter_table[6 * w + n].online) text[2 * n] = 'D';
        } else {
            // Each later text replaces the earlier one, so a compact mark wins over the plain
            // Caddon mark, and both win over "Fitted".
            std::snprintf(text, sizeof text, "%s", (word & detected) ? "Fitted" : "Not detected");
            if (word & caddon_mark) std::snprintf(text, sizeof text, "Caddon Wing");
            if (word & caddon_compact_mark) std::snprintf(text, sizeof text, "Caddon Wing Comp");
        }
        break;
    case 3: colour = 3; playbacks_text(section, text, sizeof text); break;
    case 4: {
        // A section that follows its own number is tied to nothing. That is how "No tie" is
        // stored, while 0 means it follows the main playbacks and reads "Main (0)".
        const uint32_t t = tie(section);
        char name[16];
        if (int(t) == section) std::snprintf(text, sizeof text, "No tie");
        else std::snprintf(text, sizeof text, "%s (%i)", wing_section_name(name, int(t)), int(t));
        break;
    }
    case 5: page_text(section, text, sizeof text); break;
    case 6: std::snprintf(text, sizeof text, "%s", mode_name(mode_word(w))); break;
    case 7: {
        const uint8_t id = panel_hardware.wing_ids[w];
        if (id == 0) std::snprintf(text, sizeof text, "Any");
        else std::snprintf(text, sizeof text, "%i", int(id));
        break;
    }
    // The start word has a meaning for DMX input and remote panels only. For other types the cell
    // is drawn empty and still counts as filled.
    case 8: if (dmx || remote) std::snprintf(text, sizeof text, "%u", e.words[word_start]); break;
    case 9:
        if (dmx) std::snprintf(text, sizeof text, "%u", e.words[word_count]);
        else if (remote) std::snprintf(text, sizeof text, "6");
        break;
    case 10: if (dmx) std::snprintf(text, sizeof text, "%u", e.words[word_sensitivity]); break;
    // Shows the whole mode word as a number, including the bits that column 6 shows as a name.
    case 11: if (dmx) std::snprintf(text, sizeof text, "%i", int(mode_word(w))); break;
    case 12: std::snprintf(text, sizeof text, "%s", (word & wand) ? "Yes" : "No"); break;
    case 13: {
        const uint32_t v = panel_hardware.wings[w].version;
        colour = 3;
        // Two bytes of seven bits each, in hexadecimal: a version word of 0x0312 reads "03-12".
        std::snprintf(text, sizeof text, "%02X-%02X", (v / 256) & 0x7f, v & 0x7f);
        break;
    }
    default: return 0;
    }
    setup_cell_style(cell, colour);
    set_cell_text(cell, text);
    return 1;
}

int wings_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                      int* choice, char* text) {
    if (row > 16) return 0;
    // Both texts start empty, so a column that sets only the kind leaves nothing over from an
    // earlier prompt.
    text[0] = 0;
    prompt[0] = 0;
    const PromptOut out{kind, prompt, list, count, choice};
    if (row == 0) {
        if (column == 1) return option_edit_prompt(wings_option_row(), kind, prompt, list, count, choice, text);
        if (column != 5) return 0;
        out.ask(prompt_number, "Set Page");
        return 1;
    }
    const int section = int(row);
    const int w = (section - 1) / 2;
    const bool lower = section % 2;
    // The upper row offers the tie and the page alone, the same columns that wings_set_item
    // accepts there.
    if (!lower && column != 4 && column != 5) return 0;
    const uint32_t word = type_word(w);
    switch (column) {
    case 0: *kind = prompt_fixed; break;
    case 1: out.choose("Set wing type", wing_types, int(std::size(wing_types)), (word & fendral) ? 2 : (word & dmx_input) ? 1 : 0); break;
    case 4:
        out.choose(lower ? "Set lower bank tie" : "Set upper bank tie", tie_choices().list, 18, int(tie(section)));
        break;
    case 5: out.ask(prompt_number, "Set Page"); break;
    case 6: out.choose("Set wing mode", wing_modes, int(std::size(wing_modes)), (mode_word(w) & 0xfe) / 2); break;
    case 7: out.ask(prompt_number, "Set wing ID (Blank for Any)"); break;
    // Column 8 edits one stored word with two meanings, so the question depends on the wing's
    // type.
    case 8: out.ask(prompt_number, (word & remote_panels) ? "Set remote start ID" : "Set DMX start chan"); break;
    case 9: out.ask(prompt_number, "Set number of DMX chans"); break;
    case 10: out.ask(prompt_number, "Set sensitivity"); break;
    case 11: out.ask(prompt_number, "Set DMX in options"); break;
    case 12: out.choose("Enable wand", no_yes_choices, 2, (word & wand) ? 1 : 0); break;
    case 2: case 3: case 13: *kind = prompt_keyboard; break;
    default: return 0;
    }
    return 1;
}

int wings_set_item(uint32_t row, uint32_t column) {
    // Comes before any parsing or change, so a refused user alters nothing, not even the main
    // page.
    if (!user_may_modify()) {
        show_message("Modifications not allowed", true);
        return 0;
    }
    if (row == 0) {
        if (column == 1) return apply_setup_option(wings_option_row(), command_line_text);
        // Capped before the narrowing to 16 bits; without that a typed 65537 would turn into page
        // 1.
        if (column == 5) change_page(0, uint16_t(std::min<uint32_t>(typed_number(), 0xffff)));
        return column == 5;
    }
    if (row > 16) return 0;
    const int section = int(row);
    const int w = (section - 1) / 2;
    const bool lower = section % 2;
    if (!lower && column != 4 && column != 5) return 0;
    // Taken before the switch changes the type, so that a wing leaving DMX input is still noticed
    // below.
    const bool was_dmx = type_word(w) & dmx_input;
    const uint32_t n = typed_number();
    SettingsWingEntry& e = entry(w);
    switch (column) {
    // Without typed text the type steps to the next value and wraps from 8 to 0. A typed number
    // above 8 counts as 0, "No Wing".
    case 1: set_wing_type(w, nothing_typed() ? uint32_t(type_value(type_word(w)) + 1) % 9 : (n < 9 ? n : 0)); break;
    case 4: {
        // Without typed text the tie steps on by one. 17 becomes the section's own number, so
        // section 3 stores 3 for "No tie"; anything outside 0-17 falls back to 0, the main
        // playbacks.
        const long typed = nothing_typed() ? long(tie(section)) + 1 : std::strtol(command_line_text, nullptr, 10);
        set_tie(section, typed == 17 ? uint32_t(section) : (typed < 0 || typed > 17) ? 0 : uint32_t(typed));
        break;
    }
    case 5: change_page(uint16_t(section), uint16_t(std::min<uint32_t>(n, 0xffff))); break;
    case 6:
        // Replaces bits 1-7 and keeps bit 0 and the high byte: 0x0105 with 2 typed becomes 0x0103.
        // The engine reads the mode word, so it is written before the faders are set up again.
        mode_word(w) = uint16_t((mode_word(w) & ~0xfeu) | (n & 0xfe));
        engine::configure_wing_faders(uint32_t(w));
        break;
    // Blank reads as 0, which stands for any ID. A number above 8 is ignored, and the call still
    // reports success.
    case 7: if (n <= 8) panel_hardware.wing_ids[w] = uint8_t(n); break;
    case 8: {
        // For DMX the start stays clear of the last 24 channels, the most that column 9 accepts:
        // one universe allows up to 487. The 64-bit comparison keeps a huge typed number from
        // turning negative and passing.
        const bool fits = (type_word(w) & remote_panels) ? n <= 248 : int64_t(n) < int64_t(console_settings.universe_count) * 512 - 24;
        if (fits) e.words[word_start] = n;
        break;
    }
    case 9: if (n <= 24) e.words[word_count] = n; break;
    case 10: e.words[word_sensitivity] = n; break;
    // Overwrites the whole mode word, so the mode chosen in column 6 changes along with the
    // options.
    case 11: mode_word(w) = uint16_t(n); break;
    case 12: {
        // Without typed text the wand toggles; with text only 1 switches it on.
        const bool on = nothing_typed() ? !(type_word(w) & wand) : n == 1;
        type_word(w) = on ? type_word(w) | wand : type_word(w) & ~wand;
        break;
    }
    default: break;
    }
    // Runs after the switch because it reads the new type and channel count. Both the old and the
    // new state are tested, so entering and leaving DMX input each reach the engine.
    if (was_dmx || (type_word(w) & dmx_input)) configure_dmx_input(w);
    wing_word_changed();
    store_wing_entry(w);
    store_wing_entry(w + 1);   // a type with a top part changes the next wing too
    return 1;
}

int wings_remove_item(uint32_t row, uint32_t column) {
    if (row == 0 || row > 16) return 0;
    // Only the wing's own cell clears it; on any other column the call succeeds and changes
    // nothing.
    if (column != 0) return 1;
    // Both rows of a wing lead to the same index, so removing from the upper row clears the whole
    // wing too.
    const int w = int(row - 1) / 2;
    const bool was_dmx = type_word(w) & dmx_input;
    // The wand and detected bits survive, as the mask keeps them.
    type_word(w) &= keep_non_type_bits;
    SettingsWingEntry& e = entry(w);
    e.words[word_start] = e.words[word_count] = e.words[word_sensitivity] = 0;
    // Both sections go back to following the main playbacks, which is 0 and not "No tie".
    set_tie(2 * w + 1, 0);
    set_tie(2 * w + 2, 0);
    e.name[0] = 0;
    mode_word(w) = 0;
    panel_hardware.wing_ids[w] = 0;
    // The type bits are already gone here, so this sets the engine's channel count for the wing to
    // 0.
    if (was_dmx) configure_dmx_input(w);
    wing_word_changed();
    store_wing_entry(w);
    return 1;
}

uint32_t wing_remote_start_id(int wing) {
    // The same word holds the DMX start channel on a DMX input wing, so it is given out only while
    // the wing is of the remote panel type.
    if (wing < 0 || wing >= panel_wing_count || !(type_word(wing) & remote_panels)) return 0;
    return entry(wing).words[word_start];
}

// The reverse of store_wing_entry, for all wings. It reads the entries without changing them, so
// the settings record must be loaded before the call.
void apply_wing_entries() {
    for (int w = 0; w < panel_wing_count; ++w) {
        const SettingsWingEntry& e = entry(w);
        uint32_t saved = e.words[word_type] & 0xffff;
        if (saved == no_wing_saved) saved = 0;
        // Takes the detected bits from the live word and everything else from the file: live
        // 0x000a with saved 0x0104 gives 0x0106. Without the second mask a file could claim
        // hardware that is not there.
        type_word(w) = (type_word(w) & detected_bits) | (saved & ~detected_bits);
        mode_word(w) = uint16_t(e.words[word_mode]);
        // An ID above 8 becomes 0, any ID, the same limit that typing one has.
        panel_hardware.wing_ids[w] = e.words[word_id] <= 8 ? uint8_t(e.words[word_id]) : 0;
        // A saved tie out of range follows the main playbacks.
        for (int half = 0; half < 2; ++half) {
            // Each half of the wing has one byte: 0x1102 gives the lower section 2, while the
            // upper byte 0x11 is 17, out of range, and becomes 0.
            const uint32_t t = (e.words[word_ties] >> (8 * half)) & 0xff;
            page_group_links[2 * w + 1 + half] = uint16_t(t <= 16 ? t : 0);
        }
        engine::control_surface().wing_fader_count[w] = (type_word(w) & dmx_input) ? e.words[word_count] : 0;
        // Comes after the mode word and the channel count of this wing have been written, so the
        // engine sets its faders up from the loaded values.
        engine::configure_wing_faders(uint32_t(w));
    }
    // Sent once when all eight wings are in place, not for each wing.
    post_wing_sources_to_engine();
    wing_word_changed();
    mark_window_dirty(playback_window);
    mark_window_dirty(setup_window_id);
}
