#pragma once
// The setup option table: one static table of sections and typed entries, each pointing at its
// value in the console's settings record. The setup window lists and edits it; other code reads
// and sets options by id.
#include <cstddef>
#include <cstdint>

struct SetupChoice {
    uint32_t value;
    char label[40];
};

struct SetupOption {
    uint32_t id;            // 0: section title or blank line; 65535: skipped by lookups
    uint16_t type;          // bits 0-8 the value type; the bits above belong to the setup window
    uint16_t reserved;
    void* value;            // null for titles and blank lines
    char name[40];
    uint16_t choice_count;
    uint16_t reserved2;
    const SetupChoice* choices;
};

constexpr int setup_option_count = 190;
constexpr size_t setup_text_size = 160;

// Value types of the table.
enum SetupType : uint16_t {
    setup_choice16 = 0, setup_text = 1, setup_number = 2, setup_ticks = 3, setup_hex16 = 4,
    setup_choice32 = 16, setup_signed = 18, setup_mask32 = 20, setup_ipv4 = 21,
    setup_choice_float = 32, setup_float = 34,
};

// Ids the core reads by name.
enum SetupId : uint32_t {
    opt_country = 1, opt_time_zone = 2, opt_latitude = 3, opt_longitude = 4, opt_auto_backup = 10, opt_keep_backup_archive = 11, opt_show_file_path = 12,
    opt_show_file_format = 13,
    opt_programmer_overrides_fx = 18, opt_auto_enter_keypad = 25, opt_select_from_keypad = 27,
    opt_colour_scheme = 38, opt_icon_size = 40, opt_start_mode = 48, opt_always_show_record_options = 49, opt_force_external_window = 50,
    opt_crossfade_master_function = 69, opt_activate_playbacks = 80, opt_run_in_execute = 154,
    opt_ip_address = 82, opt_subnet_mask = 83, opt_wireless_key = 99, opt_wings_and_interfaces = 100,
    opt_serial_com_port = 102, opt_hot_takeover_mode = 127, opt_show_data_sync_type = 133,
    opt_reduced_rate_output = 143, opt_movie_buffer_frames = 144, opt_debug_mode = 145,
    opt_standard_logging = 147, opt_extended_logging = 148, opt_net_session_mode = 149,
    opt_net_session_id = 150, opt_playback_sync_type = 131, opt_sacn_priority = 166,
    opt_serial_baud_rate = 103, opt_serial_parity = 104, opt_serial_data_bits = 105, opt_serial_stop_bits = 106,
    opt_ethernet_remote_protocol = 85, opt_playback_sync_port = 86, opt_playback_sync_ip = 132,
    opt_osc_tx_port = 162, opt_osc_rx_port = 163, opt_osc_tx_ip = 164, opt_osc_mode = 165,
    opt_web_server_password = 178, opt_remote_tracker_protocol = 173,
    // Read where their subsystems need them.
    opt_touch_screen = 138,   // 1 Disabled; 10 or 11 that USB monitor off
    opt_mouse_pan_tilt = 37,   // 0 Disabled; N divides the movement by N + 1
    opt_macros = 8,   // 0 Enabled, 1 Disabled
    opt_visualiser = 9, opt_fan_mode = 20, opt_select_on_keypad_level = 26,
    opt_keypad_always_selects = 29, opt_encoder_mode = 31, opt_swap_pan_tilt = 32,
    opt_swap_encoder_direction = 33, opt_swap_palette_cursor = 34, opt_keyboard_mode = 35, opt_map_keys = 36,
    opt_attribute_display = 42, opt_column_sizing = 43, opt_auto_row_ordering = 44,
    opt_scroll_bars = 46, opt_layout_buttons_always_active = 47, opt_message_window = 52,
    opt_copy_unlinked = 62, opt_hide_cue_store_ids = 64, opt_grand_master_function = 67,
    opt_sub_master_function = 68, opt_split_crossfade = 70, opt_crossfade_controls_playback = 71,
    opt_follows_last_touched = 77, opt_s_go_pause = 78, opt_go_pause_exec_grid = 81, opt_playback_col_tags = 172,
    opt_next_page_next_used = 76, opt_web_server = 87, opt_web_server_port = 88, opt_gateway_address = 90,
    opt_control_net_ip = 91, opt_polvane_mode = 101, opt_serial_remote_protocol = 107,
    opt_serial_touch_monitor = 108, opt_remote_trigger_type = 109, opt_trigger_action = 110,
    opt_audio_input = 111, opt_audio_min_level = 112, opt_audio_max_level = 113, opt_timecode_decode = 118,
    opt_timecode_generation = 119, opt_midi_in_type = 120, opt_midi_in_chan = 121, opt_midi_out_type = 122,
    opt_midi_out_channel = 123, opt_msc_type = 124, opt_enable_remote_control = 125,
    opt_enable_remote_access = 126, opt_hot_takeover_fade_type = 128, opt_hot_takeover_detect_time = 129,
    opt_hot_takeover_fade_time = 130,
    opt_show_data_sync_ip = 134, opt_ltp_threshold = 135, opt_hysteresis = 136, opt_encoder_damping = 137,
    opt_encoders = 139, opt_faulty_faders = 140, opt_power_fail = 141,
    opt_screen_save = 142, opt_playback_sync_slave_mode = 151, opt_crossfade_button_function = 153,
    opt_console_mode = 156, opt_screen1_fixed_boxs = 159, opt_intensity_wheel = 167,
    opt_screen2_fixed_boxs = 169, opt_programmer_sync_mode = 171, opt_allow_remote_power_off = 176,
    opt_remote_allow_list = 177, opt_send_to_applications = 84, opt_control_net_mask = 92, opt_wireless_mode = 93,
    opt_wireless_ip = 94, opt_wireless_mask = 95, opt_wireless_channel = 96, opt_wireless_ssid = 97,
    opt_wireless_encryption = 98, opt_frame_type = 115, opt_reserved = 146, opt_wireless_dhcp_server = 152,
    opt_android_tethering = 154,   // shares its id with "Run in Execute window"; a lookup by id finds that one
};

