#pragma once
// Sending OSC: the one OSC socket, bound to the receive port, and the transmit address settings
// ("OSC mode" bit 0, "OSC tx port", "OSC tx IP", 0 meaning the own network's broadcast).
#include <cstddef>
#include <cstdint>

// True when this console is not another's client and OSC transmit is on with a port set.
bool osc_transmit_enabled();
// The one OSC socket: it receives and sends, bound to the receive port.
class OscSocket {
public:
    // Opens the socket, or keeps the open one while the receive port and own address are
    // unchanged; true when it is usable.
    bool open();
    void close();
    // One datagram to the transmit address; false when nothing could be sent.
    bool send(const void* data, size_t length);
    // The open socket's descriptor, 0 when closed (the receiver reads it).
    int handle() const { return socket; }

private:
    int socket = 0;
    uint16_t port = 0;
    uint32_t own_address = 0;
};
// Made on first use, never destroyed.
OscSocket& osc_socket();
// Builds the message from its text form and sends it (OscTextMessage): 1 when built and handed
// to the socket, 0 when the text is not a message (logged) or transmit is off.
int send_osc_text(const char* text);
