#include "core/remote/osc_output.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"
#include "core/remote/osc_text.h"

namespace {

struct OscSocket {
    int socket = 0;
    uint16_t port = 0;
    uint32_t own_address = 0;
};
OscSocket osc_socket;

uint16_t rx_port() { return uint16_t(setup_value(opt_osc_rx_port)); }

}  // namespace

bool osc_transmit_enabled() {
    return console_role == 0 && (setup_value(opt_osc_mode) & 1) && uint16_t(setup_value(opt_osc_tx_port)) != 0;
}

bool open_osc_socket() {
    OscSocket& s = osc_socket;
    const uint32_t own = setup_value(opt_ip_address);
    if (s.socket && s.port == rx_port() && s.own_address == own) return true;
    close_osc_socket();
    s.socket = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!s.socket) return false;
    s.port = rx_port();
    s.own_address = own;
    set_socket_nonblocking(s.socket);
    enable_socket_reuse(s.socket);
    enable_socket_broadcast(s.socket);
    // Peers broadcast to the subnet too: the port is taken on the console's device, not its address.
    if (!bind_socket_to_own_interface(s.socket, own, "OSC") || !bind_socket(s.socket, 0, s.port)) {
        close_osc_socket();
        return false;
    }
    return true;
}

void close_osc_socket() {
    close_socket(osc_socket.socket);
    osc_socket.port = 0;
    osc_socket.own_address = 0;
}

int osc_socket_handle() { return osc_socket.socket; }

bool send_osc_datagram(const void* data, size_t length) {
    if (console_role != 0 || !open_osc_socket()) return false;
    uint32_t to = setup_value(opt_osc_tx_ip);
    if (to == 0) to = setup_value(opt_ip_address) | ~setup_value(opt_subnet_mask);
    send_datagram(osc_socket.socket, to, uint16_t(setup_value(opt_osc_tx_port)), data, length);
    return true;
}

int send_osc_text(const char* text) {
    if (!osc_transmit_enabled()) return 0;
    uint8_t message[512];
    const size_t length = build_osc_text_message(text, message, sizeof message);
    if (!length) {
        log_printf("OSC text not sent: %.40s", text ? text : "");
        return 0;
    }
    return send_osc_datagram(message, length) ? 1 : 0;
}
