/*
 * Finds Keldnet nodes on the network, keeps a table of them and pushes port settings to those the
 * console manages. keldnet_stage drives it: it opens the socket, drains datagrams through
 * handle_keldnet_datagram into the table, ages entries out, steps the firmware upgrade and sends
 * periodic syncs. An entry that is not managed copies what its node announces; a managed one holds
 * the console's settings and is compared with the announcement instead. The table is re-sorted
 * after changes, so pointers and references into it last only until the next sort. Outgoing
 * messages go through send_keldnet, which builds, scrambles and addresses them.
 */
#include "core/output/keldnet.h"
#include "core/output/keldnet_firmware.h"

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/output/destination_map.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <sys/socket.h>

KeldnetDevice keldnet_device_table[keldnet_device_capacity];
KeldnetSettings keldnet_settings;
KeldnetState keldnet_state;

namespace {

// All three assume about 33.333 ticks a second: 20 s gives 666.666, 3 s gives 99.9999 and 10 s
// gives 333.333.
constexpr double reopen_ticks = 666.666;      // 20 s
constexpr double maintenance_ticks = 99.9999; // 3 s
constexpr double offline_ticks = 333.333;     // 10 s

uint16_t default_random() {
    static std::mt19937 generator{std::random_device{}()};
    return uint16_t(generator());
}
// Supplies the number put into each outgoing datagram; replaceable so that the output can be made
// repeatable.
uint16_t (*random_source)() = &default_random;

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Copies the four bytes as they stand, so the word keeps network order in memory. Addresses are
// compared and sent in this form without swapping.
uint32_t address_at(const uint8_t* p) {
    uint32_t a;
    std::memcpy(&a, p, 4);
    return a;
}
uint32_t group(uint8_t last) {
    const uint8_t octets[4] = {239, 229, 223, last};
    return address_at(octets);
}
// Text from the wire: at most capacity - 1 bytes, cut at the first zero.
void copy_name(char* to, size_t capacity, const uint8_t* from, size_t length) {
    // A 40-byte wire name going into a 16-byte port name keeps at most 15 characters.
    size_t n = 0;
    while (n < length && n + 1 < capacity && from[n] != 0) ++n;
    std::memcpy(to, from, n);
    // The zero fill ends the string and wipes older text, so names can be compared with strcmp and
    // copied whole.
    std::memset(to + n, 0, capacity - n);
}

// A firmware upgrade has the node to itself until it restarts.
bool upgrade_idle() { return keldnet_upgrade_state.state == 0 || keldnet_upgrade_state.state == 30; }

void clear_device(KeldnetDevice& d) { d = KeldnetDevice{}; }

// Puts a device's ports back to the defaults of its kind before a mapping is applied. Direction,
// protocol and universe are left alone, which the custom mapping depends on.
void reset_ports(KeldnetDevice& d, const KeldnetKindInfo& kind) {
    for (int p = 0; p < d.port_count; ++p) {
        KeldnetPort& port = d.ports[p];
        // A zero first capability means the kind brings no capability list, and the ports keep
        // theirs.
        if (kind.capability[0] != 0) port.capability = kind.capability[p];
        port.number = uint8_t(p);
        if (p < kind.outputs + kind.extra_ports) port.values[3] = 512;
        if (p < kind.outputs) {
            port.node_value = 33;
            port.values[0] = 176;
            port.values[1] = 56;
            port.values[2] = 12;
        }
    }
}

void give_ports(KeldnetDevice& d, uint16_t product) {
    // The cap keeps port_count within the ports array, which the port loops rely on for their
    // bounds.
    d.port_count = std::min<uint16_t>(keldnet_kind_of(product).port_entries, keldnet_max_ports);
}

// Uses the same offsets that take_announcement reads, so both must change together. Bytes 12 to
// 19, where an announcement carries the reported values, stay zero.
void port_record(uint8_t* r, const KeldnetPort& p) {
    std::memset(r, 0, keldnet_port_record_size);
    r[0] = p.number;
    r[1] = p.direction;
    r[3] = p.protocol;
    for (int i = 0; i < 4; ++i) put16(r + 4 + 2 * i, p.values[i]);
    put16(r + 20, p.universe);
    put16(r + 22, p.node_value);
    std::memcpy(r + 28, p.name, std::min(sizeof p.name, size_t(40)));
}

// Puts devices in Keldnet mode first, by id; the rest follow by mode, then dip id, then address.
// The address is compared as a raw word, which gives a fixed order but not necessarily octet
// order.
int compare_keldnet_devices(const KeldnetDevice& a, const KeldnetDevice& b) {
    const bool ka = a.flags & keldnet_mode, kb = b.flags & keldnet_mode;
    if (ka != kb) return ka ? -1 : 1;
    if (ka) return int(a.id) - int(b.id);
    if (a.mode != b.mode) return int(a.mode) - int(b.mode);
    if (a.dip_id != b.dip_id) return int(a.dip_id) - int(b.dip_id);
    return a.address < b.address ? -1 : (a.address > b.address ? 1 : 0);
}

// Matches an announcement to a table entry in three steps: by MAC, then by id for an entry waiting
// for its node, then by taking a free one. Then it copies or compares the settings, depending on
// whether the entry is managed.
void take_announcement(const uint8_t* a, size_t n, uint32_t tick) {
    if (n < keldnet_announcement_ports_offset) {
        ++keldnet_state.dropped_datagrams;
        return;
    }
    const uint8_t m = a[26];
    const uint16_t product = get16(a + 24);
    KeldnetDevice* d = nullptr;
    // A managed entry is matched by MAC only while the node announces mode 0, so a node switched
    // to another mode does not take over the console's stored settings.
    for (KeldnetDevice& e : keldnet_device_table)
        if ((e.flags & keldnet_in_use) && std::memcmp(e.mac, a + 8, 6) == 0 && (!(e.flags & keldnet_managed) || m == 0)) {
            d = &e;
            break;
        }
    // An entry made by add_keldnet_device has no MAC from a node yet, so a node in mode 0 claims
    // it by dip id. Its MAC is stored below, and later announcements match in the first step.
    if (!d && m == 0)
        for (KeldnetDevice& e : keldnet_device_table)
            if ((e.flags & (keldnet_in_use | keldnet_mode | keldnet_keeps_config)) == (keldnet_in_use | keldnet_mode) &&
                e.id == a[27]) {
                d = &e;
                break;
            }
    if (!d)
        for (KeldnetDevice& e : keldnet_device_table)
            if (!(e.flags & keldnet_in_use)) {
                clear_device(e);
                d = &e;
                break;
            }
    if (!d) return;   // the table is full
    std::memcpy(d->mac, a + 8, 6);
    d->firmware = get16(a + 14);
    d->mode = m;
    d->dip_id = a[27];
    d->status = keldnet_get32(a + 16);
    d->version = keldnet_get32(a + 20);
    d->product = product;
    const bool keeps = (a[70] & 0x02) != 0;
    d->flags = keeps ? d->flags | keldnet_keeps_config : d->flags & ~keldnet_keeps_config;
    const bool managed = (d->flags & keldnet_managed) != 0;
    bool differs = false;
    const uint32_t mode_word = keldnet_get32(a + 68);
    char name[52];
    copy_name(name, sizeof name, a + 28, 40);
    if (managed) {
        // Only the low four bits of the mode word count as a difference; other bits may change
        // without causing a resend.
        differs = d->address != address_at(a) || d->mask != address_at(a + 4) ||
                  (d->mode_word & 0xF) != (mode_word & 0xF) || std::strcmp(d->name, name) != 0;
    } else {
        d->address = address_at(a);
        d->mask = address_at(a + 4);
        d->mode_word = mode_word;
        std::memcpy(d->name, name, sizeof name);
    }
    give_ports(*d, product);
    for (int p = 0; p < d->port_count; ++p) {
        const size_t at = keldnet_announcement_ports_offset + size_t(p) * keldnet_port_record_size;
        // A datagram cut short ends the loop at the last whole record; the remaining ports keep
        // their earlier values.
        if (at + keldnet_port_record_size > n) break;
        const uint8_t* r = a + at;
        KeldnetPort& port = d->ports[p];
        port.reported[0] = keldnet_get32(r + 12);
        port.reported[1] = keldnet_get32(r + 16);
        char port_name[16];
        copy_name(port_name, sizeof port_name, r + 28, 40);
        if (managed) {
            differs = differs || port.direction != r[1] || std::strcmp(port.name, port_name) != 0 ||
                      port.protocol != r[3] || port.universe != get16(r + 20);
            // For direction 2 the node's own value is accepted even on a managed entry, so it
            // never counts as a difference. For direction 1 below it is compared like the other
            // settings.
            if (port.direction == 2) port.values[3] = get16(r + 10);
            if (port.direction == 1) {
                differs = differs || port.number != r[0] || port.values[3] != get16(r + 10);
                // The first three values and node_value are compared on port 0 alone.
                if (p == 0)
                    for (int i = 0; i < 3; ++i) differs = differs || port.values[i] != get16(r + 4 + 2 * i);
                if (p == 0) differs = differs || port.node_value != get16(r + 22);
            }
        } else {
            port.number = r[0];
            port.direction = r[1];
            port.protocol = r[3];
            for (int i = 0; i < 4; ++i) port.values[i] = get16(r + 4 + 2 * i);
            port.universe = get16(r + 20);
            port.node_value = get16(r + 22);
            std::memcpy(port.name, port_name, sizeof port_name);
        }
    }
    d->flags |= keldnet_in_use | keldnet_online;
    // Kinds other than five_port end up with this flag whatever byte 70 said above.
    // map_keldnet_ports and set_keldnet_output_mode then do not mark them as managed.
    if (keldnet_kind_of(product).kind != KeldnetKind::five_port)
        d->flags |= keldnet_keeps_config;
    else if (mode_word & 0x20000)
        d->flags |= keldnet_keeps_config;
    d->last_seen = tick;
    if (m == 0) {
        d->flags |= keldnet_mode;
        d->id = d->dip_id;
    } else {
        d->flags &= ~keldnet_mode;
    }
    // Must come before the sort, which moves entries and would leave d pointing at another device.
    if (differs && keldnet_kind_of(product).kind == KeldnetKind::five_port) send_keldnet_config_if_ready(*d);
    sort_keldnet_devices();
    keldnet_state.network_window_changed = true;
}

// Needs 14 bytes: a six-byte MAC and two 32-bit words. Shorter payloads are ignored.
void log_exception(const uint8_t* p, size_t n) {
    if (n < 14) return;
    log_printf("Exception found %08X %08X from %02X:%02X:%02X:%02X:%02X:%02X", keldnet_get32(p + 6), keldnet_get32(p + 10), p[0], p[1],
               p[2], p[3], p[4], p[5]);
}

}  // namespace

