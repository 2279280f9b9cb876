#pragma once
// OSC received: the console's address table turned into remote text, exec-item presses and MIDI
// events, and the feedback of the main playbacks' levels to the OSC transmit address. GUI thread,
// base-task stage "osc".
#include <cstddef>
#include <cstdint>

#include "core/remote/osc_message.h"

constexpr size_t osc_datagram_max = 2048;
constexpr int osc_datagrams_per_pass = 200;

// True when this console is not another's client, "OSC mode" has its receive bit and a port.
bool osc_receive_enabled();
// Reads every waiting datagram from trusted senders and dispatches its messages; the count.
int receive_osc();
// Non-zero when the address was one of the console's.
int dispatch_osc_message(OscMessage& message);
// Handles one received datagram (a message or a bundle); the number of messages handled.
int dispatch_osc_datagram(const uint8_t* data, size_t length);

// The on state of exec item `item` (1-based) of grid as its type's store window marks it: value 1
// or 0 and fraction 1.0 or 0.0, or for a fader cue stack or cue its level (0-256) and level / 256.
// False for a type without a store window. The console fills this in; without it no item has a
// state.
using OscExecStateSource = bool (*)(uint16_t grid, uint32_t item, int32_t* value, float* fraction);
void set_osc_exec_state_source(OscExecStateSource source);

constexpr uint32_t osc_feedback_grids = 10, osc_feedback_items = 1600;

// One exec item's last sent feedback: which item it was, and its value.
struct OscExecSlot {
    const void* item = nullptr;
    int32_t value = 0;
};

// Feedback of exec items (grids 1-10, "/exec/G/I,value") and of the main playbacks (1-10,
// "/pb/N,level"): only changes, or everything once when switched on (at most once a second).
struct OscFeedback {
    bool exec_on = false;
    bool playback_on = false;
    uint32_t last_mode_tick = 0;
    bool mode_set_before = false;
    int32_t playback_levels[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    OscExecSlot* exec_slots = nullptr;   // osc_feedback_grids x osc_feedback_items, made on first use
};
extern OscFeedback osc_feedback;
void set_osc_feedback_mode(bool exec_on, bool playback_on);
// The feedback value of an item of types 1-8 (macro to position palette); false for others.
bool exec_item_feedback_value(uint16_t grid, uint32_t item, int32_t& value, float& fraction);
void send_exec_feedback(bool all);
void send_playback_feedback(bool all);
// An item the console itself just pressed for OSC: its cached value follows, so it is not echoed.
void note_exec_item(uint16_t grid, uint32_t item);
void note_playback_level(int playback);
void osc_feedback_tick();
// Forgets the feedback state (show load, tests).
void reset_osc_feedback();

// The whole stage: receive, feedback, then the OSC heads.
int run_osc_stage();
