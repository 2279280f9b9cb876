#include "media/src/msex_server.h"

#include "core/net/peer_trust.h"
#include "core/platform/clock.h"
#include "core/platform/socket.h"
#include "media/src/media_log.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// A stalled message (its first bytes in, the rest not) closes the connection after this long.
constexpr uint64_t stall_limit_ms = 3000;
// A console asks as soon as it has connected: a peer that has sent no whole message this long
// after it was accepted is closed, so silent connections cannot hold the slots.
constexpr uint64_t first_message_limit_ms = 5000;
// With every slot taken, a new peer takes the slot of the connection silent the longest, once it
// has been silent this long; a trusted console takes the slot of the untrusted peer silent longest
// at once. Idle connections cannot lock the consoles out.
// Idle means no whole message: a peer dribbling bytes of one it never finishes is idle too.
constexpr uint64_t idle_eviction_ms = 10000;
// One host holds at most this many slots, so one untrusted machine cannot take them all; the
// connections past it are closed as soon as they are taken off the queue.
constexpr int connections_per_address = 3;
// Waiting connections taken (or refused) in one pass, so a flood cannot keep a console's
// connection queued behind it; and the queue the system keeps for them meanwhile.
constexpr int accepts_per_pass = 64;
constexpr int listen_backlog = 64;
// The hosts that have sent a whole CITP message (announced themselves or asked): a full server
// gives them the slot of a peer that never has.
constexpr int known_peer_limit = 64;
// A refused connection is said once for its host in this time, not once for each attempt.
constexpr uint64_t refusal_log_interval_ms = 10000;
constexpr uint64_t announce_interval_ms = 1000;
constexpr int messages_per_pass = 255;
constexpr uint64_t tick_ms = 30;
constexpr int stream_sources = 9;
// Each connection keeps what it has received of its current message, so a message arriving in
// pieces waits in its slot without holding up the pass.
struct Connection {
    int socket = 0;
    uint32_t peer = 0;
    size_t fill = 0;
    uint64_t message_start_ms = 0;
    uint64_t last_message_ms = 0;   // the last whole message, or the accepting
    uint64_t accepted_ms = 0;
    bool spoken = false;   // a whole message has come in
    uint8_t buffer[msex::max_request_length];
};

// A video source's stream: what the last request asked for and until when frames go out.
struct Stream {
    uint32_t format = 0;   // 0: never asked
    uint16_t width = 0;
    uint16_t height = 0;
    uint64_t expiry_ms = 0;
    uint64_t last_sent_tick = UINT64_MAX;
    // The kind of picture last refused (an unknown code is one kind): a request of that kind
    // before refused_until_ms, of whatever size (the player sends its own), is refused unasked.
    msex::PictureFormat refused_kind = msex::PictureFormat::unknown;
    uint64_t refused_until_ms = 0;
};

// The pass and a capture feed's thread both build messages in reply and read the stream table.
std::recursive_mutex server_mutex;
MsexServerSettings settings;
Stream streams[stream_sources];
int stream_socket = 0;
Connection connections[msex_connection_slots];
int listener = 0;
uint16_t listen_port = 0;
int announce_socket = 0;
// The server's own interface address (network byte order; 0 before one is chosen): the
// announcements and stream frames leave from it, so consoles see the server where it listens.
uint32_t interface_address = 0;
uint64_t last_announce_ms = 0;
uint32_t known_peers[known_peer_limit];
int known_peer_count = 0;
int next_known_peer = 0;
uint32_t refused_logged_peer = 0;
uint64_t refused_logged_ms = 0;
uint8_t reply[msex::message_capacity];
uint8_t thumbnail_data[msex::max_thumbnail_data];

std::string dotted(uint32_t peer) {
    const uint8_t* o = reinterpret_cast<const uint8_t*>(&peer);
    return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." + std::to_string(o[3]);
}

int library_count(void* context, int library) { return static_cast<MsexMedia*>(context)->elementCount(library); }

bool element_lookup(void* context, int library, int element, msex::ElementDetails* details) {
    return static_cast<MsexMedia*>(context)->elementInfo(library, element, details);
}

