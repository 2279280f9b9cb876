#pragma once
// The remote trigger (a contact input or MIDI clock) runs one configured playback action.
#include <cstdint>

struct RemoteTriggerState {
    uint32_t count = 0;
    bool seen = false;
    uint32_t midi_beat_counter = 0;
};
extern RemoteTriggerState remote_trigger;

// value's low byte is the input's state; second only goes to the trace.
int handle_remote_key(uint32_t value, uint32_t second);
