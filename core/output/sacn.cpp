#include "core/output/sacn.h"

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/output/dmx_input_guard.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

SacnState sacn_state;
SacnStatistics sacn_statistics;
SacnSource sacn_source_table[max_universes][sacn_sources_per_universe];
uint8_t acn_component_id[16];

namespace {

constexpr double one_second_ticks = 33.3333;
constexpr double five_second_ticks = 166.6665;

DatagramBatch packet_batch;   // the packets of one output pass, sent together
bool in_output_pass = false;

bool within_reset_grace() {
    uint32_t r = sacn_statistics.reset_tick;
    return r != 0 && double(output_engine.engine_tick) <= double(r) + one_second_ticks;
}

bool merge_enabled() {
    if (!sacn_state.merge_setting_read) {
        sacn_state.merge_on = (output_engine.debug_mode & 0x100) != 0;
        sacn_state.merge_setting_read = true;
    }
    return sacn_state.merge_on;
}

void empty_source_table() { std::memset(sacn_source_table, 0, sizeof sacn_source_table); }

bool socket_needed() {
    for (int u = 0; u < output_engine.engine_universe_count; ++u) {
        uint32_t f = engine_universe_table.flags[u];
        if ((f & universe_output_enabled) && (f & (universe_sacn_output | universe_sacn_input))) return true;
        if ((f & universe_hot_takeover) && (f & universe_sacn_output)) return true;
    }
    return false;
}

int sacn_output_universe(int u, const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode) {
    uint32_t f = engine_universe_table.flags[u];
    if (!(f & universe_output_enabled)) {
        if ((f & universe_hot_takeover) && (f & universe_sacn_input))
            engine::report_dmx_input_data(uint32_t(u), input_frames + size_t(u) * dmx_slots);
        f = engine_universe_table.flags[u];
        if (!(f & universe_output_enabled)) return 1;
    }
    if (!(f & universe_sacn_output)) return 1;
    const uint16_t a = universe_output_address(u);
    const uint8_t* frame = output_frames + size_t(u) * dmx_slots;
    if ((output_rate_mode & rate_mode_changes_only) && !engine::universe_output_changed(uint32_t(u)) &&
        !is_universe_refresh_tick(output_engine.engine_tick, u))
        return 1;
    const uint16_t setting = output_engine.sacn_transmit_priority;
    const uint8_t priority = (setting >= 1 && setting <= 200) ? uint8_t(setting) : 100;
    refresh_acn_component_id();
    uint8_t packet[sacn_packet_size];
    const uint32_t universe_number = uint32_t(a) + 1;
    build_sacn_packet(packet, acn_component_id, priority, sacn_state.sequence[u]++, uint16_t(universe_number), frame);
    const uint32_t group = sacn_multicast_group(universe_number);
    const UniverseUnicastTargets& targets = universe_unicast_table[u];
    if (targets.first != 0)
        queue_datagram(packet_batch, targets.first, sacn_port, packet, sizeof packet, nullptr);
    else if (group != 0)
        queue_datagram(packet_batch, group, sacn_port, packet, sizeof packet, nullptr);
    if (targets.second != 0) queue_datagram(packet_batch, targets.second, sacn_port, packet, sizeof packet, nullptr);
    if (universe_number <= 199) {
        uint32_t last = sacn_statistics.last_source[universe_number];
        if (last != 0 && last != output_engine.ip_address && !within_reset_grace()) {
            ++sacn_statistics.conflicts_this_period[universe_number];
            ++sacn_statistics.conflicts_total[universe_number];
        }
    }
    return 1;
}

// The source merge of one input universe; false when the packet's data is dropped.
void merge_source(int k, const SacnPacketView& p, uint8_t priority, uint8_t* input_frames) {
    const uint32_t now = output_engine.engine_tick;
    const uint16_t n = std::min<uint16_t>(p.slot_count, dmx_slots);
    const bool merge = merge_enabled();
    SacnSource* slots = sacn_source_table[k];
    int highest = priority;
    int equal = 0;
    SacnSource* own = nullptr;
    SacnSource* free_slot = nullptr;
    for (int i = 0; i < sacn_sources_per_universe; ++i) {
        SacnSource& s = slots[i];
        if (s.active && std::memcmp(s.cid, p.cid, 16) == 0) {
            own = &s;
            s.expiry = now + sacn_source_expiry_ticks;
        } else if (s.active && now <= s.expiry) {
            highest = std::max<int>(highest, s.priority);
            if (s.priority == priority) ++equal;
        } else if (s.active) {
            s.active = false;
            s.has_buffer = false;
            s.count = 0;
        }
        if (!s.active && !free_slot) free_slot = &s;
    }
    if (!own) {
        if (!free_slot) return;
        own = free_slot;
        own->active = true;
        own->expiry = now + sacn_source_expiry_ticks;
        std::memcpy(own->cid, p.cid, 16);
        own->priority = priority;
        own->count = 0;
        own->has_buffer = merge;
    } else {
        own->priority = priority;
    }
    if (priority < highest) return;
    engine::note_dmx_input_seen(uint32_t(k));
    uint8_t* frame = input_frames + size_t(k) * dmx_slots;
    if (equal == 0 || !merge) {
        std::memcpy(frame, p.slots, n);
        own->count = 0;
        return;
    }
    own->has_buffer = true;
    std::memcpy(own->buffer, p.slots, n);
    own->count = n;
    for (int j = 0; j < dmx_slots; ++j) {
        uint8_t best = 0;
        for (const SacnSource& s : sacn_source_table[k])
            if (s.active && s.priority == priority && s.count > uint32_t(j)) best = std::max(best, s.buffer[j]);
        frame[j] = best;
    }
}

}  // namespace

