#include <cstdio>
#include <cstring>

#include "core/services/file_access.h"
#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/artnet.h"
#include "core/output/ping.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_servers.h"
#include "console/media/media_lookups.h"
#include "console/media/media_thread.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

MediaServerEntry media_server_table[media_server_entries];
std::mutex media_table_mutex;

namespace {

enum SettingsWord { word_type = 0, word_version = 1, word_head = 2, word_layers = 3 };
constexpr int media_window = 28, setup_window = 4;

struct TypeNames {
    const char* long_name;
    const char* short_name;
};
const TypeNames type_names[media_last_type + 1] = {
    {"None", "none"},         {"Generic", "generic"},  {"Arkaos pre v3.6", "arkaos"}, {"Hippo Express", "hippo"},
    {"Hippo Stage", "hippo"}, {"CITP MSEX", "arkaos"}, {"Catalyst", "catalyst"},      {"Mbox", "mbox"},
    {"Coolux", "coolux"},     {"Robe DS", "robe"},     {"Manual", "manual"},          {"Cv PixMap", "pixmap"},
    {"Stelmar", "stelmar"},   {"CITP Live Feed", "live feed"},
};

uint16_t next_slot = 0;   // 0: any; else index + 1
uint16_t last_added = 0;
void (*server_name_changed_callback)() = nullptr;
void (*settings_changed_hook)() = nullptr;
char preview_node_list[setup_text_size] = "";   // guarded by media_table_mutex
HippoLogin hippo_login;                          // guarded by media_table_mutex

SettingsMediaServer& settings(int index) { return settings_record_state.media_servers[index]; }
bool valid(int index) { return index >= 0 && index < media_server_entries; }

void redraw(int window) { call_hook(SubsystemHook::mark_window_dirty, window); }

void free_images(MediaServerEntry& e) {
    std::lock_guard<std::mutex> lock(media_table_mutex);
    e.whole_output_image = QImage();
    for (QImage& image : e.layer_images) image = QImage();
    e.whole_output_source = 0;
    for (uint16_t& s : e.layer_sources) s = 0;
}

}  // namespace

const char* media_type_long_name(uint32_t type) { return type <= media_last_type ? type_names[type].long_name : ""; }
const char* media_type_short_name(uint32_t type) { return type <= media_last_type ? type_names[type].short_name : ""; }
bool is_msex_type(uint32_t type) { return type == media_citp_msex || type == media_coolux || type == media_stelmar; }

void reset_media_server_table() {
    for (MediaServerEntry& e : media_server_table) {
        free_images(e);
        e.requests = 0;
        e.bank_state = -1;
        e.refresh_stamp = e.connect_stamp = e.current_thumbnail = 0;
        e.link_status = link_none;
        ++e.generation;
        for (auto& h : e.layer_heads) h = 0;
        for (auto& h : e.layer_enable_channels) h = 0;
        std::lock_guard<std::mutex> lock(media_table_mutex);
        e.config = MediaServerConfig{};
        e.record_text.clear();
    }
    next_slot = last_added = 0;
}

void refresh_media_server_snapshots() {
    std::lock_guard<std::mutex> lock(media_table_mutex);
    // Only the Hippotizer previews read the node list.
    bool hippo = false;
    for (int i = 0; i < media_server_entries && !hippo; ++i)
        hippo = settings(i).words[word_type] == media_hippo_express || settings(i).words[word_type] == media_hippo_stage;
    std::snprintf(preview_node_list, sizeof preview_node_list, "%s", hippo ? setup_text_value(opt_reserved) : "");
    hippo_login = {settings_record_state.hippo_user, settings_record_state.hippo_password};
    for (int i = 0; i < media_server_entries; ++i) {
        const SettingsMediaServer& m = settings(i);
        MediaServerConfig& c = media_server_table[i].config;
        c.type = uint16_t(m.words[word_type] <= media_last_type ? m.words[word_type] : 0);
        c.version = uint16_t(m.words[word_version]);
        c.first_head = uint16_t(m.words[word_head]);
        c.head_count = uint16_t(m.words[word_layers]);
        c.flags = m.flags & media_setting_flags;
        c.address = m.address;
        std::memcpy(c.name, m.name, sizeof c.name);
        c.name[sizeof c.name - 1] = 0;
        std::snprintf(c.share_path, sizeof c.share_path, "%s", m.texts[0]);
        std::snprintf(c.list_path, sizeof c.list_path, "%s", m.texts[1]);
    }
}

std::string media_preview_node_list() {
    std::lock_guard<std::mutex> lock(media_table_mutex);
    return preview_node_list;
}

HippoLogin media_hippo_login() {
    std::lock_guard<std::mutex> lock(media_table_mutex);
    return hippo_login;
}

MediaServerConfig media_server_config(int index) {
    if (!valid(index)) return {};
    std::lock_guard<std::mutex> lock(media_table_mutex);
    return media_server_table[index].config;
}

bool enabled_msex_server() {
    std::lock_guard<std::mutex> lock(media_table_mutex);
    for (const MediaServerEntry& e : media_server_table)
        if (is_msex_type(e.config.type) && (e.config.flags & media_flag_enabled)) return true;
    return false;
}

