/*
 * Packs the whole media-server table into one link message and sends it. The builder returns the
 * message length; its 0 for a table with no row in use keeps the sender from sending anything.
 */
#include "core/net/media_server_list.h"

#include "core/files/settings_record.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"

#include <cstring>

size_t build_media_server_list(uint8_t* out, size_t capacity) {
    bool any = false;
    for (const SettingsMediaServer& s : settings_record_state.media_servers)
        any = any || (s.words[0] != 0 && (s.name[0] || s.address));
    if (!any) return 0;
    // Room for the longest case, 14 header bytes, full names in all rows and the spare byte, is
    // checked once, so the loop needs no checks.
    if (capacity < 15 + settings_media_servers * (4 + sizeof(SettingsMediaServer::name))) return 0;
    put_u16(out + 8, comms_media_server_list);
    put_u16(out + 10, 0);
    put_u16(out + 12, settings_media_servers);
    size_t at = 14;
    // Unused rows go out too, keeping each row's position.
    for (const SettingsMediaServer& s : settings_record_state.media_servers) {
        put_u32(out + at, s.address);
        at += 4;
        const size_t n = strnlen(s.name, sizeof s.name - 1);
        std::memcpy(out + at, s.name, n);
        out[at + n] = 0;
        at += n + 1;
    }
    out[at] = 0;   // the spare byte the length covers
    return at + 1;
}

int send_media_server_list(int n) {
    if (!link_is_open(n) || (comms_links[n].link_flags & link_windows_only)) return 0;
    const size_t length = build_media_server_list(comms_tx_area(n), comms_message_limit);
    return length ? send_comms_message(n, uint32_t(length)) : 0;
}