// Options whose text is never shown or put back on the command line (keys and passwords).
bool setup_option_is_secret(uint32_t id);
// A prompt that asks for a password, or the edit prompt of such an option ("Set \"Wireless key\"").
bool prompt_asks_for_secret(const char* prompt);

extern SetupOption setup_options[setup_option_count];
// Bit 0 of each word hides that entry from formatting and editing (kept by the setup window).
extern uint32_t setup_option_hidden[setup_option_count];

// Puts every value back to its default (also done before first use).
void reset_setup_values();

// The id of the option with this name, or 0.
uint32_t setup_option_id(const char* name);
// The table index of an option id (entries 1 to 189), or -1.
int setup_option_index(uint32_t id);
// Found: prompt "Set option <name>" (prompt at least 64 bytes), the choice list of list types,
// and 1. Not found: 0, prompt empty, count 0.
int find_setup_option(uint32_t id, char* prompt_out, const SetupChoice** choices_out, uint16_t* count_out);
// Whether the option's value equals value, read with the option's width; 0 when not found.
int setup_option_equals(uint32_t id, uint32_t value);
// SETUP's "Test mode" is "Disabled": the windows' tests do nothing.
bool setup_tests_disabled();
// The short form of entry index into dst (at least 40 bytes); 0 and dst empty when refused.
int format_setup_option(int index, char* dst);
// Prepares the setup editor for entry index. kind: 0 text edit, 1 number, 2 choose from list.
// prompt_out at least 64 bytes, text_out at least 160 bytes.
int get_setup_option_edit(int index, int* kind_out, char* prompt_out, const SetupChoice** choices_out,
                          uint16_t* count_out, uint32_t* current_out, char* text_out);

struct SetupChoiceListEntry {
    uint32_t id;
    char name[40];
};
extern SetupChoiceListEntry setup_choice_list[setup_option_count];
// Fills setup_choice_list with the options that can be chosen by name; returns the count.
int build_setup_choice_list();

// Typed access by id; unknown ids read as 0 or "" and ignore writes.
uint32_t setup_value(uint32_t id);
float setup_float_value(uint32_t id);
const char* setup_text_value(uint32_t id);
void set_setup_value(uint32_t id, uint32_t value);
void set_setup_float_value(uint32_t id, float value);
void set_setup_text_value(uint32_t id, const char* text);

// "Standard logging" (0 Yes) and "Extended logging" (1 Yes) as the log writers test them.
bool standard_logging_on();
bool extended_logging_on();
// Hands both logging options to the log writers and "Show file path" to the path functions;
// run after the settings are loaded and whenever one of them changes.
void apply_setup_side_effects();

// The console's own addresses for the "IP address" editor; the program installs it. It puts
// them into the select dialog's shared list (the configured one marked), writes up to max of
// them (network byte order) to addresses in the same order and returns the count.
using LocalAddressLister = int (*)(uint32_t* addresses, int max);
void set_local_address_lister(LocalAddressLister lister);
// An answer from that list: the listed address whose value the text gives in decimal.
bool listed_local_address(const char* text, uint32_t* address);
