#pragma once
// The console's one MIDI input port: chosen by name (remembered in the console settings), opened
// by the first port whose name begins with it, reopened after the device went away, and polled
// into the console's MIDI and MSC input events. GUI thread; the MIDI library's own thread only
// fills its queue.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

// The program's one MIDI input object ("RtMidi Input Client", queue limit 100), made on first use,
// and its output twin ("RtMidi Output Client"), made with it; no output port is opened.
extern std::unique_ptr<RtMidiIn> midi_input_device;
extern std::unique_ptr<RtMidiOut> midi_output_device;

constexpr int midi_queue_limit = 100;
constexpr int midi_messages_per_poll = 50;
constexpr unsigned midi_reopen_polls = 50;

// The bytes the MIDI library hands over, split into whole messages: a status byte always starts a
// new one, so a note after a system exclusive that never ended is not lost inside it; real-time
// bytes come out on their own; data bytes after a channel message repeat its status; incomplete
// messages are dropped.
void split_midi_bytes(const uint8_t* bytes, size_t count, const std::function<void(const uint8_t*, size_t)>& take);
// The length of a message with this status (1 for system exclusive and real-time), 0 for a data byte.
size_t midi_message_length(uint8_t status);

int midi_input_port_count();
std::vector<std::string> list_midi_input_ports();
// 0 opened, 1 none chosen (-1 or past the ports), 2 the open failed.
int open_midi_input(int index);
// 0 opened; non-zero when no port begins with the name or the open failed (a reopen is then due).
int open_midi_input_by_name(const std::string& name);
int open_saved_midi_input();
int midi_input_index();
bool midi_input_is_open();
const std::string& midi_device_name();
// Base-task stage "check external midi": true when it stopped on an empty queue or after 50
// messages (the stage then runs it again).
bool poll_midi_input();
// Back to the state at start (tests): the input object and its port gone, nothing chosen.
void reset_midi_port();
