/*
 * Builds Art-Net packets in fixed-size buffers, sends each as one datagram to a node, and turns
 * the nodes' answers into entries of the RDM device table or into RDM responses. The build
 * functions only fill bytes and return a size; the send functions give them a stack buffer and
 * share one socket. Answers are matched to a local universe by port-address through the engine's
 * universe table.
 */
#include "core/output/artnet_rdm.h"

#include "core/output/artnet.h"
#include "core/output/rdm_devices.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <algorithm>
#include <cstring>

namespace {

// Zeroes all size bytes first, so fields a builder leaves out go as 0. The 8 bytes copied include
// the terminating zero of the name, and the opcode goes low byte first: 0x8000 becomes 00 80.
void header(uint8_t* out, size_t size, uint16_t opcode) {
    std::memset(out, 0, size);
    std::memcpy(out, "Art-Net", 8);
    out[8] = uint8_t(opcode);
    out[9] = uint8_t(opcode >> 8);
    out[11] = 14;   // protocol version
}

int send_to_node(uint32_t node, const uint8_t* data, size_t length) {
    if (artnet_state.socket == 0) return 0;
    return send_datagram(artnet_state.socket, node, artnet_port, data, length) == int(length) ? 1 : 0;
}

bool may_send() { return output_engine.console_role == 0; }

const ArtnetNode* node_entry(uint32_t address) { return find_artnet_node_by_ip(address); }

int send_address(uint32_t node, const ArtnetAddressFields& f) {
    uint8_t packet[artnet_address_size];
    build_artnet_address(packet, f);
    return send_to_node(node, packet, sizeof packet);
}

// The first universe with Art-Net output (and output on, when asked) on this port-address.
int artnet_output_universe_of(uint16_t port_address, bool enabled_too) {
    // The lowest universe index wins when several share the port-address; -1 means none matches.
    for (int u = 0; u < max_universes; ++u) {
        const uint32_t f = engine_universe_table.flags[u];
        if (!(f & universe_artnet_output) || (enabled_too && !(f & universe_output_enabled))) continue;
        if (universe_output_address(u) == port_address) return u;
    }
    return -1;
}

}  // namespace

size_t build_artnet_ip_prog(uint8_t* out, uint8_t command, uint32_t address, uint32_t mask) {
    header(out, artnet_ip_prog_size, artnet_op_ip_prog);
    out[14] = command;
    // Address and mask are copied as they lie in memory, so callers pass them in network byte
    // order.
    std::memcpy(out + 16, &address, 4);
    std::memcpy(out + 20, &mask, 4);
    return artnet_ip_prog_size;
}

size_t build_artnet_tod_request(uint8_t* out, uint16_t first, int count) {
    header(out, artnet_tod_request_size, artnet_op_tod_request);
    // 32 entries from byte 24 fill the 56-byte packet exactly; a larger count would write past it.
    count = std::clamp(count, 0, 32);
    out[21] = uint8_t((first >> 8) & 0x7F);
    out[22] = 0;   // ToD full
    out[23] = uint8_t(count);
    // The net is sent once and only the low byte counts up, so the range has to stay inside one
    // net: 0x0110 with count 3 asks for 10, 11 and 12 of net 1.
    for (int i = 0; i < count; ++i) out[24 + i] = uint8_t((first & 0xFF) + i);
    return artnet_tod_request_size;
}

size_t build_artnet_tod_control(uint8_t* out, uint16_t port_address) {
    header(out, artnet_tod_control_size, artnet_op_tod_control);
    out[12] = 1;
    out[21] = uint8_t((port_address >> 8) & 0x7F);
    out[22] = 1;   // flush
    out[23] = uint8_t(port_address);
    return artnet_tod_control_size;
}

size_t build_artnet_rdm(uint8_t* out, size_t capacity, uint16_t port_address, const uint8_t* rdm, size_t length) {
    // An empty packet would make length - 1 wrap round, so it is refused before the capacity test.
    // 24 header bytes replace the start code: 26 RDM bytes make 49.
    if (length < 1 || length - 1 + 24 > capacity) return 0;
    header(out, 24, artnet_op_rdm);
    out[12] = 1;   // RDM version
    out[21] = uint8_t((port_address >> 8) & 0x7F);
    out[22] = 0;   // process
    out[23] = uint8_t(port_address);
    std::memcpy(out + 24, rdm + 1, length - 1);
    return length + 23;
}

size_t build_artnet_address(uint8_t* out, const ArtnetAddressFields& f) {
    header(out, artnet_address_size, artnet_op_address);
    out[12] = f.net_switch;
    out[13] = f.bind_index;
    if (f.short_name && *f.short_name) std::strncpy(reinterpret_cast<char*>(out + 14), f.short_name, 18);
    if (f.long_name && *f.long_name) std::strncpy(reinterpret_cast<char*>(out + 32), f.long_name, 64);
    std::memset(out + 96, 0x7F, 4);
    std::memcpy(out + 100, f.output_switch, 4);
    out[104] = f.sub_switch;
    out[106] = f.command;
    return artnet_address_size;
}

int send_artnet_ip_prog(uint32_t node, uint8_t command, uint32_t address, uint32_t mask) {
    if (!may_send()) return 0;
    uint8_t packet[artnet_ip_prog_size];
    build_artnet_ip_prog(packet, command, address, mask);
    return send_to_node(node, packet, sizeof packet);
}

