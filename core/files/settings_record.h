#pragma once
// The settings record T: every console setting, in the show files and the status file. The
// setup options carry most of its fields; the words below are the rest, carried unchanged.
#include "core/output/universe_settings.h"

#include <cstdint>

struct RecordReader;
struct RecordWriter;

// Groups of settings_load_mask (bit n allows a load to change group n).
enum SettingsGroup : int {
    group_dmx_io = 0, group_wings, group_remote, group_mode, group_network, group_media_server,
    group_midi_smpte, group_ports, group_multi_console, group_hardware, group_keldnet,
};
constexpr uint16_t settings_mask_all = 0x7ff;
constexpr uint16_t settings_mask_show_load = 0x20;
constexpr uint16_t settings_mask_status_options = 0xef;

constexpr int settings_wing_entries = 8;
constexpr int settings_remote_entries = 4;
constexpr int settings_media_servers = 50;

struct SettingsWingEntry {
    uint32_t words[7];
    char name[16];
};

struct SettingsRemoteEntry {
    int32_t x, y;
    uint32_t words[3];
};

// One entry of the media-server table the console controls.
struct SettingsMediaServer {
    char name[16];
    uint32_t flags;
    uint32_t address;
    uint32_t words[4];   // words[0] is the entry type, 0 for a free entry
    char texts[2][141];
    char short_texts[2][16];
};

// The main visualiser window's place and size: x and y signed, width and height unsigned.
struct VisWindowGeometry {
    int16_t x, y;
    uint16_t width, height;
};
constexpr VisWindowGeometry vis_window_default_geometry{1, 1, 600, 400};

// What the settings record carries besides the setup options.
struct SettingsRecordState {
    // The four touch calibration words travel with it; they are the main screen's touch record.
    uint32_t calibration_level;
    char usb_stick_path[160];
    char network_text[160];
    uint32_t network_word;
    SettingsWingEntry wings[settings_wing_entries];
    uint32_t fader_calibration[settings_wing_entries];
    char media_text[160];
    uint32_t playback_option_word;
    uint32_t configured_universes;
    UniverseTable universes;   // flags, zone word (second), mapping word (third)
    // The fourth and fifth universe words are the universe's two unicast targets, kept in
    // universe_unicast_table so the senders read what SETUP typed.
    char universe_names[max_universes][16];
    char execute_text[16];
    SettingsMediaServer media_servers[settings_media_servers];
    uint32_t multi_window_flag;
    uint32_t multi_window_address;
    SettingsRemoteEntry remotes[settings_remote_entries];
    uint32_t port_words[26];
    uint32_t touch_words[4];
    uint32_t display_word;
    uint32_t cue_storage_word;
    uint32_t multi_console_words[2];
    uint32_t wing_option_word;
    uint32_t wing_words[settings_wing_entries];
    uint32_t last_wing_word;
    VisWindowGeometry vis_window;
    uint32_t vis_window_word;   // carried with the geometry
    uint32_t core_words[6];
    char net_session_name[16];
    uint32_t line49_words[2];
    float line49_floats[2];
    uint32_t multi_console_state;
    uint32_t hardware_words[3];
    char second_show_folder[160];
    char port_texts[4][160];   // [midi_device_port_text]: the MIDI input device's name
    // The execute password as hash_password writes it, of its lower-case form; empty: none.
    char exec_password[160];
    // The login of the version 2 Hippotizer link, one pair for all such servers; both are the
    // console's own and kept in its status file only.
    char hippo_user[16];
    char hippo_password[160];
};
extern SettingsRecordState settings_record_state;
// The console's report options word (0xFFFF by default: everything), which the visualiser's
// settings and the report dialogs share.
inline uint32_t& saved_report_options = settings_record_state.line49_words[0];
constexpr int midi_device_port_text = 0;
void reset_settings_record_state();
// Every wing's settings entry back to its defaults: the whole wing's 24 channels, every other
// word 0 (the name stays).
void reset_wing_settings_entries();

// Where a T record comes from; only the status file may change network services and addresses.
enum class SettingsSource { show_file, status_file };

// Writes the T record. The wireless key goes only into the status file.
void write_settings_record(RecordWriter& w, const char* show_path, SettingsSource source);
// Reads one T record whose letters have been read, applying the groups allowed by mask.
// show_path_out (160 bytes, may be null) receives the record's show path. 1 when every field was
// read; 0 when one failed (a bad number, a count out of range), and no field after it was applied.
int load_settings_record(RecordReader& r, char* show_path_out, uint16_t mask, SettingsSource source,
                         bool apply_calibration, bool merge_media_servers);
// True when the last load_settings_record met a secret that is never kept (the wireless key) in
// its record: the file it came from still holds it.
bool settings_record_held_unkept_secret();
// The early start-up read: keeps only the addresses, colour scheme, media texts, universe count,
// "Country" and "Extended logging". 0 when a field failed, as above.
int load_startup_settings(RecordReader& r);

// Calls the settings record makes up into the console shell and the
// multi-console link; a program fills those it has, an empty one does nothing. The settings reach
// the engine directly (post_settings_to_engine).
struct SettingsRecordHooks {
    // Applies the wing entries to the wing ports and their flags.
    void (*apply_wing_settings)() = nullptr;
    // The master/slave state of this console.
    void (*set_ms_state)(uint32_t state) = nullptr;
};
extern SettingsRecordHooks settings_record_hooks;
