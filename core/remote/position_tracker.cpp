#include "core/remote/position_tracker.h"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_live_palettes.h"
#include "core/engine/engine_state.h"
#include "core/show/control_heads.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"
#include "core/show/channel_slots.h"

namespace {

std::mutex table_mutex;
TrackerPosition table[tracker_count];

std::atomic<uint32_t> published_protocol{0}, published_address{0};
std::atomic<bool> published_client{false};

struct SocketState {
    int socket = 0;
    uint32_t protocol = 0;
    bool refusal_said = false;   // the operator has been told of an untrusted tracker
} tracker_socket;

struct Simulator {
    float a = 0, b = 0, c = 0, d = 0;
} simulator;

constexpr uint32_t spot_group = (236u << 24) | (10u << 16) | (10u << 8) | 10u;
constexpr int spot_depth_limit = 8;
constexpr int datagrams_per_step = 64;
constexpr uint16_t attribute_pan = 4, attribute_tilt = 5;

uint32_t now() { return engine::engine_tick.load(); }

void set_position(int index, float x, float y, float z, uint32_t tick) {
    std::lock_guard<std::mutex> lock(table_mutex);
    TrackerPosition& t = table[index];
    t.x = x;
    t.y = y;
    t.z = z;
    t.flags |= 1;
    t.tick = tick;
}

void set_name(int index, const char* name, size_t length) {
    std::lock_guard<std::mutex> lock(table_mutex);
    const size_t n = std::min(length, sizeof table[index].name - 1);
    std::memcpy(table[index].name, name, n);
    table[index].name[n] = 0;
}

float read_float(const uint8_t* p) {
    const uint32_t bits = get_u32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Walks a sequence of chunks; path holds the ids from the top chunk down.
void walk_spot_chunks(const uint8_t* bytes, size_t length, uint16_t* path, int depth) {
    size_t at = 0;
    while (at + 4 <= length) {
        const uint32_t header = get_u32(bytes + at);
        const uint16_t id = uint16_t(header);
        const size_t size = (header >> 16) & 0x7fff;
        const bool nested = header & 0x80000000u;
        at += 4;
        // A chunk that runs past its parent ends the parent.
        if (size > length - at) return;
        const uint8_t* payload = bytes + at;
        path[depth] = id;
        if (nested) {
            if (depth + 1 < spot_depth_limit) walk_spot_chunks(payload, size, path, depth + 1);
        } else if (depth >= 3 && path[3] == 0 && path[2] < tracker_count) {
            const int index = path[2];
            if (path[0] == 0x6755 && path[1] == 1 && size >= 12)
                set_position(index, read_float(payload), read_float(payload + 4), -read_float(payload + 8), now());
            else if (path[0] == 0x6756 && path[1] == 2)
                set_name(index, reinterpret_cast<const char*>(payload), strnlen(reinterpret_cast<const char*>(payload), size));
        }
        at += size;
    }
}

bool open_tracker_socket(uint32_t protocol, uint32_t own_address) {
    if (!own_address) return false;
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (!s) return false;
    const uint16_t port = protocol == tracker_spot ? spot_port : cv_track_port;
    // Trackers broadcast or multicast: the port is taken on the console's device, not its address.
    if (!enable_socket_reuse(s) || !bind_socket_to_own_interface(s, own_address, "Tracker") || !bind_socket(s, 0, port)) {
        close_socket(s);
        return false;
    }
    log_printf_plain("track socket opened");
    enable_socket_broadcast(s);
    set_socket_nonblocking(s);
    if (protocol == tracker_spot &&
        (!set_multicast_interface(s, own_address) || !join_multicast_group(s, spot_group, own_address))) {
        close_socket(s);
        return false;
    }
    tracker_socket.socket = s;
    tracker_socket.protocol = protocol;
    tracker_socket.refusal_said = false;
    return true;
}

void close_tracker_socket() {
    close_socket(tracker_socket.socket);
    tracker_socket.protocol = 0;
}

// Drains the tracker socket into take; true when drained, false on a socket error. A flood is
// taken a bounded number of datagrams a step: the engine step must not wait on the network.
bool drain_tracker_socket(void (*take)(const uint8_t*, size_t)) {
    for (int i = 0; i < datagrams_per_step; ++i) {
        uint8_t bytes[2048];
        uint32_t source = 0;
        const int n = receive_datagram(tracker_socket.socket, bytes, sizeof bytes, &source, nullptr);
        if (n == receive_would_block) return true;
        if (n < 0) return false;
        if (!peer_is_trusted(source)) {
            log_refused_peer(source, "tracker datagram");
            // A new tracker "does not work" until its host is allowed: said where the operator
            // looks, once for the protocol chosen.
            if (!tracker_socket.refusal_said) {
                tracker_socket.refusal_said = true;
                char ip[16], text[96];
                std::snprintf(text, sizeof text, "Tracker %s ignored: not in the Remote allow list",
                              format_ipv4(source, ip, sizeof ip));
                post_command_line_message(text, true);
            }
            continue;
        }
        take(bytes, size_t(n));
    }
    return true;
}

// A tracker head takes its bytes from the DMX input when its channel is patched to take input
// (0x400), or merges input (0x800) and stands at full; both only where input may be used.
constexpr uint32_t head_from_input = 0x400, head_merges_input = 0x800;

uint8_t input_level(uint32_t ch) {
    const engine::EngineState& e = engine::es;
    if (ch < 1 || ch > e.channel_count || !e.engine_channel_buffers.dmx_input) return 0;
    return std::atomic_ref<uint8_t>(e.engine_channel_buffers.dmx_input[ch - 1]).load(std::memory_order_relaxed);
}

// A big-endian 16-bit word of the tracker head's levels (of its input, with from_input).
uint32_t level16(uint32_t channel, uint32_t k, bool from_input) {
    auto level = [from_input](uint32_t ch) { return from_input ? input_level(ch) : control_head_level(ch); };
    return uint32_t(level(channel + k)) << 8 | level(channel + k + 1);
}

bool is_tracker_head(const ChannelSlot* s) {
    return s->personality && s->head_offset == 0 && strcasecmp(s->personality->manufacturer, "generic") == 0 &&
           strcasecmp(s->personality->short_name, "tracker") == 0;
}

}  // namespace

TrackerPosition tracker_position(int index) {
    if (index < 0 || index >= tracker_count) return {};
    std::lock_guard<std::mutex> lock(table_mutex);
    return table[index];
}

void publish_tracker_settings(uint32_t protocol, uint32_t own_address, bool remote_client) {
    published_protocol.store(protocol);
    published_address.store(own_address);
    published_client.store(remote_client);
}

void take_cv_track_datagram(const uint8_t* bytes, size_t length) {
    // An empty datagram has no last byte to end the text on.
    if (length == 0) return;
    char text[2049];
    const size_t n = std::min(length, sizeof text - 1);
    std::memcpy(text, bytes, n);
    // The sender's one terminator becomes the string end.
    text[n - 1] = 0;
    float x = 0, y = 0, z = 0;
    int index = 0;
    char name[100] = {};
    // Without the three numbers and the index the datagram says nothing of any tracker.
    if (std::sscanf(text, "%f,%f,%f,%i,%99s", &x, &y, &z, &index, name) < 4) return;
    if (index < 0 || index >= tracker_count) return;
    set_position(index, x, y, z, now());
    set_name(index, name, std::strlen(name));
}

void take_spot_datagram(const uint8_t* bytes, size_t length) {
    uint16_t path[spot_depth_limit] = {};
    walk_spot_chunks(bytes, length, path, 0);
}

bool receive_cv_track() { return drain_tracker_socket(&take_cv_track_datagram); }

bool receive_spot() { return drain_tracker_socket(&take_spot_datagram); }

void simulate_trackers() {
    Simulator& s = simulator;
    s.a += 0.1f;
    if (s.a > 5) {
        s.a = -5;
        s.b += 1;
        if (s.b > 5) s.b = -5;
    }
    s.c -= 0.1f;
    if (s.c < -5) {
        s.c = 5;
        s.d -= 1;
        if (s.d < -5) s.d = 5;
    }
    const uint32_t t = now();
    set_position(0, s.a, 0.01f, s.b, t);
    set_position(1, s.c, 0.05f, s.d, t - 45);
}

int find_tracker_heads() {
    uint32_t channels[tracker_count] = {};
    int found = 0, bound = 0;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!is_tracker_head(s)) continue;
        ++found;
        const uint8_t number = control_head_level(s->channel);
        if (number >= 1 && number <= tracker_count) channels[number - 1] = s->channel;
        else if (bound < tracker_count) channels[bound] = channels[bound] ? channels[bound] : s->channel;
        ++bound;
    }
    std::lock_guard<std::mutex> lock(table_mutex);
    for (int i = 0; i < tracker_count; ++i) table[i].head_channel = channels[i];
    return found;
}

