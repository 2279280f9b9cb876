#pragma once
// The remote text language: decimal fields separated by commas and ended by a command letter
// ("5G", "3,80L", "1,2,3J"). Every outside control of the console ends here: the remote UDP
// port, the serial port, OSC, MIDI map entries, automations and the typed test command. GUI thread.
#include <cstddef>
#include <cstdint>

constexpr int remote_field_max = 20;
constexpr size_t osc_remote_text_max = 101;

struct RemoteCommand {
    char letter = 0;   // upper case
    uint32_t fields[remote_field_max] = {};
    int count = 0;
};

// Reads commands one byte at a time, so a serial line can carry a command across reads. Field
// values saturate at the largest 32-bit value, a 21st and later field is dropped.
struct RemoteTextReader {
    uint32_t fields[remote_field_max] = {};
    int count = 0;
    uint32_t value = 0;
    size_t pending = 0;   // bytes taken since the last letter
    // True when the byte completes a command, which is then in out.
    bool take(uint8_t byte, RemoteCommand& out);
    void clear() { *this = RemoteTextReader{}; }
};

using RemoteCommandSink = void (*)(const RemoteCommand& command, void* context);
// Every command of the buffer in order; bytes after the last letter are dropped. Returns the count.
int read_remote_commands(const char* text, size_t length, RemoteCommandSink sink, void* context);

// The stricter reading of OSC text: stops at a NUL, after 101 characters, at a comma that would
// start a 21st field, or at any byte that is not a digit, comma or letter. A letter with no digit
// since the previous one carries one field less (G alone has none). True when it reached the NUL.
bool read_osc_remote_commands(const char* text, RemoteCommandSink sink, void* context);

// Executes one command (letters below in remote_text.cpp); other letters are ignored.
void execute_remote_command(const RemoteCommand& command);
// The H command: fields[0] selects the function, count includes it.
void execute_remote_h_command(const uint32_t* fields, int count);
// Parses and executes the buffer; returns 1.
int parse_remote_text(const char* text, size_t length);
// A NUL-terminated command text (MIDI map commands, typed remote commands): every command in it
// runs in turn.
void run_remote_command_text(const char* text);
// The OSC form; 1 when the whole text was read.
int run_osc_remote_text(const char* text);

// Playback indexes 0-201 may be driven from outside.
bool remote_playback_allowed(uint32_t index);

