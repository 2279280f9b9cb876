#include "core/net/consistency.h"

#include "core/files/show_file_hooks.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/item_sync.h"
#include "core/net/show_grab.h"
#include "core/net/sync_roles.h"
#include "core/programmer/programmer.h"
#include "core/show/show_link_seam.h"

#include <cstdio>

uint32_t sync_mismatch_count = 0;

namespace {

constexpr uint16_t kind_palette = 4, kind_page = 6, kind_personality = 15;

uint32_t resync_step = 0;       // 0 idle, else the step of the walk below
uint32_t resync_position = 0;   // the next start within a step that walks several blocks
uint32_t next_resync_tick = 0;

// What the master logs per kind, and whether an entry of 0 (the slave lacks the item) is skipped.
struct CheckedKind {
    uint16_t kind;
    const char* mismatch;
    const char* invalid;   // nullptr: an item the master lacks is not reported
    bool zero_skipped;
};
constexpr CheckedKind checked_kinds[] = {
    {2, "MC mismatch Cue %i ctm %i cts %i ", "MC invalid Cue %i ct %i", false},
    {3, "MC mismatch Cue Stack %i ctm %i cts %i", "MC invalid Cue Stack %i ct %i", false},
    {4, "MC mismatch Palette %x %i ctm %i cts %i", "MC invalid Palette %x %i ct %i", false},
    {5, "MC mismatch Group %i ctm %i cts %i", "MC invalid Group %i ct %i", false},
    {6, "MC mismatch Bank %i ctm %i cts %i", "MC invalid Bank %i ct %i", false},
    {7, "MC mismatch Text %i ctm %i cts %i", "MC invalid Text %i ct %i", false},
    {8, "MC mismatch FX %i ctm %i cts %i", "MC invalid FX %i ct %i", false},
    {9, "MC mismatch Wave %i ctm %i cts %i", "MC invalid Wave %i ct %i", true},
    {10, "MC mismatch Grid %i ctm %i cts %i", "MC invalid Grid %i ct %i", false},
    {11, "MC mismatch Exec Grid %i ctm %i cts %i", "MC invalid Exec Grid %i ct %i", false},
    {13, "MC mismatch Key macro %i ctm %i cts %i", "MC invalid Key macro %i ct %i", false},
    {14, "MC mismatch View %i ctm %i cts %i", "MC invalid View %i ct %i", false},
    {15, "MC mismatch Person %i %s ctm %i cts %i", "MC invalid Person %i ct %i", true},
    {16, "MC mismatch Item %i ctm %i cts %i", "MC invalid Item %i ct %i", true},
    {18, "MC mismatch Autom %i ctm %i cts %i", nullptr, true},
    {19, "MC mismatch Curve %i ctm %i cts %i", "MC invalid Curve %i ct %i", false},
};

const CheckedKind* checked_kind(uint16_t kind) {
    for (const CheckedKind& c : checked_kinds)
        if (c.kind == kind) return &c;
    return nullptr;
}

// The counter a table lists for an item: 0 when this console has none, or the id lies beyond
// the kind's table (palette number 0 names no palette, and numbers above 1023 are not listed).
bool listed_counter(uint16_t kind, uint32_t id, int32_t& ct) {
    ct = 0;
    const int k = item_kind_for_removal(kind);
    if (k < 0) return false;
    if (kind == kind_palette && ((id & 0xfff) == 0 || (id & 0xfff) > 1023)) return false;
    if (id < item_kinds[k].first_id || id > item_kinds[k].last_id) return false;
    return item_change_count(k, id, ct);
}

bool chosen_link(int n, uint16_t flags) {
    if (!link_is_open(n)) return false;
    if (flags & sync_to_master) {
        const uint32_t ip = setup_value(opt_show_data_sync_ip);
        return sync_slave() && ip != 0 && comms_links[n].ip == ip;
    }
    return (comms_links[n].link_flags & (link_show_sync | link_visualiser)) != 0;
}

// A slave's socket has not taken all that was sent: what is queued behind it could overrun the
// link's resend area, and that drops the link.
bool slave_link_backed_up() {
    for (int n = 0; n < comms_link_count; ++n)
        if (chosen_link(n, sync_to_slaves) && comms_links[n].resend_count > 0) return true;
    return false;
}

// The master's side: every item whose counter differs from the slave's goes to the slaves again;
// what the slave holds and the master does not is removed on every slave.
void compare_counters(const ConsistencyTable& t) {
    const CheckedKind* c = checked_kind(t.kind);
    if (!c) return;
    const int k = item_kind_for_removal(t.kind);
    // A resend the link cannot take now would overrun its resend area and drop the link: it is
    // left to the next check, which finds the item again.
    const bool backed_up = slave_link_backed_up();
    for (uint32_t i = 0; i < t.count; ++i) {
        const uint32_t id = t.first + i;
        const int32_t s = t.entry(i);
        if (s == 0 && c->zero_skipped) continue;
        int32_t m = 0;
        const bool present = listed_counter(t.kind, id, m);
        if (present && m != s) {
            if (t.kind == kind_palette) {
                log_printf(c->mismatch, unsigned(id & 0x7000), int(id & 0xfff), int(m), int(s));
            } else if (t.kind == kind_personality) {
                const Personality* p = find_personality_by_id(uint16_t(id));
                log_printf(c->mismatch, int(id), p ? personality_file_name(p) : "", int(m), int(s));
            } else {
                log_printf(c->mismatch, int(id), int(m), int(s));
            }
            if (!backed_up) send_item_sync(k, id, sync_to_slaves);
            ++sync_mismatch_count;
        } else if (!present && s != 0 && c->invalid) {
            // Pages always exist: only a number beyond the table is invalid.
            if (t.kind == kind_page && id <= 500) continue;
            if (!backed_up) send_item_command(sync_to_slaves, t.kind, id, 0, 0);
            if (t.kind == kind_palette) log_printf(c->invalid, unsigned(id & 0x7000), int(id & 0xfff), int(s));
            else log_printf(c->invalid, int(id), int(s));
            ++sync_mismatch_count;
        }
    }
}

void report(const char* text) {
    show_message(text, true);
    log_printf("%s", text);
}

// The slave's side: the master's patch changed (or it asks for the show whatever the counts),
// so the show is fetched again, at once or once the programmer is empty and no heads expand.
void take_patch_announcement(const ConsistencyTable& t) {
    if (!announcement_asks_fetch(t, patch_change_count)) return;
    const uint32_t master = setup_value(opt_show_data_sync_ip);
    const bool expanding = heads_library_expanding();
    const bool forced = (t.flags & consistency_fetch_always) != 0;
    if (expanding || (!forced && !programmer_is_clear())) {
        show_sync_flags |= 0x40;
        report(expanding ? "Master patch changed - Slave will resync when heads are expanded..."
                         : "Master patch changed - Slave will resync when programmer cleared...");
        log_trace(28, 6, master, t.patch_change_count);
        return;
    }
    show_sync_flags = (show_sync_flags & ~0x4u) | 0x20u;
    report("Master patch changed.  Resyncing...");
    log_trace(28, 5, master, t.patch_change_count);
}

// One step of the walk: its kind, the ids per message, the first id at position 0, and the last
// position a block starts at (0: one block).
struct WalkStep {
    uint16_t kind;
    uint32_t block, base, last_position;
};
constexpr WalkStep walk_steps[] = {
    {5, 1000, 1, 4000},  {4, 1024, 0x2000, 0}, {4, 1024, 0x3000, 0}, {4, 1024, 0x4000, 0},
    {4, 1024, 0x1000, 0}, {2, 100, 0, 5000},   {3, 100, 0, 2000},     {6, 500, 1, 0},
    {8, 1000, 1, 0},      {9, 200, 1, 0},      {10, 5100, 1, 0},      {11, 100, 1, 0},
    {13, 500, 1, 0},      {14, 48, 1, 0},      {18, 200, 1, 0},       {15, 100, 1, 0},
    {16, 100, 0, 102900}, {19, 20, 1, 0},
};
constexpr uint32_t walk_step_count = sizeof walk_steps / sizeof walk_steps[0];

// Sends the block and moves the walk on.
void walk_one_block() {
    const WalkStep& s = walk_steps[resync_step - 1];
    const uint32_t first = s.base + resync_position;
    send_consistency_table(s.block, sync_to_master, s.kind, first);
    resync_position += s.block;
    if (resync_position > s.last_position) {
        resync_position = 0;
        ++resync_step;
    }
}

}  // namespace

