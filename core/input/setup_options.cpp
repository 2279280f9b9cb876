/*
 * Holds the console's setup options in one fixed table and gives typed access to their values. The
 * table is built from rows on first use, and options are tied to a slot in settings_record whose
 * member fits their type; reading, writing, showing and editing all go by that type. Callers with
 * an id pass through a map built once, while the setup window's calls use the table index. A
 * reset, and writes to the logging options or the show folder, also pass the new values to the
 * code that acts on them.
 */
#include "core/input/setup_options.h"

#include "core/input/status_line.h"
#include "core/input/formatting_settings.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Choice lists, in the order the setup window offers them; the plain switches take No/Yes.
const SetupChoice no_yes[] = {{0, "No"}, {1, "Yes"}};
// The same labels with the values reversed. A reset zeroes the storage, so these options start as
// Yes.
const SetupChoice yes_no[] = {{0, "Yes"}, {1, "No"}};
// 0 means enabled, so a zeroed record leaves the feature on, and a nonzero value means that it is
// off.
const SetupChoice enabled_disabled[] = {{0, "Enabled"}, {1, "Disabled"}};
const SetupChoice auto_backup[] = {{0, "No"}, {1, "On changes"}, {2, "Always"}};
// The numbers are not list positions: "Net Wing" is the sixth entry but stores 8. Entries can
// change places freely, but a changed number gives stored settings another meaning.
const SetupChoice start_mode[] = {{0, "Splash screen"}, {1, "None"},           {2, "Choose demo show"},
                                  {4, "Visualiser"},    {3, "Remote control"}, {8, "Net Wing"},
                                  {16, "Multi Windows client"}};
const SetupChoice crossfade_master[] = {
    {0, "Manual Cross-fade Master"}, {1, "Rate Master"},          {2, "Global Rate Master"},
    {3, "Busking Rate Master"},      {4, "Cue Stack Rate Master"}, {5, "Cue Stack Global Rate Master"},
    {6, "Club Master"},              {7, "Test Cue Stacks Rate Master"}, {8, "Sub Master"},
    {9, "Cue Stack CS3"}};
const SetupChoice activate_playbacks[] = {{0, "None"},        {1, "PB1"},     {2, "Last active"}, {3, "Wing 1 PB1"},
                                          {4, "Cue Stack 1"}, {5, "Macro 1"}, {6, "Lamp on all"}};
// "Manual" stands third in the list but stores 5.
const SetupChoice hot_takeover[] = {{0, "Split unis"}, {1, "Equal"},      {5, "Manual"},
                                    {2, "Pref Master"}, {3, "Pref Slave"}, {4, "Inhibit Outputs"}};
const SetupChoice show_sync[] = {{0, "None"},           {4, "Master Prog"},   {3, "Slave Prog"}, {7, "Equal Prog"},
                                 {6, "Master Control"}, {5, "Slave Control"}, {1, "Archiver"},   {2, "Grabber"}};
// No scheme has the value 0, so a reset has to store 1 after zeroing the record.
const SetupChoice colour_scheme[] = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}};
// 9 is auto insert (bit 0) with the patch offsets left out of the output (bit 3).
const SetupChoice visualiser[] = {{0, "No"}, {1, "Yes"}, {5, "5"}, {9, "Auto insert, no Patch offsets"}};

// Multiple consoles and remote control.
const SetupChoice net_session[] = {{0, "None"}, {1, "Sync Manual Takeover"}, {2, "Sync Auto Takeover"}};
const SetupChoice sync_slave_mode[] = {{0, "PB sync"}, {1, "Inhibit, sync on swap"}, {2, "Inhibit PB sync"},
                                       {3, "PB sync, multi control"}};
const SetupChoice takeover_fade[] = {{0, "Automatic"}, {1, "Manual"}};
// Bit sets: 1 playback, 2 swap and DBO, 4 status, 8 slave, 16 page, 32 wing numbering.
const SetupChoice playback_sync[] = {{0, "None"},  {2, "Swap & DBO"}, {16, "Page"},
                                     {7, "Enhanced Playback"}, {8, "Slave"}, {39, "Wings"},
                                     {1, "Obsolete (was Pb)"}, {3, "Obsolete (was Pb, Swap, DBO"}};
// Bit 0 receive, bit 1 transmit, bit 15 datagrams without the header.
const SetupChoice ethernet_remote[] = {{0, "None"},
                                       {1, "Keldwyn Rem (rx)"},
                                       {2, "Keldwyn Rem (tx)"},
                                       {3, "Keldwyn Rem (tx + rx)"},
                                       {32769, "Keldwyn Rem (rx no header)"},
                                       {32770, "Keldwyn Rem (tx no header)"},
                                       {32771, "Keldwyn Rem (tx + rx no header)"}};
// Several values are sums of bits: 3 is receive and transmit together, and 96 contains 32, so a
// test for bit 32 accepts both "Wendric" entries.
const SetupChoice serial_remote[] = {{0, "None"},         {1, "Keldwyn Rem (rx)"}, {2, "Keldwyn Rem (tx)"},
                                     {3, "Keldwyn Rem (tx + rx)"}, {4, "Ideal touch"}, {8, "A1 touch"},
                                     {12, "Halm touch"},  {16, "ELO touch"},      {32, "Wendric"},
                                     {96, "Wendric II"},  {128, "UIRobot"},       {256, "Halvard Test"}};
const SetupChoice serial_port[] = {{0, "None"}, {1, "COM1 (Console)"}, {2, "COM2"}, {3, "COM3"}, {4, "COM4"},
                                   {5, "COM5"}, {6, "COM6"},           {7, "COM7"}, {8, "COM8"}};
// The codes do not follow the speed: 0 to 4 rise from 9600 to 115200, then 5 to 9 rise from 110 to
// 4800. A zeroed record therefore means 9600.
const SetupChoice baud_rate[] = {{0, "9600"}, {1, "19200"}, {2, "38400"}, {3, "57600"}, {4, "115200"},
                                 {5, "110"},  {6, "300"},   {7, "1200"},  {8, "2400"},  {9, "4800"}};
const SetupChoice parity[] = {{0, "None"}, {1, "Even"}, {2, "Odd"}, {3, "Mark"}, {4, "Space"}};
// 0 stands for 8 bits and each step up takes one away, so a zeroed record means 8 data bits.
const SetupChoice data_bits[] = {{0, "8"}, {1, "7"}, {2, "6"}, {3, "5"}};
const SetupChoice stop_bits[] = {{0, "1"}, {1, "1.5"}, {2, "2"}};
// Timecode and MIDI.
const SetupChoice timecode_frames[] = {{0, "EBU 25"}, {1, "SMPTE 30"}, {2, "NTSC 30"}, {3, "Film 24"}};
// "None" is 2, so a zeroed record decodes LTC, and code that wants decoding off has to store 2.
const SetupChoice timecode_decode[] = {{2, "None"},    {0, "LTC"},      {1, "MIDI"}, {3, "Art-Net"},
                                       {4, "Winamp"}, {5, "USB MIDI"}, {6, "TCNet"}};
