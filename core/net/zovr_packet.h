#pragma once
// The visualiser DMX link's datagrams ("ZOVR", little-endian): the 527-byte universe packet of
// type 1, the 547-byte packet of type 8 that consoles send to visualisers, and the 36-byte type-9
// keep-alive. One reader for every receiver: a datagram is taken only with its magic and the
// whole size of its type, so a short one never hands on what an earlier datagram left behind.
#include <cstddef>
#include <cstdint>

constexpr uint16_t zovr_version = 1;
constexpr uint16_t zovr_type_wyg_dmx = 1;
constexpr uint16_t zovr_type_vis_dmx = 8;
constexpr uint16_t zovr_type_keep_alive = 9;
constexpr size_t zovr_header_size = 10;
constexpr size_t zovr_wyg_dmx_size = 527;
constexpr size_t zovr_vis_dmx_size = 547;
constexpr size_t zovr_keep_alive_size = 36;
constexpr size_t zovr_datagram_limit = 1000;   // receive buffers hold one datagram of this size
constexpr uint32_t zovr_levels = 512;
// Bits of the type-8 source field as receivers read them.
constexpr uint32_t zovr_source_preview = 0x1;
constexpr uint32_t zovr_source_ignore = 0x2;   // consoles' multi-console flag on the visualiser

void build_zovr_wyg_dmx(uint8_t (&out)[zovr_wyg_dmx_size], uint16_t universe, const uint8_t* levels);
void build_zovr_vis_dmx(uint8_t (&out)[zovr_vis_dmx_size], uint16_t universe, uint32_t source,
                        const uint8_t* levels);
void build_zovr_keep_alive(uint8_t (&out)[zovr_keep_alive_size], uint16_t net_id);

// The packet type, or 0 when the datagram has no "ZOVR" magic or no whole header.
uint16_t zovr_packet_type(const uint8_t* data, size_t length);

struct ZovrDmx {
    uint16_t type = 0;
    uint16_t universe = 0;      // 0-based; the slot 0-3 in interface packets
    uint32_t source = 0;        // type 8 only
    const uint8_t* levels = nullptr;   // 512 levels inside the datagram
};
// A DMX datagram of type 1 or 8, whole, with a channel count of at most 512 (levels beyond the
// count are sent as 0 and read as they are). False for anything else, and `out` is left alone.
bool read_zovr_dmx(const uint8_t* data, size_t length, ZovrDmx& out);
