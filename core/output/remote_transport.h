#pragma once
// The transport of the remote-control text protocol and playback sync: one UDP socket on the
// "Playback sync port", an outgoing buffer that gathers small messages into one datagram, and the
// optional 10-byte "ATOV" frame with its sequence bytes. GUI thread only.
//
// Remote control changes the show, so the port stays closed until "Ethernet remote protocol" is
// set, datagrams are taken only in a receiving mode, and only from the "Playback sync IP" sender.
#include <cstddef>
#include <cstdint>

constexpr size_t remote_buffer_size = 1000;
constexpr size_t remote_payload_max = 990;
constexpr size_t remote_frame_header_size = 10;

// "Ethernet remote protocol": 1 receive, 2 send, 3 both; bit 15 without the frame header.
constexpr uint32_t remote_mode_receive = 1, remote_mode_send = 2, remote_mode_no_header = 0x8000;

struct RemoteTransport {
    int socket = 0;
    uint16_t bound_port = 0;
    uint8_t outgoing[remote_buffer_size] = {};
    size_t fill = 0;
    uint16_t send_sequence = 0;
    uint8_t last_received_sequence = 0;
    bool loopback_test = false;   // takes the console's own datagrams too
};
extern RemoteTransport remote_transport;

// 1 when the socket is open on the current port; 0 when the protocol is off or the bind failed.
int open_remote_udp_port();
void close_remote_udp_port();
// One datagram to the console's network broadcast address; 1 when it could be sent.
int send_remote_datagram(const void* payload, size_t length);
// 0 when the message was dropped (1000 bytes or more).
int queue_remote_bytes(const void* data, size_t length);
int flush_remote_bytes();
// The payload of one waiting datagram from an obeyed sender, or 0; the sender's address and port
// when asked for.
// Reads up to count waiting datagrams without taking them, each sender's refusal logged once
// with the reason; the number read. A console that takes no remote text now still empties its
// port, so nothing waits there to act later.
int discard_remote_datagrams(int count, const char* reason);
int receive_remote_datagram(void* buffer, size_t limit, uint32_t* source = nullptr, uint16_t* source_port = nullptr);

// Builds the frame around a payload of at most remote_payload_max bytes; returns its size.
size_t build_remote_frame(uint8_t* out, const void* payload, size_t length, uint8_t sequence, uint8_t last_received);
// The payload of a framed datagram: false without the magic or with a length of 990 or more.
bool read_remote_frame(const uint8_t* data, size_t length, const uint8_t*& payload, size_t& payload_length,
                       uint8_t& sequence);