const SetupChoice timecode_generation[] = {{0, "None"}, {1, "LTC"}, {2, "MIDI"}, {3, "Art-Net (retransmit)"}};
const SetupChoice backward_jumps[] = {{0, "Normal"}, {1, "Adv Backward jump"}, {2, "Backward jumps > 1 second"}};
const SetupChoice midi_type[] = {{0, "None"}, {1, "Any chan"}, {2, "Requested chan only"}};
const SetupChoice midi_show_control[] = {{0, "Normal"}, {1, "Cue Stack 1"}, {2, "Playback 1"}};
const SetupChoice country[] = {{0, "UK"},          {1, "US"},          {2, "F (French)"},
                               {3, "D (German)"},  {4, "E (Spanish)"}, {5, "P  (Portugese)"},
                               {6, "I (Italian)"}, {7, "NL (Dutch)"},  {8, "RU (Russian)"}};
// The rest, by section.
const SetupChoice console_mode[] = {{0, "Normal"}, {1, "Simple"}, {2, "Ostrel as Cv223"}};
const SetupChoice show_file_format[] = {{0, "Normal"}, {8, "Red (v1.7.2.0+) - testing only"},
                                        {2, "High Res FX - testing only"}, {4, "Obsolete - use Vis option above"}};
const SetupChoice activate_chans[] = {{0, "Chans"}, {1, "Head"}, {2, "IPCB"}, {3, "IPC"}, {4, "Col"}};
const SetupChoice unused_chans[] = {{0, "Heads without Intensity only"}, {1, "Yes, all heads"}, {2, "No"}};
const SetupChoice overrides_htp[] = {{0, "No"}, {1, "All Playbacks"}, {2, "Playbacks except highest priority"},
                                     {3, "All Playbacks except HTP base"}};
const SetupChoice highlight[] = {{0, "Normal (dims non selected)"}, {1, "Advanced (uses highlight/lowlight)"},
                                 {2, "Advanced Highlight only (no lowlight)"}, {4, "Advanced (no reset)"}};
const SetupChoice multiple_groups[] = {{0, "No"}, {1, "Multiple in one go"}, {2, "Multiple always"}};
const SetupChoice palette_recording[] = {{0, "Only selected heads"}, {1, "All heads in programmer"}};
const SetupChoice encoder_mode[] = {{0, "Normal"},       {1, "Maintain Pos, Colour, Beam"},
                                    {2, "Intensity on X"}, {3, "Pos, Col, Beam, Int X"},
                                    {4, "Intensity always on X"}, {8, "Keep as Window"}};
const SetupChoice encoder_direction[] = {{0, "Normal"}, {1, "Swap all enc"}, {2, "Swap only pan,tilt"},
                                         {3, "Swap only pan"}};
const SetupChoice big_text[] = {{0, "No"}, {1, "ALL CAPS"}, {2, "First Letter"}, {3, "Large"}};
// No entry has the value 8; a stored 8 would be shown by its number, as 008.
const SetupChoice col_tags[] = {{0, "None"},    {1, "Fixture type"}, {2, "Attach objects"}, {3, "Groups"},
                                {4, "Multi console control"}, {5, "Parked"}, {6, "Patch"},  {7, "Zone"},
                                {9, "Universes"}, {10, "Users"}};
const SetupChoice playback_col_tags[] = {{0, "None"}, {1, "Default"}, {2, "User"}};
const SetupChoice speed_display[] = {{0, "Normal"}, {1, "BPM"}, {2, "Seconds"}, {3, "Frames 24"}, {4, "Frames 30"}};
const SetupChoice column_sizing[] = {{0, "Auto size"}, {1, "No sizing/hiding"}, {2, "Hiding only"}};
const SetupChoice confirmation[] = {{0, "Confirm (default no)"}, {1, "Never confirm"}, {2, "Confirm (default yes)"}};
// 5 to 7 are 1 to 3 with 4 added for the "No Net" form, which leaves 4 itself without an entry.
const SetupChoice message_window[] = {{0, "None"},        {1, "Main"},         {2, "Ext 1"},
                                      {3, "Ext 2"},       {5, "Main No Net"},  {6, "Ext 1 No Net"},
                                      {7, "Ext 2 No Net"}, {8, "Net only"}};
const SetupChoice copy_mode[] = {{0, "Linked"}, {1, "Unlinked"}, {2, "Unlinked, No State"}};
const SetupChoice copy_heads[] = {{0, "Prog + Playback"}, {1, "Prog only"}};
const SetupChoice expand_palettes[] = {{0, "No"}, {1, "Cols & Beams"}, {2, "Pos, Col, Beams"}};
const SetupChoice grand_master[] = {{0, "Grand Master"},        {1, "Preset Master"}, {2, "Prog Master"},
                                    {3, "Preset + Prog Master"}, {4, "No function"},   {5, "Grand Master + Preset"},
                                    {6, "Cue Stack CS1"}};
const SetupChoice sub_master[] = {{0, "Playback Master"}, {1, "Add / Swap Master"}, {2, "Playback Fader Master"},
                                  {3, "No function"},     {4, "Preset Master"},     {5, "Prog Master"},
                                  {6, "Preset + Prog Master"}, {7, "Cue Stack CS2"}};
const SetupChoice crossfade_button[] = {{0, "Default"}, {1, "Go/Back"}, {2, "Tap to Time selected"},
                                        {3, "Global Tap to Time"}};
const SetupChoice split_crossfade[] = {{0, "No"}, {1, "PB9 in, PB10 out"}, {2, "PB9 out, PB10 in"}, {3, "Halvard split"}};
const SetupChoice stomp[] = {{0, "No"}, {1, "Yes (LTP)"}, {2, "Yes (HTP and LTP)"}};
const SetupChoice go_reasserts[] = {{0, "All inc tracked"}, {1, "Non tracked"}, {2, "All no fade"}};
const SetupChoice s_go_pause[] = {{0, "No"}, {1, "Wings"}, {2, "All Playbacks"}};
const SetupChoice tap_buttons[] = {{0, "None"},      {1, "GO buttons"}, {2, "S buttons"},
                                   {3, "S + GO"},    {4, "S + FLASH"},  {5, "S + PAUSE"}};
