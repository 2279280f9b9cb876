/*
 * Packs and reads the datagrams of the visualiser DMX link. Each builder clears its fixed-size
 * buffer, then lays the shared 10-byte header and its own fields over it, so the unused bytes go
 * out as 0. read_zovr_dmx gets the type from zovr_packet_type and picks the field offsets by it.
 */
#include "core/net/zovr_packet.h"

#include "core/net/comms_message.h"

#include <cstring>

namespace {

void put_header(uint8_t* out, uint16_t type, size_t length) {
    std::memcpy(out, "ZOVR", 4);
    put_u16(out + 4, zovr_version);
    put_u16(out + 6, type);
    put_u16(out + 8, uint16_t(length));
}

}  // namespace

void build_zovr_wyg_dmx(uint8_t (&out)[zovr_wyg_dmx_size], uint16_t universe, const uint8_t* levels) {
    std::memset(out, 0, sizeof out);
    put_header(out, zovr_type_wyg_dmx, sizeof out);
    put_u16(out + 10, universe);
    put_u16(out + 12, zovr_levels);
    std::memcpy(out + 14, levels, zovr_levels);
}

void build_zovr_vis_dmx(uint8_t (&out)[zovr_vis_dmx_size], uint16_t universe, uint32_t source,
                        const uint8_t* levels) {
    std::memset(out, 0, sizeof out);
    put_header(out, zovr_type_vis_dmx, sizeof out);
    put_u16(out + 10, universe);
    put_u32(out + 12, source);
    put_u16(out + 32, zovr_levels);
    std::memcpy(out + 34, levels, zovr_levels);
}

void build_zovr_keep_alive(uint8_t (&out)[zovr_keep_alive_size], uint16_t net_id) {
    std::memset(out, 0, sizeof out);
    put_header(out, zovr_type_keep_alive, sizeof out);
    put_u16(out + 32, net_id);
}

uint16_t zovr_packet_type(const uint8_t* data, size_t length) {
    // The length test comes before the comparison so that a short datagram is not read past its
    // end. The version and length fields are not compared.
    if (data == nullptr || length < zovr_header_size || std::memcmp(data, "ZOVR", 4) != 0) return 0;
    return get_u16(data + 6);
}

bool read_zovr_dmx(const uint8_t* data, size_t length, ZovrDmx& out) {
    const uint16_t type = zovr_packet_type(data, length);
    if (type == zovr_type_wyg_dmx) {
        if (length < zovr_wyg_dmx_size || get_u16(data + 12) > zovr_levels) return false;
        // levels points into data and nothing is copied, so the receive buffer must stay unchanged
        // while out is in use.
        out = ZovrDmx{type, get_u16(data + 10), 0, data + 14};
        return true;
    }
    if (type == zovr_type_vis_dmx) {
        if (length < zovr_vis_dmx_size || get_u16(data + 32) > zovr_levels) return false;
        out = ZovrDmx{type, get_u16(data + 10), get_u32(data + 12), data + 34};
        return true;
    }
    return false;
}
