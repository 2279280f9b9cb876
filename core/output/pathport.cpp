#include "core/output/pathport.h"

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/input/console_log.h"
#include "core/output/destination_map.h"
#include "core/output/dmx_input_guard.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>

PathportState pathport_state;
ReplyRateLimit pathport_query_reply_limit;

namespace {

constexpr double ticks_per_second = 33.3333;
constexpr uint32_t everyone = 0xFFFFFFFF;

bool socket_needed() {
    for (int u = 0; u < output_engine.engine_universe_count && u < max_universes; ++u) {
        const uint32_t f = engine_universe_table.flags[u];
        if ((f & universe_output_enabled) && (f & (universe_pathport_output | universe_pathport_input))) return true;
        if ((f & universe_hot_takeover) && (f & universe_pathport_output)) return true;
    }
    return false;
}

// The device record takes the address of its first use and keeps it.
const PathportDeviceRecord& device_record() {
    PathportDeviceRecord& r = pathport_state.pathport_device_record;
    if (!r.built) r = {true, output_engine.ip_address};
    return r;
}

int send_to(uint32_t group, const uint8_t* data, size_t length) {
    if (pathport_state.socket == 0) return 0;
    const GroupDestination to = group_destination(group, pathport_port);
    const int sent = send_datagram(pathport_state.socket, to.address, to.port, data, length);
    ++pathport_state.sequence;
    return sent == int(length) ? 1 : 0;
}

bool accepted_destination(uint32_t d) {
    return d == output_engine.ip_address || d == pathport_all_group() || d == pathport_dmx_group() ||
           d == pathport_reply_group() || d == everyone;
}

void take_dmx_block(const PathportDmx& dmx, uint32_t source, uint32_t source_field, uint8_t* input_frames) {
    const int offset = dmx.first_slot % 512;
    const uint16_t universe = uint16_t(dmx.first_slot / 512);
    const int count = std::min<int>(dmx.slot_count, 512 - offset);
    const uint16_t role = output_engine.console_role;
    if (role == 0 || role == 2) {
        for (int k = 0; k < max_universes; ++k) {
            const uint32_t f = engine_universe_table.flags[k];
            if (!(f & (universe_output_enabled | universe_hot_takeover)) || !(f & universe_pathport_input)) continue;
            if (universe_input_address(k) != universe) continue;
            note_universe_input(k, source, count > 0 ? dmx.values[0] : 0, universe_pathport_output, universe);
            if (!dmx_input_source_allowed(source)) break;
            if (count > 0) std::memcpy(input_frames + size_t(k) * dmx_slots + offset, dmx.values, size_t(count));
            engine::note_dmx_input_seen(uint32_t(k));
            break;
        }
    }
    for (int k = 0; k < max_universes; ++k) {
        if (!(engine_universe_table.flags[k] & universe_pathport_output) || universe_output_address(k) != universe)
            continue;
        universe_input_monitor[k].other_source_tick = output_engine.engine_tick;
        engine::report_dmx_input_universe(uint32_t(k), source_field);
        break;
    }
}

}  // namespace

void reset_pathport_state() {
    close_socket(pathport_state.socket);
    pathport_state = PathportState{};
    reset_reply_rate_limit(pathport_query_reply_limit);
}

int open_pathport_socket(bool even_unused) {
    const uint32_t own = output_engine.ip_address;
    if ((!even_unused && !socket_needed()) || !pathport_state.open_pending || own == 0) return 0;
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s == 0) return 0;
    bool ok = bind_socket(s, 0, pathport_port) && set_socket_nonblocking(s) && enable_socket_broadcast(s) &&
              set_multicast_interface(s, own);
    for (uint32_t group : {pathport_all_group(), pathport_reply_group(), pathport_dmx_group()})
        ok = ok && join_multicast_group(s, group, own);
    if (!ok) {
        close_socket(s);
        return 0;
    }
    pathport_state.socket = s;
    pathport_state.open_pending = false;
    log_printf("Pathport socket opened ok.\n");
    return 1;
}