void reset_sacn_state() {
    close_socket(sacn_state.socket);
    sacn_state = SacnState{};
    std::memset(&sacn_statistics, 0, sizeof sacn_statistics);
    empty_source_table();
    std::memset(acn_component_id, 0, sizeof acn_component_id);
}

void refresh_acn_component_id() {
    if (sacn_state.cid_address == output_engine.ip_address && acn_component_id[0] != 0) return;
    build_acn_component_id(acn_component_id, output_engine.ip_address);
    sacn_state.cid_address = output_engine.ip_address;
}

int open_requested_multicast() {
    if (sacn_state.socket == 0) return 0;
    int joined = 0;
    for (int u = 0; u < max_universes; ++u) {
        if (!(engine_universe_table.flags[u] & universe_sacn_input)) continue;
        const uint32_t number = uint32_t(universe_input_address(u)) + 1;
        if (number > 63999) continue;
        if (join_multicast_group(sacn_state.socket, sacn_multicast_group(number), sacn_state.own_address))
            ++joined;
        else
            log_printf("sACN - couldn't open requested multicast uni %i", int(number));
    }
    return joined;
}

int open_sacn_socket(bool even_unused) {
    empty_source_table();
    const uint32_t own = output_engine.ip_address;
    sacn_state.own_address = own;
    if (!even_unused && !socket_needed()) return 0;
    std::memset(sacn_state.sequence, 0, sizeof sacn_state.sequence);
    std::memset(&sacn_statistics, 0, sizeof sacn_statistics);
    if (own == 0) return 0;
    close_socket(sacn_state.socket);
    int s = create_socket(AF_INET, SOCK_DGRAM, 0);
    if (s == 0) return 0;
    const bool ok = enable_socket_reuse(s) && bind_socket(s, 0, sacn_port) && set_socket_nonblocking(s) && set_multicast_interface(s, own);
    if (!ok) {
        close_socket(s);
        return 0;
    }
    sacn_state.socket = s;
    open_requested_multicast();
    log_printf("sACN socket opened ok");
    set_socket_buffer_sizes(s);
    merge_enabled();
    return 1;
}

int sacn_output(const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode) {
    int order[max_universes];
    int n = universe_send_order(output_engine.engine_universe_count, sacn_state.pass_counter, output_rate_mode, order);
    in_output_pass = true;
    for (int i = 0; i < n; ++i) sacn_send_universe(order[i], output_frames, input_frames, output_rate_mode);
    in_output_pass = false;
    flush_datagrams(packet_batch, nullptr);
    poll_sacn_input(input_frames);
    ++sacn_state.pass_counter;
    return 1;
}

int sacn_send_universe(int u, const uint8_t* output_frames, uint8_t* input_frames, uint32_t output_rate_mode) {
    if (output_engine.console_role != 0 || sacn_state.socket == 0) return 0;
    const uint32_t f = engine_universe_table.flags[u];
    if (output_engine.hot_takeover_mode == 4 && (f & universe_output_enabled) && (f & universe_hot_takeover)) {
        engine::report_dmx_input_universe(uint32_t(u), 0);
        return 1;
    }
    packet_batch.socket = sacn_state.socket;
    int result = sacn_output_universe(u, output_frames, input_frames, output_rate_mode);
    if (!in_output_pass) flush_datagrams(packet_batch, nullptr);
    return result;
}

int poll_sacn_input(uint8_t* input_frames) {
    bool wanted = false;
    for (int u = 0; u < output_engine.engine_universe_count && !wanted; ++u)
        wanted = (engine_universe_table.flags[u] & (universe_sacn_output | universe_sacn_input)) != 0;
    if (!wanted) return 0;
    sacn_receive(input_frames);
    return 1;
}

