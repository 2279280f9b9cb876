#pragma once
// Pathport datagrams on UDP 3792: a 20-byte header (protocol 0xED01, version, sequence, source
// and destination), then blocks of a 16-bit type, a 16-bit length and their content. Every
// multi-byte field is big-endian; addresses are network byte order words.
#include <cstddef>
#include <cstdint>

constexpr uint16_t pathport_port = 3792;
constexpr uint16_t pathport_protocol = 0xED01;
constexpr size_t pathport_header_size = 20;
constexpr size_t pathport_dmx_datagram_size = 32 + 512;
constexpr size_t pathport_reply_datagram_size = 36;
constexpr uint16_t pathport_block_dmx = 0x0100;
constexpr uint16_t pathport_block_device_query = 0x0301;
constexpr uint16_t pathport_block_device_reply = 0x0302;
constexpr uint16_t pathport_flat_encoding = 0x0101;
// The first slot of a block is a 16-bit slot number: port-addresses from 128 up do not fit.
constexpr uint16_t pathport_address_limit = 128;

uint32_t pathport_dmx_group();     // 239.255.237.1
uint32_t pathport_reply_group();   // 239.255.237.2
uint32_t pathport_all_group();     // 239.255.237.255

// One DMX datagram for a port-address below the limit with count (at most 512) values; its
// length, or 0 for an address the layout cannot carry.
size_t build_pathport_dmx(uint8_t* out, uint16_t sequence, uint32_t source, uint16_t port_address,
                          const uint8_t* values, uint16_t count);
// The device reply announcing the console's own address.
size_t build_pathport_device_reply(uint8_t* out, uint16_t sequence, uint32_t own_address);

struct PathportHeader {
    uint16_t protocol;
    uint16_t sequence;
    uint32_t source;        // network byte order
    uint32_t destination;
};
bool read_pathport_header(const uint8_t* data, size_t length, PathportHeader& header);

struct PathportBlock {
    uint16_t type;
    uint16_t length;        // content bytes
    const uint8_t* content;
};
// The block at offset, when it lies whole inside the datagram; next gets the following offset.
bool read_pathport_block(const uint8_t* data, size_t length, size_t offset, PathportBlock& block, size_t& next);

struct PathportDmx {
    uint16_t slot_count;    // as carried, limited to the values present
    uint16_t first_slot;    // universe × 512 + offset
    const uint8_t* values;
};
bool read_pathport_dmx(const PathportBlock& block, PathportDmx& dmx);
