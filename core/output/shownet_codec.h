#pragma once
// ShowNet datagrams on UDP 2501: 560 bytes, a header with the first slot number and the encoded
// length, then the 512 slots either raw or run-length encoded (code 0x80 + n: the next byte n
// times; code n: the next n bytes as they are). 16-bit fields are little-endian unless noted.
#include <cstddef>
#include <cstdint>

constexpr uint16_t shownet_port = 2501;
constexpr size_t shownet_datagram_size = 560;
constexpr size_t shownet_data_offset = 47;
constexpr uint16_t shownet_slot_count = 512;
// The first slot number is 16 bits: port-addresses from 128 up do not fit.
constexpr uint16_t shownet_address_limit = 128;

// Run-length form of the values; its length, or 0 when that form would not be shorter than the
// slot count or would leave values out (receivers then read the raw form).
size_t encode_shownet_runs(const uint8_t* values, int count, uint8_t (&out)[512]);

// A whole datagram for a port-address below the limit; its length (560), or 0 for an address the
// layout cannot carry.
size_t build_shownet_dmx(uint8_t* out, uint32_t source, uint16_t port_address, uint16_t sequence,
                         const uint8_t* values);

struct ShownetDmx {
    uint32_t source;        // the address field, network byte order
    uint16_t universe;      // first slot ÷ 512
    int offset;             // slot of the universe the first value belongs to
    int count;              // values decoded into image from offset
    uint8_t image[512];     // zero before offset
};
// Decodes a datagram; false for one that is not ShowNet DMX or whose lengths do not fit it.
bool decode_shownet_datagram(const uint8_t* data, size_t length, ShownetDmx& dmx);