void handle_sacn_datagram(const uint8_t* data, size_t length, uint32_t source, uint8_t* input_frames) {
    SacnPacketView p;
    if (!parse_sacn_packet(data, length, p)) {
        ++sacn_state.dropped_datagrams;
        return;
    }
    const bool allowed = dmx_input_source_allowed(source);
    // Alternate START codes and preview data carry no live levels.
    if (p.start_code != 0 || (p.options & sacn_option_preview)) {
        ++sacn_state.dropped_datagrams;
        return;
    }
    const uint8_t priority = std::min<uint8_t>(p.priority, 200);
    if (output_engine.console_role == 2) return;
    const uint32_t t = output_engine.engine_tick;
    const uint32_t u = p.universe;
    if (u <= 199) {
        ++sacn_statistics.receive_total[u];
        ++sacn_statistics.receive_this_second[u];
        if (!within_reset_grace()) {
            uint32_t& last = sacn_statistics.last_source[u];
            if (last != 0 && last != source) {
                ++sacn_statistics.conflicts_this_period[u];
                ++sacn_statistics.conflicts_total[u];
            }
            last = source;
        }
        sacn_statistics.last_receive_tick[u] = t;
    }
    refresh_acn_component_id();
    const int address = int(u) - 1;
    for (int k = 0; k < max_universes; ++k) {
        const uint32_t f = engine_universe_table.flags[k];
        if (!(f & universe_sacn_input) || int(universe_input_address(k)) != address) continue;
        if (std::memcmp(p.cid, acn_component_id, 16) != 0 && priority == output_engine.sacn_transmit_priority)
            note_universe_input(k, source, p.slot_count > 1 ? p.slots[1] : 0, universe_sacn_output, uint16_t(address));
        if (f & (universe_output_enabled | universe_hot_takeover)) {
            // Only hosts of our own subnet may drive the output.
            if (allowed) merge_source(k, p, priority, input_frames);
            break;
        }
    }
    for (int k = 0; k < max_universes; ++k) {
        if (!(engine_universe_table.flags[k] & universe_sacn_output) || int(universe_output_address(k)) != address) continue;
        universe_input_monitor[k].other_source_tick = t;
        engine::report_dmx_input_universe(uint32_t(k), source);
        break;
    }
}

void roll_sacn_periods() {
    const uint32_t t = output_engine.engine_tick;
    if (double(t) > double(sacn_state.second_timer) + one_second_ticks) {
        std::memcpy(sacn_statistics.receive_last_second, sacn_statistics.receive_this_second,
                    sizeof sacn_statistics.receive_last_second);
        std::memset(sacn_statistics.receive_this_second, 0, sizeof sacn_statistics.receive_this_second);
        sacn_state.second_timer = t;
    }
    if (double(t) > double(sacn_state.period_timer) + five_second_ticks) {
        for (int u = 0; u < max_universes; ++u) {
            sacn_statistics.conflicts_last_period[u] = sacn_statistics.conflicts_this_period[u];
            sacn_statistics.conflicts_this_period[u] = 0;
            if (double(t - sacn_statistics.last_receive_tick[u]) >= five_second_ticks) sacn_statistics.last_source[u] = 0;
        }
        for (int u = 0; u < output_engine.engine_universe_count; ++u)
            if (double(t - universe_input_monitor[u].last_receive_tick) >= five_second_ticks)
                universe_input_monitor[u].last_source = 0;
        sacn_state.period_timer = t;
    }
}

int sacn_receive(uint8_t* input_frames) {
    if (sacn_state.socket == 0) open_sacn_socket();
    if (sacn_state.socket == 0) return 0;
    static uint8_t buffer[1526];   // engine thread only
    for (int taken = 0; taken < max_datagrams_per_poll; ++taken) {
        uint32_t source = 0;
        int n = receive_datagram(sacn_state.socket, buffer, sizeof buffer, &source, nullptr);
        if (n == receive_would_block) break;
        if (n == receive_failed) return 0;
        handle_sacn_datagram(buffer, size_t(n), source, input_frames);
    }
    roll_sacn_periods();
    return 1;
}

void reset_sacn_conflicts() {
    std::memset(sacn_statistics.conflicts_this_period, 0, sizeof sacn_statistics.conflicts_this_period);
    std::memset(sacn_statistics.conflicts_last_period, 0, sizeof sacn_statistics.conflicts_last_period);
    std::memset(sacn_statistics.last_source, 0, sizeof sacn_statistics.last_source);
    std::memset(sacn_statistics.last_receive_tick, 0, sizeof sacn_statistics.last_receive_tick);
    sacn_statistics.reset_tick = output_engine.engine_tick;
}