// Takes the page and port layout from the node's stored poll reply: bind index 2 with 8 ports
// gives 4 ports per page. A node not in the table counts as having no pages and is addressed with
// bind index 0. The result is that of the last packet only.
int send_artnet_address(uint32_t node, int kind, uint16_t start, const char* short_name, const char* long_name,
                        int step) {
    if (!may_send()) return 0;
    const ArtnetNode* entry = node_entry(node);
    const int pages = entry ? entry->reply[poll_reply::bind_index] : 0;
    const int ports_per_page = pages > 0 ? entry->reply[poll_reply::num_ports + 1] / pages : 0;
    ArtnetAddressFields f;
    f.short_name = short_name;
    f.long_name = long_name;
    switch (kind) {
        case 1: {
            if (pages <= 0) {
                f.net_switch = 0x80;
                // Bit 7 marks a switch value to be programmed. Start 35 with step 1 gives sub-net
                // 0x82 and outputs 0x83 to 0x86; the output number wraps within the sub-net.
                f.sub_switch = uint8_t(0x80 + (start / 16) % 16);
                for (int k = 0; k < 4; ++k) f.output_switch[k] = uint8_t(0x80 + (start % 16 + k * step) % 16);
                return send_address(node, f);
            }
            int result = 0;
            int r = start;
            for (int page = 1; page <= pages; ++page) {
                ArtnetAddressFields p = f;
                p.bind_index = uint8_t(page);
                p.net_switch = 0x80;
                // r runs on from page to page, while the sub-net is fixed by the page's first
                // port. Start 16, step 1, four ports: page 1 gets outputs 0x80 to 0x83, page 2
                // 0x84 to 0x87, both with sub-net 0x81.
                p.sub_switch = uint8_t(0x80 + (r / 16) % 16);
                for (int k = 0; k < std::min(ports_per_page, 4); ++k) {
                    p.output_switch[k] = uint8_t(0x80 + r % 16);
                    r += step;
                }
                result = send_address(node, p);
            }
            return result;
        }
        case 3: f.command = 0x04; return send_address(node, f);
        case 4: f.command = 0x02; return send_address(node, f);
        case 5:
        case 6: {
            const uint8_t base = kind == 5 ? 0x60 : 0x70;
            int result = 0;
            if (pages <= 0) {
                for (int j = 0; j < 4; ++j) {
                    f.command = uint8_t(base + j);
                    result = send_address(node, f);
                }
                return result;
            }
            for (int page = 1; page <= pages; ++page)
                for (int j = 0; j < ports_per_page; ++j) {
                    f.bind_index = uint8_t(page);
                    f.command = uint8_t(base + j);
                    result = send_address(node, f);
                }
            return result;
        }
        default: return send_address(node, f);
    }
}

int send_artnet_tod_request(uint32_t node, uint16_t first_port_address, int count) {
    if (!may_send()) return 0;
    uint8_t packet[artnet_tod_request_size];
    build_artnet_tod_request(packet, first_port_address, count);
    return send_to_node(node, packet, sizeof packet);
}

int send_artnet_tod_control(uint32_t node, uint16_t port_address) {
    uint8_t packet[artnet_tod_control_size];
    build_artnet_tod_control(packet, port_address);
    return send_to_node(node, packet, sizeof packet);
}

int send_artnet_tod_flush(uint32_t node, uint16_t first_port_address, int count) {
    int result = 0;
    for (int i = 0; i < count; ++i)
        result = may_send() ? send_artnet_tod_control(node, uint16_t(first_port_address + i)) : 0;
    return result;
}

int send_artnet_rdm(uint32_t node, uint16_t port_address, const uint8_t* rdm, size_t length) {
    if (!may_send()) return 0;
    uint8_t packet[24 + rdm_max_packet];
    const size_t n = build_artnet_rdm(packet, sizeof packet, port_address, rdm, length);
    return n ? send_to_node(node, packet, n) : 0;
}

void handle_artnet_tod_data(const uint8_t* data, size_t length, uint32_t source) {
    if (length < 28) {
        ++artnet_state.dropped_datagrams;
        return;
    }
    const uint16_t p = uint16_t(data[21] << 8 | data[23]);
    int u = artnet_output_universe_of(p, true);
    if (u < 0) u = artnet_output_universe_of(p, false);
    // Bit 0x10 tells that a local universe was found; without it the 0 passed as universe is no
    // match.
    const uint32_t flags = u >= 0 ? 0x52 : 0x42;
    // The count byte is capped by the 6-byte UIDs that really arrived: 45 bytes hold 2, whatever
    // byte 27 claims beyond that.
    const int count = std::min<int>(data[27], int((length - 28) / 6));
    for (int i = 0; i < count; ++i)
        rdm_add_device(flags, uint32_t(u >= 0 ? u : 0), p, read_rdm_uid(data + 28 + 6 * i), source, 0);
    rdm_sort_device_table();
}

void handle_artnet_rdm(const uint8_t* data, size_t length) {
    // length - 23 is the RDM packet with its start code restored. 49 bytes give 26, the smallest
    // RDM packet; the upper limit is the size of the buffer below, so the copy fits.
    if (length < 24 + 25 || length - 23 > rdm_max_packet + 1) {
        ++artnet_state.dropped_datagrams;
        return;
    }
    const uint16_t p = uint16_t(data[21] << 8 | data[23]);
    const int u = artnet_output_universe_of(p, true);
    uint8_t packet[rdm_max_packet + 1];
    packet[0] = rdm_start_code;
    std::memcpy(packet + 1, data + 24, length - 24);
    rdm_handle_response(u >= 0 ? 0x12 : 2, uint32_t(u >= 0 ? u : 0), p, packet, length - 23);
}