bool any_consistency_link(uint16_t flags) {
    for (int n = 0; n < comms_link_count; ++n)
        if (chosen_link(n, flags)) return true;
    return false;
}

int send_consistency_table(uint32_t count, uint16_t flags, uint16_t kind, uint32_t first) {
    if (!comms_message_limit || consistency_header_bytes + 4 * count > comms_message_limit) return 0;
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!chosen_link(n, flags)) continue;
        uint8_t* m = comms_tx_area(n);
        const size_t length = build_consistency_table(m, flags, kind, first, count, patch_change_count, 0);
        for (uint32_t i = 0; i < count; ++i) {
            int32_t ct = 0;
            listed_counter(kind, first + i, ct);
            put_consistency_entry(m, i, ct);
        }
        sent |= send_comms_message(n, uint32_t(length)) ? 1 : 0;
    }
    return sent;
}

void check_consistency(int link, const uint8_t* m, uint32_t length) {
    ConsistencyTable t;
    if (link < 0 || link >= comms_link_count || !read_consistency_table(m, length, t)) return;
    const CommsLink& l = comms_links[link];
    if (t.flags & sync_to_slaves) {
        // Only from the master this console follows.
        const uint32_t ip = setup_value(opt_show_data_sync_ip);
        if (sync_slave() && ip != 0 && l.ip == ip) take_patch_announcement(t);
        else if (comms_router_role == CommsRouterRole::visualiser && ip != 0 && l.ip == ip) visualiser_take_patch_announcement(t);
        return;
    }
    // Only a master compares, and only the tables of a trusted show-sync link.
    if ((t.flags & sync_to_master) && sync_master() && l.trusted && (l.link_flags & link_show_sync)) compare_counters(t);
}

int slave_resync_step(bool force) {
    const uint32_t now = current_engine_tick();
    const bool in_step = sync_slave() && setup_value(opt_show_data_sync_ip) != 0 && (force || (show_sync_flags & 0x4));
    if (!in_step) {
        next_resync_tick = now + uint32_t(resync_cycle_ticks);
        resync_step = 0;
        resync_position = 0;
        return 1;
    }
    if (resync_step > walk_step_count) {
        resync_step = 0;
        resync_position = 0;
        return 1;
    }
    if (resync_step == 0) {
        if (!force && now <= next_resync_tick) return 0;
        resync_step = 1;
        resync_position = 0;
        next_resync_tick = now + uint32_t(resync_cycle_ticks);
    }
    walk_one_block();
    return 1;
}

void reset_consistency() {
    sync_mismatch_count = 0;
    patch_change_count = 0;
    resync_step = 0;
    resync_position = 0;
    next_resync_tick = 0;
}
