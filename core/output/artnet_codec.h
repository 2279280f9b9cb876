#pragma once
// Art-Net packets as byte buffers: builders and checked parsers, no sockets and no state.
#include <cstddef>
#include <cstdint>

constexpr uint16_t artnet_port = 6454;
// Every packet begins with it, the opcode (low byte first) follows.
constexpr char artnet_id[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr uint16_t artnet_op_poll = 0x2000;
constexpr uint16_t artnet_op_poll_reply = 0x2100;
constexpr uint16_t artnet_op_dmx = 0x5000;
constexpr uint16_t artnet_op_tod_data = 0x8100;
constexpr uint16_t artnet_op_rdm = 0x8300;
constexpr uint16_t artnet_op_timecode = 0x9700;
constexpr uint16_t artnet_op_console_request = 0x2050;
constexpr uint16_t artnet_op_console_reply = 0x2051;
constexpr uint16_t artnet_op_console_command = 0x2060;

constexpr size_t artnet_dmx_size = 530;
constexpr size_t artnet_poll_size = 14;
constexpr size_t artnet_poll_reply_size = 422;
constexpr size_t artnet_timecode_size = 20;
constexpr size_t artnet_console_request_size = 32;
constexpr size_t artnet_console_reply_size = 260;
constexpr size_t artnet_command_text_max = 1000;
constexpr size_t artnet_command_max_size = 40 + artnet_command_text_max;

// Identity codes every ArtPollReply carries.
constexpr uint16_t artnet_oem_code = 0x00FF;     // "unknown OEM" code
constexpr uint16_t maker_esta_code = 0x7FF0;     // ESTA prototype / experimental range

// Offsets of the ArtPollReply fields the node list reads.
namespace poll_reply {
constexpr size_t address = 10;
constexpr size_t net_switch = 18;
constexpr size_t sub_switch = 19;
constexpr size_t esta = 24;
constexpr size_t short_name = 26;
constexpr size_t long_name = 44;
constexpr size_t num_ports = 172;   // two bytes, the count in the low byte at 173
constexpr size_t port_types = 174;
constexpr size_t sw_out = 190;
constexpr size_t bind_index = 211;
}  // namespace poll_reply

// What ArtPollReply says about the console's first four ports.
struct ArtnetPortSwitches {
    uint8_t output[4];   // sub-net x 16 + universe nibble of the output address
    uint8_t input[4];
};

size_t build_artnet_dmx(uint8_t (&out)[artnet_dmx_size], const uint8_t* slots, uint16_t port_address,
                        uint8_t physical, uint8_t sequence);
size_t build_artnet_poll(uint8_t (&out)[artnet_poll_size]);
size_t build_artnet_poll_reply(uint8_t (&out)[artnet_poll_reply_size], uint32_t own_address,
                               const ArtnetPortSwitches& ports);
// time = seconds x 100 + frames; type 0 EBU 25, 1 SMPTE 30, 2 NTSC 30, 3 Film 24.
size_t build_artnet_timecode(uint8_t (&out)[artnet_timecode_size], uint32_t time, int type);
size_t build_artnet_console_request(uint8_t (&out)[artnet_console_request_size], const uint32_t (&words)[5]);
size_t build_artnet_console_reply(uint8_t (&out)[artnet_console_reply_size], const uint8_t (&reply)[248]);
// The text is cut to 1000 bytes; returns 40 + its length.
size_t build_artnet_command(uint8_t (&out)[artnet_command_max_size], uint16_t command, uint32_t value,
                            const char* text);

// The opcode of an Art-Net datagram, or 0 when it is not one (too short or wrong identifier).
uint16_t artnet_opcode(const uint8_t* data, size_t length);

struct ArtnetDmxView {
    uint16_t port_address;
    uint16_t length;        // the length field as sent
    const uint8_t* slots;
    uint16_t slot_count;    // what may be copied: at most 512 and what the datagram holds
};
// An ArtDmx needs its full 18-byte header; false for anything shorter or another opcode.
bool parse_artnet_dmx(const uint8_t* data, size_t length, ArtnetDmxView& out);

struct ArtnetTimecode {
    uint8_t frames, seconds, minutes, hours, type;
};
bool parse_artnet_timecode(const uint8_t* data, size_t length, ArtnetTimecode& out);
// frames + seconds x 100 + minutes x 6000 + hours x 360000
uint32_t artnet_timecode_value(const ArtnetTimecode& t);

struct ArtnetCommandView {
    uint16_t command;
    uint32_t value;
    const char* text;
    size_t text_length;     // cut to the length field, the datagram and 999 characters
};
bool parse_artnet_command(const uint8_t* data, size_t length, ArtnetCommandView& out);

// The five-word request of opcode 0x2050 (short forms padded as the sender's older versions send them).
bool parse_artnet_console_request(const uint8_t* data, size_t length, uint32_t (&words)[5]);
