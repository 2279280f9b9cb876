/*
 * Checks the table of setup options and the functions that read it: lookup by id, short text for
 * display, preparation of an edit, and the list of options offered by name. Most tests store a
 * value through a setter and then compare what the formatter or the editor makes of it. Ids and
 * table positions are different numbers, and setup_option_index turns the first into the second.
 * Values, hidden flags and the command line text are globals, so the fixture resets the values
 * around each test. One test at the end of the short ones covers the system status lines, which
 * take a row and a column.
 */
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/system_status.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

class SetupOptions : public ::testing::Test {
protected:
    void SetUp() override { reset_setup_values(); }
    // ShortFormatsByType sets a hidden flag, and a hidden option formats as empty text. The flags
    // are cleared here along with the values so that later tests see every option again.
    void TearDown() override {
        reset_setup_values();
        std::memset(setup_option_hidden, 0, sizeof setup_option_hidden);
    }
    // Takes an id, not a table position. The result of format_setup_option is dropped, so callers
    // that need to tell a refused option from an empty value call it directly.
    std::string formatted(uint32_t id) {
        char text[40];
        format_setup_option(setup_option_index(id), text);
        return text;
    }
};

TEST_F(SetupOptions, TableHoldsEveryOptionOnceInSectionOrder) {
    std::set<uint32_t> ids;
    int titles = 0;
    for (int i = 0; i < setup_option_count; ++i) {
        const SetupOption& o = setup_options[i];
        // A section title is an entry with id 0 and a name; an entry with id 0 and an empty name
        // is not counted.
        if (o.id == 0 && o.name[0]) ++titles;
        // Ids 0 and 65535 mark entries that hold no value and may repeat, and 154 is shared by two
        // entries, so these three stay out of the uniqueness check.
        if (o.id != 0 && o.id != 65535 && o.id != 154) {
            // insert gives false in second when the id is already in the set, which is how a
            // duplicate shows.
            EXPECT_TRUE(ids.insert(o.id).second) << o.id;
        }
        // Holds in both directions: entries with id 0 or 65535 must have no value pointer, and all
        // the others must have one.
        EXPECT_EQ(o.value == nullptr, o.id == 0 || o.id == 65535) << i;
    }
    EXPECT_EQ(titles, 11);
    EXPECT_STREQ(setup_options[0].name, "Mode settings");
    // Two entries share 154: the first in the table answers.
    EXPECT_STREQ(setup_options[setup_option_index(154)].name, "Run in Execute window");
}

TEST_F(SetupOptions, FindGivesPromptAndChoices) {
    char prompt[64];
    const SetupChoice* choices;
    uint16_t count;
    ASSERT_EQ(find_setup_option(148, prompt, &choices, &count), 1);
    EXPECT_STREQ(prompt, "Set option Extended logging");
    // ASSERT rather than EXPECT, because the two lines below index the choices.
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(choices[0].label, "No");
    EXPECT_STREQ(choices[1].label, "Yes");
    ASSERT_EQ(find_setup_option(82, prompt, &choices, &count), 1);   // not a list
    // An option that is not a list is still found, with a count of 0; callers must check the count
    // before they read choices.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(find_setup_option(999, prompt, &choices, &count), 0);
    // A failed lookup also empties the prompt, so the text of the previous lookup does not linger.
    EXPECT_STREQ(prompt, "");
    // Id 0 belongs to the section titles and is refused like an unknown id.
    EXPECT_EQ(find_setup_option(0, prompt, &choices, &count), 0);
}

