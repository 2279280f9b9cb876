#pragma once
// The remote text language on the wire: datagrams on the remote UDP port and the bytes of the
// serial port, and the messages this console sends back (name replies, DBO). GUI thread.
#include <cstddef>
#include <cstdint>

constexpr int remote_datagrams_per_pass = 30;

// "Ethernet remote protocol" receive and transmit bits, "Serial remote protocol" likewise.
bool remote_udp_receive_on();
bool serial_remote_receive_on();

// Base-task stage "remote ethernet": flushes what is queued, then executes up to 30 datagrams from
// obeyed senders. Returns the number of datagrams executed.
int receive_remote_commands();
// The remote text part of the serial-port tick: the bytes waiting on the serial port feed one
// reader that keeps a command that is split across reads.
int receive_serial_remote_commands();
// Forgets a partly read serial command (the port was reopened).
void reset_serial_remote_reader();

// One outgoing message: to the serial port with its transmit bit, queued for UDP with its (or
// for playback sync). A playback message is not sent while commands received over UDP are
// executed, nor written back to the serial line while that line's commands are.
int send_remote_text(const char* text, size_t length, bool playback_message);
// The level, level-and-activate and release messages note when they went out; for a second after,
// a slave under multi control in a net session ignores the playback status (H 70) it hears.
void note_playback_message_sent();
bool playback_status_held_back();
// "2,%iV" and "3,%iV": the DBO and the add/swap state to the synchronised consoles.
int send_remote_dbo(bool on);
int send_remote_swap(bool on);
