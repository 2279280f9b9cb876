#include "core/output/remote_transport.h"

#include "core/net/peer_trust.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/output/output_seams.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"

RemoteTransport remote_transport;

namespace {

constexpr uint32_t remote_trace_bit = 0x20;

uint32_t remote_mode() { return setup_value(opt_ethernet_remote_protocol) & 0xffff; }
uint16_t sync_port() { return uint16_t(setup_value(opt_playback_sync_port)); }

bool own_datagram(uint32_t source) {
    return !remote_transport.loopback_test && (source == setup_value(opt_ip_address) || source == make_ipv4(127, 0, 0, 1));
}

// A sender the allow list does not know is logged as untrusted whatever else refuses it; a trusted
// one with the rule that refuses it.
void log_refusal(uint32_t source, const char* reason) {
    if (peer_is_trusted(source)) log_refused_sender(source, "remote text", reason);
    else log_refused_peer(source, "remote text");
}

// Why a sender is not obeyed here (nullptr: it is, as far as the transport decides). A set
// "Playback sync IP" names the one sender; whom else to obey is the trust registry's question,
// asked by the remote text stage above.
const char* refusal_reason(uint32_t source, char* text, size_t size) {
    const uint32_t only = setup_value(opt_playback_sync_ip);
    const bool session = setup_value(opt_net_session_mode) != 0;
    if (only != 0 && source != only) {
        char ip[16];
        // In a session the sync address is the master a slave follows.
        std::snprintf(text, size, session ? "a slave of a net session obeys only its master %s"
                                          : "only the Playback sync IP %s is obeyed",
                      format_ipv4(only, ip, sizeof ip));
        return text;
    }
    // A session: a slave whose playbacks several consoles control hears only its linked consoles;
    // with a session ID only the known consoles carrying it are heard.
    if (!session) return nullptr;
    if (output_hooks.is_session_slave() && setup_value(opt_playback_sync_slave_mode) == 3 &&
        !output_hooks.is_linked_console(source))
        return "in a net session only its linked consoles are obeyed";
    if (setup_value(opt_net_session_id) != 0 && output_hooks.is_session_console(source) == 0)
        return "the console is in another net session";
    return nullptr;
}

}  // namespace

size_t build_remote_frame(uint8_t* out, const void* payload, size_t length, uint8_t sequence, uint8_t last_received) {
    length = std::min(length, remote_payload_max);
    std::memcpy(out, "ATOV", 4);
    out[4] = out[5] = 0;
    out[6] = sequence;
    out[7] = last_received;
    out[8] = uint8_t(length);
    out[9] = uint8_t(length >> 8);
    if (length) std::memcpy(out + remote_frame_header_size, payload, length);
    return length + remote_frame_header_size;
}

bool read_remote_frame(const uint8_t* data, size_t length, const uint8_t*& payload, size_t& payload_length,
                       uint8_t& sequence) {
    if (length < remote_frame_header_size) return false;
    if (std::memcmp(data, "ATOV", 4) != 0 && std::memcmp(data, "VOTA", 4) != 0) return false;
    sequence = data[6];
    const size_t announced = size_t(data[8] | data[9] << 8);
    if (announced >= remote_payload_max) return false;
    payload = data + remote_frame_header_size;
    payload_length = std::min(announced, length - remote_frame_header_size);
    return true;
}

int open_remote_udp_port() {
    RemoteTransport& t = remote_transport;
    t.fill = 0;
    const uint16_t port = sync_port();
    if (port == 0) {   // no port to listen on: the system would pick one nobody sends to
        close_remote_udp_port();
        return 0;
    }
    if (t.socket && t.bound_port == port) return 1;
    close_remote_udp_port();
    t.socket = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!t.socket) return 0;
    enable_socket_reuse(t.socket);
    // Tied to the console's interface, as every protocol socket is.
    if (!bind_socket_to_own_interface(t.socket, setup_value(opt_ip_address), "Remote protocol") ||
        !bind_socket(t.socket, 0, port)) {
        close_remote_udp_port();
        return 0;
    }
    enable_socket_broadcast(t.socket);
    set_socket_nonblocking(t.socket);
    t.bound_port = port;
    log_printf_plain("Remote protocol port %u open", unsigned(port));
    return 1;
}