const SetupChoice web_server[] = {{0, "Disabled"}, {1, "Enabled"}, {2, "Enabled CSS"}};
const SetupChoice osc_mode[] = {{0, "Disabled"}, {1, "Tx"}, {2, "Rx"}, {3, "Tx and Rx"}};
const SetupChoice polvane_mode[] = {{0, "Disabled"}, {1, "DMX Output"}, {2, "DMX Input"}};
const SetupChoice audio_input[] = {{0, "None"},
                                   {2, "Keldwyn audio interface"},
                                   {3, "Keldwyn audio left only"},
                                   {1, "Keldwyn audio energy only"},
                                   {4, "Console inbuilt port"},
                                   {5, "PC/Mac sound card"}};
// fires() in the remote trigger switches on these numbers: 1 fires on a nonzero input, 2 on zero,
// 3 on both, and 4, 5 and 6 after 24, 48 and 96 events.
const SetupChoice trigger_type[] = {{0, "None"},          {1, "Break"},          {2, "Make"},     {3, "Make + Break"},
                                    {4, "MIDI Beat Qtr"}, {5, "MIDI Beat Half"}, {6, "MIDI Beat"}};
// The numbers are the cases of handle_remote_key, so a new entry needs a case there. "Wing 1 PB 1"
// is playback 10 in that code, "Wing 1 PB 12" is 21 and "PB 10" is 9.
const SetupChoice trigger_action[] = {{0, "None"},
                                      {1, "Current playback GO"},
                                      {2, "Current playback FLASH"},
                                      {3, "Add/Swap"},
                                      {4, "Swap"},
                                      {5, "DBO"},
                                      {6, "Wing 1 PB 1 GO"},
                                      {7, "Wing 1 PB 1 FLASH"},
                                      {8, "Wing 1 PB 12 GO"},
                                      {9, "Wing 1 PB 12 FLASH"},
                                      {10, "PB 10 GO"},
                                      {11, "PB 10 FLASH"},
                                      {12, "Audio bump"},
                                      {13, "Tap to time sel PB"}};
const SetupChoice touch_monitor[] = {{0, "Monitor 1"}, {1, "Monitor 2"}, {2, "Monitor 3"}, {3, "Monitor 4"},
                                     {4, "Monitor 1 Duplicate"}};
// From 20 up the values are sums of bits: 20 is 16 + 4, and 52, 84, 148 and 276 each add one
// further bit to it.
const SetupChoice output_rate[] = {{0, "Continuous"},          {1, "Reduced rate"},      {2, "Short packet (120 chans)"},
                                   {4, "Mixed universes"},     {16, "Changes only"},     {20, "Mixed + Changes only"},
                                   {52, "M+C, no Broadcast"},  {84, "M+C, Cv92 reduced"}, {148, "No Seq"},
                                   {276, "M+C repeat"}};
const SetupChoice fan_mode[] = {{0, "Toggle"}, {1, "No toggle"}};
// 2: ENTER on an empty command line asks for SET instead.
const SetupChoice keypad_selects[] = {{0, "No"}, {1, "Yes"}, {2, "Strict (use SET)"}};
const SetupChoice keyboard_mode[] = {{0, "Normal"}, {1, "Playback shortcuts"}, {2, "Programming shortcuts"},
                                     {3, "Getac Tablet PC"}};
// The mouse movement is divided by the value + 1.
const SetupChoice mouse_pan_tilt[] = {{0, "Disabled"},      {1, "Enabled Normal"}, {2, "Enabled Div 2"},
                                      {3, "Enabled Div 3"}, {4, "Enabled Div 4"},  {5, "Enabled Div 5"},
                                      {6, "Enabled Div 6"}, {7, "Enabled Div 7"},  {8, "Enabled Div 8"},
                                      {9, "Enabled Div 9"}};
const SetupChoice intensity_wheel[] = {{0, "Intensity"}, {1, "No function"}, {2, "Intensity - require ALT key"},
                                       {4, "Rate"}};
const SetupChoice icon_size[] = {{0, "Off"},  {1, "Small"},            {2, "Large"}, {3, "Large when no name"},
                                 {4, "Auto"}, {5, "Auto no Snapshot"}, {6, "Auto no group / snapshot"}};
const SetupChoice attribute_display[] = {{0, "Normal"}, {1, "Percent"}, {2, "16bit"}, {3, "P/T Percent"},
                                         {4, "DMX Values"}};
// Apart from 0 the stored value is the number of boxes itself.
const SetupChoice fixed_boxs[] = {{0, "Default"}, {10, "10"}, {12, "12"}, {14, "14"}, {16, "16"}, {18, "18"}, {20, "20"}};
const SetupChoice scroll_bars[] = {{0, "Normal scroll bars"}, {1, "No scroll bars"}, {2, "Wide scroll bars"}};
// 0x8000 on: the box columns of the external monitors; a window id: the window kept there.
// How the PLAN view shows a head's intensity over its colour.
const SetupChoice plan_intensity[] = {{0, "Intensity bar"}, {1, "Scale colours by intensity"}, {2, "Colours only"}};
// 0x8006 is 32774, which fits the unsigned 16-bit storage of this option but would not fit a
// signed one.
const SetupChoice external_window[] = {{0, "Normal views"},        {0x8000, "Normal same res"}, {0x8001, "Normal 10 cols"},
                                       {0x8002, "Normal 12 cols"},    {0x8003, "Normal 14 cols"}, {0x8004, "Normal 16 cols"},
                                       {0x8005, "Normal 18 cols"},    {0x8006, "Normal 20 cols"}, {25, "Output Info"},
                                       {26, "Cue Stack Info"},        {30, "Programmer Info"}};
// The playback is the value - 1.
const SetupChoice crossfade_playback[] = {{0, "Selected"}, {1, "PB1"}, {2, "PB2"}, {3, "PB3"}, {4, "PB4"}, {5, "PB5"},
                                          {6, "PB6"},      {7, "PB7"}, {8, "PB8"}, {9, "PB9"}, {10, "PB10"}};
const SetupChoice wireless_mode[] = {{0, "Disabled"}, {1, "Managed"}, {2, "Ad-hoc"}};
const SetupChoice wireless_encryption[] = {{0, "None"}, {1, "WEP"}, {2, "WPA2"}};
const SetupChoice tracker_protocol[] = {{0, "None"},      {1, "Cv Track"},  {2, "Spot"},
                                        {3, "Simulator"}, {4, "DMX Input"}, {5, "Generic XYZ Tracker"}};
// Bits: 1 automatic DMX, 2 enabled, 4 serial (VCP) driver, 8 FTDI driver.
const SetupChoice wings_and_interfaces[] = {{0, "No"},         {1, "Yes, auto DMX"},         {2, "Yes"},
                                            {5, "VCP driver, auto DMX"}, {4, "VCP driver"},  {9, "FTDI driver, auto DMX"},
                                            {13, "FTDI+VCP, auto DMX"}};
const SetupChoice programmer_sync[] = {{0, "No"}, {1, "Sync programmers"}};
// Bit 0 no damping, bit 1 no acceleration.
const SetupChoice encoder_damping[] = {{0, "Normal"}, {1, "No damping"}, {2, "No accelerate"}, {3, "No accelerate or damping"}};