uint32_t destination_address() {
    return settings.announce_address ? settings.announce_address : make_ipv4(224, 0, 0, 180);
}

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char* format, ...) {
    if (!media_log_enabled(LogCategory::D)) return;
    va_list args;
    va_start(args, format);
    media_logv_tagged(LogCategory::D, 0, format, args);
    va_end(args);
}

void send_reply(int slot, size_t length) {
    if (length == 0) return;
    size_t sent = 0;
    while (sent < length) {
        const int n = send_stream(connections[slot].socket, reply + sent, length - sent);
        if (n < 0) {
            msex_close_connection(slot);
            return;
        }
        if (n == 0) {
            // Would block. A reply not yet begun is dropped; one cut in the middle would leave the
            // peer reading the rest as a header, so that connection is closed instead.
            if (sent > 0) msex_close_connection(slot);
            return;
        }
        sent += size_t(n);
    }
}

// Sends the element's stored thumbnail when it can be read, asked for at the requested size.
bool send_element_thumbnail(int slot, uint32_t library, uint32_t element, const msex::Request& r) {
    size_t size = 0;
    int width = r.width, height = r.height;
    if (!settings.media->elementThumbnail(int(library), int(element), thumbnail_data, sizeof thumbnail_data, &size, &width,
                                          &height))
        return false;
    send_reply(slot, msex::build_element_thumbnail(reply, sizeof reply, library, element, r.format, width, height,
                                                   thumbnail_data, size));
    return true;
}

// One "EThn" per element whose thumbnail could be read; nothing for the others.
void msex_send_ethn(int slot, const msex::Request& r) {
    if (!settings.media) return;
    const int asked = r.all ? 256 : r.count;
    for (int i = 0; i < asked && connections[slot].socket; ++i) send_element_thumbnail(slot, r.library, r.number(i), r);
}

// One "ELTh" per library that has a picture.
void msex_send_elth(int slot, const msex::Request& r) {
    if (!settings.media) return;
    const int asked = r.all ? 256 : r.count;
    for (int i = 0; i < asked && connections[slot].socket; ++i) {
        const uint32_t library = r.number(i);
        uint32_t format = 0;
        int width = 0, height = 0;
        size_t size = 0;
        if (library > 255 || !settings.media->libraryThumbnail(int(library), &format, &width, &height, thumbnail_data, &size))
            continue;
        send_reply(slot, msex::build_library_thumbnail(reply, sizeof reply, library, format, width, height, thumbnail_data, size));
    }
}

// Record commands write into the library: off unless allowed, only from trusted peers, and an
// assignment never into the show's fixed libraries 0 to 9 (nor past 255, which one byte cannot name).
void take_record_command(int slot, const msex::Request& r) {
    const uint32_t peer = connections[slot].peer;
    if (!settings.allow_record) {
        log_line("Refused MSEX record command from %s: recording from the network is off", dotted(peer).c_str());
        return;
    }
    if (!peer_is_trusted(peer)) {
        log_refused_peer(peer, "MSEX record command");
        return;
    }
    if (r.command == msex::record_assign_snapshot && (r.library < 10 || r.library > 255)) {
        log_line("Refused MSEX record command into library %u from %s", r.library, dotted(peer).c_str());
        return;
    }
    if (settings.media)
        settings.media->recordCommand(int(r.library), r.element, r.command, r.text.empty() ? nullptr : r.text.c_str());
}

void msex_send_elin(int slot, const msex::Request& r) {
    send_reply(slot, msex::build_library_info(reply, sizeof reply, r, settings.media ? &library_count : nullptr, settings.media));
}

// Nothing when the media side has no element of the request.
void msex_send_mein(int slot, const msex::Request& r) {
    if (settings.media) send_reply(slot, msex::build_element_info(reply, sizeof reply, r, &element_lookup, settings.media));
}

void msex_send_vsrc(int slot, const std::vector<msex::VideoSource>& sources) {
    send_reply(slot, msex::build_video_sources(reply, sizeof reply, sources.data(), sources.size()));
}

void msex_send_player_sources(int slot) { send_reply(slot, msex::build_player_sources(reply, sizeof reply)); }

