#pragma once
// E1.31 (streaming ACN) data packets as byte buffers: builder and checked parser, no state.
#include <cstddef>
#include <cstdint>

constexpr uint16_t sacn_port = 5568;
constexpr size_t sacn_packet_size = 638;
constexpr size_t sacn_min_packet = 125;

// Writes a flags-and-length field keeping the flag bits 4-6 of `flags`; two bytes below 4096,
// else three with bit 7 set. With count_self the field's own size is added to the length.
size_t encode_acn_flags_length(uint8_t* out, uint8_t flags, uint32_t length, bool count_self);

// "Keldwy", 0x40 0x00 0x80 0x00, the four bytes of the IP address, 0x00 0x00.
void build_acn_component_id(uint8_t (&cid)[16], uint32_t ip_address);

// The multicast group of a universe number, network byte order; 0 above 63999.
uint32_t sacn_multicast_group(uint32_t universe_number);

size_t build_sacn_packet(uint8_t (&out)[sacn_packet_size], const uint8_t (&cid)[16], uint8_t priority,
                         uint8_t sequence, uint16_t universe_number, const uint8_t* slots);

struct SacnPacketView {
    uint8_t cid[16];
    char source_name[64];
    uint8_t priority;
    uint8_t sequence;
    uint8_t options;
    uint8_t start_code;
    uint16_t universe;
    uint16_t slot_count;      // property value count - 1, never more than the datagram holds
    const uint8_t* slots;
};
constexpr uint8_t sacn_option_preview = 0x80;
constexpr uint8_t sacn_option_terminated = 0x40;

// False for anything that is not a well-formed E1.31 data packet: short datagrams, wrong
// identifiers or vectors, or lengths that point past the datagram.
bool parse_sacn_packet(const uint8_t* data, size_t length, SacnPacketView& out);
// Whether a parsed packet carries levels: START code 0, not preview data, not a stream end.
bool sacn_packet_has_levels(const SacnPacketView& p);
