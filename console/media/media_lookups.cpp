#include "core/files/settings_record.h"
#include "core/files/small_show_records.h"
#include "core/heads/personality_registry.h"
#include "core/input/engine_tick_source.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/hippo_link.h"
#include "console/media/media_index.h"
#include "console/media/media_lookups.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "console/media/msex_client.h"

#include <cstdio>

namespace {

constexpr uint32_t stale_ticks = 3333;   // 100 s of engine ticks
constexpr int grid_channel_offset = 29;  // the pixel mapper's grid and group channel
constexpr uint16_t attr_media = 8;

int last_server = 0;   // where the head search starts: the server used last

const Personality* personality_of(uint32_t ch) {
    return valid_channel(ch) ? channel_slot_table[ch].personality : nullptr;
}

int attribute_offset(const Personality* p, uint16_t attribute) {
    if (!p || attribute >= 64) return -1;
    const uint16_t offset = p->coarse_channel_of[attribute];
    return offset == no_channel_index || offset >= p->channel_count ? -1 : int(offset);
}

// A channel's level as the head shows it: the engine's output (or the given stored values).
uint8_t level_of(uint32_t head, int offset, const uint16_t* values) {
    if (offset < 0) return 0;
    if (values) return uint8_t(values[offset] & 0xff);
    return uint8_t(channel_readback_values(head + uint32_t(offset)) >> 8);
}

// The server whose layer heads' numbers hold the head's, from the one used last on; -1 when none.
int server_of_head(uint32_t head) {
    const uint32_t number = channel_slot_table[head].head_number;
    for (int k = 0; k < media_server_entries && number; ++k) {
        const int s = (last_server + k) % media_server_entries;
        const SettingsMediaServer& m = settings_record_state.media_servers[s];
        if (m.words[0] && m.words[2] && number >= m.words[2] && number < m.words[2] + m.words[3]) return last_server = s;
    }
    return -1;
}

// How a channel of a server's layer head selects media: its server, the head, and the offsets
// of the folder channel that goes with it; false for any other channel.
struct MediaChannelOf {
    int server = -1;
    uint32_t head = 0;
    int folder = -1, file = -1;
    bool is_folder = false;
};

bool media_channel_of(uint32_t ch, MediaChannelOf* out) {
    const Personality* p = personality_of(ch);
    if (!p) return false;
    const uint32_t head = head_base_channel(ch);
    const int server = server_of_head(head);
    if (server < 0) return false;
    const int offset = int(ch - head);
    MediaChannelOf m;
    m.server = server;
    m.head = head;
    m.file = head_media_channel(head, media_channel_file);
    m.folder = head_media_channel(head, media_channel_folder);
    if (settings_record_state.media_servers[server].words[0] == media_stelmar) {
        const int extra_file = head_media_channel(head, media_channel_extra_file),
                  extra_folder = head_media_channel(head, media_channel_extra_folder);
        if (offset >= 0 && (offset == extra_file || offset == extra_folder)) m.file = extra_file, m.folder = extra_folder;
    }
    if (offset < 0 || (offset != m.file && offset != m.folder)) return false;
    m.is_folder = offset == m.folder;
    *out = m;
    return true;
}

uint8_t arkaos_folder(uint8_t folder) { return folder < 128 ? uint8_t(folder / 32 * 32) : folder; }

// A server's folder and file values at the starts of the ranges that hold them.
void range_starts(int server, uint8_t* folder, uint8_t* file) {
    const SettingsMediaServer& m = settings_record_state.media_servers[server];
    const uint32_t type = m.words[0];
    if (is_msex_type(type)) {
        if ((media_server_flags(server) & media_flag_arkaos_head) && msex_library_count(server) == 0) {
            *folder = arkaos_folder(*folder);
            return;
        }
        *folder = msex_folder_start(server, *folder);
        *file = msex_file_start(server, *file);
    } else if (type == media_arkaos) {
        *folder = arkaos_folder(*folder);
    } else if ((type == media_hippo_express || type == media_hippo_stage) && m.words[1] < 3) {
        *folder = hippo_step_table.start_of_value[*folder];
        *file = hippo_step_table.start_of_value[*file];
    }
}

// Asks for the server's names again when they are old, the folder changed or the operator asked.
void keep_fresh(int server, int folder, bool folder_changed, bool refresh) {
    MediaServerEntry& e = media_server_table[server];
    const uint32_t now = current_engine_tick();
    if (now - e.refresh_stamp.load() <= stale_ticks && !folder_changed && !refresh) return;
    if (e.bank_state != -2) e.bank_state = int16_t(folder);
    const uint32_t flags = media_server_flags(server);
    if (!(flags & media_flag_enabled)) return;
    if (refresh) e.requests |= media_flag_refresh | media_flag_operator_fetch;
    else if (flags & media_flag_auto_refresh) e.requests |= media_flag_refresh;
    else return;
    e.refresh_stamp = now;
    media_thread_request_wake();
}

// The pixel mapper's own media.
AttributeRange own_names[256];
// The attributes whose channels pick one of the stored texts.
constexpr uint32_t text_attribute_fx2 = 15, text_attribute_gobo3 = 28;

void set_entry(AttributeRange& e, int value, const char* text) {
    e = AttributeRange{};
    e.channel = 256;
    e.low = e.high = uint8_t(value);
    std::snprintf(e.name, sizeof e.name, "%.15s", text);
}

const char* const clock_texts[40] = {
    "ss", "mm:ss", "hh:mm:ss", "countdown ss", "countdown mm:ss", "countd hh:mm:ss", "count ss", "count mm:ss",
    "count hh:mm:ss", "count", "year", "month", "month name", "day of month", "day of week", "dd/mm/yy", "mm/dd/yy",
    "dd/mm", "mm/dd", "date time", "5 secs", "10 secs", "20 secs", "30 secs", "40 secs", "50 secs", "1 min", "2 min",
    "3 min", "4 min", "5 min", "10 min", "20 min", "30 min", "40 min", "50 min", "1 hour", "2 hours", "5 hours",
    "10 hours"};

// The name of item i of bank b of the pixel mapper's media channel.
void bank_item_name(int b, int i, char* out, size_t size) {
    out[0] = 0;
    if (b == 0) std::snprintf(out, size, "IB %i", i);
    else if (b == 1 && i == 0) std::snprintf(out, size, "No Pic");
    else if (b <= 4) std::snprintf(out, size, "Pic %i-%i", b, i);
    else if (b <= 63) std::snprintf(out, size, "Reserved");
    else if (b == 64 && i == 0) std::snprintf(out, size, "No Movie");
    else if (b <= 67) std::snprintf(out, size, "Mov %i-%i", b - 63, i);
    else if (b <= 71) std::snprintf(out, size, "Gif %i-%i", b - 67, i);
    else if (b <= 125) std::snprintf(out, size, "Mov %i-%i", b - 63, i);
    else if (b == 126 && i < 40) std::snprintf(out, size, "%s", clock_texts[i]);
    else if (b == 126) std::snprintf(out, size, "Timer %i", i);
    else if (b == 127 && i >= 1 && i <= 5) std::snprintf(out, size, "LF %i", i);
    else if (b == 127 && i >= 6 && i <= 55) std::snprintf(out, size, "Serv %i", i - 5);
}

}  // namespace

