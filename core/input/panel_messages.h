#pragma once
// The board poll: every base-task pass reads the front panel's serial link, the on-screen panel's
// link and the USB device rows, frames their bytes (a byte below 0x80 opens a message, bytes with
// bit 7 set carry its data) and turns the messages into input: keys, faders, encoders, touches,
// identities, power and MIDI.
#include <cstdint>

// The base-task stage "check board": the serial link, the on-screen panel, then the USB rows.
void check_board();
void check_main_board();
// Reads one USB row until a read returns nothing and handles its messages.
void poll_panel_device(int row);

// The delta to report for a turn of encoder n, faster turns counting more.
int32_t accelerate_encoder(uint32_t encoder, int32_t delta);

// 0x02, a pause and the enable mask on the serial link: the front panel starts again.
void restart_front_panel_link();
// The hard-reset sequence twice on the serial link; the link repeats it every second until the
// front panel says hello.
void send_front_panel_hard_reset();

// Framing, encoder, power and serial-link state back to their start (core start and tests).
void reset_panel_message_state();