// Gives choice arrays of different lengths one common type. The arrays are static, so the pointers
// copied into the table stay good for the whole run.
struct ListRef {
    const SetupChoice* choices;
    uint16_t count;
};
// The length is deduced from the array, so adding a choice needs no count to be changed.
template <size_t N>
constexpr ListRef list(const SetupChoice (&c)[N]) { return {c, uint16_t(N)}; }
// For rows without choices; a search over it ends at once because the count is 0.
constexpr ListRef none{nullptr, 0};

// A table line as it is written below. build_table copies it into setup_options and adds the
// storage, so values are never kept here.
struct Row {
    uint32_t id;
    uint16_t type;
    const char* name;
    ListRef choices;
};

// build_table compares the whole type with this mark, so no option type may have the value 0xffff.
constexpr uint16_t title = 0xffff;   // marks a section title row
Row section(const char* name) { return {0, title, name, none}; }
Row yes_no_row(uint32_t id, const char* name) { return {id, setup_choice16, name, list(no_yes)}; }
template <size_t N>
Row choice_row(uint32_t id, const char* name, const SetupChoice (&c)[N]) { return {id, setup_choice16, name, list(c)}; }
// Besides using the wider storage, a 32-bit list behaves differently in an edit:
// get_setup_option_edit returns the stored value as the current choice, where a 16-bit list
// returns its position.
template <size_t N>
Row choice32_row(uint32_t id, const char* name, const SetupChoice (&c)[N]) { return {id, setup_choice32, name, list(c)}; }
Row typed(uint32_t id, uint16_t type, const char* name) { return {id, type, name, none}; }

