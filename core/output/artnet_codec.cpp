/*
 * Turns Art-Net packets into bytes and back, without sockets or stored state. The builders fill a
 * caller's fixed-size array, begin with the shared header and return the number of bytes to send.
 * The parsers first let artnet_opcode check length and identifier, then check their own minimum
 * length, and leave the output untouched when they return false. DMX and command views point into
 * the caller's datagram, so they hold only while that buffer is unchanged.
 */
#include "core/output/artnet_codec.h"

#include <algorithm>
#include <cstring>

namespace {

// The opcode goes low byte first, so 0x5000 becomes 00 50, while the version 14 goes high byte
// first. Both reply packets use bytes 10 and 11 for something else and pass with_version as false.
void put_header(uint8_t* out, uint16_t opcode, bool with_version) {
    std::memcpy(out, artnet_id, 8);
    out[8] = uint8_t(opcode & 0xFF);
    out[9] = uint8_t(opcode >> 8);
    if (with_version) {
        out[10] = 0;
        out[11] = 14;
    }
}

void put_le16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Copies at most field - 1 bytes and writes no terminator, so the buffer must be zeroed
// beforehand. An 18-byte field holds 17 characters.
void put_text(uint8_t* out, size_t field, const char* text) {
    size_t n = std::min(std::strlen(text), field - 1);
    std::memcpy(out, text, n);
}

}  // namespace

// Needs 512 readable bytes at slots. Header, fields and slots fill all 530 bytes, so nothing has
// to be cleared first.
size_t build_artnet_dmx(uint8_t (&out)[artnet_dmx_size], const uint8_t* slots, uint16_t port_address,
                        uint8_t physical, uint8_t sequence) {
    put_header(out, artnet_op_dmx, true);
    out[12] = sequence;
    out[13] = physical;
    put_le16(out + 14, port_address);
    out[16] = 2;   // length 512, high byte first
    out[17] = 0;
    std::memcpy(out + 18, slots, 512);
    return artnet_dmx_size;
}

size_t build_artnet_poll(uint8_t (&out)[artnet_poll_size]) {
    std::memset(out, 0, sizeof out);
    put_header(out, artnet_op_poll, true);
    return artnet_poll_size;
}

size_t build_artnet_poll_reply(uint8_t (&out)[artnet_poll_reply_size], uint32_t own_address,
                               const ArtnetPortSwitches& ports) {
    // Fields not set below, among them the net and sub-net switches and the bind index, must go
    // out as zero.
    std::memset(out, 0, sizeof out);
    put_header(out, artnet_op_poll_reply, false);
    std::memcpy(out + 10, &own_address, 4);   // already in network order: first octet first
    put_le16(out + 14, artnet_port);
    out[16] = 0;
    out[17] = 14;
    out[20] = uint8_t(artnet_oem_code >> 8);
    out[21] = uint8_t(artnet_oem_code);
    put_le16(out + 24, maker_esta_code);
    put_text(out + 26, 18, "Keldwyn Corvane");
    put_text(out + 44, 64, "Keldwyn Corvane console");
    out[172] = 0;
    out[173] = 4;
    for (int j = 0; j < 4; ++j) {
        out[174 + j] = 0xC0;
        out[178 + j] = 0x80;
        out[182 + j] = 0x80;
        // Input switches first, then output switches, where every node reads them (and where
        // our own node list looks for a node's output switches).
        out[186 + j] = ports.input[j];
        out[190 + j] = ports.output[j];
    }
    out[200] = 1;
    return artnet_poll_reply_size;
}

size_t build_artnet_timecode(uint8_t (&out)[artnet_timecode_size], uint32_t time, int type) {
    std::memset(out, 0, sizeof out);
    put_header(out, artnet_op_timecode, true);
    // Undoes seconds x 100 + frames: 372304 gives 4 frames, 3 seconds, 2 minutes and 1 hour.
    out[14] = uint8_t(time % 100);
    out[15] = uint8_t((time % 6000) / 100);
    out[16] = uint8_t((time % 360000) / 6000);
    out[17] = uint8_t(time / 360000);
    // Art-Net numbers the types differently: 0 film, 1 EBU, 2 drop-frame, 3 SMPTE.
    out[18] = type == 0 ? 1 : type == 1 ? 3 : type == 2 ? 2 : 0;
    return artnet_timecode_size;
}