// Null restores the default generator, so the pointer can be called without a check.
void set_keldnet_random_source(uint16_t (*source)()) { random_source = source ? source : &default_random; }

void reset_keldnet_state() {
    // Closed first, because the next line overwrites the only copy of the handle.
    close_socket(keldnet_state.socket);
    keldnet_state = KeldnetState{};
    reset_keldnet_upgrade();
    for (KeldnetDevice& d : keldnet_device_table) clear_device(d);
    // Runs after the table is cleared, so the engine's flag drops to false as well.
    hand_keldnet_sync_nodes_to_engine();
}

// The meaning of target depends on the command: for commands 0x1000 to 0x10FF it is the node's
// address, otherwise its low byte is the last octet of a group, so id 7 goes to the group ending
// in 7. Discovery and sync share one group and ignore target.
uint32_t keldnet_destination(uint16_t command, uint32_t target) {
    if (command == keldnet_discovery || command == keldnet_sync) return group(197);
    if ((command & 0xFF00) == 0x1000) return target;
    return group(uint8_t(target));
}

int open_keldnet_socket() {
    const uint32_t own = keldnet_settings.ip_address;
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s == 0) return 0;
    if (!enable_socket_reuse(s) || !bind_socket(s, 0, keldnet_port) || !set_socket_nonblocking(s) || !set_multicast_interface(s, own)) {
        close_socket(s);
        log_printf("Keldnet socket failed to open.");
        return 0;
    }
    if (!join_multicast_group(s, group(199), own)) {
        close_socket(s);
        return 0;
    }
    // Stored only once every step has succeeded, so a nonzero state socket is bound, nonblocking
    // and joined to its group. Each failure path above closes its own socket.
    keldnet_state.socket = s;
    log_printf("Keldnet socket opened ok.\n");
    return 1;
}