// Stores one value of each type and checks its short text. A value that matches none of the
// choices of a list falls back to a number of three digits, so 7 reads "007".
TEST_F(SetupOptions, ShortFormatsByType) {
    set_setup_float_value(opt_time_zone, 5.5f);
    // The first part of the address sits in the lowest byte and the last part in the highest, so
    // the shifts grow from left to right.
    set_setup_value(opt_ip_address, 192u | 168u << 8 | 0u << 16 | 1u << 24);
    set_setup_value(opt_start_mode, 7);   // no such choice
    set_setup_value(129, 100);            // ticks
    set_setup_value(140, 0xbeef);
    set_setup_value(opt_net_session_id, uint32_t(-3));
    set_setup_value(opt_sacn_priority, 5);
    EXPECT_EQ(formatted(opt_time_zone), "5.50");
    EXPECT_EQ(formatted(opt_ip_address), "192.168.0.1");
    EXPECT_EQ(formatted(opt_start_mode), "007");
    // A tick is 30 ms, so 100 ticks are 3000 ms, shown as 3.00 seconds.
    EXPECT_EQ(formatted(129), "3.00s");
    EXPECT_EQ(formatted(140), "0000beef");
    // The value is stored as an unsigned 32-bit number but shown as signed, so uint32_t(-3) reads
    // "-3" and not 4294967293.
    EXPECT_EQ(formatted(opt_net_session_id), "-3");
    EXPECT_EQ(formatted(opt_sacn_priority), "005");
    EXPECT_EQ(formatted(opt_show_file_path), "show");
    // 16 is one of the listed values, so the same option now shows its label instead of a number.
    set_setup_value(opt_start_mode, 16);
    EXPECT_EQ(formatted(opt_start_mode), "Multi Windows client");
    char text[40];
    EXPECT_EQ(format_setup_option(0, text), 0);     // section title
    // 190 is a table position here, not an id.
    EXPECT_EQ(format_setup_option(190, text), 0);
    setup_option_hidden[setup_option_index(opt_time_zone)] = 1;
    EXPECT_EQ(format_setup_option(setup_option_index(opt_time_zone), text), 0);
    // A refused option leaves an empty string in the buffer, which is why formatted can return the
    // buffer without looking at the result.
    EXPECT_STREQ(text, "");
}

TEST_F(SetupOptions, EqualsReadsTheOptionsWidth) {
    set_setup_value(opt_debug_mode, 32);
    EXPECT_TRUE(setup_option_equals(opt_debug_mode, 32));
    // 0x10020 has 32 (0x20) in its low 16 bits. Cutting the argument down to 16 bits before
    // comparing would wrongly report a match.
    EXPECT_FALSE(setup_option_equals(opt_debug_mode, 0x10020));
    set_setup_value(140, 0x10020);
    // This option keeps all 32 bits, so the same number has to match in full.
    EXPECT_TRUE(setup_option_equals(140, 0x10020));
    // An unknown id equals nothing, not even 0.
    EXPECT_FALSE(setup_option_equals(999, 0));
}

// Goes through the kinds of edit: 2 is a choice from a list, 1 a floating-point number, and 0 a
// value typed as text, which includes hexadecimal numbers. For a list, current is the position of
// the stored value among the choices, not the value itself.
TEST_F(SetupOptions, EditPreparesKindPromptAndText) {
    int kind;
    char prompt[64], text[160];
    const SetupChoice* choices;
    uint16_t count;
    uint32_t current;
    set_setup_value(opt_activate_playbacks, 2);
    ASSERT_EQ(get_setup_option_edit(setup_option_index(opt_activate_playbacks), &kind, prompt, &choices, &count, &current, text), 1);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(prompt, "Set \"Activate playbacks on start\"");
    EXPECT_EQ(count, 7);
    // Position and value happen to agree here; the next case is the one that tells them apart.
    EXPECT_EQ(current, 2u);
    // The list order is not the value order: "Remote control" (3) is the fifth choice.
    set_setup_value(opt_start_mode, 3);
    get_setup_option_edit(setup_option_index(opt_start_mode), &kind, prompt, &choices, &count, &current, text);
    EXPECT_EQ(current, 4u);
    set_setup_float_value(opt_latitude, 51.5f);
    get_setup_option_edit(setup_option_index(opt_latitude), &kind, prompt, &choices, &count, &current, text);
    EXPECT_EQ(kind, 1);
    // The editor gets six decimals, where the short text of a float has two, as in "5.50" for the
    // time zone.
    EXPECT_STREQ(text, "51.500000");
    set_setup_value(140, 0xff);
    get_setup_option_edit(setup_option_index(140), &kind, prompt, &choices, &count, &current, text);
    EXPECT_EQ(kind, 0);
    EXPECT_STREQ(text, "000000ff");
    // A text option puts its value on the command line for editing.
    set_setup_text_value(97, "StageNet");
    get_setup_option_edit(setup_option_index(97), &kind, prompt, &choices, &count, &current, text);
    EXPECT_STREQ(text, "StageNet");
    // Besides filling the buffer, the call writes to the global command line, so whatever was
    // typed there before is replaced.
    EXPECT_STREQ(command_line_text, "StageNet");
    // Position 0 is a section title and has nothing to edit.
    EXPECT_EQ(get_setup_option_edit(0, &kind, prompt, &choices, &count, &current, text), 0);
}