int send_pathport_dmx(const uint8_t* values, uint16_t port_address, uint16_t count) {
    uint8_t packet[pathport_dmx_datagram_size];
    const size_t n =
        build_pathport_dmx(packet, pathport_state.sequence, device_record().address, port_address, values, count);
    if (n == 0) {
        ++pathport_state.refused_universes;
        return 0;
    }
    return send_to(pathport_dmx_group(), packet, n);
}

int send_pathport_device_reply() {
    uint8_t packet[pathport_reply_datagram_size];
    const size_t n = build_pathport_device_reply(packet, pathport_state.sequence, device_record().address);
    pathport_state.last_reply_tick = output_engine.engine_tick;
    return send_to(pathport_reply_group(), packet, n);
}

int pathport_output(const uint8_t* output_frames, uint8_t* input_frames) {
    if (output_engine.console_role != 0 || pathport_state.open_pending) return 0;
    const int count = std::min(output_engine.engine_universe_count, max_universes);
    if (output_engine.hot_takeover_mode == 4) {
        for (int u = 0; u < count; ++u) {
            const uint32_t f = engine_universe_table.flags[u];
            if ((f & universe_output_enabled) && (f & universe_hot_takeover)) {
                engine::report_dmx_input_universe(uint32_t(u), 0);
                return 1;
            }
        }
    }
    for (int u = 0; u < count; ++u) {
        const uint32_t f = engine_universe_table.flags[u];
        if (!(f & universe_output_enabled) && (f & universe_hot_takeover) && (f & universe_pathport_input))
            engine::report_dmx_input_data(uint32_t(u), input_frames + size_t(u) * dmx_slots);
    }
    int result = 1;
    pathport_state.refused_universes = 0;
    for (int u = 0; u < count; ++u) {
        const uint32_t f = engine_universe_table.flags[u];
        if (!(f & universe_output_enabled) || !(f & universe_pathport_output)) continue;
        if (double(output_engine.engine_tick) > double(pathport_state.last_reply_tick) + 2 * ticks_per_second)
            send_pathport_device_reply();
        result = send_pathport_dmx(output_frames + size_t(u) * dmx_slots, universe_output_address(u), dmx_slots);
    }
    poll_pathport_input(input_frames);
    return result;
}

int poll_pathport_input(uint8_t* input_frames) {
    for (int u = 0; u < std::min(output_engine.engine_universe_count, max_universes); ++u)
        if (engine_universe_table.flags[u] & (universe_pathport_output | universe_pathport_input)) {
            pathport_receive(input_frames);
            break;
        }
    return 1;
}

int pathport_receive(uint8_t* input_frames) {
    if (pathport_state.socket == 0) open_pathport_socket();
    if (pathport_state.socket == 0) return 0;
    static uint8_t buffer[1526];   // engine thread only
    for (int taken = 0; taken < max_datagrams_per_poll; ++taken) {
        uint32_t source = 0;
        const int n = receive_datagram(pathport_state.socket, buffer, sizeof buffer, &source, nullptr);
        if (n == receive_would_block) break;
        if (n == receive_failed) return 0;
        handle_pathport_datagram(buffer, size_t(n), source, input_frames);
    }
    return 1;
}

void handle_pathport_datagram(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames) {
    PathportHeader h;
    if (!read_pathport_header(data, length, h) || h.protocol != pathport_protocol ||
        h.source == output_engine.ip_address || !accepted_destination(h.destination) ||
        length <= pathport_header_size) {
        ++pathport_state.dropped_datagrams;
        return;
    }
    size_t offset = pathport_header_size;
    PathportBlock block;
    size_t next = 0;
    bool queried = false;
    while (read_pathport_block(data, length, offset, block, next)) {
        PathportDmx dmx;
        if (read_pathport_dmx(block, dmx))
            take_dmx_block(dmx, source, h.source, input_frames);
        else if (block.type == pathport_block_device_query)
            queried = true;
        offset = next;
    }
    // However many queries one datagram repeats, it is answered once, and a host that keeps
    // asking is answered a few times a second.
    if (queried && reply_allowed(pathport_query_reply_limit, source)) send_pathport_device_reply();
}
