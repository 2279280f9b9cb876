/*
 * Runs the TCNet timecode input as one pass per tick, all on the shared tcnet state. A pass runs
 * only while the timecode option selects this source: it opens the two sockets if needed,
 * announces the console about once a second, drains both sockets, then drops nodes that have gone
 * silent. Broadcast datagrams fill the node table, whose count goes out in the next announcement.
 * Data datagrams become engine timecode and leave the node table alone.
 */
#include "core/remote/tcnet.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_timecode.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"
#include "core/remote/remote_trust.h"

TcnetState tcnet;

namespace {

constexpr uint32_t timecode_from_tcnet = 6;
// The engine tick is the unit: 33.3333 ticks make one second. The comparisons are strict, so an
// announcement sent at tick 1000 is repeated at 1034, not at 1033.
constexpr double one_second_ticks = 33.3333, five_seconds_ticks = 166.6665;

// Low byte first: bytes 0x02, 0x01 give 0x0102.
uint16_t little16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// At most 8 characters, the rest NUL.
void copy_name(char (&out)[8], const uint8_t* in) {
    // Clearing first removes the tail of a longer name stored earlier. A name of all 8 characters
    // leaves no NUL, so readers must stop at 8 themselves.
    std::memset(out, 0, sizeof out);
    std::memcpy(out, in, strnlen(reinterpret_cast<const char*>(in), 8));
}

uint32_t now_tick() { return engine::engine_tick.load(); }

// Returns 0 when no socket could be made or bound; the callers treat 0 as closed.
int open_one(uint16_t port, const char* opened) {
    int s = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!s) return 0;
    // Address reuse has to be set before the bind to have an effect on it.
    enable_socket_reuse(s);
    if (!bind_socket(s, 0, port)) {
        close_socket(s);
        return 0;
    }
    log_printf_plain("%s", opened);
    enable_socket_broadcast(s);
    // drain() reads until nothing waits, so a blocking socket would stall the tick there.
    set_socket_nonblocking(s);
    return s;
}

bool drain(int socket, void (*take)(const uint8_t*, size_t, uint32_t)) {
    uint8_t buffer[2048];
    // Bounded, so a flood of datagrams cannot hold the GUI thread in this stage.
    for (int i = 0; i < 200; ++i) {
        uint32_t source = 0;
        const int n = receive_datagram(socket, buffer, sizeof buffer, &source, nullptr);
        if (n == receive_would_block) return true;
        if (n < 0) return false;
        // An empty datagram arrives here with length 0; both takers reject it by their length
        // check.
        take(buffer, size_t(n), source);
    }
    return true;
}

}  // namespace

bool open_tcnet_sockets() {
    // The data socket is opened last, so it alone tells that both are open.
    if (tcnet.data_socket) return true;
    for (TcnetNode& n : tcnet.nodes) n = TcnetNode{};
    if (setup_value(opt_ip_address) == 0) return false;
    tcnet.broadcast_socket = open_one(tcnet_broadcast_port, "TCNet broadcast socket opened");
    if (tcnet.broadcast_socket) tcnet.data_socket = open_one(tcnet_data_port, "TCNet socket opened");
    if (!tcnet.data_socket) {
        // If the data port fails, the broadcast socket is given up too, and the next tick tries
        // both again.
        close_tcnet_sockets();
        return false;
    }
    return true;
}

void close_tcnet_sockets() {
    close_socket(tcnet.broadcast_socket);
    close_socket(tcnet.data_socket);
}

int known_tcnet_nodes() {
    int n = 0;
    for (const TcnetNode& node : tcnet.nodes) n += node.last_seen && node.address ? 1 : 0;
    return n;
}

void build_tcnet_announcement(uint8_t* out, uint16_t milliseconds) {
    std::memset(out, 0, tcnet_announcement_size);
    out[0] = 0x66, out[1] = 0x66, out[2] = 1, out[3] = 0;
    // Low byte first: 515 ms is written as 3, 2.
    out[4] = uint8_t(milliseconds), out[5] = uint8_t(milliseconds >> 8);
    out[6] = 0x02, out[7] = 0x02;
    std::memcpy(out + 8, "GW-Keldw", 8);
    std::memcpy(out + 16, "GW-TCSSN", 8);
    out[24] = uint8_t(known_tcnet_nodes());
}