// Answers one request; the message's content type.
uint32_t msex_dispatch_request(int slot, const uint8_t* message, size_t length) {
    const msex::Request request = msex::read_request(message, length);
    switch (request.kind) {
    case msex::Request::Kind::get_library_info:
        msex_send_elin(slot, request);
        break;
    case msex::Request::Kind::get_video_sources:
        if (settings.capture_sources) {
            msex_send_vsrc(slot, settings.capture_sources());
        } else {
            msex_send_player_sources(slot);
        }
        break;
    case msex::Request::Kind::get_element_info:
        msex_send_mein(slot, request);
        break;
    case msex::Request::Kind::get_element_thumbnail:
        msex_send_ethn(slot, request);
        break;
    case msex::Request::Kind::get_library_thumbnail:
        msex_send_elth(slot, request);
        break;
    case msex::Request::Kind::request_stream:
        msex_request_stream(request.source, request.format, request.width, request.height, request.timeout_s);
        break;
    case msex::Request::Kind::record:
        take_record_command(slot, request);
        break;
    default:
        break;
    }
    return length >= 20 ? uint32_t(message[16]) | uint32_t(message[17]) << 8 | uint32_t(message[18]) << 16 |
                              uint32_t(message[19]) << 24
                        : 0;
}

// A datagram socket for the announcements and stream frames, sending from the server's interface.
// A refusal is said once per address: the socket is tried again at every send.
int open_sending_socket() {
    static uint32_t refused_address = 0;
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (!s || interface_address == 0) return s;
    if (!bind_socket(s, interface_address, 0) || !set_multicast_interface(s, interface_address)) {
        if (refused_address != interface_address) log_line("CITP could not set multicast i/f");
        refused_address = interface_address;
        close_socket(s);
    }
    return s;
}

}  // namespace

void citp_server_reset(const MsexServerSettings& s) {
    std::lock_guard<std::recursive_mutex> lock(server_mutex);
    for (int slot = 0; slot < msex_connection_slots; ++slot)
        if (connections[slot].socket) msex_close_connection(slot);
    close_socket(listener);
    close_socket(announce_socket);
    close_socket(stream_socket);
    for (Stream& stream : streams) stream = Stream{};
    known_peer_count = next_known_peer = 0;
    refused_logged_peer = 0;
    listen_port = 0;
    last_announce_ms = platform::monotonic_ms();
    settings = s;
}

void citp_set_interface(uint32_t address) {
    std::lock_guard<std::recursive_mutex> lock(server_mutex);
    if (address == interface_address) return;
    interface_address = address;
    // Opened again on the new address at the next pass and send; the peers already connected stay.
    close_socket(listener);
    close_socket(announce_socket);
    close_socket(stream_socket);
}

bool citp_server_listen() {
    if (listener) return true;
    int s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (s) enable_socket_reuse(s);   // a restart need not wait for the old connections to time out
    uint16_t port = settings.first_port;
    while (!s || !bind_socket(s, interface_address, port)) {
        log_line("CITP server: cannot bind to port %d, trying %d...", port, port + 1);
        if (port == settings.first_port + 9) {
            log_line("CITP server: could not start");
            close_socket(s);
            return false;
        }
        ++port;
    }
    if (!listen_socket(s, listen_backlog)) {
        close_socket(s);
        return false;
    }
    set_socket_nonblocking(s);
    listener = s;
    listen_port = port;
    return true;
}

uint16_t citp_server_port() { return listener ? listen_port : 0; }

