/*
 * Opens the Art-Net socket and sends everything the console puts on it. open_artnet_socket must
 * succeed before artnet_output does any work; it then picks the universes for each pass, queues
 * their DMX packets, flushes them together and drains the input. Polls, timecode, commands and
 * console messages skip the batch and go out at once through send_packet. The shared state,
 * statistics and node list that the receiving code also works on are defined here.
 */
#include "core/output/artnet.h"


#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/output/universe_settings.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

ArtnetState artnet_state;
ArtnetStatistics artnet_statistics;
std::atomic<bool> artnet_conflict_recorded{false};
// Entry i of both arrays belongs to the same node, and both are guarded by artnet_node_lock.
ArtnetNode artnet_node_list[artnet_node_capacity];
uint32_t artnet_node_seen_tick[artnet_node_capacity];

namespace {

constexpr double one_second_ticks = 33.3333;
constexpr uint32_t loopback_broadcast = 0xFFFFFF7F;   // 127.255.255.255 in network order
constexpr uint32_t loopback_host = 0x0100007F;        // 127.0.0.1

void refresh_addresses() {
    artnet_state.own_address = output_engine.ip_address;
    // Sets all host bits of the address: with a mask whose last octet is 0, the last octet becomes
    // 255.
    artnet_state.broadcast_address = ~output_engine.subnet_mask | output_engine.ip_address;
}

// ArtDmx of one output pass go out together; outside a pass every packet is sent at once.
DatagramBatch dmx_batch;
// True only while artnet_output collects its universes; send_artnet_dmx checks it to choose
// between queueing and sending.
bool batching = false;

// With send_to_applications on, a loopback copy of each packet is queued anyway, so a refused one
// needs no second.
void resend_to_loopback(const uint8_t* data, size_t length) {
    if (!output_engine.send_to_applications)
        send_datagram(artnet_state.socket, loopback_broadcast, artnet_port, data, length);
}

bool within_reset_grace(uint32_t reset_tick) {
    return reset_tick != 0 && double(output_engine.engine_tick) <= double(reset_tick) + one_second_ticks;
}

// Reports 1 only when the whole datagram was accepted. Unlike DMX, these packets have no loopback
// fallback.
int send_packet(uint32_t destination, const uint8_t* data, size_t length) {
    if (artnet_state.socket == 0) return 0;
    return send_datagram(artnet_state.socket, destination, artnet_port, data, length) == int(length) ? 1 : 0;
}

}  // namespace

void reset_artnet_state() {
    // Must come before the state is overwritten, since the socket handle is kept in it.
    close_socket(artnet_state.socket);
    artnet_state = ArtnetState{};
    std::memset(&artnet_statistics, 0, sizeof artnet_statistics);
    clear_artnet_nodes();
    reset_reply_rate_limit(artnet_poll_reply_limit);
}

