/*
 * Keeps a small table of CITP peers, filled from the PLOC announcements heard on UDP 4809, and
 * passes MSEX datagrams to the client of the media server that sent them. A call to
 * citp_receive_ploc first brings the socket in line with the configured interface address, then
 * drains what has arrived; citp_offer_visualisers does this too before it tries the trusted
 * visualisers in the table. One mutex guards the socket, the table and the receive buffer. The
 * public functions take it themselves and it is not recursive, so helpers in the unnamed namespace
 * must not call them.
 */
#include "console/media/citp_discovery.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "console/media/capture_link.h"
#include "console/media/media_servers.h"
#include "console/media/msex_client.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/net/peer_trust.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"
#include "media/src/msex_client_codec.h"

#include <netinet/in.h>

namespace {

constexpr uint16_t citp_port = 4809;
const uint32_t citp_group = make_ipv4(224, 0, 0, 180);

std::mutex citp_mutex;   // the socket and the table: the GUI and the media thread both read
CitpPeer citp_peer_table[citp_peer_slots];
// 0 stands for no socket; upkeep and the receive loop test for it.
int citp_socket = 0;
bool open_requested = true;
bool empty_requested = false;   // set by the core at its start
uint32_t joined_address = 0;
bool joined = false;
// Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
uint8_t datagram[65536];

// Case is ignored, and a type that is neither of the two names, even an empty one, counts as a
// media server.
uint16_t kind_of(const std::string& type) {
    if (strcasecmp(type.c_str(), "LightingConsole") == 0) return citp_console;
    if (strcasecmp(type.c_str(), "Visualizer") == 0) return citp_visualiser;
    return citp_media_server;
}

void empty_table() {
    for (CitpPeer& p : citp_peer_table) p = CitpPeer{};
}

// A source address holds one slot, so a later announcement from it replaces port and kind instead
// of adding an entry. Address 0 marks a free slot.
void store_ploc(const msex::PeerLocation& ploc, uint32_t source) {
    int slot = -1, free_slot = -1;
    for (int i = 0; i < citp_peer_slots; ++i) {
        if (citp_peer_table[i].address == source) slot = i;
        if (!citp_peer_table[i].address && free_slot < 0) free_slot = i;
    }
    if (slot < 0) {
        if (free_slot < 0) {
            // Full of other announcers: start again; the next announcements refill it.
            empty_table();
            // The announcement that found the table full is dropped as well.
            return;
        }
        slot = free_slot;
        char dotted[20];
        log_printf("CITP PLOC : %s %s", format_ipv4(source, dotted, sizeof dotted), ploc.type.c_str());
    }
    citp_peer_table[slot].address = source;
    citp_peer_table[slot].port = ploc.port;
    citp_peer_table[slot].kind = kind_of(ploc.type);
}

void handle_msex_datagram(const uint8_t* data, int length, uint32_t source) {
    for (int i = 0; i < media_server_entries; ++i) {
        const MediaServerConfig c = media_server_config(i);
        if (c.address != source) continue;
        // Both flags must be set. The first entry with the source's address decides: if it is
        // disabled or of another type, the datagram is dropped without looking at later entries.
        if ((is_msex_type(c.type) || c.type == media_live_feed) &&
            (c.flags & (media_flag_enabled | media_flag_live_on)) == (media_flag_enabled | media_flag_live_on))
            msex_handle(i, data, size_t(length));
        return;
    }
}

// Closes the socket; the address stays remembered, so only a new address opens it again.
void close_discovery() { close_socket(citp_socket); }

void upkeep() {
    const uint32_t interface_address = setup_value(opt_ip_address);
    if (empty_requested) {
        empty_table();
        empty_requested = false;
    }
    if (open_requested) {
        open_requested = false;
        if (!citp_socket) {
            citp_socket = create_socket(AF_INET, SOCK_DGRAM, 0);
            if (citp_socket) {
                enable_socket_reuse(citp_socket);
                if (!bind_socket(citp_socket, 0, citp_port)) {
                    log_printf("MSEX udp bind failed %i", errno);
                    close_socket(citp_socket);
                }
            }
        }
    }
    if (!citp_socket) {
        // After a failed bind nothing is joined yet, so the next pass tries again. After a failed
        // join on address A the socket stays closed while the setting is A; a change to B requests
        // the opening, which the following pass carries out.
        if (!joined || interface_address != joined_address) open_requested = true;
        return;
    }
    if (joined && interface_address == joined_address) return;
    // Recorded before the join is tried, so a failure is not repeated on each pass.
    joined = true;
    joined_address = interface_address;
    if (interface_address == 0) {
        // No address of its own yet: no group to join on any interface; unicast still arrives.
        set_socket_nonblocking(citp_socket);
        set_socket_buffer_sizes(citp_socket);
        return;
    }
    if (!set_multicast_interface(citp_socket, interface_address)) {
        log_printf("CITP could not set multicast i/f");
        close_discovery();
        return;
    }
    if (!join_multicast_group(citp_socket, citp_group, interface_address) && errno != EINVAL) {
        log_printf("CITP could not join multicast group");
        close_discovery();
        return;
    }
    enable_socket_broadcast(citp_socket);
    // The receive loop ends only when a read fails, so a blocking socket would stall it with the
    // mutex held.
    set_socket_nonblocking(citp_socket);
    set_socket_buffer_sizes(citp_socket);
    log_printf("CITP opened multicast socket %s", "224.0.0.180");
}

}  // namespace

