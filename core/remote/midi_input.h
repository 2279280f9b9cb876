#pragma once
// MIDI into the console: the MIDI map file that turns notes, controllers and program changes into
// remote text, MIDI Show Control cues, MIDI timecode quarter frames and clocks, and the status
// text of the last message and the timecode. GUI thread (the input-event drain).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t midi_pattern_max = 20;
constexpr size_t midi_template_size = 40;
constexpr size_t last_midi_message_max = 99;

struct MidiMapEntry {
    uint16_t pattern_length = 0;
    uint8_t pattern[midi_pattern_max] = {};
    char command[midi_template_size] = {};
};

struct LastMidiMessage {
    uint8_t bytes[last_midi_message_max] = {};
    uint16_t length = 0;
};
extern LastMidiMessage last_midi_message;

// One line of a map file (without its line feed).
MidiMapEntry parse_midi_map_line(const char* line, size_t length);
// The map in use, one entry per line of the first map file found, in one block of the show
// memory; entries null until loaded.
struct MidiMapTable {
    MidiMapEntry* entries = nullptr;
    uint32_t count = 0;
};
extern MidiMapTable midi_map_table;
// 1 when a map file was read.
int load_midi_table();
// Forgets the loaded map (tests; a program reads it once).
void reset_midi_map();
// Whether the entry's pattern matches the message (note patterns on every channel).
bool midi_entry_matches(const MidiMapEntry& entry, const uint8_t* bytes, size_t length);
// The entry's command with its byte references (%0, %1, ...) filled in.
std::string expand_midi_template(const char* command, const uint8_t* bytes, size_t length);

// A received MIDI message (channel 1-16, 0 from the typed test): 1 handled, 0 ignored.
int handle_midi_input(uint32_t channel, const uint8_t* bytes, size_t length);

// The service test command's typed MIDI message: decimal numbers, each ended by a comma, a blank
// or a NUL (a number with none after it is dropped; two separators give a 0 byte), at most 220
// bytes, handled as a message on channel 0. Always 1.
int handle_midi_test_text(const char* text, size_t length);

// A MIDI Show Control message without its leading 0xF0: 1 when a cue of a stack was addressed.
int handle_msc_input(const uint8_t* bytes, size_t length);
// The service test command's typed MSC message: pairs of hexadecimal characters (others count 0),
// at most 220 bytes, handled as a received MSC message. Always 1.
int handle_msc_test_text(const char* text, size_t length);
// Cue number and cue list of an MSC body; numbers above the tables are returned as read.
int parse_msc_cue_numbers(const uint8_t* bytes, size_t length, float& cue, float& list);

// Quarter frames: false when the status is not 0xF1. A complete, valid time sets the timecode.
bool decode_mtc_quarter_frame(uint8_t status, uint8_t data);
void reset_mtc_decoder();
// A timing clock standing in for the remote trigger contact: 1 for 0xF8.
int handle_midi_clock(uint8_t status);

// "Rx 903c64", "NON 60 100", "MSC ..." or "No map file" (out at least 32 bytes); out is left as
// it is when no message arrived.
void format_last_midi_message(char* out, size_t size);
// The timecode and MIDI part of the status line (out at least 200 bytes).
void format_timecode_status(char* out, size_t size);
