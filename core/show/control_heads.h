#pragma once
// Heads that drive the console itself: a "generic" "cvlamps" head whose levels light the panel
// lamps, and "generic" "cvmidi" heads whose first three levels go out of the panel modules as a
// MIDI message whenever they change. GUI thread only.
#include <cstdint>

// The level the engine sends on channel ch (1-based), 0 outside the show's channels.
uint8_t control_head_level(uint32_t ch);

// The first channel of the first patched "cvlamps" head, 0 when there is none.
extern uint32_t lamp_control_channel;
void find_lamp_control_head();

struct ChannelSlot;

// A patched "cvmidi" head: the channel slot of its first channel, by number (the slot table may be
// reallocated between rebuilds), and the last levels seen on its first three channels.
struct MidiOutHead {
    MidiOutHead* next = nullptr;
    uint32_t slot;
    int32_t status, data1, data2;
    // Stores the slot and the head's current levels.
    explicit MidiOutHead(const ChannelSlot* head);
    // Reads the levels; when any changed, stores them and sends their message (when there is one).
    void send_if_changed(int (*send)(const uint8_t* bytes, int length));
};

// The MIDI heads in patched-list order, their count and the head the rotating scan stands at.
struct MidiOutHeadList {
    MidiOutHead* first = nullptr;
    uint32_t count = 0;
    MidiOutHead* cursor = nullptr;
};
extern MidiOutHeadList midi_out_heads;

// Rebuilt after every patch change: one entry per patched "cvmidi" head of three or more channels,
// starting from the levels the head has now, so nothing is sent for levels already standing.
void rebuild_midi_out_heads();
uint32_t midi_out_head_count();
// The message for levels status, data1 and data2: its length (1 to 3), 0 when none is sent.
int midi_out_message(uint8_t status, uint8_t data1, uint8_t data2, uint8_t* out);
// One base-task pass: up to 10 heads from the one after the cursor, the next ones on the following
// pass. Nothing while the
// MIDI output setting is 0; send gets each message for the panel modules.
void send_midi_out_heads(uint16_t midi_output_setting, int (*send)(const uint8_t* bytes, int length));
