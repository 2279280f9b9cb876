/*
 * Ties the status files and SETUP's system status view to the console's live state. Small adapters
 * turn hook arguments into calls that load and save the status and playback status files. The
 * status view gets a set of functions that count or format on request, walking the show's lists
 * and tables each time, so no totals are kept here that could go stale.
 * connect_status_files_to_console installs those sources, registers the record handlers and sets
 * the hooks.
 */
#include "apps/corvane-console/status_wiring.h"

#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/settings_record.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/small_status_files.h"
#include "core/files/status_file.h"
#include "core/heads/personality_registry.h"
#include "core/input/engine_tick_source.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/system_status.h"
#include "core/net/comms_links.h"
#include "core/net/console_list.h"
#include "core/net/control_sync.h"
#include "core/net/master_slave.h"
#include "core/net/sync_roles.h"
#include "core/output/artnet.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/playback_tables.h"
#include "core/remote/position_tracker.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/groups.h"
#include "core/show/page_table.h"

#include <cstdio>

namespace {

int read_console_status(const HookArgs&) { return load_startup_status(); }

int read_status_file(const HookArgs& args) {
    char show[160] = "";
    int loaded = load_status_file(show, nullptr);
    // The show name is handed over whatever the load returned; it is empty when the load put
    // nothing there.
    if (args.out && args.out_size) std::snprintf(args.out, args.out_size, "%s", show);
    // The start-up show load takes only the media-server settings from the show.
    show_load_state.settings_load_mask = settings_mask_show_load;
    return loaded;
}

int restore_playbacks(const HookArgs& args) {
    // Has to name the same file as write_playbacks, or a restart would not find what was written.
    return load_playback_status_file("show/playbackstatus.dat", std::time_t(args.time), uint32_t(args.b), args.c);
}

int write_playbacks(const HookArgs&) { return save_playback_status_file("show/playbackstatus.dat"); }

void save_status(const char* show) { save_status_file(show, nullptr); }

// Takes the array by reference, so its length comes from the declaration and follows any change of
// the table size. Entry 0 is counted like the others.
template <typename T, size_t N>
int used_entries(T* const (&table)[N]) {
    int n = 0;
    for (T* const entry : table) n += entry ? 1 : 0;
    return n;
}

// The show's own counts for SETUP's status view, item by item (23 to 35).
int used_count(int item) {
    switch (item) {
    case 23: {
        int n = 0;
        for (const Personality* p = personality_list; p; p = p->next) ++n;
        return n;
    }
    case 24: {
        int n = 0;
        for (const FxWave* w = wave_list; w; w = w->next) ++n;
        return n;
    }
    case 25: return used_entries(cue_table);
    case 26: return used_entries(cue_stack_table);
    case 27: {
        int n = 0;
        // A page counts once however many stacks it holds, and not at all when every slot is
        // empty.
        for (const Page& page : page_table) {
            bool any = false;
            for (const CueStack* s : page.stacks) any = any || s;
            n += any ? 1 : 0;
        }
        return n;
    }
    case 28: return used_entries(group_table);
    // Items 29 to 32 are palette tables 0 to 3.
    case 29: case 30: case 31: case 32: return used_entries(palette_tables[item - 29]);
    case 33: return used_entries(fx_table);
    case 34: return used_entries(key_macro_table);
    case 35: {
        int n = 0;
        // Only slots at head offset 0 count, and a slot with both pixmap flags still adds one.
        for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
            n += (s->head_offset == 0 && (s->patch_flags & (patch_pixmap_std | patch_pixmap_fx))) ? 1 : 0;
        return n;
    }
    default: return 0;
    }
}

// The parameters among the patched channel records (no fine or third bytes) and the universe of
// the highest patched channel.
struct PatchCounts {
    int parameters = 0, highest = 0;
};
PatchCounts patch_counts() {
    PatchCounts c;
    // Channels count from 1. Without a slot table the loop never starts and both results stay 0.
    for (uint32_t ch = 1; channel_slot_table && ch <= patch_channel_count(); ++ch) {
        const ChannelSlot& s = channel_slot_table[ch];
        if (!s.personality) continue;
        if (!(s.patch_flags & (patch_fine | patch_24bit))) ++c.parameters;
        // Channels rise through the loop, so the last patched one decides, fine bytes included.
        // Channel 512 gives universe 1, channel 513 universe 2.
        c.highest = int((ch - 1) / 512 + 1);
    }
    return c;
}

void install_system_status_sources() {
    SystemStatusSources status;
    status.active_playbacks = [] {
        int n = 0;
        // Counts the playbacks whose active value is not zero, whatever that value is.
        for (uint16_t a : playback_state.active) n += a ? 1 : 0;
        return n;
    };
    status.patched_channels = [] { return int(patched_channel_count); };
    // This and highest_universe each walk the whole patch anew.
    status.parameters = [] { return patch_counts().parameters; };
    status.heads = [] { return int(patched_head_count); };
    status.highest_universe = [] { return patch_counts().highest; };
    status.used_count = &used_count;
    // "Multi Console Sync" follows the net session's state, the sync link and the channels a
    // Slave Control console asks for.
    status.network_state = [] { return int(ms_state); };
    status.connected_to_master = [] { return (show_sync_flags & 0x2) != 0; };
    // Both bits must be set, connected and synced; 0x4 alone does not count.
    status.slave_synced = [] { return (show_sync_flags & 0x6) == 0x6; };
    status.console_control_mode = [] { return int(control_sync_state); };
    // "Comms 1" to "Comms 4" are the links, "Console 1" to "Console 8" the consoles heard,
    // "Art-Net 1" to "Art-Net 20" the nodes that answered, "Tracker 1" to "Tracker 10" the tracked
    // positions updated in the last ten seconds.
    // "Last saved", "Last auto backup" and "Last archived" are what the show saves last wrote.
    status.save_status_text = [](int item) -> const char* {
        // These texts are not copied: the pointers lead into show_save_state, so a later save
        // changes what they show. Any item but 16 and 17 gets the backup text.
        if (item == 16) return show_save_state.last_save_text.text;
        if (item == 17) return show_save_state.last_autosave_text;
        return show_save_state.last_backup_text.text;
    };
    status.other_value = [](int item, char* dst) {
        // The ranges do not overlap, and each item becomes an index from 0: item 54 is link 2. An
        // item outside them leaves dst as it was. The buffer must hold 256 bytes, the largest size
        // passed on here.
        if (item >= 52 && item <= 55) link_status_text(item - 52, dst, 256);
        if (item >= 58 && item <= 65) console_list_text(item - 58, dst, 256);
        if (item >= 77 && item <= 96) describe_artnet_node(item - 77, dst, 100);
        if (item >= 178 && item <= 187) {
            const TrackerPosition t = tracker_position(item - 178);
            const uint32_t now = current_engine_tick();
            // Tick 0 means no position yet, and 333.333 ticks are ten seconds. The fourth number
            // printed is the age in seconds: 50 ticks show as 1.50. An older position writes
            // nothing.
            if (t.tick && now - t.tick < 333.333)
                std::snprintf(dst, 256, "%.1f %.1f %.1f  %2.2f %30s", double(t.x), double(t.y), double(t.z),
                              double(now - t.tick) / 33.3333, t.name);
        }
    };
    set_system_status_sources(status);
}

}  // namespace

void connect_status_files_to_console() {
    install_system_status_sources();
    register_status_file_records();
    register_personality_records();
    register_patch_records();
    set_subsystem_hook(SubsystemHook::read_console_status, &read_console_status);
    set_subsystem_hook(SubsystemHook::load_status_file, &read_status_file);
    set_subsystem_hook(SubsystemHook::restore_playback_status, &restore_playbacks);
    set_subsystem_hook(SubsystemHook::write_playback_status, &write_playbacks);
    // The show file code reaches the status file through these pointers, set here rather than by a
    // subsystem hook.
    show_file_hooks.save_status_file = &save_status;
    show_file_hooks.settings_changed_a = &notify_settings_changed_hook_a;
    show_file_hooks.settings_changed_b = &notify_settings_changed_hook_b;
}
