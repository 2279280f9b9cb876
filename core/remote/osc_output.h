#pragma once
// Sending OSC: the one OSC socket, bound to the receive port, and the transmit address settings
// ("OSC mode" bit 0, "OSC tx port", "OSC tx IP", 0 meaning the own network's broadcast).
#include <cstddef>

// True when this console is not another's client and OSC transmit is on with a port set.
bool osc_transmit_enabled();
// Opens the socket, or keeps the open one while the receive port and own address are unchanged.
bool open_osc_socket();
void close_osc_socket();
// The open socket's descriptor, 0 when closed (the receiver reads it).
int osc_socket_handle();
// One datagram to the transmit address; false when nothing could be sent.
bool send_osc_datagram(const void* data, size_t length);
// Builds the message from its text form and sends it: 1 when sent, 0 when the text is not a
// message (logged) or transmit is off.
int send_osc_text(const char* text);