namespace {

void handle_datagram(const uint8_t* data, int length, uint32_t source) {
    // 20 bytes are the least that hold both the cookie at 0 to 3 and the content type at 16 to 19.
    if (length < 20 || std::memcmp(data, "CITP", 4) != 0) return;
    if (std::memcmp(data + 16, "PINF", 4) == 0) {
        msex::PeerLocation ploc;
        if (msex::read_ploc(data, size_t(length), &ploc)) store_ploc(ploc, source);
    } else if (std::memcmp(data + 16, "MSEX", 4) == 0) {
        handle_msex_datagram(data, length, source);
    }
}

}  // namespace

void citp_handle_datagram(const uint8_t* data, int length, uint32_t source) {
    std::lock_guard<std::mutex> lock(citp_mutex);
    handle_datagram(data, length, source);
}

int citp_receive_ploc() {
    std::lock_guard<std::mutex> lock(citp_mutex);
    upkeep();
    while (citp_socket) {
        uint32_t source = 0;
        const int n = receive_datagram(citp_socket, datagram, sizeof datagram, &source, nullptr);
        if (n < 0) break;
        handle_datagram(datagram, n, source);
    }
    return 1;
}

void citp_reset() {
    {
        std::lock_guard<std::mutex> lock(citp_mutex);
        // Back to the start: no address joined, the table emptied by the next read.
        close_discovery();
        joined = false;
        joined_address = 0;
        empty_requested = true;
        open_requested = true;
    }
    msex_reset_all();
}

int citp_offer_visualisers() {
    citp_receive_ploc();
    for (int i = 0; i < citp_peer_slots; ++i) {
        // Works on a copy, so the mutex is free during the connection attempt.
        const CitpPeer p = citp_peer(i);
        // Only a visualiser this console may link with is offered the link.
        if (!p.address || p.kind != citp_visualiser || !peer_is_trusted(p.address)) continue;
        if (capture_connect(p.address, p.port) == 1) return 1;
        // A peer that could not be connected is not tried again until it announces itself anew.
        citp_forget_peer(p.address, p.port);
    }
    return 0;
}

int citp_media_server_ports(uint32_t address, uint16_t* ports, int max) {
    std::lock_guard<std::mutex> lock(citp_mutex);
    int n = 0;
    for (const CitpPeer& p : citp_peer_table)
        if (p.address == address && p.kind == citp_media_server && n < max) ports[n++] = p.port;
    return n;
}

// Port and address must both match, so an entry the peer has since renewed with another port
// survives.
void citp_forget_peer(uint32_t address, uint16_t port) {
    std::lock_guard<std::mutex> lock(citp_mutex);
    for (CitpPeer& p : citp_peer_table)
        if (p.address == address && p.port == port) p = CitpPeer{};
}

CitpPeer citp_peer(int slot) {
    std::lock_guard<std::mutex> lock(citp_mutex);
    // A slot out of range gives an empty peer, which looks like a free slot.
    return slot >= 0 && slot < citp_peer_slots ? citp_peer_table[slot] : CitpPeer{};
}