int open_artnet_socket() {
    // Taken before the refresh overwrites it, because an address change shows only in the
    // comparison with the old one.
    const uint32_t opened_on = artnet_state.own_address;
    refresh_addresses();
    if (!artnet_state.open_pending) {
        // The console took another address (SETUP): the socket stays bound to the old network,
        // where neither its polls nor its DMX reach anyone; open it again on the new one. No
        // address at all (settings not given yet) keeps the open socket.
        if (artnet_state.socket == 0 || artnet_state.own_address == opened_on) return 0;
        if (artnet_state.own_address == 0) {
            // Puts back the address the socket was opened on, so a later call still compares
            // against it.
            artnet_state.own_address = opened_on;
            return 0;
        }
        log_printf("ArtNet address changed, reopening");
        close_socket(artnet_state.socket);
        artnet_state.socket = 0;
        // Stays set until an open succeeds: each later call tries again, and artnet_output does
        // nothing meanwhile.
        artnet_state.open_pending = true;
    }
    // Nodes heard earlier may belong to the network just left.
    clear_artnet_nodes();
    const uint32_t own = artnet_state.own_address;
    if (own == 0) return 0;
    // Never broadcast into a network the console is not on: the address must be one of ours.
    char interface_name[16];
    if (!find_interface_for_address(own, interface_name)) {
        // Remembering the refused address gives one message per address, however often the open is
        // retried.
        if (artnet_state.refused_address != own) {
            char ip[16];
            char text[96];
            std::snprintf(text, sizeof text, "Art-Net closed - no interface has IP address %s",
                          format_ipv4(own, ip, sizeof ip));
            log_printf("%s", text);
            post_command_line_message(text, true);
            artnet_state.refused_address = own;
        }
        return 0;
    }
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s == 0) return 0;
    enable_socket_reuse(s);
    // Bound to the interface rather than the address: directed broadcasts (ArtPoll) only reach
    // sockets bound to all addresses, and the device binding keeps traffic to that network.
    if (!bind_socket_to_interface(s, interface_name)) socket_error_text("ArtNet bind to interface failed");
    if (!bind_socket(s, 0, artnet_port)) {
        socket_error_text("ArtNet bind failed");
        close_socket(s);
        return 0;
    }
    artnet_state.socket = s;
    log_printf("ArtNet set as first available");
    enable_socket_broadcast(s);
    set_socket_nonblocking(s);
    set_socket_buffer_sizes(s);
    // Our own ArtDmx come back on the broadcast, hundreds a pass; the input ignores them, so the
    // kernel drops them rather than fill the receive buffer that other consoles' frames need.
    const uint32_t own_sources[] = {own, loopback_host};
    uint8_t own_dmx[10];
    std::memcpy(own_dmx, artnet_id, 8);
    own_dmx[8] = uint8_t(artnet_op_dmx & 0xff);
    own_dmx[9] = uint8_t(artnet_op_dmx >> 8);
    if (!drop_datagrams_from(s, own_sources, 2, own_dmx, sizeof own_dmx)) socket_error_text("ArtNet filter failed");
    // Counters start at 1 because Art-Net reads sequence 0 as sequencing switched off.
    std::memset(artnet_state.sequence, 1, sizeof artnet_state.sequence);
    std::memset(&artnet_statistics, 0, sizeof artnet_statistics);
    artnet_state.open_pending = false;
    artnet_state.refused_address = 0;
    return 1;
}

int artnet_output(const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode) {
    if (artnet_state.open_pending) return 0;
    // Worked out anew each pass, so a changed subnet mask takes effect without reopening the
    // socket.
    artnet_state.broadcast_address = ~output_engine.subnet_mask | output_engine.ip_address;
    int order[max_universes];
    int n = universe_send_order(output_engine.engine_universe_count, artnet_state.pass_counter, output_rate_mode, order);
    dmx_batch.socket = artnet_state.socket;
    batching = true;
    for (int i = 0; i < n; ++i) artnet_output_universe(order[i], output_frames, input_frames, output_rate_mode);
    // The queued packets must be flushed while the batch is still current, before input handling
    // starts.
    flush_datagrams(dmx_batch, &resend_to_loopback);
    batching = false;
    artnet_receive(input_frames);
    // Feeds universe_send_order, which gets the pass number along with the rate mode.
    ++artnet_state.pass_counter;
    return 1;
}