namespace {

// The slot of the connection silent longest, if it has been silent long enough to give way.
// The slot of the connection silent longest among those the test takes; -1 when none.
template <typename Test>
int silent_longest(Test takes) {
    int oldest = -1;
    for (int slot = 0; slot < msex_connection_slots; ++slot) {
        const Connection& c = connections[slot];
        if (c.socket && takes(c) && (oldest < 0 || c.last_message_ms < connections[oldest].last_message_ms)) oldest = slot;
    }
    return oldest;
}

int idle_slot_to_free(uint64_t now) {
    return silent_longest([now](const Connection& c) { return now - c.last_message_ms >= idle_eviction_ms; });
}

bool peer_is_known(uint32_t peer) {
    return std::find(known_peers, known_peers + known_peer_count, peer) != known_peers + known_peer_count;
}

void remember_peer(uint32_t peer) {
    if (peer_is_known(peer)) return;
    known_peers[next_known_peer] = peer;
    next_known_peer = (next_known_peer + 1) % known_peer_limit;
    known_peer_count = std::min(known_peer_count + 1, known_peer_limit);
}

int unknown_slot_to_free() {
    return silent_longest([](const Connection& c) { return !peer_is_known(c.peer) && !peer_is_trusted(c.peer); });
}

int connections_from(uint32_t peer) {
    return int(std::count_if(std::begin(connections), std::end(connections),
                             [peer](const Connection& c) { return c.socket && c.peer == peer; }));
}

void log_refused_connection(uint32_t peer, uint64_t now, const char* why) {
    if (peer == refused_logged_peer && now - refused_logged_ms < refusal_log_interval_ms) return;
    refused_logged_peer = peer;
    refused_logged_ms = now;
    log_line("MSEX Server : Refused connection from %s: %s", dotted(peer).c_str(), why);
}

int untrusted_slot_to_free() {
    return silent_longest([](const Connection& c) { return !peer_is_trusted(c.peer); });
}

void free_slot_for_new_peer(int slot, uint64_t now) {
    log_line("MSEX Server : Closed connection %i, silent for %llu s, for a new peer", slot,
             static_cast<unsigned long long>((now - connections[slot].last_message_ms) / 1000));
    msex_close_connection(slot);
}

enum class Accepted { nobody_waiting, taken, refused };

// Takes the first waiting connection into a slot, or closes it. A full server gives the slot of a
// peer idle long enough to anyone, and a trusted console or a host it has heard before the slot of
// a peer it never has (and a trusted console that of an untrusted one).
Accepted accept_waiting(uint64_t now) {
    if (!listener || !socket_readable(listener)) return Accepted::nobody_waiting;
    uint32_t peer = 0;
    int s = accept_connection(listener, &peer);
    if (s <= 0) return Accepted::nobody_waiting;
    if (peer == make_ipv4(127, 0, 0, 1)) {
        close_socket(s);
        log_line("Rejected loopback IP for comms");
        return Accepted::refused;
    }
    if (connections_from(peer) >= connections_per_address) {
        close_socket(s);
        log_refused_connection(peer, now, "too many connections from one host");
        return Accepted::refused;
    }
    int slot = 0;
    while (slot < msex_connection_slots && connections[slot].socket) ++slot;
    if (slot == msex_connection_slots) {
        slot = idle_slot_to_free(now);
        const bool trusted = peer_is_trusted(peer);
        if (slot < 0 && trusted) slot = untrusted_slot_to_free();
        if (slot < 0 && (trusted || peer_is_known(peer))) slot = unknown_slot_to_free();
        if (slot < 0) {
            close_socket(s);
            log_refused_connection(peer, now, "all connections in use");
            return Accepted::refused;
        }
        free_slot_for_new_peer(slot, now);
    }
    const uint8_t* octets = reinterpret_cast<const uint8_t*>(&peer);
    log_line("MSEX Server : Accepted connection from %i.%i.%i.%i", octets[0], octets[1], octets[2], octets[3]);
    set_socket_nonblocking(s);
    Connection& c = connections[slot];
    c.socket = s;
    c.peer = peer;
    c.fill = 0;
    c.last_message_ms = now;
    c.accepted_ms = now;
    c.spoken = false;
    return Accepted::taken;
}

}  // namespace

bool msex_accept_connection() { return accept_waiting(platform::monotonic_ms()) == Accepted::taken; }

int msex_accept_waiting_connections() {
    const uint64_t now = platform::monotonic_ms();
    int taken = 0;
    for (int i = 0; i < accepts_per_pass; ++i) {
        const Accepted a = accept_waiting(now);
        if (a == Accepted::nobody_waiting) break;
        if (a == Accepted::taken) ++taken;
    }
    return taken;
}

void msex_close_connection(int slot) {
    if (slot < 0 || slot >= msex_connection_slots || !connections[slot].socket) return;
    close_socket(connections[slot].socket);
    connections[slot].fill = 0;
    log_line("Closed MSEX socket id %i", slot);
}

int msex_open_connections() {
    return int(std::count_if(std::begin(connections), std::end(connections), [](const Connection& c) { return c.socket != 0; }));
}

