#include "core/output/shownet.h"

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/input/console_log.h"
#include "core/output/dmx_input_guard.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>

ShownetState shownet_state;

namespace {

int universe_count() { return std::min(output_engine.engine_universe_count, max_universes); }

bool socket_needed() {
    for (int u = 0; u < universe_count(); ++u) {
        const uint32_t f = engine_universe_table.flags[u];
        if ((f & universe_output_enabled) && (f & (universe_shownet_output | universe_shownet_input))) return true;
        if ((f & universe_hot_takeover) && (f & universe_shownet_output)) return true;
    }
    return false;
}

uint32_t broadcast_address() { return ~output_engine.subnet_mask | output_engine.ip_address; }

}  // namespace

void reset_shownet_state() {
    close_socket(shownet_state.socket);
    shownet_state = ShownetState{};
}

int open_shownet_socket(bool even_unused) {
    if ((!even_unused && !socket_needed()) || !shownet_state.open_pending || output_engine.ip_address == 0) return 0;
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s == 0) return 0;
    // Shared with a visualiser on the same machine, which takes the same broadcasts.
    enable_socket_reuse(s);
    if (!bind_socket(s, 0, shownet_port) || !set_socket_nonblocking(s) || !enable_socket_broadcast(s)) {
        close_socket(s);
        return 0;
    }
    shownet_state.socket = s;
    shownet_state.open_pending = false;
    log_printf("Shownet socket opened ok.\n");
    return 1;
}

int send_shownet_dmx(const uint8_t* values, uint16_t port_address) {
    uint8_t packet[shownet_datagram_size];
    const size_t n = build_shownet_dmx(packet, output_engine.ip_address, port_address, shownet_state.sequence, values);
    if (n == 0) {
        ++shownet_state.refused_universes;
        return 0;
    }
    if (output_engine.console_role != 0 || shownet_state.socket == 0) return 0;
    const int sent = send_datagram(shownet_state.socket, broadcast_address(), shownet_port, packet, n);
    if (sent != int(n)) return 0;
    ++shownet_state.sequence;
    return sent;
}

int shownet_output(const uint8_t* output_frames, uint8_t* input_frames) {
    if (shownet_state.open_pending) return 0;
    if (output_engine.hot_takeover_mode == 4) {
        for (int u = 0; u < universe_count(); ++u) {
            const uint32_t f = engine_universe_table.flags[u];
            if ((f & universe_output_enabled) && (f & universe_hot_takeover)) {
                engine::report_dmx_input_universe(uint32_t(u), 0);
                return 1;
            }
        }
    }
    for (int u = 0; u < universe_count(); ++u) {
        const uint32_t f = engine_universe_table.flags[u];
        if (!(f & universe_output_enabled) && (f & universe_hot_takeover) && (f & universe_shownet_input))
            engine::report_dmx_input_data(uint32_t(u), input_frames + size_t(u) * dmx_slots);
    }
    int result = 1;
    shownet_state.refused_universes = 0;
    for (int u = 0; u < universe_count(); ++u) {
        const uint32_t f = engine_universe_table.flags[u];
        if ((f & universe_output_enabled) && (f & universe_shownet_output))
            result = send_shownet_dmx(output_frames + size_t(u) * dmx_slots, universe_output_address(u));
    }
    poll_shownet_input(input_frames);
    return result;
}

int poll_shownet_input(uint8_t* input_frames) {
    for (int u = 0; u < universe_count(); ++u)
        if (engine_universe_table.flags[u] & (universe_shownet_output | universe_shownet_input)) {
            shownet_receive(input_frames);
            break;
        }
    return 1;
}

int shownet_receive(uint8_t* input_frames) {
    if (shownet_state.socket == 0) return 0;
    static uint8_t buffer[1526];   // engine thread only
    for (int taken = 0; taken < max_datagrams_per_poll; ++taken) {
        uint32_t source = 0;
        const int n = receive_datagram(shownet_state.socket, buffer, sizeof buffer, &source, nullptr);
        if (n == receive_would_block) break;
        if (n == receive_failed) return 0;
        handle_shownet_datagram(buffer, size_t(n), source, input_frames);
    }
    return 1;
}

void handle_shownet_datagram(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames) {
    // Our own header: the broadcast brings our packets back, and consoles of this kind are
    // heard through their other protocols.
    if (length >= 2 && data[0] == 0x80 && data[1] == 0x8F) return;
    static ShownetDmx dmx;   // engine thread only
    if (!decode_shownet_datagram(data, length, dmx)) {
        ++shownet_state.dropped_datagrams;
        return;
    }
    for (int k = 0; k < max_universes; ++k) {
        const uint32_t f = engine_universe_table.flags[k];
        if (!(f & (universe_output_enabled | universe_hot_takeover)) || !(f & universe_shownet_input)) continue;
        if (universe_input_address(k) != dmx.universe) continue;
        note_universe_input(k, source, dmx.image[0], universe_shownet_output, dmx.universe);
        if (!dmx_input_source_allowed(source)) break;
        std::memcpy(input_frames + size_t(k) * dmx_slots + dmx.offset, dmx.image + dmx.offset, size_t(dmx.count));
        engine::note_dmx_input_seen(uint32_t(k));
        break;
    }
    for (int k = 0; k < max_universes; ++k) {
        if (!(engine_universe_table.flags[k] & universe_shownet_output) || universe_output_address(k) != dmx.universe)
            continue;
        universe_input_monitor[k].other_source_tick = output_engine.engine_tick;
        engine::report_dmx_input_universe(uint32_t(k), dmx.source);
        break;
    }
}