// Returns 1 only when this call opened the socket; 0 also covers one that was open already. Unlike
// keldnet_stage it does not wait between attempts.
int open_keldnet_if_needed() {
    if (keldnet_state.socket != 0 || keldnet_settings.ip_address == 0) return 0;
    return open_keldnet_socket();
}

int send_keldnet(const uint8_t* payload, size_t length, uint16_t command, uint32_t target) {
    if (keldnet_state.socket == 0) return 0;
    uint8_t datagram[keldnet_max_datagram];
    const size_t n = build_keldnet_datagram(datagram, random_source(), command, payload, length);
    // Scrambling works in place on the finished datagram, so nothing may be changed in it
    // afterwards.
    keldnet_scramble(datagram, n);
    const GroupDestination to = group_destination(keldnet_destination(command, target), keldnet_port);
    // Success means the socket took all n bytes; it does not tell whether a node received them.
    return send_datagram(keldnet_state.socket, to.address, to.port, datagram, n) == int(n) ? 1 : 0;
}

int send_keldnet_discovery() {
    uint8_t p[12] = {};
    std::memcpy(p, &keldnet_settings.ip_address, 4);
    std::memcpy(p + 4, &keldnet_settings.subnet_mask, 4);
    return send_keldnet(p, sizeof p, keldnet_discovery, 0);
}