uint32_t media_server_flags(int index) {
    if (!valid(index)) return 0;
    return media_server_config(index).flags | media_server_table[index].requests.load();
}

int media_server_set_next_slot(uint32_t index) {
    if (index >= uint32_t(media_server_entries)) return 0;
    next_slot = uint16_t(index + 1);
    return 1;
}

uint16_t media_server_last_added() { return last_added; }

int media_server_add(uint16_t type, const char* name, uint32_t address, uint32_t head_count, uint32_t first_head,
                     uint32_t flags, uint32_t version) {
    int index = -1;
    if (next_slot) {
        index = next_slot - 1;
        next_slot = 0;
    } else {
        for (int i = 0; i < media_server_entries && index < 0; ++i)
            if (settings(i).words[word_type] == 0 && settings(i).name[0] == 0) index = i;
    }
    if (!valid(index)) return 0;
    SettingsMediaServer& m = settings(index);
    m = SettingsMediaServer{};
    std::snprintf(m.name, sizeof m.name, "%.15s", name ? name : "");
    m.words[word_type] = type;
    m.words[word_version] = version;
    m.words[word_head] = first_head;
    m.words[word_layers] = head_count;
    m.flags = flags & media_setting_flags;
    m.address = address;
    MediaServerEntry& e = media_server_table[index];
    free_images(e);
    ++e.generation;
    e.requests = flags & ~media_setting_flags;
    e.bank_state = -1;
    e.link_status = link_none;
    media_table::link_media_server_heads();
    redraw(media_window);
    redraw(setup_window);
    last_added = uint16_t(index);
    return 1;
}

void media_server_clear(int index) {
    if (!valid(index)) return;
    SettingsMediaServer& m = settings(index);
    m.words[word_type] = m.words[word_version] = m.words[word_head] = m.words[word_layers] = 0;
    m.address = 0;
    m.name[0] = 0;
    for (auto& t : m.texts) t[0] = 0;
    for (auto& t : m.short_texts) t[0] = 0;
    m.flags &= ~media_setting_flags;
    free_images(media_server_table[index]);
    ++media_server_table[index].generation;
}

void media_table::link_media_server_heads() {
    for (int i = 0; i < media_server_entries; ++i) {
        MediaServerEntry& e = media_server_table[i];
        for (auto& h : e.layer_heads) h = 0;
        for (auto& h : e.layer_enable_channels) h = 0;
        const SettingsMediaServer& m = settings(i);
        const uint32_t first = m.words[word_head];
        if (!first || !m.words[word_type]) continue;
        e.requests &= ~media_flag_arkaos_head;
        for (uint32_t j = 0; j < m.words[word_layers] && j < uint32_t(media_server_layers); ++j) {
            const uint32_t number = first + j;
            if (!head_number_index || number > max_head_number) break;
            const uint32_t ch = head_number_index[number];
            if (!valid_channel(ch) || !channel_slot_table[ch].personality) break;
            e.layer_heads[j] = head_base_channel(ch);
            const int enable = head_media_channel(ch, media_channel_enable);
            e.layer_enable_channels[j] = enable >= 0 ? head_base_channel(ch) + uint32_t(enable) : 0;
            if (strcasestr(channel_slot_table[ch].personality->file_name, "arkaos")) e.requests |= media_flag_arkaos_head;
        }
    }
}

int media_table::media_server_request_refresh(int index) {
    if (!valid(index)) return 0;
    MediaServerEntry& e = media_server_table[index];
    e.bank_state = -2;
    e.requests |= media_flag_refresh | media_flag_operator_fetch;
    e.refresh_stamp = current_engine_tick();
    media_thread_request_wake();
    return 1;
}

QImage media_server_live_image(int index, uint32_t layer, uint32_t options) {
    if (!valid(index)) return {};
    SettingsMediaServer& m = settings(index);
    const uint32_t type = m.words[word_type];
    if (type == media_pixmap) return {};
    if (type == media_stelmar && m.address == 0) m.flags |= media_flag_enabled | media_flag_live_on;
    if ((m.flags & (media_flag_enabled | media_flag_live_on)) != (media_flag_enabled | media_flag_live_on)) return {};
    MediaServerEntry& e = media_server_table[index];
    e.requests |= media_flag_live_wanted;
    media_thread_set_live_request(layer, options);
    media_thread_request_wake();
    std::lock_guard<std::mutex> lock(media_table_mutex);
    if (type == media_live_feed || layer == 0xffff) return e.whole_output_image;
    if (layer < m.words[word_layers] && layer < uint32_t(media_server_layers)) return e.layer_images[layer];
    return {};
}

int media_server_queue_record(int index, uint8_t bank, uint8_t item, uint32_t value, uint16_t command, const char* text) {
    if (!valid(index) || !(settings(index).flags & media_flag_enabled)) return 0;
    MediaServerEntry& e = media_server_table[index];
    {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        e.record_bank = bank;
        e.record_item = item;
        e.record_value = value;
        e.record_command = command;
        e.record_text = text ? text : "";
    }
    e.requests |= media_flag_record_pending;
    media_thread_request_wake();
    return 1;
}