int head_media_channel(uint32_t head, MediaChannel which) {
    static const uint16_t attributes[] = {8, 9, 28, 29, 0};
    return attribute_offset(personality_of(head), attributes[which]);
}

const AttributeRange* media_item_names(uint32_t ch, uint16_t* count) {
    *count = 0;
    const Personality* p = personality_of(ch);
    if (!p || !personality_is_bitmap(p)) return nullptr;
    const uint32_t head = head_base_channel(ch);
    const int offset = int(ch - head);
    if (offset == grid_channel_offset) {
        char text[24];
        uint16_t n = 0;
        for (int g = 1; g <= 20; ++g, ++n) {
            const Grid* grid = g <= int(max_grid_number) ? grid_table[g] : nullptr;
            std::snprintf(text, sizeof text, "Grid %i", g);
            set_entry(own_names[n], g, grid && grid->name[0] ? grid->name : text);
        }
        for (int g = 1; g <= 100; ++g, ++n) {
            const Group* group = group_at(uint32_t(g));
            std::snprintf(text, sizeof text, "Group %i", g);
            set_entry(own_names[n], 100 + g, group && group->name[0] ? group->name : text);
        }
        *count = n;
        return own_names;
    }
    const uint32_t attribute = channel_slot_table[ch].attribute;
    if (attribute == text_attribute_fx2 || attribute == text_attribute_gobo3) {
        // The head's page channel for the attribute picks text page 0 to 2.
        const int page = level_of(head, attribute == text_attribute_gobo3 ? 19 : 23, nullptr);
        if (page > 2) return nullptr;
        for (int i = 0; i < 256; ++i) {
            const char* text = show_text(uint32_t(page * 256 + i));
            set_entry(own_names[i], i, page == 0 && i == 0 ? "No Text" : text ? text : "");
        }
        *count = 256;
        return own_names;
    }
    if (attribute != attr_media) return nullptr;
    const int bank_offset = attribute_offset(p, 9);
    const int bank = bank_offset < 0 ? 255 : level_of(head, bank_offset, nullptr);
    if (bank == 255) return nullptr;
    char text[24];
    for (int i = 0; i < 256; ++i) {
        bank_item_name(bank, i, text, sizeof text);
        set_entry(own_names[i], i, text);
    }
    *count = 256;
    return own_names;
}

