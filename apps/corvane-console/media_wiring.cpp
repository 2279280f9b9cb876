/*
 * Plugs the media-server client into the console core, which reaches it through stored function
 * pointers. One call fills three sets: subsystem hooks that start and stop the media thread, show
 * hooks that add, address and query server entries, and base-task stages that run CITP discovery
 * and the thread's watchdog. Entries are passed around by their index in the server table.
 */
#include "apps/corvane-console/media_wiring.h"

#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/show_hooks.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/capture_link.h"
#include "console/media/citp_discovery.h"
#include "console/media/media_lookups.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"

namespace {

// Returns the new entry's index, or -1 when the table refuses it. The add reports only success, so
// the index is fetched straight afterwards, before another add can replace it.
int32_t add_entry(uint16_t type, const char* name, uint32_t count, uint32_t first_head, uint32_t option) {
    if (!media_server_add(type, name, 0, count, first_head, option, 0)) return -1;
    return media_server_last_added();
}

// An index outside the table, such as add_entry's -1, is ignored. With enable false the enabled
// flag keeps its state, so this never switches an entry off. The snapshots are refreshed last to
// take in both changes.
void set_entry_address(int32_t index, uint32_t address, bool enable) {
    if (index < 0 || index >= media_server_entries) return;
    SettingsMediaServer& m = settings_record_state.media_servers[index];
    m.address = address;
    if (enable) m.flags |= media_flag_enabled;
    refresh_media_server_snapshots();
}

}  // namespace

void connect_media_servers_to_console() {
    set_subsystem_hook(SubsystemHook::start_media_thread, [](const HookArgs&) {
        reset_capture_link();   // the Capture link starts unconnected, with nothing sent
        media_thread_init();
        return 1;
    });
    set_subsystem_hook(SubsystemHook::media_thread_stop, [](const HookArgs&) {
        media_thread_stop();
        return 1;
    });
    ShowHooks& s = show_hooks();
    s.link_media_server_heads = &media_table::link_media_server_heads;
    s.add_media_server_entry = &add_entry;
    s.select_media_server_entry = [](int32_t index) { media_server_set_next_slot(uint32_t(index)); };
    s.media_server_check_connection = [](int32_t index) { return media_table::media_server_check_connection(index); };
    s.media_server_request_refresh = [](int32_t index) { media_table::media_server_request_refresh(index); };
    s.set_media_server_entry_address = &set_entry_address;
    // A media head's folder and file channels list the server's banks and items as their ranges.
    s.media_head_item_name = &lookup_media_head_item_name;
    s.media_item_reference = [](uint32_t ch, uint8_t value, const uint16_t* values) {
        return int32_t(media_value_reference(ch, value, values));
    };
    s.media_item_text = &media_item_text;
    // A failed lookup becomes an empty string, and the conversion keeps Qt's string type out of
    // the hook.
    s.media_server_thumb_folder = [](int32_t server) {
        QString folder;
        return media_server_thumb_folder(server, &folder) ? folder.toStdString() : std::string();
    };
    s.send_capture_select = &capture_select_hook;
    s.send_capture_head_removed = &capture_send_unpatch;
    s.send_capture_patch = &send_capture_patch;
    // Discovery listens on UDP 4809 from the start.
    set_base_stage_function(BaseStage::citp, [] { return citp_receive_ploc(); });
    set_base_stage_function(BaseStage::media_servers, [] {
        media_thread_watchdog();
        return 0;
    });
}
