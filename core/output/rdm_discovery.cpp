#include "core/output/rdm_discovery.h"

#include "core/input/console_log.h"

#include <map>
#include <utility>
#include <vector>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

struct RdmPort {
    int id;
    RdmPortSend send;
    uint32_t first;
    uint32_t last;
};

struct Range {
    uint64_t lower;
    uint64_t upper;
};

struct RdmDiscoverySearch {
    std::vector<Range> stack;
    uint64_t candidate = 0;
    int repeats = 0;
    int skip = 0;
    bool mute_pending = false;
    uint32_t last_activity = 0;
};

std::vector<RdmPort> ports;
std::map<std::pair<int, uint32_t>, RdmDiscoverySearch> searches;

RdmUid uid_of(uint64_t n) { return RdmUid{uint16_t(n >> 32), uint32_t(n)}; }

void rdm_split_range(RdmDiscoverySearch& s, Range r) {
    if (r.lower == r.upper) return;
    if (r.upper - r.lower > 8) {
        const uint64_t middle = (r.lower + r.upper) / 2;
        s.stack.push_back({middle + 1, r.upper});
        s.stack.push_back({r.lower, middle});
        return;
    }
    for (uint64_t u = r.upper + 1; u-- > r.lower;) s.stack.push_back({u, u});
}

void pop_and_split(RdmDiscoverySearch& s) {
    const Range top = s.stack.back();
    s.stack.pop_back();
    rdm_split_range(s, top);
}

void end_search(int port, uint32_t universe) {
    searches.erase({port, universe});
    rdm_sort_device_table();
}

// Step 5: the next branch request, or the end.
void continue_search(RdmDiscoverySearch& s, int port, uint32_t universe) {
    if (s.stack.empty()) {
        end_search(port, universe);
        return;
    }
    rdm_send_unique_branch(port, universe, s.stack.back().lower, s.stack.back().upper);
}

}  // namespace

void reset_rdm_discovery() {
    Lock hold(rdm_data_lock());
    ports.clear();
    searches.clear();
}

void rdm_register_port(int port_id, RdmPortSend send, uint32_t first, uint32_t last) {
    Lock hold(rdm_data_lock());
    for (RdmPort& p : ports)
        if (p.id == port_id) {
            p = RdmPort{port_id, send, first, last};
            return;
        }
    ports.push_back(RdmPort{port_id, send, first, last});
}

void rdm_port_send(int port_id, uint32_t universe, const uint8_t* packet, size_t length) {
    if (port_id == 0) return;
    RdmPortSend send = nullptr;
    {
        Lock hold(rdm_data_lock());
        for (const RdmPort& p : ports)
            if (p.id == port_id && universe >= p.first && universe <= p.last) {
                send = p.send;
                break;
            }
    }
    if (send) send(universe, packet, length, true);
}

bool rdm_discovery_running() {
    Lock hold(rdm_data_lock());
    return !searches.empty();
}

int rdm_discovery_search_count() {
    Lock hold(rdm_data_lock());
    return int(searches.size());
}

bool rdm_start_port_discovery(uint32_t universe_count, uint32_t now) {
    Lock hold(rdm_data_lock());
    bool any = false;
    const std::vector<RdmPort> registered = ports;
    for (const RdmPort& p : registered)
        for (uint32_t u = p.first; u <= p.last && u < universe_count; ++u) {
            if (!p.send || !p.send(u, nullptr, 0, false)) continue;
            any = true;
            if (searches.count({p.id, u})) continue;
            RdmDiscoverySearch& s = searches[{p.id, u}];
            s.stack.push_back({0, 0xFFFFFFFFFFFFull});
            s.skip = 2;
            s.last_activity = now;
            rdm_send_mute(p.id, u, rdm_broadcast_uid, true);
            rdm_send_mute(p.id, u, rdm_broadcast_uid, true);
            rdm_send_unique_branch(p.id, u, 0, 0xFFFFFFFFFFFFull);
        }
    return any;
}

void rdm_expire_discovery_searches(uint32_t now) {
    Lock hold(rdm_data_lock());
    bool ended = false;
    for (auto it = searches.begin(); it != searches.end();) {
        if (double(now) > double(it->second.last_activity) + rdm_search_timeout_ticks) {
            log_printf("RDM discovery gave up on port %d uni %u: no answer", it->first.first, it->first.second);
            it = searches.erase(it);
            ended = true;
        } else {
            ++it;
        }
    }
    if (ended) rdm_sort_device_table();
}

