/*
 * Keeps the list of Art-Net nodes heard on the network and answers questions about it.
 * update_artnet_node_list stores each poll reply in raw form, and the other functions decode
 * fields from those bytes when asked. The list and its parallel array of last-seen ticks share
 * artnet_node_lock. Most lookups hold it for their scan and give back a count, an address or a
 * copy, while find_artnet_node_by_ip returns a pointer without taking it.
 */
#include "core/output/artnet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Bytes 8 and 9 hold the opcode, which is non-zero in a stored reply, so a zeroed entry counts as
// free.
bool in_use(const ArtnetNode& n) { return n.reply[8] != 0 || n.reply[9] != 0; }

// Gives the address in network order, as own_address and datagram sources are kept.
uint32_t node_address(const ArtnetNode& n) {
    uint32_t a;
    std::memcpy(&a, n.reply + poll_reply::address, 4);
    return a;
}

// A name field as a string, never reading past the field.
std::string field_text(const uint8_t* field, size_t size) {
    const char* p = reinterpret_cast<const char*>(field);
    return std::string(p, strnlen(p, size));
}

// An empty part matches every text. The cast matters because tolower is undefined for negative
// char values.
bool contains_ignoring_case(const std::string& text, const char* part) {
    std::string a = text, b = part;
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
}

// Net 1 and sub-net 2 give 256 + 32 = 288.
uint16_t node_base(const ArtnetNode& n) {
    return uint16_t(n.reply[poll_reply::net_switch] * 256 + (n.reply[poll_reply::sub_switch] & 0xF) * 16);
}

}  // namespace

std::mutex artnet_node_lock;

// An index out of range gives a zeroed entry, which reads as not in use.
ArtnetNode artnet_node_copy(int index) {
    if (index < 0 || index >= artnet_node_capacity) return ArtnetNode{};
    std::lock_guard<std::mutex> lock(artnet_node_lock);
    return artnet_node_list[index];
}

bool artnet_node_in_use(const ArtnetNode& n) { return in_use(n); }
uint32_t artnet_node_address(const ArtnetNode& n) { return node_address(n); }

// One of the first four ports with a non-zero type uses its own output switch; the others count up
// from the first switch. With base 288 and first switch 3, port 5 gives 296.
uint16_t artnet_node_port_address(const ArtnetNode& n, int j) {
    const uint16_t base = node_base(n);
    return (j < 4 && n.reply[poll_reply::port_types + j] != 0) ? uint16_t(base + n.reply[poll_reply::sw_out + j])
                                                              : uint16_t(base + n.reply[poll_reply::sw_out] + j);
}

void update_artnet_node_list(const uint8_t* data, size_t length) {
    // Padding a short reply with zeros lets all fields be read at fixed offsets; a longer one is
    // cut.
    uint8_t reply[artnet_poll_reply_size] = {};
    std::memcpy(reply, data, std::min(length, sizeof reply));
    const std::string long_name = field_text(reply + poll_reply::long_name, 64);
    std::lock_guard<std::mutex> lock(artnet_node_lock);
    for (int i = 0; i < artnet_node_capacity; ++i) {
        ArtnetNode& n = artnet_node_list[i];
        // A node is known by its address and its long name together, so one address can fill
        // several entries.
        if (!in_use(n) || std::memcmp(n.reply + poll_reply::address, reply + poll_reply::address, 4) != 0) continue;
        if (strcasecmp(field_text(n.reply + poll_reply::long_name, 64).c_str(), long_name.c_str()) != 0) continue;
        const uint8_t k = reply[poll_reply::bind_index];
        const uint8_t m = n.reply[poll_reply::bind_index];
        // Replies with bind index 0 or 1 replace the entry and renew its tick; higher ones only
        // raise the stored index. After 1, 2, 3 the entry holds 3, and the next reply with 1 keeps
        // that 3.
        if (k <= 1) {
            std::memcpy(n.reply, reply, sizeof reply);
            if (k == 1) n.reply[poll_reply::bind_index] = m;
            artnet_node_seen_tick[i] = output_engine.engine_tick;
        } else if (k > m) {
            n.reply[poll_reply::bind_index] = k;
        }
        return;
    }
    // A new node takes the first free entry; with the list full it is left out.
    for (int i = 0; i < artnet_node_capacity; ++i) {
        if (in_use(artnet_node_list[i])) continue;
        std::memcpy(artnet_node_list[i].reply, reply, sizeof reply);
        artnet_node_seen_tick[i] = output_engine.engine_tick;
        return;
    }
}

