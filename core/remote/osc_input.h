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

// Feedback of the main playbacks (1-10) as "/pb/N,level": only changes, or everything once when
// switched on (at most once a second).
struct OscFeedback {
    bool exec_on = false;
    bool playback_on = false;
    uint32_t last_mode_tick = 0;
    bool mode_set_before = false;
    int32_t playback_levels[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
extern OscFeedback osc_feedback;
void set_osc_feedback_mode(bool exec_on, bool playback_on);
void send_playback_feedback(bool all);
void note_playback_level(int playback);
void osc_feedback_tick();

// The whole stage: receive, then feedback.
int run_osc_stage();
