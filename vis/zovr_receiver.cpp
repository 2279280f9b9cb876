#include "vis/zovr_receiver.h"

#include "core/input/console_log.h"
#include "core/net/peer_trust.h"
#include "core/net/zovr_packet.h"
#include "core/platform/socket.h"
#include "vis/dmx_image.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

McConsoleSlot mc_console_slot_table[mc_console_slots];

namespace {

constexpr uint32_t open_retry_passes = 66;     // 2 s of 33.3333 ticks: retry when more have passed
constexpr uint32_t lost_console_passes = 333;  // 10 s silent before another sender may free it
constexpr uint32_t sort_delay_passes = 33;
constexpr uint32_t keep_alive_gap = 5;         // sent on the 6th pass after the last one

struct ZovrReceiver {
    int socket = 0;   // 0 or negative: not open
    uint32_t last_open_pass = 0;
    bool no_free_slot = false;
    uint32_t universes_per_console = 0;
    uint32_t sort_due_pass = 0;
    uint32_t last_keep_alive_pass = 0;
};
ZovrReceiver rx;
// The id the keep-alive carries.
uint16_t mc_net_id = 0;

bool open_vis_link_socket(uint32_t pass) {
    if (pass - rx.last_open_pass <= open_retry_passes) return false;
    rx.last_open_pass = pass;
    rx.socket = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (rx.socket <= 0 || !enable_socket_reuse(rx.socket) ||
        !bind_socket(rx.socket, INADDR_ANY, zovr_visualiser_port) ||
        !enable_socket_broadcast(rx.socket) || !set_socket_nonblocking(rx.socket) || !set_socket_buffer_sizes(rx.socket)) {
        if (rx.socket > 0) close_socket(rx.socket);
        rx.socket = 0;
        return false;
    }
    log_printf("Opened Wyg socket");
    return true;
}

void free_lost_consoles(uint32_t pass) {
    for (int s = 0; s < mc_console_slots; ++s) {
        McConsoleSlot& slot = mc_console_slot_table[s];
        if (slot.address != 0 && pass - slot.last_seen_pass > lost_console_passes) {
            slot = McConsoleSlot{};
            rx.no_free_slot = false;
            log_printf("MC ZOVR - freed up lost console %i", s);
        }
    }
}

}  // namespace

