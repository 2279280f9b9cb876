#include "core/net/consistency.h"

#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/item_sync.h"
#include "core/net/sync_roles.h"
#include "core/show/cue_table.h"

#include <cstring>

uint32_t sync_mismatch_count = 0;

namespace {

constexpr uint32_t opt_show_data_sync_ip = 134;
constexpr uint16_t kind_cue = 2;

uint32_t resync_position = 0;
bool resync_running = false;
uint32_t next_resync_tick = 0;

int32_t cue_counter(uint32_t id) {
    return id >= 1 && id <= max_cue_number && cue_table[id] ? int32_t(cue_table[id]->change_count) : 0;
}

void fill_table(uint8_t* m, uint32_t count, uint16_t flags, uint16_t kind, uint32_t first) {
    std::memset(m, 0, consistency_header_bytes);
    put_u16(m + 8, comms_consistency_table);
    put_u16(m + 10, flags);
    put_u16(m + 12, kind);
    put_u16(m + 14, uint16_t(first));
    put_u16(m + 16, uint16_t(count));
    put_u32(m + 28, first);
    for (uint32_t i = 0; i < count; ++i)
        put_u32(m + consistency_header_bytes + 4 * i, uint32_t(kind == kind_cue ? cue_counter(first + i) : 0));
}

}  // namespace

int send_consistency_table(uint32_t count, uint16_t flags, uint16_t kind, uint32_t first) {
    if (!comms_message_limit || consistency_header_bytes + 4 * count > comms_message_limit) return 0;
    int sent = 0;
    const uint32_t ip = setup_value(opt_show_data_sync_ip);
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n)) continue;
        const bool chosen = (flags & sync_to_master) ? sync_slave() && ip != 0 && comms_links[n].ip == ip
                                                     : (comms_links[n].link_flags & (link_show_sync | link_visualiser)) != 0;
        if (!chosen) continue;
        uint8_t* m = comms_tx_area(n);
        fill_table(m, count, flags, kind, first);
        sent |= send_comms_message(n, consistency_header_bytes + 4 * count) ? 1 : 0;
    }
    return sent;
}

void check_consistency(int link, const uint8_t* m, uint32_t length) {
    if (length < consistency_header_bytes || link < 0 || link >= comms_link_count) return;
    const uint16_t flags = get_u16(m + 10);
    const CommsLink& l = comms_links[link];
    // Only a master compares, and only the tables of a trusted show-sync link.
    if (!(flags & sync_to_master) || (flags & sync_to_slaves) || !sync_master() || !l.trusted ||
        !(l.link_flags & link_show_sync))
        return;
    if (get_u16(m + 12) != kind_cue) return;
    uint32_t first = get_u32(m + 28);
    if (first == 0) first = get_u16(m + 14);
    uint32_t count = get_u16(m + 16);
    if (consistency_header_bytes + 4 * count > length) count = (length - consistency_header_bytes) / 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = first + i;
        const int32_t s = int32_t(get_u32(m + consistency_header_bytes + 4 * i));
        const bool present = id >= 1 && id <= max_cue_number && cue_table[id];
        if (present && cue_counter(id) != s) {
            log_printf("MC mismatch Cue %i ctm %i cts %i ", int(id), int(cue_counter(id)), int(s));
            send_cue_sync(id, sync_to_slaves);
            ++sync_mismatch_count;
        } else if (!present && s != 0) {
            send_item_command(sync_to_slaves, kind_cue, id, 0, 0);
            log_printf("MC invalid Cue %i ct %i", int(id), int(s));
            ++sync_mismatch_count;
        }
    }
}

int slave_resync_step(bool force) {
    const uint32_t now = current_engine_tick();
    const bool in_step = sync_slave() && setup_value(opt_show_data_sync_ip) != 0 && (force || (show_sync_flags & 0x4));
    if (!in_step) {
        next_resync_tick = now + uint32_t(resync_cycle_ticks);
        resync_running = false;
        return 1;
    }
    if (!resync_running) {
        if (!force && now <= next_resync_tick) return 0;
        resync_running = true;
        resync_position = 0;
        next_resync_tick = now + uint32_t(resync_cycle_ticks);
    }
    // Cues 0-5000 in blocks of 100; the other kinds follow as their records are carried.
    send_consistency_table(cue_resync_block, sync_to_master, kind_cue, resync_position);
    resync_position += cue_resync_block;
    if (resync_position > max_cue_number) resync_running = false;
    return 1;
}

void reset_consistency() {
    sync_mismatch_count = 0;
    resync_position = 0;
    resync_running = false;
    next_resync_tick = 0;
}