const AttributeRange* lookup_media_head_item_name(uint32_t ch, uint16_t* count, bool refresh, bool fetch) {
    uint16_t none = 0;
    uint16_t& n = count ? *count : none;
    n = 0;
    const Personality* p = personality_of(ch);
    if (!p) return nullptr;
    if (personality_is_bitmap(p)) return media_item_names(ch, &n);
    MediaChannelOf m;
    if (!media_channel_of(ch, &m)) return nullptr;
    int folder = level_of(m.head, m.folder, nullptr);
    if (folder == 255) folder = 0;
    MediaItemList& l = media_item_list;
    const bool changed = l.server != m.server || l.asked_bank != folder;
    // A fetch that wrote a new index shows at once, not only after the folder changes.
    if (changed || l.index_writes != media_index_write_count()) load_media_index(m.server, folder);
    keep_fresh(m.server, folder, changed, refresh && fetch);
    if (m.is_folder) {
        n = l.bank_count;
        return l.entries;
    }
    n = l.item_count;
    return l.entries + 256;
}

uint32_t media_value_reference(uint32_t ch, uint8_t value, const uint16_t* values) {
    MediaChannelOf m;
    if (!media_channel_of(ch, &m)) return 0;
    uint8_t folder = m.is_folder ? value : level_of(m.head, m.folder, values);
    uint8_t file = m.is_folder ? level_of(m.head, m.file, values) : value;
    range_starts(m.server, &folder, &file);
    return 0xFE000000u | uint32_t(m.server) << 16 | uint32_t(folder) << 8 | file;
}

std::string media_thumbnail_name(int server, int bank, int item) {
    if (server < 0 || server >= media_server_entries || bank < 0 || bank > 255 || item < 0 || item > 255) return {};
    const uint32_t type = settings_record_state.media_servers[server].words[0];
    uint8_t b = uint8_t(bank), i = uint8_t(item);
    const char* extension = "jpg";
    switch (type) {
    case media_generic: case media_robe: case media_manual: extension = "bmp"; break;
    case media_arkaos: case media_hippo_express: case media_hippo_stage: range_starts(server, &b, &i); break;
    // Named by the starts of the library and element lists; unchanged while no list is known.
    case media_citp_msex: case media_coolux: case media_stelmar:
        b = msex_folder_start(server, b);
        i = msex_file_start(server, i);
        break;
    case media_catalyst: case media_mbox: break;
    default: return {};
    }
    char name[40];
    std::snprintf(name, sizeof name, "thumb%i_%i.%s", int(b), int(i), extension);
    return name;
}

// Slot n is the path of thumbnail reference n - 65536.
const char* media_item_text(uint32_t n) {
    return n < uint32_t(media_item_slots) ? media_item_thumbnail_path(int32_t(n) - 65536) : "";
}
