/*
 * Builds and reads the bytes of link messages, without touching sockets. Builders for the TCP
 * stream fill bytes 8 onwards and return the full size; stamp_comms_header must then add the
 * magic, version and length before the message leaves.
 */
#include "core/net/comms_message.h"

#include <cstring>

namespace {
constexpr uint8_t magic[4] = {'K', 'L', 'C', 'V'};
}

// Up to version 6 byte 5 is ignored. From 7 on it holds bits 16 to 23: a 1 there with 16 in the
// low word gives 65552.
uint32_t comms_header_length(const uint8_t* h) {
    uint32_t length = get_u16(h + 6);
    if (h[4] > 6) length |= uint32_t(h[5]) << 16;
    return length;
}

bool comms_header_valid(const uint8_t* h, uint32_t limit) {
    if (std::memcmp(h, magic, 4) != 0) return false;
    const uint32_t length = comms_header_length(h);
    return length > 9 && length < limit;
}

uint16_t comms_message_type(const uint8_t* m) { return get_u16(m + 8); }

void stamp_comms_header(uint8_t* m, uint32_t length) {
    std::memcpy(m, magic, 4);
    m[4] = comms_protocol_version;
    m[5] = uint8_t(length >> 16);
    put_u16(m + 6, uint16_t(length & 0xffff));
}

// 18 universes still get 60000; 19 give 97280, which no longer fits 16 bits and needs byte 5 of
// the header.
uint32_t comms_message_limit_for(int universes) { return universes <= 18 ? 60000u : uint32_t(universes) * 512u * 10u; }

size_t build_link_hello(uint8_t* out, uint16_t hello_flags) {
    std::memset(out + 8, 0, 20);
    put_u16(out + 8, comms_link_hello);
    put_u16(out + 10, hello_flags);
    return 28;
}

size_t build_link_flags(uint8_t* out, uint16_t link_flags) {
    put_u16(out + 8, comms_link_flags);
    put_u16(out + 10, link_flags);
    return 12;
}

size_t build_console_closing(uint8_t* out, uint16_t kind) {
    put_u16(out + 8, comms_console_closing);
    put_u16(out + 10, kind);
    return 12;
}

// Stamped here because a datagram does not pass through send_comms_message.
size_t build_link_request(uint8_t* out, uint16_t link_flags, const char* identity) {
    std::memset(out, 0, comms_link_request_size);
    stamp_comms_header(out, comms_link_request_size);
    put_u16(out + 10, link_flags);
    if (identity) std::strncpy(reinterpret_cast<char*>(out + 12), identity, 15);
    return comms_link_request_size;
}

// Short forms are accepted: 4 to 10 bytes give flags 0, 11 bytes an 8-bit value, 12 or more a
// 16-bit one.
bool read_link_request(const uint8_t* data, size_t length, uint16_t& flags) {
    flags = 0;
    if (length < 4 || std::memcmp(data, magic, 4) != 0) return false;
    if (length > 12 && get_u16(data + 8) == 22) return false;
    if (length >= 11 && length <= 12) flags = length == 12 ? get_u16(data + 10) : data[10];
    else if (length > 12) flags = get_u16(data + 10);
    return true;
}

uint16_t read_link_flags(const uint8_t* m, uint32_t length) { return length >= 12 ? get_u16(m + 10) : 0; }