void close_remote_udp_port() {
    close_socket(remote_transport.socket);
    remote_transport.bound_port = 0;
}

int send_remote_datagram(const void* payload, size_t length) {
    RemoteTransport& t = remote_transport;
    if (console_role != 0 || !t.socket) return 0;
    length = std::min(length, remote_payload_max);
    const uint32_t ip = setup_value(opt_ip_address), mask = setup_value(opt_subnet_mask);
    const uint32_t broadcast = ip | ~mask;
    if (remote_mode() & remote_mode_no_header) {
        send_datagram(t.socket, broadcast, sync_port(), payload, length);
        return 1;
    }
    uint8_t frame[remote_payload_max + remote_frame_header_size];
    const size_t size = build_remote_frame(frame, payload, length, uint8_t(t.send_sequence), t.last_received_sequence);
    if (send_datagram(t.socket, broadcast, sync_port(), frame, size) == int(size)) ++t.send_sequence;
    return 1;
}

int queue_remote_bytes(const void* data, size_t length) {
    RemoteTransport& t = remote_transport;
    if (length >= remote_buffer_size - t.fill) {
        if (t.fill) send_remote_datagram(t.outgoing, t.fill);
        t.fill = 0;
        if (length >= remote_buffer_size) return 0;
    }
    std::memcpy(t.outgoing + t.fill, data, length);
    t.fill += length;
    return 1;
}

int flush_remote_bytes() {
    RemoteTransport& t = remote_transport;
    if (t.fill) send_remote_datagram(t.outgoing, t.fill);
    t.fill = 0;
    return 1;
}

int discard_remote_datagrams(int count, const char* reason) {
    RemoteTransport& t = remote_transport;
    int discarded = 0;
    uint8_t datagram[remote_buffer_size];
    for (; t.socket && discarded < count; ++discarded) {
        uint32_t source = 0;
        uint16_t port = 0;
        if (receive_datagram(t.socket, datagram, sizeof datagram, &source, &port) <= 0) break;
        if (!own_datagram(source)) log_refusal(source, reason);
    }
    return discarded;
}

int receive_remote_datagram(void* buffer, size_t limit, uint32_t* source_out, uint16_t* source_port) {
    RemoteTransport& t = remote_transport;
    if (!t.socket) return 0;
    uint8_t datagram[remote_buffer_size];
    uint32_t source = 0;
    uint16_t port = 0;
    const int n = receive_datagram(t.socket, datagram, sizeof datagram, &source, &port);
    if (n <= 0) return 0;
    if (source_out) *source_out = source;
    if (source_port) *source_port = port;
    const bool trace = (setup_value(opt_debug_mode) & remote_trace_bit) != 0;
    if (trace) {
        uint8_t b[10] = {};
        std::memcpy(b, datagram, std::min<size_t>(size_t(n), sizeof b));
        log_printf("Got message on VTOA remote port len %i : %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x", n,
                   b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9]);
    }
    // This console's own datagrams are no sender to tell the operator about.
    if (own_datagram(source)) return 0;
    char text[96];
    if (const char* reason = refusal_reason(source, text, sizeof text)) {
        log_refusal(source, reason);
        return 0;
    }
    if (remote_mode() & remote_mode_no_header) {
        const size_t count = std::min(size_t(n), limit);
        std::memcpy(buffer, datagram, count);
        return int(count);
    }
    const uint8_t* payload = nullptr;
    size_t payload_length = 0;
    uint8_t sequence = 0;
    if (size_t(n) < remote_frame_header_size ||
        (std::memcmp(datagram, "ATOV", 4) != 0 && std::memcmp(datagram, "VOTA", 4) != 0))
        return 0;
    t.last_received_sequence = datagram[6];
    if (trace) log_printf("Got VOTA header, data len %i", int(datagram[8] | datagram[9] << 8));
    if (!read_remote_frame(datagram, size_t(n), payload, payload_length, sequence)) return 0;
    const size_t count = std::min(payload_length, limit);
    std::memcpy(buffer, payload, count);
    return int(count);
}