// The key must not reach the short text, the edit buffer or the command line, while the stored
// value stays whole for use.
TEST_F(SetupOptions, WirelessKeyIsNeverShown) {
    set_setup_text_value(opt_wireless_key, "hunter2-secret");
    // Eight stars stand for a key of 14 characters, so the mask does not give its length away.
    EXPECT_EQ(formatted(opt_wireless_key), "********");
    // This fixture does not reset the command line, so it is emptied here; the search below then
    // sees only what the edit call wrote.
    command_line_text[0] = 0;
    int kind;
    char prompt[64], text[160];
    const SetupChoice* choices;
    uint16_t count;
    uint32_t current;
    get_setup_option_edit(setup_option_index(opt_wireless_key), &kind, prompt, &choices, &count, &current, text);
    EXPECT_EQ(kind, 0);
    // Editing starts from an empty text, unlike other text options, which start from their stored
    // value.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(std::strstr(command_line_text, "hunter2"), nullptr);
    EXPECT_STREQ(setup_text_value(opt_wireless_key), "hunter2-secret");
    set_setup_text_value(opt_wireless_key, "");
    // An unset key shows as empty and not as stars, so the display still tells whether a key has
    // been entered.
    EXPECT_EQ(formatted(opt_wireless_key), "");
}

// The list leaves out the text and IP address options checked here but keeps the float one. It
// starts with id 1, so the title at the top of the table is skipped.
TEST_F(SetupOptions, ChoiceListHoldsNameableOptions) {
    int n = build_setup_choice_list();
    // Stops here on an empty list, since the last check reads entry 0.
    ASSERT_GT(n, 0);
    bool has_text = false, has_ip = false, has_float = false;
    for (int i = 0; i < n; ++i) {
        uint32_t id = setup_choice_list[i].id;
        has_text |= id == opt_show_file_path;
        has_ip |= id == opt_ip_address;
        has_float |= id == opt_time_zone;
    }
    EXPECT_FALSE(has_text);
    EXPECT_FALSE(has_ip);
    EXPECT_TRUE(has_float);
    EXPECT_EQ(setup_choice_list[0].id, 1u);
}

// The two options work in opposite directions. After a reset both writers follow the defaults,
// standard on and extended off; storing 1 turns extended logging on but standard logging off.
TEST_F(SetupOptions, LoggingOptionsReachTheWriters) {
    EXPECT_TRUE(standard_logging_on());
    EXPECT_FALSE(extended_logging_on());
    set_setup_value(opt_extended_logging, 1);
    EXPECT_TRUE(extended_logging_on());
    set_setup_value(opt_standard_logging, 1);
    EXPECT_FALSE(standard_logging_on());
}

