#pragma once
// OSC received: the console's address table turned into remote text, exec-item presses and MIDI
// events, and the feedback of the main playbacks' levels to the OSC transmit address. GUI thread,
// base-task stage "osc".
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/remote/osc_message.h"

constexpr size_t osc_datagram_max = 2048;
constexpr int osc_datagrams_per_pass = 200;

// True when this console is not another's client, "OSC mode" has its receive bit and a port.
bool osc_receive_enabled();
// Reads every waiting datagram from trusted senders and dispatches its messages; the count.
int receive_osc();
// Non-zero when the address was one of the console's.
int dispatch_osc_message(OscMessage& message);
// Presses the exec item an OSC address names: grid by number, or by name when grid_number is 0;
// item by index (row 0), by column of row, or by name when both are 0. The first argument says
// how (a level for a fader item, on/off for a latching one). True when handled.
bool osc_exec_item(OscMessage& message, uint32_t grid_number, const std::string& grid_name, uint32_t row,
                   uint32_t item, const std::string& item_name);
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
class OscFeedback {
public:
    // Every pass of the stage: the changes, while transmit is on.
    void tick();
    void send_exec_feedback(bool all);
    void send_playback_feedback(bool all);
    void set_mode(bool exec_on, bool playback_on);
    // An item the console itself just pressed for OSC: its cached value follows, so it is not echoed.
    void note_exec_item(uint16_t grid, uint32_t item);
    void note_playback_level(int playback);
    // Forgets the feedback state (show load, tests).
    void reset();
    bool exec_on() const { return exec; }
    bool playback_on() const { return playback; }

private:
    OscExecSlot* exec_slot(uint32_t grid, uint32_t item);
    bool exec = false;
    bool playback = false;
    uint32_t last_mode_tick = 0;
    bool mode_set_before = false;
    int32_t playback_levels[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    OscExecSlot* exec_slots = nullptr;   // osc_feedback_grids x osc_feedback_items, made on first use
};
// Made on first use.
OscFeedback& osc_feedback();
// The feedback value of an item of types 1-8 (macro to position palette); false for others.
bool exec_item_feedback_value(uint16_t grid, uint32_t item, int32_t& value, float& fraction);
// The whole stage: receive, feedback, then the OSC heads.
int run_osc_stage();