void take_tcnet_broadcast(const uint8_t* data, size_t length, uint32_t source) {
    // The console hears its own announcement on the broadcast port; it is no node.
    if (length < 24 || little16(data + 6) != 0x0202 || source == setup_value(opt_ip_address)) return;
    TcnetNode* slot = nullptr;
    for (TcnetNode& n : tcnet.nodes)
        if (n.address == source) slot = &n;
    // A known sender keeps its slot; a new one gets the first free slot, and is ignored when the
    // table is full.
    for (TcnetNode& n : tcnet.nodes)
        if (!slot && n.address == 0) slot = &n;
    if (!slot) return;
    slot->address = source;
    slot->version[0] = data[2];
    slot->version[1] = data[3];
    copy_name(slot->name, data + 8);
    copy_name(slot->second_name, data + 16);
    // 0 marks a free slot, so a datagram heard at tick 0 is stored as tick 1.
    slot->last_seen = now_tick() ? now_tick() : 1;
}

void take_tcnet_data(const uint8_t* data, size_t length, uint32_t source) {
    // A short packet holds no time; a time from a sender not set up is not obeyed.
    if (length < tcnet_time_packet_min || setup_value(opt_timecode_decode) != timecode_from_tcnet) return;
    const uint16_t type = little16(data + 6);
    if ((type != 254 && type != 255) || !remote_source_trusted(source)) return;
    const uint32_t hours = data[49], minutes = data[51], seconds = data[53], frames = data[55];
    // A second counts 100 units and the frames byte is added unscaled: 01:02:03:04 gives 360000 +
    // 12000 + 300 + 4 = 372304.
    engine::receive_timecode_frame(int32_t(hours * 360000 + minutes * 6000 + seconds * 100 + frames));
}

void send_tcnet_announcement() {
    uint8_t packet[tcnet_announcement_size];
    build_tcnet_announcement(packet, uint16_t(engine::engine_wall_ms() % 1000));
    // The socket takes every address; the limited broadcast still goes out on the console's own
    // network, which need not be where the routes point (nor need there be a route at all).
    const uint32_t own = setup_value(opt_ip_address);
    char device[16];
    if (own != 0 && find_interface_for_address(own, device))
        send_datagram_via(tcnet.broadcast_socket, if_nametoindex(device), own, 0xFFFFFFFFu, tcnet_broadcast_port, packet,
                          sizeof packet);
    else
        send_datagram(tcnet.broadcast_socket, 0xFFFFFFFFu, tcnet_broadcast_port, packet, sizeof packet);
}

bool receive_tcnet_broadcast() { return drain(tcnet.broadcast_socket, &take_tcnet_broadcast); }

bool receive_tcnet_data() { return drain(tcnet.data_socket, &take_tcnet_data); }

int tcnet_tick() {
    if (setup_value(opt_timecode_decode) != timecode_from_tcnet) {
        if (tcnet.data_socket || tcnet.broadcast_socket) close_tcnet_sockets();
        return 0;
    }
    if (console_role != 0 || !open_tcnet_sockets()) return 0;
    const uint32_t now = now_tick();
    // The unsigned difference stays right when the tick counter wraps. 0 means nothing was sent
    // yet, so the first pass announces at once.
    if (double(now - tcnet.last_announcement) > one_second_ticks || tcnet.last_announcement == 0) {
        send_tcnet_announcement();
        tcnet.last_announcement = now ? now : 1;
    }
    receive_tcnet_broadcast();
    receive_tcnet_data();
    for (TcnetNode& n : tcnet.nodes)
        if (n.last_seen && double(now - n.last_seen) > five_seconds_ticks) n = TcnetNode{};
    return 1;
}
