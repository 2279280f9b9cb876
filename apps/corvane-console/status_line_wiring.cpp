/*
 * Answers the console's questions for short status-line texts: the sync link, the fader mode, the
 * fan, the included step and output warnings. connect_status_line_sources hangs one function on
 * each hook. Each function reads the shared program state afresh, builds its text in a local
 * buffer and hands it to the caller's buffer through write_out. A return of 1 means the text
 * stands, even when it is empty; 0 means there is nothing to tell and the buffer was not touched.
 */
#include "apps/corvane-console/status_line_wiring.h"

#include "core/files/settings_record.h"
#include "core/input/engine_tick_source.h"
#include "core/input/shell_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/control_sync.h"
#include "core/net/sync_roles.h"
#include "core/output/artnet.h"
#include "core/output/universe_settings.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/groups.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"
#include "core/show/users.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Bits of show_sync_flags. The system status sources in status_wiring.cpp test the same bits as
// plain 0x2 and 0x6, so a change here has to be made there too.
constexpr uint32_t link_connected = 0x2, link_synced = 0x4, link_control = 0x10;
// Values of the "Show data sync type" option, as sync_link_status compares them.
constexpr uint32_t sync_archiver = 1, sync_grabber = 2, sync_master_prog = 4, sync_slave_control = 5,
                   sync_master_control = 6, sync_equal_prog = 7;
// An output with none of these bits is left out of both conflict checks, and the same mask picks
// the protocol part of the sort key.
constexpr uint32_t network_protocols = universe_artnet_output | universe_sacn_output | universe_pathport_output |
                                       universe_shownet_output;

// A text too long for the caller's buffer is cut and still terminated. Without a buffer nothing is
// written, yet the hook still returns 1.
void write_out(const HookArgs& a, const char* text) {
    if (a.out && a.out_size) std::snprintf(a.out, a.out_size, "%s", text);
}

// What a Slave Control console asks its master to let it control.
void control_mode_text(char* dst, size_t size) {
    // Indexed by the control mode, so the order is fixed. Entries 1 and 4 are empty and only keep
    // the later ones in place.
    static const char* const plain[] = {"CC-None ", "", "CC-Sel ", "CC-Prog ", "",        "CC-Zone ",
                                        "CC-Unis ", "CC-All ", "CC-Last ", "CC-Act ", "CC-User ", "CC-Uni "};
    const uint16_t mode = control_sync_state;
    if (mode == control_one_head) {
        // The head named is that of the first selected channel; with no slot or no personality
        // behind it, the text stays at the bare "CC-One ".
        const ChannelSlot* head = slot_of(first_selected_channel());
        if (head && head->personality)
            std::snprintf(dst, size, "CC-One %s %i", head->text, int(head->head_number));
        else
            std::snprintf(dst, size, "CC-One ");
    } else if (mode == control_group) {
        const uint16_t g = control_group_number;
        // The range is tested before the table is read, and the name is cut to 15 characters to
        // keep the line short.
        if (g >= 1 && g <= max_groups && group_table[g])
            std::snprintf(dst, size, "CC-G%i %.15s ", int(g), group_table[g]->name);
        else
            std::snprintf(dst, size, "CC-GX ");
    } else {
        // Modes from 12 up lie outside the table and show as "CC-None ".
        std::snprintf(dst, size, "%s", mode < 12 ? plain[mode] : plain[0]);
    }
}