// Returns how many short names contain the given text, cut to 99 characters, and gives the address
// of the last match, or 0 for none. A null name matches every node.
int find_artnet_node_by_name(const char* name, uint32_t* address) {
    char wanted[100];
    std::snprintf(wanted, sizeof wanted, "%s", name ? name : "");
    int count = 0;
    if (address) *address = 0;
    std::lock_guard<std::mutex> lock(artnet_node_lock);
    for (const ArtnetNode& n : artnet_node_list) {
        if (!in_use(n) || !contains_ignoring_case(field_text(n.reply + poll_reply::short_name, 18), wanted)) continue;
        ++count;
        if (address) *address = node_address(n);
    }
    return count;
}

// Counts matching ports, not nodes, so a node with two ports on the address counts twice. index
// picks whose address is given, and the return value is the total, whichever index was asked for.
int find_artnet_node_for_address(uint16_t port_address, uint32_t* address, int index) {
    int count = 0;
    if (address) *address = 0;
    std::lock_guard<std::mutex> lock(artnet_node_lock);
    for (const ArtnetNode& n : artnet_node_list) {
        if (!in_use(n) || node_address(n) == artnet_state.own_address) continue;
        // The count comes from the network and may exceed four; artnet_node_port_address keeps
        // such ports from reading past the switches.
        const int ports = n.reply[poll_reply::num_ports + 1];
        for (int j = 0; j < ports; ++j) {
            if (artnet_node_port_address(n, j) != port_address) continue;
            if (count == index && address) *address = node_address(n);
            ++count;
        }
    }
    return count;
}

int count_artnet_nodes(bool skip_own) {
    int count = 0;
    std::lock_guard<std::mutex> lock(artnet_node_lock);
    for (const ArtnetNode& n : artnet_node_list)
        if (in_use(n) && !(skip_own && node_address(n) == artnet_state.own_address)) ++count;
    return count;
}

int count_artnet_nodes_with_ip(uint32_t address) {
    int count = 0;
    std::lock_guard<std::mutex> lock(artnet_node_lock);
    for (const ArtnetNode& n : artnet_node_list)
        if (in_use(n) && node_address(n) == address) ++count;
    return count;
}

// The receiving side only, which alone writes the list: the entry may change once the lock is let go.
const ArtnetNode* find_artnet_node_by_ip(uint32_t address) {
    for (const ArtnetNode& n : artnet_node_list)
        if (in_use(n) && node_address(n) == address) return &n;
    return nullptr;
}

int describe_artnet_node(int index, char* text, size_t capacity) {
    if (capacity == 0) return 1;
    text[0] = 0;
    // Working on a copy keeps the formatting outside the lock.
    const ArtnetNode n = artnet_node_copy(index);
    if (!in_use(n)) return 1;
    const uint8_t* a = n.reply + poll_reply::address;
    const int universe = node_base(n) + n.reply[poll_reply::sw_out];
    // A small buffer gets the short form, without ESTA code and name.
    if (capacity < 50) {
        std::snprintf(text, capacity, "%i.%i.%i.%i uni %i", a[0], a[1], a[2], a[3], universe);
    } else {
        const int esta = n.reply[poll_reply::esta + 1] * 256 + n.reply[poll_reply::esta];
        std::snprintf(text, capacity, "%i.%i.%i.%i uni %i Esta %04x %s", a[0], a[1], a[2], a[3], universe, esta,
                      field_text(n.reply + poll_reply::short_name, 18).c_str());
    }
    return 1;
}

// Gives 0 when no node but the console itself is listed.
uint32_t latest_artnet_node_tick() {
    uint32_t latest = 0;
    std::lock_guard<std::mutex> lock(artnet_node_lock);
    for (int i = 0; i < artnet_node_capacity; ++i)
        if (in_use(artnet_node_list[i]) && node_address(artnet_node_list[i]) != artnet_state.own_address)
            latest = std::max(latest, artnet_node_seen_tick[i]);
    return latest;
}