int media_table::media_server_check_connection(int index) {
    if (!valid(index)) return 0;
    post_command_line_message("Trying to connect...", false);
    char text[80];
    const SettingsMediaServer& m = settings(index);
    if (!(m.flags & media_flag_enabled)) {
        std::snprintf(text, sizeof text, "Media server %i not enabled", index + 1);
        post_command_line_message(text, true);
        return 0;
    }
    if (m.address == 0) {
        std::snprintf(text, sizeof text, "Media server %i no IP address set", index + 1);
        post_command_line_message(text, true);
        return 0;
    }
    const uint32_t a = m.address;
    if (a == make_ipv4(127, 0, 0, 1) || count_artnet_nodes_with_ip(a) > 0) return 1;
    for (int i = 0; i < 2; ++i)
        if (ping_host(a, nullptr, 1)) return 1;
    char dotted[20];
    format_ipv4(a, dotted, sizeof dotted);
    for (int i = 0; i < 3; ++i)
        if (ping_host(0, dotted, 1)) return 1;
    std::snprintf(text, sizeof text, "Media server %i, no response from IP address", index + 1);
    post_command_line_message(text, true);
    return 0;
}

namespace {

int thumb_folder_for(const MediaServerConfig& c, QString* out) {
    out->clear();
    QString rel;
    if (c.type == media_stelmar && c.address == 0) {
        rel = "thumbs/local";
    } else if (c.name[0] && is_plain_file_name(c.name) && std::strcmp(c.name, "local") != 0) {
        rel = "thumbs/" + QString::fromUtf8(c.name);
    } else if (c.address) {
        char dotted[20];
        rel = "thumbs/" + QString::fromLatin1(format_ipv4(c.address, dotted, sizeof dotted));
    } else {
        return 0;
    }
    *out = QString::fromUtf8(data_path_from_utf8(rel.toUtf8()));
    return 1;
}

}  // namespace

int media_server_thumb_folder(int index, QString* out) {
    out->clear();
    if (!valid(index)) return 0;
    const SettingsMediaServer& m = settings(index);
    MediaServerConfig c;
    c.type = uint16_t(m.words[word_type]);
    c.address = m.address;
    std::snprintf(c.name, sizeof c.name, "%.15s", m.name);
    return thumb_folder_for(c, out);
}

int media_server_snapshot_thumb_folder(int index, QString* out) {
    out->clear();
    return valid(index) ? thumb_folder_for(media_server_config(index), out) : 0;
}

int media_server_erase_thumbs(int index) {
    QString folder;
    if (!media_server_thumb_folder(index, &folder) || !QDir(folder).exists()) return 0;
    const QByteArray path = QFile::encodeName(folder);
    delete_folder_files(path.constData());
    return ::rmdir(path.constData()) == 0 ? 1 : 0;
}

int media_server_last_used() {
    int last = 0;
    for (int i = 0; i < media_server_entries; ++i)
        if (settings(i).words[word_type] && settings(i).words[word_layers]) last = i;
    return last;
}

int media_server_max_layers() {
    const bool beyond_four = media_server_last_used() > 4;
    int largest = 0;
    for (int i = 0; i < media_server_entries; ++i) {
        const uint32_t type = settings(i).words[word_type];
        if (!type || (type == media_stelmar && !beyond_four)) continue;
        if (int(settings(i).words[word_layers]) > largest) largest = int(settings(i).words[word_layers]);
    }
    return largest;
}

void media_status_message(int index, const char* text) {
    log_printf("Media Server %i %s", index + 1, text);
    if (valid(index) && (media_server_table[index].requests & media_flag_operator_fetch)) post_command_line_message(text, true);
}

void media_thumb_status(int index) {
    if (!valid(index) || !(media_server_table[index].requests & media_flag_operator_fetch)) return;
    const uint32_t t = media_server_table[index].current_thumbnail;
    char text[64];
    std::snprintf(text, sizeof text, "Server %i get thumb %u-%u...", index + 1, t >> 8, t & 0xff);
    post_command_line_message(text, false);
}

std::string media_link_status_text(int index) {
    if (!valid(index)) return {};
    const MediaServerEntry& e = media_server_table[index];
    const uint32_t status = e.link_status;
    char text[32];
    switch (status) {
    case link_none: return "No con";
    case link_connected:
        if (const uint32_t t = e.current_thumbnail) {
            std::snprintf(text, sizeof text, "Get %u-%u", t >> 8, t & 0xff);
            return text;
        }
        return "Connected";
    case link_logged_in: return "Login";
    case link_index_read: return "Index ok";
    default: std::snprintf(text, sizeof text, "Disc %04x", status); return text;
    }
}

void set_media_settings_changed_hook(void (*hook)()) { settings_changed_hook = hook; }
void media_settings_changed() {
    if (settings_changed_hook) settings_changed_hook();
}

void set_server_name_changed_callback(void (*callback)()) { server_name_changed_callback = callback; }
void media_server_name_changed() {
    if (server_name_changed_callback) server_name_changed_callback();
}