void rdm_port_response(int port_id, uint32_t universe, const uint8_t* reply, size_t length, uint32_t now) {
    Lock hold(rdm_data_lock());
    auto it = searches.find({port_id, universe});
    if (it == searches.end()) {
        if (reply && length) rdm_handle_response(0x11, universe, 0, reply, length);
        return;
    }
    RdmDiscoverySearch& s = it->second;
    s.last_activity = now;
    const bool replied = reply && length > 0;
    if (s.skip > 0) {
        --s.skip;
        return;
    }
    if (s.mute_pending) {
        s.mute_pending = false;
        if (s.candidate != 0) {
            if (s.stack.empty()) {
                end_search(port_id, universe);
                return;
            }
            if (replied) {
                rdm_add_device(0x51, universe, 0, uid_of(s.candidate), 0, uint32_t(port_id));
                s.candidate = 0;
                s.repeats = 0;
            } else {
                pop_and_split(s);
            }
        }
        continue_search(s, port_id, universe);
        return;
    }
    if (s.stack.empty()) {
        end_search(port_id, universe);
        return;
    }
    if (!replied) {
        const Range popped = s.stack.back();
        s.stack.pop_back();
        if (s.stack.empty()) {
            end_search(port_id, universe);
            return;
        }
        const Range top = s.stack.back();
        if (top.lower == popped.upper + 1 && top.upper - top.lower > 2 &&
            top.upper - top.lower == popped.upper - popped.lower)
            pop_and_split(s);
        continue_search(s, port_id, universe);
        return;
    }
    RdmUid uid;
    if (!rdm_decode_branch_reply(reply, length, uid) || rdm_uid_number(uid) == 0) {
        pop_and_split(s);
        continue_search(s, port_id, universe);
        return;
    }
    const uint64_t n = rdm_uid_number(uid);
    if (n != s.candidate) {
        s.candidate = n;
        s.repeats = 0;
    } else if (s.repeats >= 2) {
        pop_and_split(s);
        continue_search(s, port_id, universe);
        return;
    }
    s.mute_pending = true;
    ++s.repeats;
    rdm_send_mute(port_id, universe, uid, false);
}

int rdm_send_unique_branch(int port_id, uint32_t universe, uint64_t lower, uint64_t upper) {
    uint8_t p[38];
    rdm_build_header(p, rdm_controller_uid, rdm_broadcast_uid, rdm_discovery_command, rdm_pid::disc_unique_branch);
    uint8_t bounds[12];
    write_rdm_uid(bounds, uid_of(lower));
    write_rdm_uid(bounds + 6, uid_of(upper));
    const size_t n = rdm_set_parameter_data(p, bounds, sizeof bounds);
    rdm_checksum(p);
    rdm_port_send(port_id, universe, p, n);
    return 1;
}

int rdm_send_mute(int port_id, uint32_t universe, const RdmUid& uid, bool un_mute) {
    uint8_t p[26];
    rdm_build_header(p, rdm_controller_uid, un_mute ? rdm_broadcast_uid : uid, rdm_discovery_command,
                     un_mute ? rdm_pid::disc_un_mute : rdm_pid::disc_mute);
    rdm_checksum(p);
    rdm_port_send(port_id, universe, p, sizeof p);
    return 1;
}

bool rdm_decode_branch_reply(const uint8_t* r, size_t n, RdmUid& uid) {
    if (n < 16 || n > 25) return false;
    size_t at = 0;
    if (n == 16) {
        at = 0;
    } else if (r[0] == 0xFE) {
        size_t k = 0;
        while (k < n && r[k] == 0xFE) ++k;
        if (k > 7 || n - k <= 16 || r[k] != 0xAA) return false;
        at = k + 1;
    } else {
        if (r[0] != 0xAA) return false;
        at = 1;
    }
    if (at + 16 > n) return false;
    uint8_t bytes[6];
    uint16_t sum = 0;
    for (int i = 0; i < 6; ++i) {
        bytes[i] = uint8_t((r[at + 2 * i] & 0x55) | (r[at + 2 * i + 1] & 0xAA));
        sum = uint16_t(sum + r[at + 2 * i] + r[at + 2 * i + 1]);
    }
    const uint8_t* c = r + at + 12;
    const uint16_t carried = uint16_t(((c[0] & 0x55) | (c[1] & 0xAA)) << 8 | ((c[2] & 0x55) | (c[3] & 0xAA)));
    if (carried != sum) return false;
    uid = read_rdm_uid(bytes);
    return true;
}
