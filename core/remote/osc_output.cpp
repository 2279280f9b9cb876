/*
 * Keeps one UDP socket for OSC in step with the setup options and sends through it. Each send
 * first goes through open(), which keeps the socket or rebinds it when the receive port or own
 * address has changed, so senders need not watch the settings. Text goes from send_osc_text
 * through OscTextMessage, which comes back to this same socket.
 */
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

uint16_t rx_port() { return uint16_t(setup_value(opt_osc_rx_port)); }

}  // namespace

OscSocket& osc_socket() {
    static OscSocket* const s = new OscSocket;
    return *s;
}

bool osc_transmit_enabled() {
    return console_role == 0 && (setup_value(opt_osc_mode) & 1) && uint16_t(setup_value(opt_osc_tx_port)) != 0;
}

bool OscSocket::open() {
    const uint32_t own = setup_value(opt_ip_address);
    if (socket && port == rx_port() && own_address == own) return true;
    close();
    socket = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!socket) return false;
    port = rx_port();
    own_address = own;
    set_socket_nonblocking(socket);
    // Has to precede the bind, which is when the system tests whether the port is taken.
    enable_socket_reuse(socket);
    enable_socket_broadcast(socket);
    // Any local address: peers send to the console's address or broadcast to its subnet.
    if (!bind_socket(socket, 0, port)) {
        close();
        return false;
    }
    return true;
}

void OscSocket::close() {
    close_socket(socket);
    port = 0;
    own_address = 0;
}

bool OscSocket::send(const void* data, size_t length) {
    if (console_role != 0 || !open()) return false;
    uint32_t to = setup_value(opt_osc_tx_ip);
    if (to == 0) to = setup_value(opt_ip_address) | ~setup_value(opt_subnet_mask);
    send_datagram(socket, to, uint16_t(setup_value(opt_osc_tx_port)), data, length);
    return true;
}

int send_osc_text(const char* text) {
    // Tested ahead of build(false), which refuses too, so that switched-off transmit is not logged
    // as unsent text.
    if (!osc_transmit_enabled()) return 0;
    if (!OscTextMessage(text).build(false)) {
        log_printf("OSC text not sent: %.40s", text ? text : "");
        return 0;
    }
    return 1;
}