// The table in display order; a blank line follows every section.
const Row rows[] = {
    section("Mode settings"),
    choice_row(1, "Country", country), typed(2, setup_float, "Time Zone"), typed(3, setup_float, "Latitude"),
    typed(4, setup_float, "Longitude"), choice32_row(156, "Console mode (advanced settings)", console_mode),
    {5, setup_choice16, "Programming", list(enabled_disabled)}, {6, setup_choice16, "Modifications", list(enabled_disabled)}, choice_row(7, "Test mode", enabled_disabled),
    {8, setup_choice16, "Macros", list(enabled_disabled)}, {9, setup_choice32, "Visualiser", list(visualiser)},
    {10, setup_choice16, "Auto backup", list(auto_backup)}, yes_no_row(11, "Keep a backup archive"),
    typed(12, setup_text, "Show file path"), choice_row(13, "Show file format", show_file_format),
    section("Programming settings"),
    choice_row(14, "Activate chans/head", activate_chans), yes_no_row(15, "Programmer tracking"),
    choice_row(16, "Unused chans return to defaults", unused_chans), choice_row(17, "Programmer overrides HTP", overrides_htp),
    yes_no_row(18, "Programmer overrides FX"), choice_row(19, "Highlight mode", highlight), choice_row(20, "Fan mode", fan_mode),
    choice_row(21, "Select multiple groups", multiple_groups), choice_row(22, "Recording to Palettes", palette_recording),
    choice_row(23, "Record merge overrides times", yes_no), yes_no_row(24, "Update clears programmer"),
    section("Keypad + Encoders settings"),
    yes_no_row(25, "Auto enter on keypad intensity set"), yes_no_row(26, "Select heads on keypad intensity set"),
    yes_no_row(27, "Select heads and palettes from keypad"), yes_no_row(28, "Select heads on Include"),
    choice_row(29, "Keypad always selects heads", keypad_selects), yes_no_row(30, "Keypad syntax - Theatre Patch"),
    choice_row(31, "Encoder mode", encoder_mode), yes_no_row(32, "Swap pan and tilt encoders"),
    choice_row(33, "Swap encoder direction", encoder_direction), yes_no_row(34, "Swap Palette and Cursor Page buttons"),
    choice_row(35, "Corvane keyboard mode", keyboard_mode), typed(36, setup_text, "Map keys to THRU, @, FULL"),
    choice_row(37, "Enable mouse to control pan/tilt", mouse_pan_tilt), choice_row(167, "Intensity wheel", intensity_wheel),
    section("Windows settings"),
    {38, setup_choice16, "Colour scheme", list(colour_scheme)}, choice_row(39, "Big text mode", big_text),
    choice_row(40, "Icon size", icon_size), choice_row(158, "Col tags", col_tags), choice_row(172, "Playback col tags", playback_col_tags),
    choice_row(41, "Speed display", speed_display), choice_row(42, "Attribute display", attribute_display), choice_row(43, "Column sizing", column_sizing),
    yes_no_row(44, "Auto row ordering"), choice_row(159, "Screen 1 fixed number of boxs", fixed_boxs),
    choice_row(169, "Screen 2 fixed number of boxs", fixed_boxs), choice_row(45, "Confirmation requests", confirmation),
    choice_row(46, "Scroll bars", scroll_bars), yes_no_row(47, "Layout buttons always active"),
    {48, setup_choice16, "Start mode", list(start_mode)}, yes_no_row(49, "Always show Record Options"),
    choice_row(50, "Force window on external monitor", external_window), choice_row(51, "Plan intensity type", plan_intensity),
    choice_row(52, "Message Window", message_window),
    section("Cue storage settings"),
    yes_no_row(59, "Delete Cues when delete Cue Stacks"), yes_no_row(60, "Delete Cue Stacks on remove Playbacks"),
    yes_no_row(61, "Use first free Cues, Stacks, Palettes"), choice_row(62, "Copy mode (linked/unlinked)", copy_mode),
    choice_row(157, "Copy heads", copy_heads), yes_no_row(63, "Derive settings from previous Cue"),
    yes_no_row(64, "Hide Cue Store ids (Qids)"), yes_no_row(168, "Hide Vdims"),
    choice_row(65, "Expand Palettes to same head type", expand_palettes), yes_no_row(66, "Heads Moved Aside are unpatched"),
    section("Playback settings"),
    choice_row(67, "Grand master function", grand_master), choice_row(68, "Sub master function", sub_master),
    {69, setup_choice16, "Crossfade master function", list(crossfade_master)},
    choice_row(153, "Crossfade button function", crossfade_button), choice_row(70, "Split crossfade", split_crossfade),
    choice_row(71, "Crossfade controls Playback", crossfade_playback), choice_row(72, "Stomp playbacks", stomp),
    yes_no_row(73, "Intensity (HTP) FX can add,subtract"), choice_row(74, "Go reasserts channels", go_reasserts),
    yes_no_row(75, "Fader off zero reasserts channels"), yes_no_row(76, "Next Page changes to next used"),
    yes_no_row(77, "Current playback follows last touched"), choice_row(78, "Playbacks S + GO = PAUSE", s_go_pause),
    choice_row(79, "Tap to time buttons", tap_buttons), {80, setup_choice16, "Activate playbacks on start", list(activate_playbacks)},
    yes_no_row(81, "Playback Go/Pause use Exec Grid 1"), yes_no_row(154, "Run in Execute window"),
    section("Network settings"),
    typed(82, setup_ipv4, "IP address"), typed(83, setup_ipv4, "Subnet mask"), typed(90, setup_ipv4, "Gateway address"),
    yes_no_row(84, "Send to Applications on this PC"), choice_row(85, "Ethernet remote protocol", ethernet_remote),
    typed(86, setup_number, "Playback sync port"), choice_row(87, "Web server", web_server), typed(88, setup_number, "Web server port"),
    typed(178, setup_text, "Web server password"),
    typed(91, setup_ipv4, "Control net IP address"), typed(92, setup_ipv4, "Control net subnet mask"),
    choice_row(93, "Wireless mode", wireless_mode), typed(94, setup_ipv4, "Wireless IP address"),
    typed(95, setup_ipv4, "Wireless subnet mask"), typed(96, setup_number, "Wireless channel"),
    typed(97, setup_text, "Wireless SSID"), choice_row(98, "Wireless encryption", wireless_encryption), typed(99, setup_text, "Wireless key"),
    yes_no_row(152, "Wireless DHCP Server"), yes_no_row(154, "Android tethering support"),
    choice32_row(165, "OSC mode", osc_mode), typed(162, setup_number, "OSC tx port"), typed(163, setup_number, "OSC rx port"),
    typed(164, setup_ipv4, "OSC tx IP (0 = broadcast)"), typed(166, setup_number, "sACN transmit priority"),
    choice_row(173, "Remote tracker protocol", tracker_protocol), typed(174, setup_ipv4, "RDMNet IP address"),
    typed(175, setup_number, "RDMNet port"),
    section("Port settings"),
    choice_row(100, "Corvane Wings and Interfaces", wings_and_interfaces), choice_row(101, "Polvane mode", polvane_mode), choice_row(111, "Audio input", audio_input),
    typed(112, setup_number, "Audio min level"), typed(113, setup_number, "Audio max level"),
    choice_row(109, "Remote trigger type", trigger_type), choice_row(110, "Remote trigger action", trigger_action), choice_row(102, "Serial com port", serial_port),
    choice_row(103, "Serial baud rate", baud_rate), choice_row(104, "Serial parity", parity), choice_row(105, "Serial data bits", data_bits),
    choice_row(106, "Serial stop bits", stop_bits), choice_row(107, "Serial remote protocol", serial_remote), choice_row(108, "Serial touch monitor", touch_monitor),
    section("MIDI / Timecode settings"),
    choice_row(115, "Timecode frame type", timecode_frames), typed(116, setup_number, "Timecode continue frames"),
    typed(117, setup_number, "Timecode jump detect frames"), choice_row(118, "Timecode decode", timecode_decode),
    choice_row(119, "Timecode generation", timecode_generation), choice32_row(170, "Timecode backward jumps", backward_jumps),
    choice_row(120, "MIDI in type", midi_type), typed(121, setup_number, "MIDI in chan"), choice_row(122, "MIDI out type", midi_type),
    typed(123, setup_number, "MIDI out chan"), choice_row(124, "MIDI show control type", midi_show_control),
    section("Multiple console settings"),
    yes_no_row(125, "Enable remote control"), yes_no_row(126, "Enable remote access"),
    choice32_row(149, "Net session mode", net_session), typed(150, setup_signed, "Net session ID"),
    choice_row(151, "Playback sync slave mode", sync_slave_mode), choice_row(171, "Programmer sync mode", programmer_sync),
    {127, setup_choice16, "Hot takeover mode", list(hot_takeover)}, typed(129, setup_ticks, "Hot takeover detect time"),
    choice_row(128, "Hot takeover fade type", takeover_fade), typed(130, setup_ticks, "Hot takeover fade time"),
    choice_row(131, "Playback sync type", playback_sync), typed(132, setup_ipv4, "Playback sync IP"),
    {133, setup_choice16, "Show data sync type", list(show_sync)}, typed(134, setup_ipv4, "Show data sync IP"),
    typed(177, setup_text, "Remote allow list"),
    section("Hardware settings"),
    typed(135, setup_number, "Level above 0 to activate LTP"), typed(136, setup_number, "Hysteresis on fader / encoder moves"),
    choice_row(137, "Encoder damping", encoder_damping), choice32_row(138, "Touch screen", enabled_disabled), choice32_row(139, "Encoders", enabled_disabled),
    typed(140, setup_mask32, "Faulty faders mask"), {141, setup_choice16, "Power fail detection", list(enabled_disabled)},
    yes_no_row(176, "Allow remote Power off"),
    choice_row(142, "Screen save", enabled_disabled), choice_row(143, "Reduced rate output", output_rate),
    typed(144, setup_number, "Movie buffer frames (0=use default)"), typed(145, setup_number, "Debug mode (Must be 0)"),
    typed(146, setup_text, "Reserved"), {147, setup_choice16, "Standard logging", list(yes_no)},
    {148, setup_choice16, "Extended logging", list(no_yes)},
};

// The storage behind the entries: one slot per table index, the entry points at its member.
struct SettingSlot {
    // The members lie side by side and do not share memory. An entry uses the one that storage_for
    // picks for its type, and the rest stay zero.
    uint16_t u16;
    uint32_t u32;
    int32_t s32;
    float real;
    char text[setup_text_size];
};
// Indexed like setup_options, so titles and blank lines have a slot too, which stays unused.
SettingSlot settings_record[setup_option_count];

bool table_built = false;
// Null until a lister is registered; the console's address is then edited as plain text without a
// list.
LocalAddressLister local_address_lister = nullptr;
constexpr int listed_capacity = 32;
// Filled when an IPv4 option is edited and read later by listed_local_address, so an accepted
// address refers to the most recent such edit.
uint32_t listed_addresses[listed_capacity];
int listed_count = 0;

// raw_value and set_setup_value group the types in the same way. A type moved to another member
// here has to move in both of them, or its value would be read or written with the wrong width.
void* storage_for(SettingSlot& slot, uint16_t type) {
    // Bits above 0x1ff take no part in choosing the storage; the other switches on the type use
    // the same mask.
    switch (type & 0x1ff) {
        case setup_choice16: case setup_number: case setup_ticks: case setup_hex16: return &slot.u16;
        case setup_text: return slot.text;
        case setup_signed: return &slot.s32;
        case setup_choice_float: case setup_float: return &slot.real;
        // The remaining types, such as 32-bit lists, masks and IPv4 addresses, use the full 32
        // bits.
        default: return &slot.u32;
    }
}

