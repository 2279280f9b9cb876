#pragma once
// The media servers the console controls: 50 entries, shown as servers 1 to 50. What the operator
// sets (name, type, version, address, first head, layer count, the enable switches, the share
// paths) is kept in the settings record's media-server entries, which setup, MEDIA and the status
// file edit; this table holds the run-time side of each entry: the requests the GUI thread posts
// for the media thread, the link state, the heads of the layers and the streamed images.
//
// The GUI thread writes the settings and posts requests; before each wake of the media thread the
// watchdog copies every entry's settings into the entry's snapshot, which is what the thread reads.
// Request bits are atomic (the GUI sets one, the thread clears it); the snapshot, the images and the
// pending record command are guarded by the table's mutex.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <QImage>
#include <QString>

inline constexpr int media_server_entries = 50;
inline constexpr int media_server_layers = 32;

enum media_server_type : uint16_t {
    media_none = 0, media_generic = 1, media_arkaos = 2, media_hippo_express = 3, media_hippo_stage = 4,
    media_citp_msex = 5, media_catalyst = 6, media_mbox = 7, media_coolux = 8, media_robe = 9, media_manual = 10,
    media_pixmap = 11, media_stelmar = 12, media_live_feed = 13,
};
inline constexpr uint16_t media_last_type = 13;
// The long name setup shows and the short name matched against Art-Net node names.
const char* media_type_long_name(uint32_t type);
const char* media_type_short_name(uint32_t type);
bool is_msex_type(uint32_t type);   // 5, 8 and 12

enum MediaServerFlag : uint32_t {
    media_flag_enabled = 0x1, media_flag_refresh = 0x2, media_flag_live_on = 0x4, media_flag_live_wanted = 0x8,
    media_flag_new_image = 0x10, media_flag_auto_refresh = 0x20, media_flag_arkaos_head = 0x40,
    media_flag_operator_fetch = 0x80, media_flag_record_pending = 0x100, media_flag_jpeg_frames = 0x200,
};
// The bits the operator sets in setup; the settings record keeps them.
inline constexpr uint32_t media_setting_flags = media_flag_enabled | media_flag_live_on | media_flag_auto_refresh;

enum MediaLinkStatus : uint32_t { link_none = 0, link_connected = 1, link_closed = 2, link_logged_in = 3, link_index_read = 4 };

// What the media thread sees of the operator's settings.
struct MediaServerConfig {
    uint16_t type = 0, version = 0, first_head = 0, head_count = 0;
    uint32_t flags = 0;     // media_setting_flags only
    uint32_t address = 0;   // network byte order, 0 none
    char name[16] = {};
    char share_path[141] = {};   // the mounted folder of the server's file share
    char list_path[141] = {};    // the media list on it, relative
};

struct MediaServerEntry {
    std::atomic<uint32_t> requests{0};    // run-time flag bits (refresh, live wanted, new image, ...)
    std::atomic<int16_t> bank_state{-1};  // -1 idle, -2 all banks, 0-255 one bank
    std::atomic<uint32_t> refresh_stamp{0}, connect_stamp{0};
    // Advanced whenever the entry is filled, cleared or reset: what was kept for the entry before
    // (a live picture) belongs to another server.
    std::atomic<uint32_t> generation{0};
    std::atomic<uint32_t> current_thumbnail{0};   // bank x 256 + item being fetched, 0 none
    std::atomic<uint32_t> link_status{link_none};
    // First channel of each layer head: written on the GUI thread, read by the embedded player.
    std::atomic<uint32_t> layer_heads[media_server_layers] = {};
    // The layer-enable channel of each layer head (absolute, 0 none): written with layer_heads, read
    // by the media thread in the output frame.
    std::atomic<uint32_t> layer_enable_channels[media_server_layers] = {};
    // Guarded by media_table_mutex:
    MediaServerConfig config;
    uint16_t whole_output_source = 0;
    uint16_t layer_sources[media_server_layers] = {};
    QImage whole_output_image;
    QImage layer_images[media_server_layers];
    uint8_t record_bank = 0, record_item = 0;
    uint32_t record_value = 0;
    uint16_t record_command = 0;
    std::string record_text;
};

extern MediaServerEntry media_server_table[media_server_entries];
extern std::mutex media_table_mutex;

// Zero-fills the run-time table (bank states -1) at core start.
void reset_media_server_table();
// Copies the settings of every entry into its snapshot (GUI thread, before a wake).
void refresh_media_server_snapshots();
// The console's preview node list of version 2 Hippotizer previews as the last snapshot took it
// (the setup option "Reserved": its fields override the layers' nodes when it begins with a comma).
std::string media_preview_node_list();
// The version 2 Hippotizer login, one pair for all those servers (a copy made by the snapshot).
struct HippoLogin {
    std::string user, password;
};
HippoLogin media_hippo_login();
// The snapshot of one entry (any thread).
MediaServerConfig media_server_config(int index);
// True when an enabled MSEX server is among the snapshots (every pass asks: one look under the lock).
bool enabled_msex_server();
// The settings flags and the run-time request bits of an entry together.
uint32_t media_server_flags(int index);

// Takes the slot of media_server_set_next_slot, else the first entry of type 0 with an empty name:
// 1 when an entry was filled, 0 when none is free.
int media_server_add(uint16_t type, const char* name, uint32_t address, uint32_t head_count, uint32_t first_head,
                     uint32_t flags, uint32_t version);
int media_server_set_next_slot(uint32_t index);
uint16_t media_server_last_added();
void media_server_clear(int index);
// The core reaches these through its show hooks of the same names, hence their own namespace.
namespace media_table {
void link_media_server_heads();
int media_server_request_refresh(int index);
int media_server_check_connection(int index);
}  // namespace media_table
// The latest streamed image of a layer (0xffff the whole output); a null image while none arrived.
// Asks the media thread for a new one on its next pass.
QImage media_server_live_image(int index, uint32_t layer, uint32_t options);
int media_server_queue_record(int index, uint8_t bank, uint8_t item, uint32_t value, uint16_t command, const char* text);
// The entry's thumbnail folder under the data folder; 0 (and an empty path) when it has none. A
// server name that is no plain file name never becomes a folder: the dotted address is used.
int media_server_thumb_folder(int index, QString* out);
// The same from the entry's snapshot, for the media thread.
int media_server_snapshot_thumb_folder(int index, QString* out);
int media_server_erase_thumbs(int index);
int media_server_last_used();
int media_server_max_layers();

// "Media Server %i %s" to the log, and to the command line while the operator's fetch runs.
void media_status_message(int index, const char* text);
// "Server %i get thumb %i-%i..." on the command line while the operator's fetch runs.
void media_thumb_status(int index);
// The text setup shows for an entry's link.
std::string media_link_status_text(int index);

// The embedded media server registers a function here; setup calls it after media-server edits.
void set_media_settings_changed_hook(void (*hook)());
void media_settings_changed();
// The embedded media server registers a function here (null withdraws it); setup calls it when the
// operator renames an entry, so the player's title and HUD name the entry again.
void set_server_name_changed_callback(void (*callback)());
void media_server_name_changed();