// The link and sync part of the programmer summary, by "Show data sync type".
int sync_link_status(const HookArgs& a) {
    const uint32_t type = setup_value(opt_show_data_sync_type), flags = show_sync_flags;
    const bool synced_to_master = sync_slave();
    char link[16] = "", mode[64] = "";
    // The master cases come first, so the slave branch is reached only when none of them holds. An
    // equal console counts here only while it is the master.
    if (type == sync_master_prog || type == sync_master_control || (type == sync_equal_prog && sync_master())) {
        std::snprintf(mode, sizeof mode, "%s", (flags & link_control) ? "SCC " : "MCC ");
    } else if (type == sync_archiver) {
        std::snprintf(mode, sizeof mode, "Arcv ");
    } else if (type == sync_grabber) {
        // Without a sync address both parts stay empty, which clears the text. A synced slave with
        // flags 0x6 in mode 7 gets "Sync CC-All ".
        std::snprintf(mode, sizeof mode, "ShwSync ");
    } else if ((type == sync_slave_control || synced_to_master) && setup_value(opt_show_data_sync_ip)) {
        control_mode_text(mode, sizeof mode);
        if (synced_to_master) {
            if (!(flags & link_connected)) {
                std::snprintf(link, sizeof link, "NoCon ");
                // A slave that lost its master shows "NoCon " alone. In the branch below, the
                // control mode stays visible beside "NoCon ".
                mode[0] = 0;
            } else {
                std::snprintf(link, sizeof link, "%s", (flags & link_synced) ? "Sync " : "Con ");
            }
        } else {
            std::snprintf(link, sizeof link, "%s", (flags & link_connected) ? "Con " : "NoCon ");
        }
    }
    char text[96];
    // At most 15 and 63 characters come together here, so 96 bytes hold both.
    std::snprintf(text, sizeof text, "%s%s", link, mode);
    write_out(a, text);
    return 1;
}

int fader_mode_status(const HookArgs& a) {
    const uint16_t p = selected_playback;
    // The range test has to come first, because p indexes the playback arrays right after it.
    if (p >= playback_count || !playback_state.stack[p] || playback_state.xfade_state[p] == xf_off) return 0;
    write_out(a, playback_state.xfade_state[p] == xf_pickup ? "Pickup" : "Manual");
    return 1;
}

// How the fan spreads: its shape, then groups, segments or parts (n + 1 pieces), then its order.
// Without fan the pieces alone.
int fan_status(const HookArgs& a) {
    const ProgrammerFan& f = programmer_fan;
    char text[32] = "";
    // Groups win over segments, and segments over parts. The fields hold one less than the number
    // of pieces: a fan_repeat of 3 gives "Segs-4".
    if (!f.fan_mode_on) {
        if (f.fan_group_mode) std::snprintf(text, sizeof text, "Grps");
        else if (f.fan_repeat) std::snprintf(text, sizeof text, "Segs-%i", int(f.fan_repeat) + 1);
        else if (f.fan_block_size) std::snprintf(text, sizeof text, "Pts-%i", int(f.fan_block_size) + 1);
    } else {
        const char* shape = f.fan_centre_mode == 1 ? "Fan-S" : f.fan_centre_mode == 2 ? "Fan-E" : "Fan-A";
        if (f.fan_group_mode) std::snprintf(text, sizeof text, f.fan_repeat ? "%s-GrpS" : "%s-GrpP", shape);
        else if (f.fan_repeat) std::snprintf(text, sizeof text, "%s-S%i", shape, int(f.fan_repeat) + 1);
        else if (f.fan_block_size) std::snprintf(text, sizeof text, "%s-P%i", shape, int(f.fan_block_size) + 1);
        else std::snprintf(text, sizeof text, "%s", shape);
        static const char orders[] = "/+-.";
        // The order mark goes behind the shape text: centre mode 1, fan_repeat 3 and fan type 2
        // give "Fan-S-S4+". Other types add no mark. The longest text before it is 18 characters,
        // which leaves room for the mark and the new terminator.
        if (f.fan_type >= 1 && f.fan_type <= 4) {
            const size_t n = std::strlen(text);
            text[n] = orders[f.fan_type - 1];
            text[n + 1] = 0;
        }
    }
    write_out(a, text);
    return 1;
}

// The step an update includes: a stack's (a 65535) or a playback's.
int included_step(const HookArgs& a) {
    constexpr int from_stack = 65535;
    const CueStack* s = nullptr;
    char owner[64];
    // With 65535 the stack number is in b, otherwise a is the playback; c is the step's index from
    // 0 in both cases.
    if (a.a == from_stack) {
        s = a.b >= 1 && a.b <= int(max_cue_stack_number) ? cue_stack_table[a.b] : nullptr;
        std::snprintf(owner, sizeof owner, "CS%i", a.b);
    } else if (a.a >= 0 && a.a < int(playback_count)) {
        s = playback_state.stack[a.a];
        std::snprintf(owner, sizeof owner, "%s", playback_name(uint16_t(a.a)));
    }
    // Also catches an a that is neither, where owner was never filled in and must not be read.
    if (!s || a.c < 0 || a.c >= int(s->step_count)) return 0;
    char text[96];
    std::snprintf(text, sizeof text, "Inc %s step id %2.2f", owner,
                  double(s->steps[a.c].cue_id));
    write_out(a, text);
    return 1;
}