void build_table() {
    // Set before any work, because the reset that follows looks options up by id, and these
    // lookups call ensure_table again. With the flag still down they would build the table a
    // second time.
    table_built = true;
    int index = 0;
    bool first = true;
    for (const Row& row : rows) {
        if (row.type == title) {
            // The blank line is an entry skipped without a name or storage. The first section
            // fills index 0 for its title and 1 to 14 for its options, so 15 stays blank and
            // "Programming settings" lands on 16.
            if (!first && index < setup_option_count) ++index;   // blank line closing the previous section
            first = false;
        }
        // Rows that no longer fit are dropped, so setup_option_count has to cover the rows and one
        // blank line between sections.
        if (index >= setup_option_count) break;
        SetupOption& o = setup_options[index];
        std::snprintf(o.name, sizeof o.name, "%s", row.name);
        // A title gets its name and nothing else. Without storage it is refused by the calls that
        // read, write or edit a value.
        if (row.type != title) {
            o.id = row.id;
            o.type = row.type;
            // The entry points into settings_record, so a reset can clear the values without
            // touching the table.
            o.value = storage_for(settings_record[index], row.type);
            o.choice_count = row.choices.count;
            o.choices = row.choices.choices;
        }
        ++index;
    }
    // The entries left over at the end are placeholders that lookups skip.
    for (int i = index; i < setup_option_count; ++i) setup_options[i].id = 65535;
}

void ensure_table() {
    if (!table_built) {
        // The order matters: the reset writes its defaults through the pointers that build_table
        // sets.
        build_table();
        reset_setup_values();
    }
}

// Rests on how the types are numbered: one that offers choices has its low four bits clear, and
// another has at least one of them set.
bool is_list_type(uint16_t type) { return (type & 0xf) == 0; }

// Reads an entry's value with its width.
uint32_t raw_value(const SetupOption& o) {
    // Titles and blank lines have no storage and read as 0.
    if (!o.value) return 0;
    switch (o.type & 0x1ff) {
        case setup_choice16: case setup_number: case setup_ticks: case setup_hex16: return *static_cast<uint16_t*>(o.value);
        // A stored -1 comes back as 0xffffffff; callers that show it cast it to int again.
        case setup_signed: return uint32_t(*static_cast<int32_t*>(o.value));
        case setup_choice_float: case setup_float: {
            // Returns the float's bit pattern and not its number: 1.0 comes back as 0x3f800000.
            // setup_float_value gives the number. memcpy is used because reading a float through a
            // uint32_t pointer would break the aliasing rules.
            uint32_t bits;
            std::memcpy(&bits, o.value, sizeof bits);
            return bits;
        }
        case setup_text: return 0;
        default: return *static_cast<uint32_t*>(o.value);
    }
}

// Finds the choice whose value is stored now. Without a match the position is 0, the same as for
// the first choice, so a caller that needs the difference has to test the returned pointer.
const SetupChoice* matching_choice(const SetupOption& o, int* index_out) {
    for (int i = 0; i < o.choice_count; ++i) {
        // Float lists are compared as numbers, since raw_value would supply the bit pattern: a
        // stored 2.0 matches the choice 2.
        bool match = (o.type & 0x1ff) == setup_choice_float
                         ? float(o.choices[i].value) == *static_cast<float*>(o.value)
                         : o.choices[i].value == raw_value(o);
        if (match) {
            if (index_out) *index_out = i;
            return &o.choices[i];
        }
    }
    if (index_out) *index_out = 0;
    return nullptr;
}

void format_ip(char* dst, size_t size, uint32_t ip) {
    // The lowest byte is printed first, as the addresses are packed elsewhere: 0x04030201 begins
    // with 1 and ends with 4.
    std::snprintf(dst, size, "%i.%i.%i.%i", int(ip & 0xff), int((ip >> 8) & 0xff), int((ip >> 16) & 0xff), int(ip >> 24));
}

bool is_secret(const SetupOption& o) { return setup_option_is_secret(o.id); }

bool usable(int index) {
    // Comes before the test, because the value pointers do not exist until the table is built.
    ensure_table();
    // The range is checked before the arrays are read. Titles, blank lines and leftover entries
    // fail for want of storage. Bit 0 of the hidden word shuts an option out of showing and
    // editing by index, while access by id still reaches it.
    return index >= 0 && index < setup_option_count && setup_options[index].value &&
           !(setup_option_hidden[index] & 1);
}

SetupOption* option_by_id(uint32_t id) {
    int index = setup_option_index(id);
    // Null for an unknown id, which callers have to check. Otherwise it points into the fixed
    // table and stays good.
    return index < 0 ? nullptr : &setup_options[index];
}

// The id-to-index map, first entry of an id wins.
int16_t index_of_id[65536];
// Nothing here rebuilds the map, so the ids in the table must not change after the first lookup.
bool index_built = false;

}  // namespace

SetupOption setup_options[setup_option_count];
uint32_t setup_option_hidden[setup_option_count];
SetupChoiceListEntry setup_choice_list[setup_option_count];
static int choice_list_count = 0;

void reset_setup_values() {
    // Calls build_table directly, because ensure_table would call this function again.
    if (!table_built) build_table();
    // Puts all options at 0 or at an empty text, which for a list means the choice with the value
    // 0. The three options set below start with something else.
    std::memset(settings_record, 0, sizeof settings_record);
    set_setup_text_value(opt_show_file_path, "show");
    set_setup_value(opt_sacn_priority, 100);
    set_setup_value(opt_colour_scheme, 1);
    // The writes above do not touch the logging options, so the zeroed values are passed on here.
    // They mean standard logging on and extended logging off.
    apply_setup_side_effects();
}

uint32_t setup_option_id(const char* name) {
    ensure_table();
    // The name must match exactly, including case. The first entry in display order wins, and 0
    // means that there is none.
    for (const SetupOption& o : setup_options)
        if (o.id && o.id != 65535 && o.value && std::strcmp(o.name, name) == 0) return o.id;
    return 0;
}

int setup_option_index(uint32_t id) {
    ensure_table();
    if (!index_built) {
        for (auto& v : index_of_id) v = -1;
        // Walks backwards so that a lower index overwrites a higher one, which is how the first
        // entry of an id wins. Index 0 can be left out because it holds the first section title.
        for (int i = setup_option_count - 1; i >= 1; --i) {
            uint32_t e = setup_options[i].id;
            if (e != 0 && e != 65535 && e < 65536) index_of_id[e] = int16_t(i);
        }
        index_built = true;
    }
    // 0 and 65535 mark entries that are no options. The bound also keeps the id inside the map.
    if (id == 0 || id >= 65535) return -1;
    return index_of_id[id];
}

