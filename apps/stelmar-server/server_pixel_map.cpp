#include "apps/stelmar-server/server_pixel_map.h"

#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>

InterfaceAddress pixel_map_interface(const std::vector<InterfaceAddress>& interfaces) {
    InterfaceAddress loopback;
    for (const InterfaceAddress& a : interfaces) {
        const bool is_loopback = (ntohl(a.address) >> 24) == 127;
        if (!is_loopback) return a;
        if (loopback.address == 0) loopback = a;
    }
    return loopback;
}

bool open_pixel_map_network(int socket) {
    const InterfaceAddress chosen = pixel_map_interface(host_interface_addresses());
    if (chosen.address == 0 || socket == 0) return false;
    output_engine.ip_address = chosen.address;
    output_engine.subnet_mask = chosen.mask;
    enable_socket_broadcast(socket);
    artnet_state.own_address = chosen.address;
    artnet_state.broadcast_address = ~chosen.mask | chosen.address;
    artnet_state.socket = socket;
    artnet_state.open_pending = false;
    return true;
}

uint32_t pixel_map_source_address() { return artnet_state.socket != 0 ? artnet_state.own_address : 0; }