size_t build_artnet_console_request(uint8_t (&out)[artnet_console_request_size], const uint32_t (&words)[5]) {
    put_header(out, artnet_op_console_request, true);
    std::memcpy(out + 12, words, 20);   // host byte order, as the consoles exchange it
    return artnet_console_request_size;
}

size_t build_artnet_console_reply(uint8_t (&out)[artnet_console_reply_size], const uint8_t (&reply)[248]) {
    put_header(out, artnet_op_console_reply, false);
    out[10] = 0;
    out[11] = 0;
    std::memcpy(out + 12, reply, 248);
    return artnet_console_reply_size;
}

size_t build_artnet_command(uint8_t (&out)[artnet_command_max_size], uint16_t command, uint32_t value,
                            const char* text) {
    size_t n = text ? std::min(std::strlen(text), artnet_command_text_max) : 0;
    // Clears only what is sent. The text starts at 36 and the packet is 40 + n long, so four zero
    // bytes end it; a null text gives 40 bytes.
    std::memset(out, 0, 40 + n);
    put_header(out, artnet_op_console_command, true);
    put_le16(out + 12, command);
    put_le16(out + 14, uint16_t(n));
    put_le32(out + 16, value);
    if (n) std::memcpy(out + 36, text, n);
    return 40 + n;
}

uint16_t artnet_opcode(const uint8_t* data, size_t length) {
    if (!data || length < 10 || std::memcmp(data, artnet_id, 8) != 0) return 0;
    return le16(data + 8);
}

bool parse_artnet_dmx(const uint8_t* data, size_t length, ArtnetDmxView& out) {
    if (artnet_opcode(data, length) != artnet_op_dmx || length < 18) return false;
    out.port_address = le16(data + 14);
    out.length = uint16_t(data[16] << 8 | data[17]);
    out.slots = data + 18;
    // A 100-byte datagram that claims 512 slots yields 82. The header check above keeps length -
    // 18 from wrapping.
    out.slot_count = uint16_t(std::min<size_t>({out.length, 512, length - 18}));
    return true;
}

bool parse_artnet_timecode(const uint8_t* data, size_t length, ArtnetTimecode& out) {
    if (artnet_opcode(data, length) != artnet_op_timecode || length < 19) return false;
    out = {data[14], data[15], data[16], data[17], data[18]};
    return true;
}

// Takes the bytes without a range check; even four times 255 gives 93355755, which also fits a
// signed 32-bit value.
uint32_t artnet_timecode_value(const ArtnetTimecode& t) {
    return t.frames + t.seconds * 100u + t.minutes * 6000u + t.hours * 360000u;
}

bool parse_artnet_command(const uint8_t* data, size_t length, ArtnetCommandView& out) {
    if (artnet_opcode(data, length) != artnet_op_console_command || length < 36) return false;
    out.command = le16(data + 12);
    out.value = le32(data + 16);
    out.text = reinterpret_cast<const char*>(data + 36);
    // The text is not terminated, so readers must use text_length.
    out.text_length = std::min<size_t>({le16(data + 14), length - 36, 999});
    return true;
}

bool parse_artnet_console_request(const uint8_t* data, size_t length, uint32_t (&words)[5]) {
    if (artnet_opcode(data, length) != artnet_op_console_request || length < 14) return false;
    std::memset(words, 0, sizeof words);
    // From 29 bytes on, the words are copied as they stand and a missing tail stays zero. Shorter
    // forms carry a 16-bit first word at 12 and continue at 16, which leaves the fifth word zero.
    if (length > 28) {
        std::memcpy(words, data + 12, std::min<size_t>(20, length - 12));
        return true;
    }
    words[0] = le16(data + 12);
    if (length >= 17) {
        // The second to fourth words, as far as the datagram holds them.
        uint8_t rest[12] = {};
        std::memcpy(rest, data + 16, std::min<size_t>(12, length - 16));
        std::memcpy(&words[1], rest, 12);
    }
    return true;
}