int artnet_output_universe(int u, const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode) {
    if (output_engine.console_role != 0) return 0;
    uint32_t f = engine_universe_table.flags[u];
    // In this mode a universe with both flags set is not sent; the engine gets a report with
    // source 0 instead.
    if (output_engine.hot_takeover_mode == 4 && (f & universe_output_enabled) && (f & universe_hot_takeover)) {
        engine::report_dmx_input_universe(uint32_t(u), 0);
        return 1;
    }
    // A universe with output off may still be waiting to take over from its input. The flags are
    // read again after the report, so if it switches output on, the universe is sent in this same
    // pass.
    if (!(f & universe_output_enabled)) {
        if ((f & universe_hot_takeover) && (f & universe_artnet_input))
            engine::report_dmx_input_data(uint32_t(u), input_frames + size_t(u) * dmx_slots);
        f = engine_universe_table.flags[u];
        if (!(f & universe_output_enabled)) return 1;
    }
    if (!(f & universe_artnet_output)) return 1;
    const uint8_t* frame = output_frames + size_t(u) * dmx_slots;
    const bool refresh = is_universe_refresh_tick(output_engine.engine_tick, u);
    // In changes-only mode an unchanged universe is still sent on its refresh tick, so receivers
    // that missed a packet catch up.
    if ((output_rate_mode & rate_mode_changes_only) && !engine::universe_output_changed(uint32_t(u)) && !refresh)
        return 1;
    uint32_t destination = artnet_state.broadcast_address;
    bool unicast = false;
    // Refresh ticks go to the broadcast address unless the mode asks for unicast there too. At
    // other times the universe's first unicast address is used, with broadcast standing in when it
    // is 0.
    if (!refresh || (output_rate_mode & rate_mode_refresh_unicast)) {
        if (universe_unicast_table[u].first != 0) destination = universe_unicast_table[u].first;
        unicast = true;
    }
    uint16_t port_address = universe_output_address(u);
    if (artnet_state.socket == 0) return 0;
    const bool sequence_flag = !(output_rate_mode & rate_mode_no_sequence);
    int result = send_artnet_dmx(frame, destination, port_address, uint8_t(u % 256), sequence_flag);
    // The second address gets its own packet, even when the first was 0 and broadcast was used.
    // The result returned is then that of this second send.
    if (unicast && universe_unicast_table[u].second != 0)
        return send_artnet_dmx(frame, universe_unicast_table[u].second, port_address, uint8_t(u % 256), sequence_flag);
    return result;
}

// Does not check the socket, so callers must. Returns 1 whether or not the packet went out.
int send_artnet_dmx(const uint8_t* data, uint32_t destination, uint16_t port_address, uint8_t physical, bool sequence_flag) {
    uint8_t sequence = 0;
    // Only port-addresses up to 255 have a counter; higher ones carry sequence 0 even with the
    // flag set. A counter runs 254, 255, 1 and skips 0.
    if (sequence_flag && port_address <= 255) {
        uint8_t& counter = artnet_state.sequence[port_address];
        sequence = counter;
        counter = counter == 255 ? 1 : uint8_t(counter + 1);
    }
    uint8_t packet[artnet_dmx_size];
    build_artnet_dmx(packet, data, port_address, physical, sequence);
    if (batching) {
        // A refused packet goes to 127.255.255.255 when the batch is flushed.
        queue_datagram(dmx_batch, destination, artnet_port, packet, sizeof packet, &resend_to_loopback);
        if (output_engine.send_to_applications)
            queue_datagram(dmx_batch, loopback_broadcast, artnet_port, packet, sizeof packet, &resend_to_loopback);
    } else {
        int sent = send_datagram(artnet_state.socket, destination, artnet_port, packet, sizeof packet);
        // One loopback copy covers both reasons: the send was refused, or local applications are
        // to receive the output as well.
        if (sent != int(sizeof packet) || output_engine.send_to_applications)
            send_datagram(artnet_state.socket, loopback_broadcast, artnet_port, packet, sizeof packet);
    }
    if (port_address <= 255) {
        uint32_t last = artnet_statistics.last_source[port_address];
        // A host heard lately on this address, other than the destination itself, means two
        // senders share it. last_source is filled by the receiving side and goes back to 0 after
        // five silent seconds.
        if (last != 0 && last != destination && !within_reset_grace(artnet_statistics.reset_tick))
            count_artnet_conflict(port_address);
    }
    return 1;
}

// For callers outside the output pass: adds the socket check that send_artnet_dmx leaves to them.
int send_artnet_dmx_universe(const uint8_t* data, uint32_t destination, uint16_t port_address, uint8_t physical,
                             bool sequence_flag) {
    if (artnet_state.socket == 0) return 0;
    return send_artnet_dmx(data, destination, port_address, physical, sequence_flag);
}

