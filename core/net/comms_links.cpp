/*
 * Carries framed messages over a fixed table of TCP links. Links come from start_comms_link, which
 * vosk_comms_udp also calls when a trusted host asks by UDP, or from accept_comms_link.
 * vosk_comms_rx gathers each link's bytes in its receive area and hands whole messages to
 * dispatch_comms_message. Outgoing messages are built in the transmit area, and send_comms_message
 * parks what the socket will not take in the resend area. Stream errors and timeouts end in
 * drop_comms_link, which frees the entry; a non-zero socket marks a link as open.
 */
#include "core/net/comms_links.h"

#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/remote_windows.h"
#include "core/net/vis_link.h"
#include "core/net/window_blocks.h"
#include "core/platform/socket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

CommsLink comms_links[comms_link_count];
// Also the distance between the links' areas, so it may change only together with the buffers, as
// in alloc_comms_buffers. A message must be shorter than this, not equal to it.
uint32_t comms_message_limit = 60000;
bool comms_closed = false;
int comms_listener = 0;
int comms_udp_socket = 0;

namespace {

constexpr uint32_t loopback = 0x0100007F;   // 127.0.0.1, network order
constexpr int resync_attempts = 200;

std::vector<uint8_t> comms_tx_buffer, comms_resend_buffer, rx_buffer, udp_buffer;

uint8_t* area(std::vector<uint8_t>& buffer, int link) { return buffer.data() + size_t(link) * comms_message_limit; }

const char* ip_text(uint32_t ip, char (&buffer)[16]) { return format_ipv4(ip, buffer, sizeof buffer); }

void clear_counters(CommsLink& l) {
    l.rx_expected = l.rx_received = l.resend_count = 0;
    l.window_base = l.window_block_size = 0;
    l.has_window_block = false;
    l.ownership_mode = 0;
    l.flags_seen_this_pass = false;
}

// Starts both clocks: last_heard_tick for the silence timeouts, opened_tick for the grace period
// in check_untrusted_links. An untrusted peer still gets its link, only marked as such.
void open_link(CommsLink& l, int socket, uint32_t ip) {
    l.socket = socket;
    l.ip = ip;
    l.last_heard_tick = l.opened_tick = current_engine_tick();
    l.trusted = peer_is_trusted(ip);
    set_socket_nonblocking(socket);
}

// Added in double, because a 32-bit sum near the top of the tick range would wrap to a small
// number and make a fresh link look old.
bool older_than(uint32_t tick, double ticks) { return double(current_engine_tick()) > double(tick) + ticks; }

// Receives exactly `count` bytes into dst if they are waiting now.
bool receive_exactly(int socket, uint8_t* dst, int count) {
    // On false, some bytes may already be taken from the socket and their number is not reported,
    // so the caller cannot retry and has to give up the stream.
    while (count > 0) {
        const int n = receive_stream(socket, dst, size_t(count));
        if (n <= 0) return false;
        dst += n;
        count -= n;
    }
    return true;
}

// Finds the next header in the stream after a bad one (the ten header bytes are in the area).
bool resync_comms_stream(int n) {
    // Slides a ten-byte window along the stream until it starts with the magic. With the magic at
    // byte 3, seven bytes move to the front and three more are read. Success leaves the counters
    // as after a normal header, so receive_link goes straight on to the body.
    CommsLink& l = comms_links[n];
    uint8_t* h = area(rx_buffer, n);
    for (int attempt = 0; attempt < resync_attempts; ++attempt) {
        int found = -1;
        for (int k = 0; k <= 6 && found < 0; ++k)
            if (std::memcmp(h + k, "KLCV", 4) == 0) found = k;
        if (found >= 0) {
            if (found > 0) {
                std::memmove(h, h + found, size_t(10 - found));
                if (!receive_exactly(l.socket, h + 10 - found, found)) return false;
            }
            // The same length as a message read in step: byte 5 counts from version 7 on.
            const uint32_t length = comms_header_length(h);
            if (length <= 9 || length >= comms_message_limit) return false;
            l.rx_expected = int32_t(length);
            l.rx_received = 10;
            return true;
        }
        // A magic cut off by the window's end can begin only at bytes 7 to 9. With a K at 8, two
        // bytes are kept and eight read; without this step a header split across two windows would
        // be missed.
        int k = 7;
        while (k <= 9 && h[k] != 'K') ++k;
        if (k <= 9) {
            std::memmove(h, h + k, size_t(10 - k));
            if (!receive_exactly(l.socket, h + 10 - k, k)) return false;
        } else if (!receive_exactly(l.socket, h, 10)) {
            return false;
        }
    }
    return false;
}

void size_error(int n) {
    show_message("Invalid comms size", true);
    drop_comms_link(n, "invalid comms size");
}

// One link's part of the receive pass: false after a fatal framing error (the pass ends).
bool receive_link(int n) {
    // Loops until the socket has nothing more, so one pass may dispatch several messages. An
    // incomplete message keeps its bytes and counters for the next pass. A lost connection returns
    // true, as the other links can still be read.
    CommsLink& l = comms_links[n];
    l.flags_seen_this_pass = false;
    uint8_t* m = area(rx_buffer, n);
    while (l.socket != 0) {
        // The cast turns a negative rx_expected into a huge number, so one comparison refuses both
        // ends before a receive size is computed from it.
        if (l.rx_received < 0 || uint32_t(l.rx_expected) >= comms_message_limit) {
            size_error(n);
            return false;
        }
        if (l.rx_received < 10) {
            if (l.rx_received == 0) std::memset(m, 0xFE, 10);
            begin_base_task("start comms recv 1");
            const int got = receive_stream(l.socket, m + l.rx_received, size_t(10 - l.rx_received));
            begin_base_task("finish comms recv 1");
            if (got == receive_would_block) return true;
            if (got <= 0) {
                socket_error_text("comms: recv 1 error");
                drop_comms_link(n, nullptr);
                return true;
            }
            l.rx_received += got;
            if (l.rx_received < 10) continue;
            const uint32_t length = comms_header_length(m);
            // The length includes the ten header bytes, so 10 is the smallest valid message: it
            // has no body, skips the second receive and is dispatched at once.
            if (std::memcmp(m, "KLCV", 4) == 0 && length > 9) {
                if (length >= comms_message_limit) {
                    size_error(n);
                    return false;
                }
                l.rx_expected = int32_t(length);
            } else {
                show_message("Invalid message", true);
                if (!resync_comms_stream(n)) {
                    drop_comms_link(n, "invalid message");
                    return false;
                }
            }
        }
        if (l.rx_received < l.rx_expected) {
            begin_base_task("start comms recv 2");
            const int got = receive_stream(l.socket, m + l.rx_received, size_t(l.rx_expected - l.rx_received));
            begin_base_task("finish comms recv 2");
            if (got == receive_would_block) return true;
            if (got <= 0) {
                socket_error_text("comms recv 2 error");
                drop_comms_link(n, nullptr);
                return true;
            }
            l.rx_received += got;
        }
        if (l.rx_received == l.rx_expected) {
            const uint32_t length = uint32_t(l.rx_expected);
            // Cleared before dispatch, so the link already stands at the start of a new message
            // whatever the handler does. If the link is dropped meanwhile, the loop condition ends
            // the loop.
            l.rx_expected = l.rx_received = 0;
            dispatch_comms_message(n, m, length);
        }
    }
    return true;
}

}  // namespace