int find_setup_option(uint32_t id, char* prompt_out, const SetupChoice** choices_out, uint16_t* count_out) {
    // The outputs are optional and are emptied before the lookup, so after a failure the caller
    // finds no prompt, no choices and a count of 0.
    if (prompt_out) prompt_out[0] = 0;
    if (count_out) *count_out = 0;
    if (choices_out) *choices_out = nullptr;
    SetupOption* o = option_by_id(id);
    if (!o) return 0;
    // The caller's buffer must hold 64 characters; a longer prompt is cut.
    if (prompt_out) std::snprintf(prompt_out, 64, "Set option %s", o->name);
    if (is_list_type(o->type)) {
        if (choices_out) *choices_out = o->choices;
        if (count_out) *count_out = o->choice_count;
    }
    return 1;
}

int setup_option_equals(uint32_t id, uint32_t value) {
    SetupOption* o = option_by_id(id);
    // An unknown id equals nothing, not even 0. For a float option the value to compare is its bit
    // pattern, and a text option compares as 0.
    return o && raw_value(*o) == value;
}

bool setup_tests_disabled() {
    // Looked up by name on the first call and kept. The option lists 0 as Enabled, so a stored 1
    // means that tests are disabled. If the name were not found, the answer would be false.
    static const uint32_t test_mode = setup_option_id("Test mode");
    return test_mode && setup_option_equals(test_mode, 1);
}

int format_setup_option(int index, char* dst) {
    // Emptied first, so a title, a hidden option or a bad index leaves an empty text along with
    // the result 0.
    dst[0] = 0;
    if (!usable(index)) return 0;
    const SetupOption& o = setup_options[index];
    // dst must hold at least 40 characters; longer labels and texts are cut.
    const size_t n = 40;
    const SetupChoice* c;
    switch (o.type & 0x1ff) {
        case setup_choice16:
        case setup_choice32:
            // A value outside the list is still shown, as a number cut to 16 bits: 70000 in a
            // 32-bit list appears as 4464.
            if ((c = matching_choice(o, nullptr)))
                std::snprintf(dst, n, "%s", c->label);
            else
                std::snprintf(dst, n, "%03d", int(raw_value(o) & 0xffff));
            break;
        case setup_choice_float:
            if ((c = matching_choice(o, nullptr)))
                std::snprintf(dst, n, "%s", c->label);
            else
                std::snprintf(dst, n, "%03d", int(*static_cast<float*>(o.value)));
            break;
        case setup_text:
            // A secret is never shown; only whether one is set.
            if (is_secret(o))
                std::snprintf(dst, n, "%s", static_cast<char*>(o.value)[0] ? "********" : "");
            else
                std::snprintf(dst, n, "%.39s", static_cast<char*>(o.value));
            break;
        case setup_number: std::snprintf(dst, n, "%03d", int(raw_value(o))); break;
        // Ticks are stored, but seconds with two decimals are shown.
        case setup_ticks: std::snprintf(dst, n, "%2.2fs", double(ticks_to_seconds(uint16_t(raw_value(o))))); break;
        case setup_hex16: std::snprintf(dst, n, "%04x", unsigned(raw_value(o))); break;
        case setup_signed: std::snprintf(dst, n, "%d", int(raw_value(o))); break;
        case setup_mask32: std::snprintf(dst, n, "%08x", unsigned(raw_value(o))); break;
        case setup_ipv4: format_ip(dst, n, raw_value(o)); break;
        case setup_float: std::snprintf(dst, n, "%.2f", double(*static_cast<float*>(o.value))); break;
        default: return 0;
    }
    return 1;
}

int get_setup_option_edit(int index, int* kind_out, char* prompt_out, const SetupChoice** choices_out,
                          uint16_t* count_out, uint32_t* current_out, char* text_out) {
    *kind_out = 0;
    // The outputs must all be valid pointers here. The prompt needs 64 characters and text_out
    // needs setup_text_size. The kind is 2 for a choice, 1 for numbers, times and addresses, and 0
    // for text and hexadecimal values.
    prompt_out[0] = 0;
    *choices_out = nullptr;
    *count_out = 0;
    *current_out = 0;
    text_out[0] = 0;
    if (!usable(index)) return 0;
    const SetupOption& o = setup_options[index];
    std::snprintf(prompt_out, 64, "Set \"%s\"", o.name);
    uint32_t v = raw_value(o);
    const size_t n = setup_text_size;
    switch (o.type & 0x1ff) {
        case setup_choice16:
        case setup_choice_float: {
            *kind_out = 2;
            *choices_out = o.choices;
            *count_out = o.choice_count;
            int i;
            // For a value outside the list i becomes 0, so the first choice is marked as current
            // while text_out still carries the real number.
            matching_choice(o, &i);
            *current_out = uint32_t(i);
            if ((o.type & 0x1ff) == setup_choice_float)
                std::snprintf(text_out, n, "%f", double(*static_cast<float*>(o.value)));
            else
                std::snprintf(text_out, n, "%03d", int(v));
            break;
        }
        case setup_choice32:
            // 32-bit lists hand over the stored value itself as the current choice.
            *kind_out = 2;
            *choices_out = o.choices;
            *count_out = o.choice_count;
            *current_out = v;
            std::snprintf(text_out, n, "%03d", int(v & 0xffff));
            break;
        case setup_text:
            *kind_out = 0;
            // A secret is typed afresh; its current value never reaches the command line.
            if (!is_secret(o)) {
                std::snprintf(text_out, n, "%.159s", static_cast<char*>(o.value));
                // Besides filling text_out, a plain text is put on the command line, where it can
                // be changed; no other type does this.
                set_command_line_text(text_out);
            }
            break;
        case setup_number: *kind_out = 1; std::snprintf(text_out, n, "%03d", int(v)); break;
        case setup_ticks: *kind_out = 1; std::snprintf(text_out, n, "%2.2fs", double(ticks_to_seconds(uint16_t(v)))); break;
        case setup_hex16: *kind_out = 0; std::snprintf(text_out, n, "%04x", unsigned(v)); break;
        case setup_signed: *kind_out = 1; std::snprintf(text_out, n, "%d", int(v)); break;
        case setup_mask32: *kind_out = 0; std::snprintf(text_out, n, "%08x", unsigned(v)); break;
        case setup_ipv4: {
            *kind_out = 1;
            // This text with kind 1 is the result for other addresses, and also when no lister is
            // set or it finds nothing.
            format_ip(text_out, n, v);
            // The console's own address is chosen from this computer's addresses, shown in the
            // shared list (no choice table).
            listed_count = 0;
            // The old list has been emptied by now, so after another address is edited
            // listed_local_address accepts nothing from it.
            if (o.id == opt_ip_address && local_address_lister) {
                // Keeps a negative or too large answer of the lister from being used as a count
                // for the fixed array.
                listed_count = std::clamp(local_address_lister(listed_addresses, listed_capacity), 0, listed_capacity);
                if (listed_count > 0) {
                    *kind_out = 2;
                    *count_out = uint16_t(listed_count);
                    // If the stored address is not among those listed, the current choice stays 0,
                    // the first one.
                    for (int i = 0; i < listed_count; ++i)
                        if (listed_addresses[i] == v) *current_out = uint32_t(i);
                }
            }
            break;
        }
        case setup_float: *kind_out = 1; std::snprintf(text_out, n, "%f", double(*static_cast<float*>(o.value))); break;
        default: return 0;
    }
    return 1;
}

