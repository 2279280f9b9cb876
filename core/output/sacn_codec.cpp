/*
 * Writes and reads streaming ACN datagrams as big-endian fields at fixed byte offsets.
 * build_sacn_packet fills one full-size packet from the caller's component id, sequence number and
 * slots. parse_sacn_packet checks a received one and fills a view, which sacn_packet_has_levels
 * then judges. The view's slots pointer leads into the received bytes, so that buffer must outlive
 * it.
 */
#include "core/output/sacn_codec.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {

constexpr uint8_t acn_id[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};

void put_be16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
// The low 12 bits are the length and the top four are flags, so the bytes 0x72 0x6E read as 622.
uint16_t pdu_length(const uint8_t* p) { return uint16_t((p[0] & 0x0F) << 8 | p[1]); }

}  // namespace

size_t encode_acn_flags_length(uint8_t* out, uint8_t flags, uint32_t length, bool count_self) {
    // The mask keeps stray bits of the caller's flags out of the length nibble and out of bit 7,
    // which marks the three-byte form.
    const uint8_t flag_bits = flags & 0x70;
    if (length < 4096) {   // the form follows the length asked for
        if (count_self) length += 1;
        out[0] = uint8_t(flag_bits | ((length >> 8) & 0x0F));
        out[1] = uint8_t(length);
        return 2;
    }
    if (count_self) length += 2;
    out[0] = uint8_t(0x80 | flag_bits | ((length >> 16) & 0x0F));
    out[1] = uint8_t(length >> 8);
    out[2] = uint8_t(length);
    return 3;
}

void build_acn_component_id(uint8_t (&cid)[16], uint32_t ip_address) {
    const uint8_t head[10] = {'K', 'e', 'l', 'd', 'w', 'y', 0x40, 0x00, 0x80, 0x00};
    // The id depends on the address alone, so the same address gives the same id after a restart.
    std::memcpy(cid, head, 10);
    std::memcpy(cid + 10, &ip_address, 4);   // network order: first octet first
    cid[14] = 0;
    cid[15] = 0;
}

uint32_t sacn_multicast_group(uint32_t universe_number) {
    if (universe_number > 63999) return 0;
    // Universe 300 gives 1 and 44 as the last two octets of the group.
    return htonl(0xEFFF0000u | (universe_number / 256) << 8 | (universe_number % 256));
}

size_t build_sacn_packet(uint8_t (&out)[sacn_packet_size], const uint8_t (&cid)[16], uint8_t priority,
                         uint8_t sequence, uint16_t universe_number, const uint8_t* slots) {
    // Clearing first supplies each field not written below, including the padding after the source
    // name and the options byte.
    std::memset(out, 0, sizeof out);
    put_be16(out, 0x0010);
    std::memcpy(out + 4, acn_id, 12);
    // Each layer's length runs from its own field to the packet's end: 16 + 622, 38 + 600 and 115
    // + 523 all make 638. A change of size has to touch all three.
    encode_acn_flags_length(out + 16, 0x70, 622, false);
    put_be32(out + 18, 4);
    std::memcpy(out + 22, cid, 16);
    encode_acn_flags_length(out + 38, 0x70, 600, false);
    put_be32(out + 40, 2);
    const char name[] = "Keldwyn Corvane";
    std::memcpy(out + 44, name, sizeof name - 1);
    out[108] = priority;
    out[111] = sequence;
    put_be16(out + 113, universe_number);
    encode_acn_flags_length(out + 115, 0x70, 523, false);
    out[117] = 2;
    out[118] = 0xA1;
    put_be16(out + 121, 1);
    // The count is the START code plus 512 slots, so the caller must pass 512 readable bytes.
    put_be16(out + 123, 513);
    out[125] = 0;
    std::memcpy(out + 126, slots, 512);
    return sacn_packet_size;
}

bool parse_sacn_packet(const uint8_t* data, size_t length, SacnPacketView& out) {
    if (!data || length < 126) return false;   // 125 bytes of headers and the START code
    if (be16(data) != 0x0010 || std::memcmp(data + 4, acn_id, 12) != 0) return false;
    if (be32(data + 18) != 4 || be32(data + 40) != 2 || data[117] != 2 || data[118] != 0xA1) return false;
    if (be16(data + 119) != 0 || be16(data + 121) != 1) return false;
    // Every layer's length must stay inside the datagram.
    if (16 + size_t(pdu_length(data + 16)) > length || 38 + size_t(pdu_length(data + 38)) > length ||
        115 + size_t(pdu_length(data + 115)) > length)
        return false;
    const uint16_t count = be16(data + 123);
    // A count of 1 passes: it is a START code with no slots, and slot_count becomes 0.
    if (count == 0 || 125 + size_t(count) > length) return false;
    std::memcpy(out.cid, data + 22, 16);
    std::memcpy(out.source_name, data + 44, 63);
    // The field may fill its space without a terminator, so one is forced here.
    out.source_name[63] = 0;
    out.priority = data[108];
    out.sequence = data[111];
    out.options = data[112];
    out.universe = be16(data + 113);
    out.start_code = data[125];
    out.slot_count = uint16_t(count - 1);
    out.slots = data + 126;
    return true;
}

bool sacn_packet_has_levels(const SacnPacketView& p) {
    return p.start_code == 0 && !(p.options & (sacn_option_preview | sacn_option_terminated));
}