// The limit comes first because it sizes and spaces the areas: at 60000, four links take 240000
// bytes per buffer. Assigning wipes the contents, so half-read messages and waiting resend bytes
// do not survive a call. The transmit and UDP functions call this on first use; the receive pass
// relies on an earlier call.
void alloc_comms_buffers() {
    const int universes = console_universe_count;
    comms_message_limit = comms_message_limit_for(universes);
    const size_t total = size_t(comms_link_count) * comms_message_limit;
    try {
        comms_tx_buffer.assign(total, 0);
        comms_resend_buffer.assign(total, 0);
        rx_buffer.assign(total, 0);
        udp_buffer.assign(comms_message_limit, 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Out of memory for the console links\n");
        std::exit(1);
    }
}

uint8_t* comms_tx_area(int link) {
    if (comms_tx_buffer.empty()) alloc_comms_buffers();
    return area(comms_tx_buffer, link);
}

// With 100 bytes waiting and 400 of 1000 sent, 600 are copied to offset 100 and resend_count
// becomes 700. On 0 nothing is queued, and after a partial send the caller must drop the link, or
// the peer would take the next header for the missing rest.
int queue_comms_resend(int n, uint32_t sent, uint32_t length) {
    CommsLink& l = comms_links[n];
    if (uint32_t(l.resend_count) + length >= comms_message_limit) {
        log_printf("Comms tx resend buf full requested - req %i available %i", int(length - sent),
                   int(comms_message_limit) - l.resend_count);
        return 0;
    }
    std::memcpy(area(comms_resend_buffer, n) + l.resend_count, area(comms_tx_buffer, n) + sent, length - sent);
    l.resend_count += int32_t(length - sent);
    return 1;
}

// Expects the message in comms_tx_area from byte 8 on and fills in the first eight bytes itself,
// before anything is queued, as the resend area holds finished bytes. 1 means this message was
// offered to the socket, with any unsent rest queued.
int send_comms_message(int n, uint32_t length) {
    if (n < 0 || n >= comms_link_count) return 0;
    CommsLink& l = comms_links[n];
    uint8_t* m = comms_tx_area(n);
    stamp_comms_header(m, length);
    if (length >= comms_message_limit) {
        log_printf("COMMS message too big type %i size %i", comms_message_type(m), int(length));
        if (l.socket) drop_comms_link(n, nullptr);
        return 0;
    }
    if (l.link_flags & link_muted) return 0;
    // Older bytes must leave first, or this message would land in the middle of the one they
    // belong to.
    if (l.resend_count > 0 && l.socket) {
        int sent = send_stream(l.socket, area(comms_resend_buffer, n), size_t(l.resend_count));
        if (sent < 0) {
            socket_error_text("Failed to send()");
            drop_comms_link(n, nullptr);
            return 0;
        }
        l.resend_count -= sent;
        if (l.resend_count > 0) {
            std::memmove(area(comms_resend_buffer, n), area(comms_resend_buffer, n) + sent, size_t(l.resend_count));
            // A message that does not fit behind the waiting bytes would leave a hole in the
            // stream: the link goes instead.
            if (!queue_comms_resend(n, 0, length)) drop_comms_link(n, "resend full");
            // Reached both when the message waits whole behind the older bytes and when the link
            // was dropped, so 0 alone does not mean that the message is lost.
            return 0;
        }
    }
    if (!l.socket) return 0;
    stamp_comms_header(m, length);
    int sent = send_stream(l.socket, m, length);
    if (sent < 0) {
        socket_error_text("comms send error");
        drop_comms_link(n, nullptr);
        return 0;
    }
    if (uint32_t(sent) < length) {
        log_printf("Comms incomplete send requested %i sent %i", int(length), sent);
        if (!queue_comms_resend(n, uint32_t(sent), length)) {
            drop_comms_link(n, "resend full");
            return 0;
        }
    }
    return 1;
}

// Returns 1 only with the link open. A slow connection is left pending with 0, and a later call
// for the same address finds it finished and opens the link. Timed-out links go first, so a dead
// link to this address is replaced instead of reported as open.
int start_comms_link(uint32_t ip, uint16_t flags) {
    for (int i = 0; i < comms_link_count; ++i) {
        CommsLink& l = comms_links[i];
        if (l.socket && older_than(l.last_heard_tick, comms_start_timeout_ticks)) {
            drop_comms_link(i, "comms time out in start link");
            l.last_heard_tick = current_engine_tick();
        }
    }
    char text[16];
    for (int i = 0; i < comms_link_count; ++i) {
        CommsLink& l = comms_links[i];
        if (l.ip != ip || (!l.socket && !l.pending_socket)) continue;
        if (l.socket) return 1;
        const int state = poll_connect(l.pending_socket, 0);
        if (state == 1) return 0;
        if (state < 0) {
            close_socket(l.pending_socket);
            l.ip = 0;
            return 0;
        }
        const int s = l.pending_socket;
        l.pending_socket = 0;
        open_link(l, s, ip);
        log_printf("Connected comms to %s", ip_text(ip, text));
        if (l.link_flags & link_visualiser) visualiser_link_opened();
        return 1;
    }
    int free_link = -1;
    for (int i = 0; i < comms_link_count && free_link < 0; ++i)
        if (!comms_links[i].socket && !comms_links[i].pending_socket) free_link = i;
    if (free_link < 0) return 0;
    CommsLink& l = comms_links[free_link];
    clear_counters(l);
    l.peer_version = 0;
    std::memset(l.last_fader_levels, 0, sizeof l.last_fader_levels);
    l.link_flags = flags;
    l.is_new = true;
    if (flags & link_muted) return 0;
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (!s) return 0;
    log_printf("Trying to connect comms to %s", ip_text(ip, text));
    const int state = connect_ipv4(s, ip, comms_link_port, 50);
    if (state == 1) {
        l.pending_socket = s;
        l.ip = ip;
        l.last_heard_tick = current_engine_tick();
        return 0;
    }
    if (state < 0) {
        close_socket(s);
        return 0;
    }
    open_link(l, s, ip);
    log_printf("Connected comms to %s", ip_text(ip, text));
    if (l.link_flags & link_visualiser) visualiser_link_opened();
    return 1;
}

// The handle is stored only once bind and listen have succeeded, so after a failure comms_listener
// is still 0 and the next call tries again.
void open_comms_listener() {
    if (comms_listener) return;
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (!s) return;
    enable_socket_reuse(s);
    if (!bind_socket(s, 0, comms_link_port)) {
        socket_error_text("Comms failed to bind listener.");
        close_socket(s);
        return;
    }
    if (!listen_socket(s, 4)) {
        socket_error_text("Comms listen() error");
        close_socket(s);
        return;
    }
    set_socket_nonblocking(s);
    comms_listener = s;
}

namespace {

// An accepted connection becomes the first free link.
void take_accepted_link(int s, uint32_t peer) {
    // The caller must have found a free entry; with none, the index would end one past the table.
    int free_link = 0;
    while (free_link < comms_link_count && (comms_links[free_link].socket || comms_links[free_link].pending_socket))
        ++free_link;
    char text[16];
    log_printf("Accepted remote connection from %s", ip_text(peer, text));
    CommsLink& l = comms_links[free_link];
    clear_counters(l);
    l.link_flags = 0;
    l.peer_version = 0;
    l.is_new = false;
    open_link(l, s, peer);
    // Whatever arrived before the link was ours is not part of a message we can frame.
    uint8_t discard[512];
    // Must follow open_link: on a blocking socket this loop would wait for the peer instead of
    // ending when nothing is left to read.
    while (receive_stream(s, discard, sizeof discard) > 0) {
    }
}

}  // namespace

// Takes at most one connection per call. The free entry is sought before accepting, so with a full
// table the connection stays in the listener's queue. Trust is not decided here:
// check_untrusted_links drops an unknown peer after its grace period.
int accept_comms_link(uint32_t wanted_ip) {
    int free_link = -1;
    for (int i = 0; i < comms_link_count && free_link < 0; ++i)
        if (!comms_links[i].socket && !comms_links[i].pending_socket) free_link = i;
    if (free_link < 0 || !comms_listener) return 0;
    uint32_t peer = 0;
    int s = accept_connection(comms_listener, &peer);
    if (s == 0) {
        log_printf("Comms: No connection received yet");
        return 0;
    }
    if (s < 0) {
        socket_error_text("Comms accept() failed");
        return 0;
    }
    if (peer == loopback || (wanted_ip != 0 && peer != wanted_ip)) {
        close_socket(s);
        log_printf("Rejected loopback IP for comms");
        return 0;
    }
    take_accepted_link(s, peer);
    return 1;
}

int send_link_request(uint32_t ip, uint16_t flags) {
    // Opening the socket this way also serves requests already waiting. That uses udp_buffer too,
    // so our own request is built only afterwards.
    if (!comms_udp_socket && !vosk_comms_udp()) return 0;
    if (udp_buffer.empty()) alloc_comms_buffers();
    uint8_t* request = udp_buffer.data();
    build_link_request(request, flags, "Corvane");
    if (send_datagram(comms_udp_socket, ip, comms_request_port, request, comms_link_request_size) !=
        int(comms_link_request_size))
        return 0;
    char text[16];
    log_printf("Sent request for comms to %s", ip_text(ip, text));
    return 1;
}

int vosk_comms_udp() {
    if (!comms_udp_socket) {
        int s = create_socket(AF_INET, SOCK_DGRAM, 0);
        if (!s) return 0;
        enable_socket_reuse(s);
        if (!bind_socket(s, 0, comms_request_port)) {
            socket_error_text("Comms UDP failed to bind()");
            close_socket(s);
            return 0;
        }
        log_printf("Comms UDP opened");
        enable_socket_broadcast(s);
        set_socket_nonblocking(s);
        comms_udp_socket = s;
    }
    // Each source is served once per call, and at most ten are. As a new connection may wait 50
    // ms, this holds the waiting to about half a second.
    uint32_t served[10];
    int served_count = 0;
    if (udp_buffer.empty()) alloc_comms_buffers();
    uint8_t* datagram = udp_buffer.data();
    while (served_count < 10) {
        uint32_t source = 0;
        const int n = receive_datagram(comms_udp_socket, datagram, udp_buffer.size(), &source, nullptr);
        if (n < 0) break;
        bool seen = false;
        for (int i = 0; i < served_count; ++i) seen = seen || served[i] == source;
        if (seen) continue;
        uint16_t flags = 0;
        if (!read_link_request(datagram, size_t(n), flags)) continue;
        // Noted before the trust test, so an unknown host that repeats itself gives one log line
        // per call.
        served[served_count++] = source;
        // Asked to connect by a host we do not know: we connect nowhere.
        if (!peer_is_trusted(source)) {
            log_refused_peer(source, "link request");
            continue;
        }
        start_comms_link(source, flags);
    }
    return 1;
}

// 0 means that a framing error has dropped one link; the links after it wait for the next call.
int vosk_comms_rx() {
    for (int n = 0; n < comms_link_count; ++n) {
        if (!comms_links[n].socket) continue;
        if (!receive_link(n)) return 0;
    }
    return 1;
}

// The order matters: the address is logged before it is cleared, and has_window_block and
// was_visualiser are read before the state behind them goes. The last-visualiser test follows the
// close, so that this link no longer counts. link_flags keep their old value, so the queries below
// test the socket as well.
void drop_comms_link(int n, const char* reason) {
    CommsLink& l = comms_links[n];
    char text[16];
    log_printf("Dropped comms to %s %s", ip_text(l.ip, text), reason ? reason : "");
    if (l.has_window_block) window_block_total = 0;
    const bool was_visualiser = l.socket && (l.link_flags & link_visualiser);
    close_socket(l.socket);
    close_socket(l.pending_socket);
    l.ip = 0;
    clear_counters(l);
    l.trusted = false;
    if (auto mark = remote_window_hooks().mark_all_titles_for_resend) mark();
    if (was_visualiser && !any_link_is_visualiser()) last_visualiser_link_dropped();
}

void check_expired() {
    for (int i = 0; i < comms_link_count; ++i) {
        CommsLink& l = comms_links[i];
        if (l.socket && older_than(l.last_heard_tick, comms_expire_ticks)) {
            drop_comms_link(i, "comms time out in check_expired.");
            l.last_heard_tick = current_engine_tick();
        }
    }
}

// Trust is looked up anew on each call, so a long-open link goes as soon as its peer loses trust.
// A new link opened at tick 500 goes from 568 on. The unsigned difference stays right when the
// tick wraps.
void check_untrusted_links() {
    const uint32_t now = current_engine_tick();
    for (int i = 0; i < comms_link_count; ++i) {
        CommsLink& l = comms_links[i];
        if (!l.socket) continue;
        l.trusted = peer_is_trusted(l.ip);
        if (!l.trusted && now - l.opened_tick > comms_untrusted_grace_ticks) {
            log_refused_peer(l.ip, "console link");
            drop_comms_link(i, "untrusted peer");
        }
    }
}

void drop_all_links() {
    for (int i = 0; i < comms_link_count; ++i)
        if (comms_links[i].socket) drop_comms_link(i, "drop all");
}

void drop_net_links() {
    for (int i = 0; i < comms_link_count; ++i)
        if (comms_links[i].socket && !(comms_links[i].link_flags & link_not_console_mask)) drop_comms_link(i, "drop net");
}

void close_comms_links() {
    for (int i = 0; i < comms_link_count; ++i)
        if (comms_links[i].socket) drop_comms_link(i, "close all");
    close_socket(comms_udp_socket);
    comms_closed = true;
}

void reopen_comms_links() { comms_closed = false; }

bool link_is_open(int n) { return n >= 0 && n < comms_link_count && comms_links[n].socket != 0; }

int find_link(uint32_t ip) {
    for (int i = 0; i < comms_link_count; ++i)
        if (comms_links[i].socket && comms_links[i].ip == ip) return i;
    return -1;
}

bool any_link_is_visualiser() {
    for (const CommsLink& l : comms_links)
        if (l.socket && (l.link_flags & link_visualiser)) return true;
    return false;
}

// Only the visualiser bit rules a link out here, whereas console_link_ip and drop_net_links test
// the whole link_not_console_mask.
bool any_link_is_console() {
    for (const CommsLink& l : comms_links)
        if (l.socket && !(l.link_flags & link_visualiser)) return true;
    return false;
}

uint32_t visualiser_link_ip() {
    for (const CommsLink& l : comms_links)
        if (l.socket && (l.link_flags & link_visualiser)) return l.ip;
    return 0;
}

uint32_t second_visualiser_link_ip() {
    for (const CommsLink& l : comms_links)
        if (l.socket && (l.link_flags & link_single_window)) return l.ip;
    return 0;
}

uint32_t console_link_ip(uint32_t ip) {
    for (const CommsLink& l : comms_links)
        if (l.socket && l.ip == ip && !(l.link_flags & link_not_console_mask)) return ip;
    return 0;
}

// Returns 0 only for a number outside the table; a closed link gives an empty text and 1. A
// silence of 100 ticks shows as 3 s.
int link_status_text(int n, char* text, size_t size) {
    if (n < 0 || n >= comms_link_count) return 0;
    const CommsLink& l = comms_links[n];
    if (!l.socket) {
        if (size) text[0] = 0;
        return 1;
    }
    char ip[16];
    std::snprintf(text, size, "IP %s %is o%04x n%i s%i", ip_text(l.ip, ip),
                  int(double(current_engine_tick() - l.last_heard_tick) / 33.3333), l.link_flags, l.window_block_size,
                  l.window_base);
    return 1;
}

int send_link_hello(int n, uint16_t hello_flags) {
    if (!link_is_open(n)) return 0;
    return send_comms_message(n, uint32_t(build_link_hello(comms_tx_area(n), hello_flags)));
}

int send_link_flags_message(int n, uint16_t flags) {
    if (!link_is_open(n)) return 0;
    return send_comms_message(n, uint32_t(build_link_flags(comms_tx_area(n), flags)));
}

// Bypasses drop_comms_link, so window_block_total and the visualiser callbacks are not touched;
// the buffers and comms_message_limit stay too.
void reset_comms_links() {
    for (CommsLink& l : comms_links) {
        close_socket(l.socket);
        close_socket(l.pending_socket);
        l = CommsLink{};
    }
    close_socket(comms_listener);
    close_socket(comms_udp_socket);
    comms_closed = false;
}