int build_setup_choice_list() {
    ensure_table();
    choice_list_count = 0;
    for (const SetupOption& o : setup_options) {
        // Titles and blank lines have id 0 and the leftover entries 65535, so neither gets in, nor
        // does a type with bit 0 or bit 2 set. An entry adds one item at most, so the list fits
        // its array, which is as long as the table. Hidden options are included.
        if (o.id == 0 || o.id == 65535 || (o.type & 0x5)) continue;
        SetupChoiceListEntry& e = setup_choice_list[choice_list_count++];
        e.id = o.id;
        std::snprintf(e.name, sizeof e.name, "%s", o.name);
    }
    return choice_list_count;
}

uint32_t setup_value(uint32_t id) {
    SetupOption* o = option_by_id(id);
    // An unknown id reads as 0 and cannot be told from a stored 0. Float options come back as bits
    // and text options as 0.
    return o ? raw_value(*o) : 0;
}

float setup_float_value(uint32_t id) {
    SetupOption* o = option_by_id(id);
    if (!o || !o->value) return 0;
    uint16_t t = o->type & 0x1ff;
    // Other types are converted from their whole number, so a stored 25 gives 25.0.
    return (t == setup_float || t == setup_choice_float) ? *static_cast<float*>(o->value) : float(raw_value(*o));
}

const char* setup_text_value(uint32_t id) {
    SetupOption* o = option_by_id(id);
    // Points at the live storage, so a later write or a reset changes the text the caller holds.
    // An unknown id or another type gives an empty string instead of null.
    return (o && o->value && (o->type & 0x1ff) == setup_text) ? static_cast<char*>(o->value) : "";
}

void set_setup_value(uint32_t id, uint32_t value) {
    SetupOption* o = option_by_id(id);
    if (!o || !o->value) return;
    switch (o->type & 0x1ff) {
        // These options keep the low 16 bits: 65537 would be stored as 1.
        case setup_choice16: case setup_number: case setup_ticks: case setup_hex16:
            *static_cast<uint16_t*>(o->value) = uint16_t(value);
            break;
        // A text option ignores a number; set_setup_text_value is the way to write it.
        case setup_text: return;
        case setup_signed: *static_cast<int32_t*>(o->value) = int32_t(value); break;
        // Takes the number itself, so 2 is stored as 2.0, while setup_value would return the bit
        // pattern of that float.
        case setup_choice_float: case setup_float: *static_cast<float*>(o->value) = float(value); break;
        default: *static_cast<uint32_t*>(o->value) = value;
    }
    // The logging code is handed these two settings and does not look them up here, so it has to
    // be told. The call reads them back from the table, which is why the value is stored first.
    if (id == opt_standard_logging || id == opt_extended_logging) apply_setup_side_effects();
}

void set_setup_float_value(uint32_t id, float value) {
    SetupOption* o = option_by_id(id);
    if (!o || !o->value) return;
    // For an option that is not a float the fraction is dropped and set_setup_value takes over,
    // with its 16-bit limit and its effect on logging. Such a value has to be zero or more, as it
    // is converted to an unsigned number.
    uint16_t t = o->type & 0x1ff;
    if (t == setup_float || t == setup_choice_float)
        *static_cast<float*>(o->value) = value;
    else
        set_setup_value(id, uint32_t(value));
}

void set_setup_text_value(uint32_t id, const char* text) {
    SetupOption* o = option_by_id(id);
    if (!o || !o->value || (o->type & 0x1ff) != setup_text) return;
    // A null text is stored as an empty one, and a text that is too long is cut to leave room for
    // the NUL.
    std::snprintf(static_cast<char*>(o->value), setup_text_size, "%s", text ? text : "");
    // Passes on the stored text and not the argument, so the folder in use agrees with the table
    // even when the text was cut.
    if (id == opt_show_file_path) set_show_folder_setting(QString::fromUtf8(static_cast<char*>(o->value)));
}

// This option lists 0 as Yes, so logging is on in a zeroed record.
bool standard_logging_on() { return setup_value(opt_standard_logging) == 0; }
// Here 1 is Yes, the opposite of standard logging.
bool extended_logging_on() { return setup_value(opt_extended_logging) == 1; }

void apply_setup_side_effects() {
    // Both settings are read from the table, so a caller that changes the storage by some other
    // way has to call this afterwards.
    set_log_options(standard_logging_on(), extended_logging_on());
    set_show_folder_setting(QString::fromUtf8(setup_text_value(opt_show_file_path)));
}

// Passing null turns the list of addresses off again.
void set_local_address_lister(LocalAddressLister lister) { local_address_lister = lister; }

bool listed_local_address(const char* text, uint32_t* address) {
    if (!text || !*text || !address) return false;
    uint64_t n = 0;
    for (const char* p = text; *p; ++p) {
        // The text is the 32-bit address written as one decimal number, so a dot, a sign or a
        // space makes it invalid.
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + uint64_t(*p - '0');
        // Tested after each digit, so n is below 2^32 before it is multiplied again and a long row
        // of digits cannot overflow it.
        if (n > 0xffffffffu) return false;
    }
    // Only an address from the current list is accepted. If none matches, *address keeps its old
    // value.
    for (int i = 0; i < listed_count; ++i)
        if (listed_addresses[i] == uint32_t(n)) return *address = uint32_t(n), true;
    return false;
}

bool setup_option_is_secret(uint32_t id) {
    // Both the display and the edit ask here before they show a text, so a new secret option has
    // to be added to this line to be masked.
    return id == opt_wireless_key || id == opt_web_server_password;
}

bool prompt_asks_for_secret(const char* prompt) {
    if (!prompt) return false;
    // A prompt with this word in it counts in upper or lower case, whether or not it comes from
    // the setup options.
    if (strcasestr(prompt, "password")) return true;
    // Needed for secrets whose names lack that word, such as the wireless key. A setup prompt
    // comes from get_setup_option_edit, which has built the table, so the names are there by then.
    for (const SetupOption& o : setup_options) {
        if (!setup_option_is_secret(o.id)) continue;
        char asked[64];
        // Must give the same text as the prompt in get_setup_option_edit, including the cut at 64
        // characters, or the prompt for a secret would not be recognised.
        std::snprintf(asked, sizeof asked, "Set \"%s\"", o.name);
        if (std::strcmp(prompt, asked) == 0) return true;
    }
    return false;
}