void read_tracker_heads(bool use_input) {
    uint32_t channels[tracker_count];
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        for (int i = 0; i < tracker_count; ++i) channels[i] = table[i].head_channel;
    }
    for (int i = 0; i < tracker_count; ++i) {
        const uint32_t c = channels[i];
        if (!c) {
            std::lock_guard<std::mutex> lock(table_mutex);
            table[i].flags = 0;
            table[i].tick = 0;
            continue;
        }
        const ChannelSlot* head = slot_of(c);
        const uint32_t flags = head ? head->patch_flags : 0;
        // A head that only takes input has nothing to say while input may not be used.
        if ((flags & head_from_input) && !use_input) continue;
        // A merging head hands over to its input while its own first channel stands at full.
        const bool from_input = use_input && ((flags & head_from_input) ||
                                              ((flags & head_merges_input) && control_head_level(c) == 0xff));
        auto metres = [&](uint32_t k) { return (float(level16(c, k, from_input)) - 32768.0f) / 1000.0f; };
        float x = metres(2), y = metres(4), z = metres(6);
        const uint32_t scale = level16(c, 8, from_input);
        if (scale) {
            const float f = float(scale) / 256.0f;
            x *= f;
            y *= f;
            z *= f;
        }
        set_position(i, x, y, z, now());
    }
}