int send_keldnet_sync(int value) {
    uint8_t p[6] = {};
    p[1] = value <= 0 ? 1 : 2;
    if (value > 0) {
        // The value is sent times 64 as a 22-bit number, low byte first. 1000 gives 64000, or
        // 0xFA00, sent as 00 FA 00. The largest, 0xFFFF, gives 0x3FFFC0, so the 0x3F mask below
        // loses no bits. Zero or less leaves these bytes zero.
        const uint32_t v = (uint32_t(value) & 0xFFFF) * 64;
        p[3] = uint8_t(v);
        p[4] = uint8_t(v >> 8);
        p[5] = uint8_t((v >> 16) & 0x3F);
    }
    return send_keldnet(p, sizeof p, keldnet_sync, 0);
}

namespace {
// Holds the last result of the table scan, so keldnet_engine_sync need not walk a table whose
// entries are being cleared and sorted.
std::atomic<bool> sync_node_online{false};

// Looks for an online node whose mode word has the value 2 in bits 2 and 3; for example 0x8
// shifted right by 2 gives 2.
bool any_sync_node_online() {
    for (const KeldnetDevice& d : keldnet_device_table)
        if ((d.flags & keldnet_online) && ((d.mode_word >> 2) & 3) == 2) return true;
    return false;
}
}  // namespace

int keldnet_sync_if_managed(int value) {
    return upgrade_idle() && any_sync_node_online() ? send_keldnet_sync(value) : 0;
}

// Has to run again after the table changes for the engine to notice. keldnet_stage calls it at the
// start of a pass, so an announcement taken in one pass counts from the next.
void hand_keldnet_sync_nodes_to_engine() { sync_node_online.store(any_sync_node_online()); }

int keldnet_engine_sync(int value) {
    return upgrade_idle() && sync_node_online.load() ? send_keldnet_sync(value) : 0;
}

// Sends the device settings, then one message per port. A failed send does not stop the rest; it
// only turns the combined result to 0.
int send_keldnet_device_config(const KeldnetDevice& d) {
    uint8_t p[52] = {};
    std::memcpy(p, &d.address, 4);
    std::memcpy(p + 4, &d.mask, 4);
    // At most 39 characters, so the 40-byte name field always ends in a zero.
    std::memcpy(p + 8, d.name, std::min(std::strlen(d.name), size_t(39)));
    keldnet_put32(p + 48, d.mode_word);
    int ok = send_keldnet(p, sizeof p, keldnet_device_settings, d.id);
    for (int i = 0; i < d.port_count; ++i) {
        uint8_t r[keldnet_port_record_size];
        port_record(r, d.ports[i]);
        ok &= send_keldnet(r, sizeof r, keldnet_port_settings, d.id);
    }
    return ok;
}