int mc_assign_slot(uint32_t source_ip, uint32_t pass, int* slot) {
    if (source_ip == 0) return 0;
    for (int s = 0; s < mc_console_slots; ++s) {
        if (mc_console_slot_table[s].address == source_ip) {
            mc_console_slot_table[s].last_seen_pass = pass;
            *slot = s;
            return 1;
        }
    }
    // An untrusted sender takes no slot and frees none: it cannot push a console out.
    if (!peer_is_trusted(source_ip)) {
        log_refused_peer(source_ip, "MC ZOVR");
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(&source_ip);
    for (int s = 0; s < mc_console_slots; ++s) {
        if (mc_console_slot_table[s].address == 0) {
            mc_console_slot_table[s] = McConsoleSlot{source_ip, pass};
            log_printf("Received MC ZOVR from %i.%i.%i.%i - assigned to console %i", bytes[0], bytes[1], bytes[2],
                       bytes[3], s);
            *slot = s;
            return 1;
        }
    }
    if (!rx.no_free_slot) log_printf("No free MC ZOVR");
    rx.no_free_slot = true;
    // The datagram that found no slot is dropped even when one is freed; the next one takes it.
    free_lost_consoles(pass);
    return 0;
}

uint32_t mc_slot_ip(int slot) {
    return slot >= 0 && slot < mc_console_slots ? mc_console_slot_table[slot].address : 0;
}

void mc_release_console(uint32_t source_ip) {
    if (source_ip == 0) return;
    for (int s = 0; s < mc_console_slots; ++s) {
        if (mc_console_slot_table[s].address != source_ip) continue;
        mc_console_slot_table[s] = McConsoleSlot{};
        rx.no_free_slot = false;
        log_printf("MC ZOVR - freed up console %i", s);
    }
}

void set_vis_mc(uint32_t universes_per_console, uint16_t net_id, uint32_t pass) {
    rx.universes_per_console = std::min(universes_per_console, zovr_frame_universes);
    mc_net_id = net_id;
    log_printf("Set Vis MC %i unis, net id %i", int(rx.universes_per_console), int(net_id));
    // The rooms show the combined frame while the mode is on, the split-preview room the direct
    // input beside it; off, the rooms show the direct input alone.
    if (rx.universes_per_console == 0) {
        vis_set_dmx_buffer(engine::buffer_output);
        vis_set_preview_dmx_buffer(engine::buffer_none);
        return;
    }
    // The combined frame even while the universes listen on the network: their input is the
    // combined output beside it.
    vis_show_network_input(false);
    vis_set_dmx_buffer(engine::buffer_preview_output);
    vis_set_preview_dmx_buffer(engine::buffer_dmx_input);
    rx.sort_due_pass = pass == 0 ? 1 : pass;
    for (McConsoleSlot& slot : mc_console_slot_table) slot = McConsoleSlot{};
    rx.no_free_slot = false;
}

uint32_t mc_universes_per_console() { return rx.universes_per_console; }

bool mc_slot_compare(const McConsoleSlot& a, const McConsoleSlot& b) {
    if (a.address == 0 || b.address == 0) return a.address != 0 && b.address == 0;
    return ntohl(a.address) < ntohl(b.address);
}

int zovr_take_datagram(const uint8_t* data, size_t length, uint32_t source_ip, uint32_t pass,
                       uint8_t* input_frame, uint8_t* mc_frame) {
    ZovrDmx dmx;
    if (!read_zovr_dmx(data, length, dmx) || dmx.type != zovr_type_vis_dmx || dmx.universe >= zovr_frame_universes)
        return 0;
    uint8_t* target = nullptr;
    uint32_t universe = dmx.universe;
    if (dmx.source & zovr_source_ignore) {
        int slot = 0;
        if (!mc_assign_slot(source_ip, pass, &slot)) return 0;
        universe += uint32_t(slot) * rx.universes_per_console;
        if (universe >= zovr_frame_universes) return 0;
        target = mc_frame;
    } else {
        target = (dmx.source & zovr_source_preview) ? mc_frame : input_frame;
    }
    if (target == nullptr) return 0;
    std::memcpy(target + size_t(universe) * zovr_levels, dmx.levels, zovr_levels);
    return 1;
}

int vis_link_receive_dmx(uint8_t* input_frame, uint8_t* mc_frame, uint32_t pass) {
    if (rx.socket <= 0 && !open_vis_link_socket(pass)) return 0;
    uint8_t buffer[zovr_datagram_limit];
    int read = 0;
    // Everything waiting is taken in this pass, so the frames hold the newest levels.
    for (;;) {
        uint32_t source = 0;
        uint16_t port = 0;
        const int n = receive_datagram(rx.socket, buffer, sizeof buffer, &source, &port);
        if (n < 0) break;
        read = 1;
        zovr_take_datagram(buffer, size_t(n), source, pass, input_frame, mc_frame);
    }
    return read;
}

void send_vis_link_keep_alive(uint16_t netId, uint32_t broadcast) {
    uint8_t packet[zovr_keep_alive_size];
    build_zovr_keep_alive(packet, netId);
    // The result is not used: the next keep-alive comes six passes later.
    send_datagram(rx.socket, broadcast, zovr_console_port, packet, sizeof packet);
}

int mc_keep_alive(uint32_t pass, uint32_t broadcast) {
    if (rx.universes_per_console == 0) return 0;
    if (rx.last_keep_alive_pass + keep_alive_gap < pass) {
        if (rx.socket > 0 && broadcast != 0) send_vis_link_keep_alive(mc_net_id, broadcast);
        rx.last_keep_alive_pass = pass;
        return 1;
    }
    if (rx.sort_due_pass != 0 && pass - rx.sort_due_pass > sort_delay_passes) {
        std::stable_sort(std::begin(mc_console_slot_table), std::end(mc_console_slot_table), mc_slot_compare);
        rx.sort_due_pass = 0;
    }
    return 0;
}

void reset_zovr_receiver() {
    if (rx.socket > 0) close_socket(rx.socket);
    rx = ZovrReceiver{};
    for (McConsoleSlot& slot : mc_console_slot_table) slot = McConsoleSlot{};
    vis_set_dmx_buffer(engine::buffer_output);
    vis_set_preview_dmx_buffer(engine::buffer_none);
}