// An Art-Net conflict on any port-address; else the first enabled network output whose universe
// heard another source in the last five seconds, by its protocol; else two enabled outputs on one
// address and protocol.
const char* output_conflict() {
    // Relaxed order is enough, as no other data is read on the strength of this flag.
    if (artnet_conflict_recorded.load(std::memory_order_relaxed)) return "Art Cflct ";
    const UniverseTable& t = settings_record_state.universes;
    // Capped so that neither the flags nor the key array can be overrun.
    const uint32_t count = console_settings.universe_count < max_universes ? console_settings.universe_count : max_universes;
    const uint32_t now = current_engine_tick();
    for (uint32_t u = 0; u < count; ++u) {
        const uint32_t f = t.flags[u];
        if (!(f & universe_output_enabled) || !(f & network_protocols)) continue;
        const uint32_t seen = published_universe_input(int(u)).other_source_tick;
        // A tick of 0 means no other source was heard. 166.6665 ticks are five seconds at 33.3333
        // a second. The difference is taken in double because a source may be stamped after now
        // was read: 1000 - 1003 gives -3 and counts as recent, where unsigned arithmetic would
        // wrap to a huge age.
        if (!seen || double(now) - double(seen) >= 166.6665) continue;
        if (f & universe_artnet_output) return "Art Cflct ";
        if (f & universe_sacn_output) return "sACN Cflct ";
        if (f & universe_pathport_output) return "Path Cflct ";
        if (f & universe_shownet_output) return "Show Cflct ";
        return "IO Cflct ";
    }
    // Two outputs alike are found by sorting: the status line asks on every pass, and comparing
    // every pair of 200 universes cost more than the rest of the pass.
    static uint64_t keys[max_universes];
    // The key array is static and keeps the last call's entries; only the first n belong to this
    // pass. Two calls at once would overwrite each other's keys.
    uint32_t n = 0;
    for (uint32_t u = 0; u < count; ++u) {
        const uint32_t f = t.flags[u];
        if (!(f & universe_output_enabled) || !(f & network_protocols)) continue;
        // Protocol bits above, address in the low 16 bits: equal keys mean the same address with
        // the same set of protocols.
        keys[n++] = uint64_t(f & network_protocols) << 16 | table_output_address(t, int(u));
    }
    std::sort(keys, keys + n);
    // Sorting puts equal keys side by side, so 5, 9, 5 becomes 5, 5, 9 and the pair is found. None
    // or one key finds nothing.
    return std::adjacent_find(keys, keys + n) != keys + n ? "Out Cflct " : "";
}

int output_warnings(const HookArgs& a) {
    // A user number out of range has no rights, and so no block warning.
    const uint32_t rights = current_user >= 1 && current_user <= max_users ? user_table[current_user].rights : 0;
    // Needs at least one of the low two bits and both bits of 0x300: 0x301 warns, 0x300 and 0x101
    // do not.
    const bool blocked = (rights & 0x3) && (rights & 0x300) == 0x300;
    const uint32_t both = link_connected | link_synced;
    // Connected alone is not enough: a slave with flags 0x2 still shows "NO SYNC ".
    const bool lost = sync_slave() && (show_sync_flags & both) != both;
    char text[64];
    std::snprintf(text, sizeof text, "%s%s%s", blocked ? "UserBlk " : "", lost ? "NO SYNC " : "", output_conflict());
    write_out(a, text);
    return 1;
}

}  // namespace

void connect_status_line_sources() {
    using H = SubsystemHook;
    set_subsystem_hook(H::format_sync_link_status, &sync_link_status);
    set_subsystem_hook(H::format_fader_mode_status, &fader_mode_status);
    set_subsystem_hook(H::format_fan_status, &fan_status);
    set_subsystem_hook(H::format_included_step, &included_step);
    set_subsystem_hook(H::format_output_warnings, &output_warnings);
}