void msex_service_connection(int slot) {
    Connection& c = connections[slot];
    if (!c.socket) return;
    const uint64_t now = platform::monotonic_ms();
    if (!c.spoken && now - c.accepted_ms > first_message_limit_ms) {
        log_line("MSEX Server : Closed connection %i from %s: no request within %llu s", slot, dotted(c.peer).c_str(),
                 static_cast<unsigned long long>(first_message_limit_ms / 1000));
        msex_close_connection(slot);
        return;
    }
    for (int handled = 0; handled < messages_per_pass && c.socket;) {
        // Take what is waiting, never more than the current message can still need.
        if (c.fill < sizeof c.buffer) {
            const int n = receive_stream(c.socket, c.buffer + c.fill, sizeof c.buffer - c.fill);
            if (n == 0 || n == receive_failed) {
                msex_close_connection(slot);   // the peer has gone: its slot is free again
                return;
            }
            if (n > 0) {
                if (c.fill == 0) c.message_start_ms = now;
                c.fill += size_t(n);
            }
        }
        if (c.fill == 0) return;
        msex::Header header;
        const msex::HeaderCheck check = msex::check_header(c.buffer, c.fill, &header);
        if (check == msex::HeaderCheck::bad_cookie || check == msex::HeaderCheck::too_short ||
            check == msex::HeaderCheck::too_long) {
            msex_close_connection(slot);
            return;
        }
        if (check == msex::HeaderCheck::need_more || c.fill < header.length) {
            if (now - c.message_start_ms > stall_limit_ms) msex_close_connection(slot);
            return;
        }
        c.spoken = true;
        c.last_message_ms = now;
        remember_peer(c.peer);
        msex_dispatch_request(slot, c.buffer, header.length);
        ++handled;
        if (!c.socket) return;
        c.fill -= header.length;
        std::memmove(c.buffer, c.buffer + header.length, c.fill);
        c.message_start_ms = now;
    }
}

bool citp_send_ploc(uint32_t destination) {
    if (!announce_socket) announce_socket = open_sending_socket();
    if (!announce_socket) return false;
    std::string host = settings.host_name;
    if (host.empty()) {
        char name[160] = {};
        if (gethostname(name, sizeof name - 1) == 0) host = name;
    }
    host.resize(std::min<size_t>(host.size(), 159));
    const size_t length = msex::build_ploc(reply, sizeof reply, listener ? listen_port : settings.first_port,
                                           "Stelmar v1.8.0.5 on " + host, settings.capture_sources ? "Streaming" : "Running");
    if (send_datagram(announce_socket, destination ? destination : destination_address(), settings.announce_port, reply,
                      length) < 0) {
        log_line("sendto() errno %i", errno);
        return false;
    }
    return true;
}

void msex_request_stream(uint16_t source, uint32_t format, int width, int height, int timeout_s) {
    std::lock_guard<std::recursive_mutex> lock(server_mutex);
    if (source >= stream_sources) return;
    Stream& stream = streams[source];
    // A code no encoder is named by is streamed as R, G, B bytes, labelled as what they are.
    if (msex::picture_format(format) == msex::PictureFormat::unknown) format = msex::four_cc("RGB8");
    // A peer repeating a refused request, at any size, is refused without asking (and saying) it
    // again, so its requests cannot flood the log.
    if (platform::monotonic_ms() < stream.refused_until_ms && msex::picture_format(format) == stream.refused_kind) return;
    if (timeout_s > 0) {
        stream.format = format;
        stream.width = uint16_t(width);
        stream.height = uint16_t(height);
        stream.expiry_ms = std::max(stream.expiry_ms, platform::monotonic_ms() + uint64_t(timeout_s) * 1000);
    }
    // Capture sources send when their next picture is taken.
    if (!settings.capture_sources) msex_send_stream_frame(source, format, width, height);
}