// The second argument picks the column: 0 gives the label, 1 the value, and a column past those
// gives empty text. Numbered labels come from the row, such as "Art-Net 21" for row 97. No setup
// value is written, so the test does without the fixture.
TEST(SystemStatus, LabelsAndValues) {
    char text[256];
    format_system_status(97, 0, text);
    EXPECT_STREQ(text, "Art-Net 21");
    format_system_status(97, 1, text);
    // A row may have a label and no value.
    EXPECT_STREQ(text, "");
    format_system_status(1, 1, text);
    EXPECT_STREQ(text, "PC");
    format_system_status(23, 1, text);
    EXPECT_STREQ(text, "0/100");
    format_system_status(58, 0, text);
    EXPECT_STREQ(text, "Console 1");
    format_system_status(187, 0, text);
    EXPECT_STREQ(text, "Tracker 10");
    format_system_status(3, 1, text);
    // rfind with position 0 can match only at the start, so this is a prefix test; what follows
    // "Qt:" is left open.
    EXPECT_EQ(std::string(text).rfind("1.8.0.5 Build 16021 Qt:", 0), 0u);
    format_system_status(56, 1, text);
    EXPECT_STREQ(text, "Normal ");
    format_system_status(1, 2, text);
    EXPECT_STREQ(text, "");
    // A row far outside the others is still answered with 1, so the result does not tell whether
    // the row exists.
    EXPECT_EQ(format_system_status(500, 0, text), 1);
}

// Every list option offers its values in the setup window's order, stores the chosen value itself
// (bit sets and values past 16 bits included) and shows the chosen value's text.
TEST_F(SetupOptions, TheVisualiserChoiceThatLeavesPatchOffsetsOutIsNamed) {
    const uint32_t id = setup_option_id("Visualiser");
    set_setup_value(id, 9);
    // 9 has a label of its own and must not be shown as the plain "Yes" that belongs to 1.
    EXPECT_EQ(formatted(id), "Auto insert, no Patch offsets");
    set_setup_value(id, 1);
    EXPECT_EQ(formatted(id), "Yes");
}