int send_keldnet_config_if_ready(const KeldnetDevice& d) {
    // Stricter than upgrade_idle: state 30, which allows discovery and sync, still holds settings
    // back.
    if (!(d.flags & keldnet_mode) || keldnet_upgrade_state.state != 0) return 0;
    return send_keldnet_device_config(d);
}

int send_keldnet_device_value(const KeldnetDevice& d, uint32_t value) {
    uint8_t p[4];
    keldnet_put32(p, value);
    return send_keldnet(p, sizeof p, keldnet_device_value, d.address);
}

// Returns 1 when at least one node was online, even if none needed a change or a send failed.
int set_keldnet_output_mode(bool on) {
    bool any = false;
    const uint32_t wanted = on ? 2 : 0;
    for (KeldnetDevice& d : keldnet_device_table) {
        if (!(d.flags & keldnet_online)) continue;
        any = true;
        if ((d.mode_word & 3) == wanted) continue;
        d.mode_word = (d.mode_word & ~3u) | wanted;
        // Marking the entry as managed makes the next announcement be compared with the new mode
        // word instead of overwriting it.
        if (!(d.flags & keldnet_keeps_config)) d.flags |= keldnet_managed;
        send_keldnet_config_if_ready(d);
    }
    return any ? 1 : 0;
}

// Fills in the universes and protocols of a device's ports for the chosen mapping and tries to
// send them. Once the mode check has passed it returns 1, whether or not anything was sent.
int map_keldnet_ports(KeldnetDevice& d, uint16_t start, uint16_t mapping) {
    if (!(d.flags & keldnet_in_use) || !(d.flags & keldnet_mode)) {
        post_command_line_message("Device is not set to Keldnet", true);
        return 0;
    }
    d.mapping = mapping;
    if (!(d.flags & keldnet_keeps_config)) d.flags |= keldnet_managed;
    const KeldnetKindInfo& kind = keldnet_kind_of(d.product);
    if (kind.kind != KeldnetKind::other) reset_ports(d, kind);
    const bool acn_first = mapping == keldnet_map_acn_out || mapping == keldnet_map_acn_in || mapping == keldnet_map_acn_out_same;
    // With the top bit set, start is a universe number; otherwise it is a device id multiplied by
    // the outputs per device, so id 3 with 4 outputs starts at 12. ACN universes count from 1:
    // 0x8005 gives first 4, and the 1 added back below makes the first port 5 again.
    int first = (start & 0x8000) ? int(start & 0x7FFF) - (acn_first ? 1 : 0) : int(start) * kind.outputs;
    const int outputs = std::min<int>(kind.outputs, d.port_count);
    auto set = [&](int p, uint8_t direction, uint8_t protocol, int universe) {
        // The check is needed because extra ports are numbered after the outputs and may lie
        // beyond port_count.
        if (p >= d.port_count) return;
        d.ports[p].direction = direction;
        d.ports[p].protocol = protocol;
        d.ports[p].universe = uint16_t(universe);
    };
    if (kind.kind == KeldnetKind::three_port) {
        set(0, 1, mapping == keldnet_map_acn_out ? 3 : 2, first + 3 + (mapping == keldnet_map_acn_out ? 1 : 0));
        for (int p = 1; p < 3 && p < d.port_count; ++p) d.ports[p].protocol = 0;
    } else {
        switch (mapping) {
        case keldnet_map_custom:
            // Keeps each port's direction and protocol and only renumbers the universes; protocol
            // 3 gets one more because it counts from 1.
            for (int j = 0; j < outputs; ++j) d.ports[j].universe = uint16_t(first + j + (d.ports[j].protocol == 3 ? 1 : 0));
            break;
        case keldnet_map_acn_out:
            for (int j = 0; j < outputs; ++j) set(j, 1, 3, first + 1 + j);
            break;
        case keldnet_map_artnet_out:
            for (int j = 0; j < outputs; ++j) set(j, 1, 2, first + j);
            break;
        case keldnet_map_acn_in:
        case keldnet_map_artnet_in: {
            const uint8_t protocol = mapping == keldnet_map_acn_in ? 3 : 2;
            const int plus = mapping == keldnet_map_acn_in ? 1 : 0;
            // Extra ports come after the outputs in the table but take the first universes. With 4
            // outputs, 1 extra port, offset 1 and Art-Net from 0, port 4 gets universe 0 and ports
            // 0 to 3 get 1 to 4.
            for (int e = 0; e < kind.extra_ports; ++e) set(outputs + e, 2, protocol, first + plus + e);
            for (int j = 0; j < outputs; ++j) set(j, 2, protocol, first + kind.offset + plus + j);
            break;
        }
        case keldnet_map_artnet_out_same:
            for (int j = 0; j < outputs; ++j) set(j, 1, 2, first);
            break;
        case keldnet_map_acn_out_same:
            for (int j = 0; j < outputs; ++j) set(j, 1, 3, first + 1);
            break;
        case keldnet_map_match_console:
            for (int j = 0; j < outputs; ++j) {
                const int u = first + j;
                const UniverseTable* t = keldnet_settings.console_universes;
                // Without a table, or past its end, the flags read as 0 and the port ends in the
                // message below. A universe with both outputs enabled is matched as Art-Net, which
                // is tested first.
                const uint32_t f = t && u < keldnet_settings.console_universe_count && u < max_universes ? t->flags[u] : 0;
                if (f & universe_artnet_output)
                    set(j, 1, 2, table_output_address(*t, u));
                else if (f & universe_sacn_output)
                    set(j, 1, 3, table_output_address(*t, u) + 1);
                else
                    post_command_line_message("Unable to match all outputs - universes not set to Art-Net or ACN", true);
            }
            break;
        default: break;
        }
    }
    send_keldnet_config_if_ready(d);
    return 1;
}

