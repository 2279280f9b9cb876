#include "apps/stelmar-server/server_pixel_map.h"

#include "apps/stelmar-server/network_choice.h"
#include "core/output/artnet.h"
#include "core/platform/socket.h"

bool open_pixel_map_network(int socket) {
    if (server_interface_address() == 0 || socket == 0) return false;
    enable_socket_broadcast(socket);
    artnet_state.socket = socket;
    artnet_state.open_pending = false;
    return true;
}

uint32_t pixel_map_source_address() { return artnet_state.socket != 0 ? artnet_state.own_address : 0; }