TrackerRoomHooks& tracker_room_hooks() {
    static TrackerRoomHooks hooks;
    return hooks;
}

bool apply_tracker_focus(int t) {
    const engine::EngineState& e = engine::es;
    if (t < 0 || t >= tracker_count || !tracker_room_hooks().aim_heads || !e.live_channels || !e.engine_channel_buffers.dmx_input)
        return false;
    const TrackerPosition p = tracker_position(t);
    bool wrote = false;
    for (const TrackerAim& aim : tracker_room_hooks().aim_heads(p.x, p.y, p.z)) {
        const uint16_t pan = uint16_t(aim.pan * 65535), tilt = uint16_t(aim.tilt * 65535);
        for (uint32_t k = 0; aim.channel + k >= 1 && aim.channel + k <= e.channel_count; ++k) {
            const uint32_t n = aim.channel + k;
            const engine::EngineChannel& c = e.live_channels[n];
            if (c.head_offset != k) break;
            // A fine channel takes its byte with its coarse channel.
            if ((c.attribute != attribute_pan && c.attribute != attribute_tilt) || (c.flags() & engine::ch_level_not_stored) ||
                engine::channel_tracker_index(c) != t)
                continue;
            const uint16_t v = c.attribute == attribute_pan ? pan : tilt;
            std::atomic_ref<uint8_t>(e.engine_channel_buffers.dmx_input[n - 1]).store(uint8_t(v >> 8), std::memory_order_relaxed);
            if ((c.flags() & engine::ch_16bit) && c.fine_channel >= 1 && c.fine_channel <= e.channel_count)
                std::atomic_ref<uint8_t>(e.engine_channel_buffers.dmx_input[c.fine_channel - 1]).store(uint8_t(v), std::memory_order_relaxed);
            wrote = true;
        }
    }
    return wrote;
}

uint32_t tracked_channel_value(uint32_t channel, uint16_t flags) {
    const int t = (flags >> 12) & 0xf;
    const engine::EngineState& e = engine::es;
    // Without trackers read here (none chosen, DMX input, or a client console) the table holds no
    // positions: the channel follows its tracking bytes.
    const uint32_t protocol = published_protocol.load();
    if (protocol == tracker_none || protocol == tracker_dmx_input || published_client.load() || flags == 0 ||
        t >= tracker_count || !tracker_room_hooks().aim_channel || channel < 1 || channel > e.channel_count || !e.live_channels)
        return engine::tracking_input_value(channel);
    const engine::EngineChannel& c = e.live_channels[channel];
    if (c.attribute != attribute_pan && c.attribute != attribute_tilt) return 0;
    const TrackerPosition p = tracker_position(t);
    if (!p.tick) return engine::tracking_input_value(channel);   // a tracker never heard aims at nothing
    uint16_t pan = 0, tilt = 0;
    // A room that cannot answer now leaves the channel where its tracking bytes have it.
    if (!tracker_room_hooks().aim_channel(channel, p.x, p.y, p.z, &pan, &tilt)) return engine::tracking_input_value(channel);
    const uint16_t v = c.attribute == attribute_pan ? pan : tilt;
    if (c.flags() & engine::ch_level_not_stored) return uint32_t(v & 0xff) << 16;   // the fine channel of a pair
    uint32_t out = uint32_t(v >> 8) << 16;
    if ((c.flags() & engine::ch_16bit) && c.fine_channel) out |= uint32_t(v & 0xff) << 8;
    return out;
}

bool tracker_tick() {
    const uint32_t protocol = published_protocol.load();
    if (tracker_socket.socket && (protocol != tracker_socket.protocol || protocol == tracker_none)) close_tracker_socket();
    if (protocol == tracker_none || protocol == tracker_dmx_input || published_client.load()) return false;
    switch (protocol) {
    case tracker_simulator:
        if (find_tracker_heads()) read_tracker_heads(false);
        else simulate_trackers();
        break;
    case tracker_heads:
        if (find_tracker_heads()) read_tracker_heads(true);
        break;
    case tracker_cv_track:
    case tracker_spot:
        if (!tracker_socket.socket && !open_tracker_socket(protocol, published_address.load())) break;
        if (protocol == tracker_cv_track) receive_cv_track();
        else receive_spot();
        break;
    default: break;
    }
    // Updated trackers aim their heads while some palette follows a tracker; until then they keep
    // their updated mark.
    if (!engine::es.palette_count) return false;
    bool wrote = false;
    for (int t = 0; t < tracker_count; ++t) {
        {
            std::lock_guard<std::mutex> lock(table_mutex);
            if (!(table[t].flags & 1)) continue;
            table[t].flags &= ~1u;
        }
        wrote |= apply_tracker_focus(t);
    }
    return wrote;
}

void reset_position_tracker() {
    close_tracker_socket();
    simulator = Simulator{};
    published_protocol.store(0);
    published_address.store(0);
    published_client.store(false);
    std::lock_guard<std::mutex> lock(table_mutex);
    for (TrackerPosition& t : table) t = TrackerPosition{};
}