// Checks each listed option twice over: first that the choices offered are exactly those in the
// table, then that each value can be stored, compared, shown and opened in the editor.
TEST_F(SetupOptions, ListOptionsOfferTheirValuesAndShowTheChosenText) {
    using Choices = std::vector<std::pair<uint32_t, std::string>>;
    // The name finds the option, so it has to match the option table. The choices stand in display
    // order, each with the value that is stored and the label that is shown.
    struct Case {
        const char* name;
        Choices choices;
    };
    // Order and values are independent: "Timecode decode" starts with 2, and "Playback sync type"
    // runs 0, 2, 16, 7. Some values combine bits, as in "Reduced rate output", where 20 is 4 + 16
    // and its label "Mixed + Changes only" joins the two. Labels are compared character by
    // character, spacing included. A new choice in the option table needs its pair here at the
    // same place.
    const Case cases[] = {
        {"Net session mode", {{0, "None"}, {1, "Sync Manual Takeover"}, {2, "Sync Auto Takeover"}}},
        {"Playback sync slave mode",
         {{0, "PB sync"}, {1, "Inhibit, sync on swap"}, {2, "Inhibit PB sync"}, {3, "PB sync, multi control"}}},
        {"Hot takeover fade type", {{0, "Automatic"}, {1, "Manual"}}},
        {"Playback sync type",
         {{0, "None"}, {2, "Swap & DBO"}, {16, "Page"}, {7, "Enhanced Playback"}, {8, "Slave"}, {39, "Wings"},
          {1, "Obsolete (was Pb)"}, {3, "Obsolete (was Pb, Swap, DBO"}}},
        {"Ethernet remote protocol",
         {{0, "None"}, {1, "Keldwyn Rem (rx)"}, {2, "Keldwyn Rem (tx)"}, {3, "Keldwyn Rem (tx + rx)"},
          {32769, "Keldwyn Rem (rx no header)"}, {32770, "Keldwyn Rem (tx no header)"},
          {32771, "Keldwyn Rem (tx + rx no header)"}}},
        {"Serial remote protocol",
         {{0, "None"}, {1, "Keldwyn Rem (rx)"}, {2, "Keldwyn Rem (tx)"}, {3, "Keldwyn Rem (tx + rx)"},
          {4, "Ideal touch"}, {8, "A1 touch"}, {12, "Halm touch"}, {16, "ELO touch"}, {32, "Wendric"},
          {96, "Wendric II"}, {128, "UIRobot"}, {256, "Halvard Test"}}},
        {"Serial com port",
         {{0, "None"}, {1, "COM1 (Console)"}, {2, "COM2"}, {3, "COM3"}, {4, "COM4"}, {5, "COM5"}, {6, "COM6"},
          {7, "COM7"}, {8, "COM8"}}},
        {"Serial baud rate",
         {{0, "9600"}, {1, "19200"}, {2, "38400"}, {3, "57600"}, {4, "115200"}, {5, "110"}, {6, "300"},
          {7, "1200"}, {8, "2400"}, {9, "4800"}}},
        {"Serial parity", {{0, "None"}, {1, "Even"}, {2, "Odd"}, {3, "Mark"}, {4, "Space"}}},
        {"Serial data bits", {{0, "8"}, {1, "7"}, {2, "6"}, {3, "5"}}},
        {"Serial stop bits", {{0, "1"}, {1, "1.5"}, {2, "2"}}},
        {"Timecode frame type", {{0, "EBU 25"}, {1, "SMPTE 30"}, {2, "NTSC 30"}, {3, "Film 24"}}},
        {"Timecode decode",
         {{2, "None"}, {0, "LTC"}, {1, "MIDI"}, {3, "Art-Net"}, {4, "Winamp"}, {5, "USB MIDI"}, {6, "TCNet"}}},
        {"Timecode generation", {{0, "None"}, {1, "LTC"}, {2, "MIDI"}, {3, "Art-Net (retransmit)"}}},
        {"Timecode backward jumps", {{0, "Normal"}, {1, "Adv Backward jump"}, {2, "Backward jumps > 1 second"}}},
        {"MIDI in type", {{0, "None"}, {1, "Any chan"}, {2, "Requested chan only"}}},
        {"MIDI out type", {{0, "None"}, {1, "Any chan"}, {2, "Requested chan only"}}},
        {"MIDI show control type", {{0, "Normal"}, {1, "Cue Stack 1"}, {2, "Playback 1"}}},
        {"Country",
         {{0, "UK"}, {1, "US"}, {2, "F (French)"}, {3, "D (German)"}, {4, "E (Spanish)"}, {5, "P  (Portugese)"},
          {6, "I (Italian)"}, {7, "NL (Dutch)"}, {8, "RU (Russian)"}}},
        {"Console mode (advanced settings)", {{0, "Normal"}, {1, "Simple"}, {2, "Ostrel as Cv223"}}},
        {"Test mode", {{0, "Enabled"}, {1, "Disabled"}}},
        {"Plan intensity type", {{0, "Intensity bar"}, {1, "Scale colours by intensity"}, {2, "Colours only"}}},
        {"Show file format",
         {{0, "Normal"}, {8, "Red (v1.7.2.0+) - testing only"}, {2, "High Res FX - testing only"},
          {4, "Obsolete - use Vis option above"}}},
        {"Activate chans/head", {{0, "Chans"}, {1, "Head"}, {2, "IPCB"}, {3, "IPC"}, {4, "Col"}}},
        {"Unused chans return to defaults", {{0, "Heads without Intensity only"}, {1, "Yes, all heads"}, {2, "No"}}},
        {"Programmer overrides HTP",
         {{0, "No"}, {1, "All Playbacks"}, {2, "Playbacks except highest priority"},
          {3, "All Playbacks except HTP base"}}},
        {"Highlight mode",
         {{0, "Normal (dims non selected)"}, {1, "Advanced (uses highlight/lowlight)"},
          {2, "Advanced Highlight only (no lowlight)"}, {4, "Advanced (no reset)"}}},
        {"Select multiple groups", {{0, "No"}, {1, "Multiple in one go"}, {2, "Multiple always"}}},
        {"Recording to Palettes", {{0, "Only selected heads"}, {1, "All heads in programmer"}}},
        {"Record merge overrides times", {{0, "Yes"}, {1, "No"}}},
        {"Encoder mode",
         {{0, "Normal"}, {1, "Maintain Pos, Colour, Beam"}, {2, "Intensity on X"}, {3, "Pos, Col, Beam, Int X"},
          {4, "Intensity always on X"}, {8, "Keep as Window"}}},
        {"Swap encoder direction", {{0, "Normal"}, {1, "Swap all enc"}, {2, "Swap only pan,tilt"}, {3, "Swap only pan"}}},
        {"Big text mode", {{0, "No"}, {1, "ALL CAPS"}, {2, "First Letter"}, {3, "Large"}}},
        {"Col tags",
         {{0, "None"}, {1, "Fixture type"}, {2, "Attach objects"}, {3, "Groups"}, {4, "Multi console control"},
          {5, "Parked"}, {6, "Patch"}, {7, "Zone"}, {9, "Universes"}, {10, "Users"}}},
        {"Playback col tags", {{0, "None"}, {1, "Default"}, {2, "User"}}},
        {"Speed display", {{0, "Normal"}, {1, "BPM"}, {2, "Seconds"}, {3, "Frames 24"}, {4, "Frames 30"}}},
        {"Column sizing", {{0, "Auto size"}, {1, "No sizing/hiding"}, {2, "Hiding only"}}},
        {"Confirmation requests", {{0, "Confirm (default no)"}, {1, "Never confirm"}, {2, "Confirm (default yes)"}}},
        {"Message Window",
         {{0, "None"}, {1, "Main"}, {2, "Ext 1"}, {3, "Ext 2"}, {5, "Main No Net"}, {6, "Ext 1 No Net"},
          {7, "Ext 2 No Net"}, {8, "Net only"}}},
        {"Copy mode (linked/unlinked)", {{0, "Linked"}, {1, "Unlinked"}, {2, "Unlinked, No State"}}},
        {"Copy heads", {{0, "Prog + Playback"}, {1, "Prog only"}}},
        {"Expand Palettes to same head type", {{0, "No"}, {1, "Cols & Beams"}, {2, "Pos, Col, Beams"}}},
        {"Grand master function",
         {{0, "Grand Master"}, {1, "Preset Master"}, {2, "Prog Master"}, {3, "Preset + Prog Master"},
          {4, "No function"}, {5, "Grand Master + Preset"}, {6, "Cue Stack CS1"}}},
        {"Sub master function",
         {{0, "Playback Master"}, {1, "Add / Swap Master"}, {2, "Playback Fader Master"}, {3, "No function"},
          {4, "Preset Master"}, {5, "Prog Master"}, {6, "Preset + Prog Master"}, {7, "Cue Stack CS2"}}},
        {"Crossfade button function",
         {{0, "Default"}, {1, "Go/Back"}, {2, "Tap to Time selected"}, {3, "Global Tap to Time"}}},
        {"Split crossfade", {{0, "No"}, {1, "PB9 in, PB10 out"}, {2, "PB9 out, PB10 in"}, {3, "Halvard split"}}},
        {"Stomp playbacks", {{0, "No"}, {1, "Yes (LTP)"}, {2, "Yes (HTP and LTP)"}}},
        {"Go reasserts channels", {{0, "All inc tracked"}, {1, "Non tracked"}, {2, "All no fade"}}},
        {"Playbacks S + GO = PAUSE", {{0, "No"}, {1, "Wings"}, {2, "All Playbacks"}}},
        {"Tap to time buttons",
         {{0, "None"}, {1, "GO buttons"}, {2, "S buttons"}, {3, "S + GO"}, {4, "S + FLASH"}, {5, "S + PAUSE"}}},
        {"Web server", {{0, "Disabled"}, {1, "Enabled"}, {2, "Enabled CSS"}}},
        {"OSC mode", {{0, "Disabled"}, {1, "Tx"}, {2, "Rx"}, {3, "Tx and Rx"}}},
        {"Polvane mode", {{0, "Disabled"}, {1, "DMX Output"}, {2, "DMX Input"}}},
        {"Audio input",
         {{0, "None"}, {2, "Keldwyn audio interface"}, {3, "Keldwyn audio left only"},
          {1, "Keldwyn audio energy only"}, {4, "Console inbuilt port"}, {5, "PC/Mac sound card"}}},
        {"Remote trigger type",
         {{0, "None"}, {1, "Break"}, {2, "Make"}, {3, "Make + Break"}, {4, "MIDI Beat Qtr"}, {5, "MIDI Beat Half"},
          {6, "MIDI Beat"}}},
        {"Remote trigger action",
         {{0, "None"}, {1, "Current playback GO"}, {2, "Current playback FLASH"}, {3, "Add/Swap"}, {4, "Swap"},
          {5, "DBO"}, {6, "Wing 1 PB 1 GO"}, {7, "Wing 1 PB 1 FLASH"}, {8, "Wing 1 PB 12 GO"},
          {9, "Wing 1 PB 12 FLASH"}, {10, "PB 10 GO"}, {11, "PB 10 FLASH"}, {12, "Audio bump"},
          {13, "Tap to time sel PB"}}},
        {"Serial touch monitor",
         {{0, "Monitor 1"}, {1, "Monitor 2"}, {2, "Monitor 3"}, {3, "Monitor 4"}, {4, "Monitor 1 Duplicate"}}},
        {"Reduced rate output",
         {{0, "Continuous"}, {1, "Reduced rate"}, {2, "Short packet (120 chans)"}, {4, "Mixed universes"},
          {16, "Changes only"}, {20, "Mixed + Changes only"}, {52, "M+C, no Broadcast"}, {84, "M+C, Cv92 reduced"},
          {148, "No Seq"}, {276, "M+C repeat"}}},
        {"Fan mode", {{0, "Toggle"}, {1, "No toggle"}}},
        {"Keypad always selects heads", {{0, "No"}, {1, "Yes"}, {2, "Strict (use SET)"}}},
        {"Corvane keyboard mode",
         {{0, "Normal"}, {1, "Playback shortcuts"}, {2, "Programming shortcuts"}, {3, "Getac Tablet PC"}}},
        {"Enable mouse to control pan/tilt",
         {{0, "Disabled"}, {1, "Enabled Normal"}, {2, "Enabled Div 2"}, {3, "Enabled Div 3"}, {4, "Enabled Div 4"},
          {5, "Enabled Div 5"}, {6, "Enabled Div 6"}, {7, "Enabled Div 7"}, {8, "Enabled Div 8"}, {9, "Enabled Div 9"}}},
        {"Intensity wheel", {{0, "Intensity"}, {1, "No function"}, {2, "Intensity - require ALT key"}, {4, "Rate"}}},
        {"Icon size",
         {{0, "Off"}, {1, "Small"}, {2, "Large"}, {3, "Large when no name"}, {4, "Auto"}, {5, "Auto no Snapshot"},
          {6, "Auto no group / snapshot"}}},
        {"Attribute display", {{0, "Normal"}, {1, "Percent"}, {2, "16bit"}, {3, "P/T Percent"}, {4, "DMX Values"}}},
        {"Screen 1 fixed number of boxs",
         {{0, "Default"}, {10, "10"}, {12, "12"}, {14, "14"}, {16, "16"}, {18, "18"}, {20, "20"}}},
        {"Screen 2 fixed number of boxs",
         {{0, "Default"}, {10, "10"}, {12, "12"}, {14, "14"}, {16, "16"}, {18, "18"}, {20, "20"}}},
        {"Scroll bars", {{0, "Normal scroll bars"}, {1, "No scroll bars"}, {2, "Wide scroll bars"}}},
        {"Force window on external monitor",
         {{0, "Normal views"}, {0x8000, "Normal same res"}, {0x8001, "Normal 10 cols"}, {0x8002, "Normal 12 cols"},
          {0x8003, "Normal 14 cols"}, {0x8004, "Normal 16 cols"}, {0x8005, "Normal 18 cols"}, {0x8006, "Normal 20 cols"},
          {25, "Output Info"}, {26, "Cue Stack Info"}, {30, "Programmer Info"}}},
        {"Crossfade controls Playback",
         {{0, "Selected"}, {1, "PB1"}, {2, "PB2"}, {3, "PB3"}, {4, "PB4"}, {5, "PB5"}, {6, "PB6"}, {7, "PB7"},
          {8, "PB8"}, {9, "PB9"}, {10, "PB10"}}},
        {"Wireless mode", {{0, "Disabled"}, {1, "Managed"}, {2, "Ad-hoc"}}},
        {"Wireless encryption", {{0, "None"}, {1, "WEP"}, {2, "WPA2"}}},
        {"Remote tracker protocol",
         {{0, "None"}, {1, "Cv Track"}, {2, "Spot"}, {3, "Simulator"}, {4, "DMX Input"}, {5, "Generic XYZ Tracker"}}},
        {"Corvane Wings and Interfaces",
         {{0, "No"}, {1, "Yes, auto DMX"}, {2, "Yes"}, {5, "VCP driver, auto DMX"}, {4, "VCP driver"},
          {9, "FTDI driver, auto DMX"}, {13, "FTDI+VCP, auto DMX"}}},
        {"Programmer sync mode", {{0, "No"}, {1, "Sync programmers"}}},
        {"Encoder damping", {{0, "Normal"}, {1, "No damping"}, {2, "No accelerate"}, {3, "No accelerate or damping"}}},
        {"Touch screen", {{0, "Enabled"}, {1, "Disabled"}}},
        {"Encoders", {{0, "Enabled"}, {1, "Disabled"}}},
        {"Screen save", {{0, "Enabled"}, {1, "Disabled"}}},
        // The plain switches keep No/Yes.
        {"Programmer tracking", {{0, "No"}, {1, "Yes"}}},
        {"Hide Vdims", {{0, "No"}, {1, "Yes"}}},
    };
    for (const Case& c : cases) {
        const uint32_t id = setup_option_id(c.name);
        // Id 0 stands for a name that was not found. ASSERT ends the whole test, so the cases
        // after a failing name are not run.
        ASSERT_NE(id, 0u) << c.name;
        char prompt[64];
        const SetupChoice* choices = nullptr;
        uint16_t count = 0;
        ASSERT_EQ(find_setup_option(id, prompt, &choices, &count), 1) << c.name;
        // Collecting the offered choices as pairs lets a single comparison cover their number,
        // order, values and labels.
        Choices offered;
        for (int i = 0; i < count; ++i) offered.emplace_back(choices[i].value, choices[i].label);
        EXPECT_EQ(offered, c.choices) << c.name;
        // Walks the expected choices, so i is the position the editor has to report for each
        // value.
        for (size_t i = 0; i < c.choices.size(); ++i) {
            const auto& [value, label] = c.choices[i];
            set_setup_value(id, value);
            // Reading the value back shows that it is stored unchanged: 32769 must not lose its
            // high bit or come back as a position in the list.
            EXPECT_EQ(setup_value(id), value) << c.name;
            EXPECT_TRUE(setup_option_equals(id, value)) << c.name << " " << value;
            EXPECT_EQ(formatted(id), label) << c.name << " " << value;
            // The editor opens on the stored value's choice.
            int kind;
            char text[160];
            uint32_t current;
            // Reuses prompt, choices and count, which were already checked above for this case.
            get_setup_option_edit(setup_option_index(id), &kind, prompt, &choices, &count, &current, text);
            EXPECT_EQ(kind, 2) << c.name;
            // For "Timecode decode", the stored value 2 ("None") must open at position 0 and the
            // value 0 ("LTC") at position 1.
            EXPECT_EQ(current, uint32_t(i)) << c.name << " " << value;
        }
    }
}
