/*
 * Receives live pictures over UDP and keeps the latest of each feed in a table. A receive pass
 * first makes sure the socket matches the console's present address, then tests a datagram's
 * sender before its bytes are parsed. Only a datagram that parses as a picture for a feed in the
 * table reaches a feed record.
 */
#include "core/output/pixel_feed.h"

#include <sys/socket.h>
#include <netinet/in.h>

#include "core/net/peer_trust.h"
#include "core/output/output_seams.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"

PixelFeedReceiver pixel_feed_receiver;
PixelFeed pixel_feed_table[pixel_feed_count];

int open_pixel_feed_socket() {
    PixelFeedReceiver& r = pixel_feed_receiver;
    const uint32_t own = output_engine.ip_address;
    if (r.socket && r.bound_address == own) return 1;
    close_pixel_feed_socket();   // a socket stays tied to the first interface it was tied to
    r.socket = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!r.socket) return 0;
    enable_socket_reuse(r.socket);
    if (!bind_socket_to_own_interface(r.socket, own, "Pixel feed") || !bind_socket(r.socket, 0, r.port)) {
        close_socket(r.socket);
        return 0;
    }
    r.bound_address = own;
    enable_socket_broadcast(r.socket);
    // receive_pixel_feeds reads until nothing waits, so a blocking socket would hold up the engine
    // thread.
    set_socket_nonblocking(r.socket);
    const int size = 102415;   // a few whole pictures
    setsockopt(r.socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return 1;
}

void clear_pixel_feeds() {
    for (PixelFeed& feed : pixel_feed_table) feed = PixelFeed{};
}

void close_pixel_feed_socket() {
    close_socket(pixel_feed_receiver.socket);
    pixel_feed_receiver.bound_address = 0;
}

int receive_pixel_feeds(uint32_t tick) {
    if (!open_pixel_feed_socket()) return 0;
    // Static because 64 KiB is a lot of stack. d.pixels points into it, so a picture must be
    // copied out before the next receive overwrites it.
    static uint8_t datagram[65536];
    for (int i = 0; i < 5; ++i) {
        uint32_t source = 0;
        const int n = receive_datagram(pixel_feed_receiver.socket, datagram, sizeof datagram, &source, nullptr);
        if (n < 0) break;
        if (!peer_is_trusted(source)) {
            log_refused_peer(source, "pixel feed");
            continue;
        }
        PixelFeedDatagram d;
        const PixelFeedRead read = read_pixel_feed(datagram, size_t(n), d);
        if (read == PixelFeedRead::not_a_feed) continue;
        // A feed index outside the table ends the pass and leaves the datagrams behind it for the
        // next call; the other refusals only use up one of the five turns.
        if (read == PixelFeedRead::bad_feed) break;
        store_pixel_feed(pixel_feed_table[d.feed], d, source, tick);
    }
    return 0;
}