// The secondary feed is the show-data sync: the engine keeps its peer (first octet in the top
// byte, 0 off) and the universes flagged for it. Each goes on the console's own port-addresses
// (0xF000 + universe) when it changed and on its refresh tick.
int artnet_secondary_feed(const uint8_t* output_frames) {
    const uint32_t peer = engine::es.sync_peer;
    if (peer == 0) return 0;
    // The engine keeps the peer with the first octet in the top byte, while the socket needs
    // network order.
    const uint32_t destination = htonl(peer);
    for (int u = 0; u < output_engine.engine_universe_count && u < max_universes; ++u) {
        if (!engine::es.sync_universe[u] || artnet_state.socket == 0) continue;
        const uint8_t* frame = output_frames + size_t(u) * dmx_slots;
        if (!engine::universe_output_changed(uint32_t(u)) && !is_universe_refresh_tick(output_engine.engine_tick, u))
            continue;
        // Universe 3 goes out on 0xF003. These addresses lie above 255, so the packets carry
        // sequence 0 and stay out of the conflict statistics.
        send_artnet_dmx(frame, destination, uint16_t(0xF000 + u), uint8_t(u % 256), true);
    }
    return 1;
}

int send_artnet_poll() {
    uint8_t packet[artnet_poll_size];
    build_artnet_poll(packet);
    return send_packet(artnet_state.broadcast_address, packet, sizeof packet);
}

int send_artnet_poll_reply() {
    ArtnetPortSwitches ports{};
    for (int j = 0; j < 4; ++j) {
        // Only the low byte fits the switch field, and the reply leaves net and sub-net at zero:
        // port-address 0x0123 is shown as 0x23.
        ports.output[j] = uint8_t(universe_output_address(j) & 0xFF);
        ports.input[j] = uint8_t(universe_input_address(j) & 0xFF);
    }
    uint8_t packet[artnet_poll_reply_size];
    build_artnet_poll_reply(packet, artnet_state.own_address, ports);
    // Goes to the broadcast address rather than to the host that asked.
    return send_packet(artnet_state.broadcast_address, packet, sizeof packet);
}

int poll_artnet_nodes() {
    if (output_engine.console_role != 0) return 0;
    return send_artnet_poll();
}

// Takes artnet_node_lock itself, so it must not be called with the lock held. Zeroed entries count
// as free.
int clear_artnet_nodes() {
    std::lock_guard<std::mutex> lock(artnet_node_lock);
    std::memset(artnet_node_list, 0, sizeof artnet_node_list);
    std::memset(artnet_node_seen_tick, 0, sizeof artnet_node_seen_tick);
    return 1;
}

// The emptied list fills again as nodes answer the poll. Returns 1 even when the console's role
// keeps the poll from being sent.
int clear_and_poll_artnet_nodes() {
    clear_artnet_nodes();
    poll_artnet_nodes();
    return 1;
}

int send_artnet_timecode(uint32_t time, int type) {
    if (output_engine.console_role != 0) return 0;
    uint8_t packet[artnet_timecode_size];
    build_artnet_timecode(packet, time, type);
    return send_packet(artnet_state.broadcast_address, packet, sizeof packet);
}

int send_artnet_command(uint16_t command, uint32_t value, const char* text) {
    uint8_t packet[artnet_command_max_size];
    size_t n = build_artnet_command(packet, command, value, text);
    // Sends only the n bytes that were built; the rest of the buffer is uninitialised.
    return send_packet(artnet_state.broadcast_address, packet, n);
}

int send_artnet_console_request(const uint32_t (&words)[5]) {
    uint8_t packet[artnet_console_request_size];
    build_artnet_console_request(packet, words);
    return send_packet(artnet_state.broadcast_address, packet, sizeof packet);
}

// Only roles 0 and 2 answer. A destination of 0 stands for the broadcast address.
int send_artnet_console_reply(uint32_t destination, const uint8_t (&reply)[248]) {
    if (output_engine.console_role != 0 && output_engine.console_role != 2) return 0;
    uint8_t packet[artnet_console_reply_size];
    build_artnet_console_reply(packet, reply);
    return send_packet(destination != 0 ? destination : artnet_state.broadcast_address, packet, sizeof packet);
}