// Creates an entry for a node that need not have been seen yet; take_announcement ties the node to
// it later by id. Ids run from 0 to 99, and a full table returns 0 without a message.
int add_keldnet_device(uint16_t id, uint16_t mapping, uint16_t product) {
    if (id >= 100) {
        post_command_line_message("Invalid ID", true);
        return 0;
    }
    for (KeldnetDevice& d : keldnet_device_table) {
        if (d.flags & keldnet_in_use) continue;
        clear_device(d);
        d.product = product;
        give_ports(d, product);
        // These flags must be set before the mapping call, which refuses a device that is not in
        // use and in Keldnet mode.
        d.flags = keldnet_in_use | keldnet_mode | keldnet_managed;
        d.id = id;
        // Done before the sort, after which d may refer to a different entry.
        map_keldnet_ports(d, id, mapping);
        sort_keldnet_devices();
        return 1;
    }
    return 0;
}

int remove_keldnet_device(KeldnetDevice& d) {
    if (!(d.flags & keldnet_in_use)) return 0;
    if (!(d.flags & keldnet_mode)) {
        post_command_line_message("Device not in Keldnet mode", true);
        return 0;
    }
    clear_device(d);
    sort_keldnet_devices();
    return 1;
}

// One pass is enough when ids come in ascending order, as the sort arranges them: 0, 1, 3 gives 2.
// Repeated ids do no harm, so 0, 0, 1 also gives 2.
uint16_t next_keldnet_device_id() {
    uint16_t counter = 0;
    for (const KeldnetDevice& d : keldnet_device_table)
        if ((d.flags & keldnet_in_use) && (d.flags & keldnet_mode) && d.id == counter) ++counter;
    return counter;
}

void sort_keldnet_devices() {
    int highest = -1;
    for (int i = 0; i < keldnet_device_capacity; ++i)
        if (keldnet_device_table[i].flags & keldnet_in_use) highest = i;
    if (highest <= 1) return;
    // Every entry, in use or not, by the one order; equal ids keep their order.
    std::stable_sort(std::begin(keldnet_device_table), std::end(keldnet_device_table),
                     [](const KeldnetDevice& a, const KeldnetDevice& b) { return compare_keldnet_devices(a, b) < 0; });
}

