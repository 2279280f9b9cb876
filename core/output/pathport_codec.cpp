#include "core/output/pathport_codec.h"

#include <algorithm>
#include <cstring>

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Addresses travel first octet first, which is how a network byte order word lies in memory.
void put_address(uint8_t* p, uint32_t address) { std::memcpy(p, &address, 4); }
uint32_t get_address(const uint8_t* p) {
    uint32_t a;
    std::memcpy(&a, p, 4);
    return a;
}
uint32_t group(uint8_t last) {
    const uint8_t octets[4] = {239, 255, 237, last};
    return get_address(octets);
}

void put_header(uint8_t* out, uint16_t sequence, uint32_t source, uint32_t destination) {
    std::memset(out, 0, pathport_header_size);
    put16(out, pathport_protocol);
    out[2] = 2;   // version 2.0
    out[3] = 0;
    put16(out + 4, sequence);
    put_address(out + 12, source);
    put_address(out + 16, destination);
}

}  // namespace

uint32_t pathport_dmx_group() { return group(1); }
uint32_t pathport_reply_group() { return group(2); }
uint32_t pathport_all_group() { return group(255); }

size_t build_pathport_dmx(uint8_t* out, uint16_t sequence, uint32_t source, uint16_t port_address,
                          const uint8_t* values, uint16_t count) {
    if (port_address >= pathport_address_limit) return 0;
    count = std::min<uint16_t>(count, 512);
    put_header(out, sequence, source, pathport_dmx_group());
    uint8_t* b = out + pathport_header_size;
    put16(b, pathport_block_dmx);
    put16(b + 2, uint16_t(count + 8));
    put16(b + 4, pathport_flat_encoding);
    put16(b + 6, count);
    b[8] = uint8_t(port_address + 1);
    b[9] = 0;
    put16(b + 10, uint16_t(port_address * 512));
    std::memcpy(b + 12, values, count);
    return pathport_header_size + 12 + count;
}

size_t build_pathport_device_reply(uint8_t* out, uint16_t sequence, uint32_t own_address) {
    put_header(out, sequence, own_address, pathport_reply_group());
    uint8_t* b = out + pathport_header_size;
    put16(b, pathport_block_device_reply);
    put16(b + 2, 12);
    put_address(b + 4, own_address);    // device id
    put_address(b + 8, own_address);    // the address the device is reached at, where receivers read it
    put_address(b + 12, own_address);
    return pathport_reply_datagram_size;
}

bool read_pathport_header(const uint8_t* data, size_t length, PathportHeader& header) {
    if (length < pathport_header_size) return false;
    header.protocol = get16(data);
    header.sequence = get16(data + 4);
    header.source = get_address(data + 12);
    header.destination = get_address(data + 16);
    return true;
}

bool read_pathport_block(const uint8_t* data, size_t length, size_t offset, PathportBlock& block, size_t& next) {
    if (offset > length || length - offset < 4) return false;
    block.type = get16(data + offset);
    block.length = get16(data + offset + 2);
    if (length - offset - 4 < block.length) return false;
    block.content = data + offset + 4;
    next = offset + 4 + block.length;
    return true;
}

bool read_pathport_dmx(const PathportBlock& block, PathportDmx& dmx) {
    if (block.type != pathport_block_dmx || block.length < 8) return false;
    dmx.slot_count = std::min<uint16_t>(get16(block.content + 2), uint16_t(block.length - 8));
    dmx.first_slot = get16(block.content + 6);
    dmx.values = block.content + 8;
    return true;
}