namespace {

// The stream of a picture that cannot be given ends: another try each tick would only be refused
// (and said) again until the request's time-out.
void refuse_stream(int source, uint32_t format, int width, int height) {
    Stream& stream = streams[source];
    stream.expiry_ms = 0;
    stream.refused_kind = msex::picture_format(format);
    stream.refused_until_ms = platform::monotonic_ms() + refusal_log_interval_ms;
    char code[5] = {};
    for (int i = 0; i < 4; ++i) {
        const char c = char(format >> (8 * i));
        code[i] = c >= 32 && c < 127 ? c : '?';
    }
    log_line("MSEX Server : Refused stream of source %d as %s %dx%d: its picture cannot be sent", source, code, width,
             height);
}

}  // namespace

uint32_t msex_live_stream_format(int source) {
    std::lock_guard<std::recursive_mutex> lock(server_mutex);
    if (source < 0 || source >= stream_sources) return 0;
    const Stream& s = streams[source];
    return s.format != 0 && s.expiry_ms > platform::monotonic_ms() ? s.format : 0;
}

bool msex_stream_alive(int source) {
    std::lock_guard<std::recursive_mutex> lock(server_mutex);
    return source >= 0 && source < stream_sources && streams[source].format != 0 &&
           streams[source].expiry_ms > platform::monotonic_ms();
}

namespace {

// Claims the source's frame of this tick and the stream socket: false when a frame of the source
// went out in this tick already or there is no socket.
bool claim_frame(int source) {
    if (source < 0 || source >= stream_sources) return false;
    if (!stream_socket) stream_socket = open_sending_socket();
    if (!stream_socket) return false;
    const uint64_t tick = platform::monotonic_ms() / tick_ms;
    if (streams[source].last_sent_tick == tick) return false;
    streams[source].last_sent_tick = tick;
    return true;
}

// Sends the frame whose data stands at offset 38 of reply.
bool send_frame(int source, uint32_t format, int width, int height, size_t size) {
    const size_t length = msex::finish_stream_frame(reply, sizeof reply, uint16_t(source), format, width, height, size);
    if (length == 0) return false;
    if (send_datagram(stream_socket, destination_address(), settings.announce_port, reply, length) < 0) {
        log_line("MSEX sendto failed %d %s len=%d", errno, std::strerror(errno), int(length));
        return false;
    }
    return true;
}

}  // namespace

bool msex_send_stream_frame(int source, uint32_t format, int width, int height) {
    std::lock_guard<std::recursive_mutex> lock(server_mutex);
    // A code no encoder is named by gets R, G, B bytes, labelled as what they are.
    if (msex::picture_format(format) == msex::PictureFormat::unknown) format = msex::four_cc("RGB8");
    if (!settings.media || !claim_frame(source)) return false;
    size_t size = 0;
    int frame_width = 0, frame_height = 0;
    uint8_t* data = reply + msex::stream_frame_header_size;
    const MsexMedia::Picture picture = settings.media->streamImage(source, format, width, height, data,
                                                                   msex::max_stream_frame_data, &size, &frame_width,
                                                                   &frame_height);
    if (picture == MsexMedia::Picture::refused) refuse_stream(source, format, width, height);
    if (picture != MsexMedia::Picture::ready) return false;
    return send_frame(source, format, frame_width, frame_height, size);
}

bool msex_send_frame_data(int source, uint32_t format, int width, int height, const uint8_t* data, size_t size) {
    std::lock_guard<std::recursive_mutex> lock(server_mutex);
    if (size > msex::max_stream_frame_data || !claim_frame(source)) return false;
    std::memcpy(reply + msex::stream_frame_header_size, data, size);
    return send_frame(source, format, width, height, size);
}

void citp_server_pass() {
    std::lock_guard<std::recursive_mutex> lock(server_mutex);
    citp_server_listen();
    // Serving first notices the peers that have gone, so their slots are free for whoever waits.
    for (int slot = 0; slot < msex_connection_slots; ++slot) msex_service_connection(slot);
    msex_accept_waiting_connections();
    const uint64_t now = platform::monotonic_ms();
    if (now - last_announce_ms >= announce_interval_ms) {
        citp_send_ploc(0);
        last_announce_ms = now;
    }
    if (settings.capture_sources) return;   // the feeds send as they capture
    for (int source = 0; source < stream_sources; ++source) {
        const Stream& stream = streams[source];
        if (stream.format != 0 && stream.expiry_ms > now)
            msex_send_stream_frame(source, stream.format, stream.width, stream.height);
    }
}