void keldnet_maintenance(uint32_t tick) {
    bool freed = false;
    for (KeldnetDevice& d : keldnet_device_table) {
        if (!(d.flags & keldnet_in_use)) continue;
        // The subtraction is done in double, so a last_seen later than tick gives a negative age
        // instead of wrapping to a huge one.
        if (double(tick) - double(d.last_seen) > offline_ticks) d.flags &= ~keldnet_online;
        // A managed entry stays in the table while its node is offline, which keeps the console's
        // settings for its return; other entries are freed once they go offline.
        if (!(d.flags & (keldnet_managed | keldnet_online))) {
            clear_device(d);
            freed = true;
        }
    }
    if (freed) sort_keldnet_devices();
    // No discovery goes out during a firmware upgrade, which leaves the node undisturbed.
    if (upgrade_idle()) send_keldnet_discovery();
}

void handle_keldnet_datagram(const uint8_t* data, size_t length, uint32_t tick, uint32_t source_address) {
    if (length > keldnet_max_datagram) length = keldnet_max_datagram;
    uint8_t plain[keldnet_max_datagram];
    // Works on a copy because unscrambling changes the bytes in place and the input is const; the
    // length was capped above to fit.
    std::memcpy(plain, data, length);
    keldnet_unscramble(plain, length);
    KeldnetDatagram d;
    if (!read_keldnet_datagram(plain, length, d)) {
        ++keldnet_state.dropped_datagrams;
        return;
    }
    if (d.command == keldnet_announcement)
        take_announcement(d.payload, d.payload_length, tick);
    else if (d.command == keldnet_exception)
        log_exception(d.payload, d.payload_length);
    else if (d.command == keldnet_firmware_info || d.command == keldnet_firmware_echo)
        take_keldnet_firmware_reply(d.command, d.payload, d.payload_length, source_address);
}

// Drains everything that is waiting, so a burst of announcements is handled in one pass. A receive
// error ends the loop with 0, but datagrams already handled keep their effect.
int keldnet_receive(uint32_t tick) {
    if (keldnet_state.socket == 0) return 0;
    uint8_t buffer[keldnet_max_datagram];
    for (;;) {
        uint32_t source = 0;
        const int n = receive_datagram(keldnet_state.socket, buffer, sizeof buffer, &source, nullptr);
        if (n == receive_would_block) break;
        if (n == receive_failed) return 0;
        handle_keldnet_datagram(buffer, size_t(n), tick, source);
    }
    return 1;
}

int keldnet_stage(uint32_t tick) {
    hand_keldnet_sync_nodes_to_engine();
    // Comes after the hand-over above, so the engine's flag stays current even with this feature
    // switched off.
    if (keldnet_settings.wings_and_interfaces == 0) return 0;
    if (keldnet_state.socket == 0) {
        // open_tried lets the first attempt happen at once; later ones wait 20 s. An attempt with
        // no address set still restarts the wait.
        if (!keldnet_state.open_tried || double(tick) - double(keldnet_state.last_open_try) >= reopen_ticks) {
            keldnet_state.open_tried = true;
            keldnet_state.last_open_try = tick;
            if (keldnet_settings.ip_address != 0) open_keldnet_socket();
        }
        if (keldnet_state.socket == 0) return 0;
    }
    keldnet_receive(tick);
    if (double(tick) - double(keldnet_state.last_maintenance) >= maintenance_ticks) {
        keldnet_state.last_maintenance = tick;
        keldnet_maintenance(tick);
    }
    // Runs after the receive, so it can act on firmware replies taken in this pass.
    keldnet_firmware_step(nullptr);
    ++keldnet_state.pass;
    bool managed = false;
    for (const KeldnetDevice& d : keldnet_device_table) managed = managed || (d.flags & keldnet_managed);
    // Every hundredth pass, and only if some entry is managed; the call itself also requires an
    // idle upgrade and an online sync node.
    if (managed && keldnet_state.pass % 100 == 0) keldnet_sync_if_managed(1000);
    return 1;
}
