#pragma once
// The console's panel hardware: the USB device rows (front panels, wings and modules on FTDI
// chips), the front panel's state whichever link it uses, the wing records and the module slots.
// Devices are searched for, identified, started, supervised, written, read and closed here, all
// on the GUI thread; the bytes travel through the FTDI layer and the front panel's serial link,
// which sit above the shell and are reached through their hooks.
#include <cstddef>
#include <cstdint>

#include "core/input/subsystem_hooks.h"

constexpr int panel_row_count = 11;      // rows 9 and 10 are walked but never opened
constexpr int panel_search_rows = 9;
constexpr int panel_wing_count = 8;
constexpr uint16_t panel_no_wing = 0xffff;
constexpr int panel_message_capacity = 255;

enum PanelDeviceType : uint16_t {
    panel_named_wing = 0, panel_front = 1, panel_wing = 2, panel_other_interface = 3, panel_usb_module = 4,
    panel_midi_module = 5, panel_audio_module = 6, panel_front_with_module = 7, panel_kw812a = 12,
    panel_kw812b = 13, panel_kw812e = 15, panel_kw812b_external = 16, panel_halvard_wing = 18,
};

enum PanelCloseReason : uint16_t {
    close_reset = 1, close_start_failed = 3, close_wing_taken = 4, close_no_wing = 5, close_status_failed = 8,
    close_read_failed = 9, close_rewrite_failed = 10, close_write_failed = 11, close_no_keepalive = 15,
};

struct PanelDeviceStats {
    uint32_t identity_tick = 0, bytes_written = 0, bytes_read = 0, writes = 0, reads = 0, short_writes = 0,
             queued_writes = 0, closes = 0;
    uint16_t last_close_reason = 0;
    uint8_t last_short_write[10] = {};
};

// Bytes queued while the FTDI link is busy live with the FTDI layer, which writes them first.
struct PanelDeviceRow {
    bool present = false;
    uint16_t device_type = 0;
    uint16_t wing = panel_no_wing;
    uint8_t identity = 0, identity_version = 0;
    bool identity_received = false;
    uint16_t firmware_state = 0;    // 1-8 upgrade and check steps, 9 the loader waits for firmware
    uint32_t last_heard = 0;        // 0 disarms the keep-alive time-out
    uint32_t supervised_at = 0, opened_at = 0;
    uint16_t wing_switch = 0;
    int32_t expected_length = panel_message_capacity, received_length = 0;
    uint8_t message[panel_message_capacity] = {};
    char description[23] = {}, name[25] = {}, serial[11] = {};
    uint8_t* firmware_buffer = nullptr;
    int32_t firmware_size = 0, firmware_sent = 0, firmware_retries = 0;
    uint32_t firmware_next_at = 0;
    bool first_dmx_write = true;
    PanelDeviceStats stats;
};

struct FrontPanelState {
    bool on_usb = false;
    uint16_t row = 0;
    uint32_t kind = 0;      // 0 none, 1-5 by identity, 8 a KW812A panel
    uint32_t flags = 0;     // bit 0: a front panel on any link
    uint16_t version = 0;
    uint32_t identified_at = 0;
    uint8_t key_state[223] = {};
    uint8_t key_lamp[71] = {};
    bool key_lamp_changed[71] = {};   // the next set goes out even when the state is the same
    uint8_t fader_value[13] = {}, fader_seen[13] = {};
    int32_t encoder_total[44] = {};
    uint8_t display_level[5] = {};
    uint32_t rgb[22] = {};
    bool gm_zero_pending = true;
};

// A wing's flags are wing_detected_state (console_services.h); its setup word wing_setup_word.
struct WingRecord {
    uint16_t row = 0;
    uint32_t version = 0;
    uint8_t key_state[131] = {};
    uint8_t fader_value[24] = {}, fader_seen[24] = {};
    uint8_t lamp[119] = {};
    char legend_text[24][13] = {};
    uint16_t legend_flag[24] = {};
    uint32_t rgb[32] = {};
    uint8_t display_level[5] = {};
};

struct ModuleSlot {
    uint16_t in_use = 0, row = 0, mode = 0;
    uint32_t taken_at = 0;
};

struct PanelHardware {
    PanelDeviceRow rows[panel_row_count];
    FrontPanelState front;
    WingRecord wings[panel_wing_count];
    ModuleSlot usb_modules[4], midi_modules[4], audio_modules[4];
    uint32_t debug_options = 0;      // set from the board test window
    bool search_at_start = true;
    uint32_t keepalive_holdoff_until = 0;
    uint32_t pass_tick = 0;
    bool external_wing_override = false;   // the "ostrelwing" marker file
    int halvard_lamp_row = 0;              // the KW812B panel's row, 0 until one identifies itself
    int kw812e_row = -1, halvard_wing_row = -1, timecode_module_row = -1;
    uint32_t lamp_test_shown_at = 0;
    uint8_t lamp_test_pattern = 0;
    uint8_t wing_ids[panel_wing_count] = {};   // 0 unset, else a wing-number switch position + 1
};
extern PanelHardware panel_hardware;

// The debug-options bits the panel code reads.
constexpr uint32_t debug_serial_hello = 0x02, debug_capture_usb = 0x04, debug_trace_lamps = 0x08;

// "Corvane Wings and Interfaces" has its serial-driver bit: no USB device is ever found.
bool wings_option_serial_driver();

// One base-task pass of supervision ("uw check wings").
void check_usb_panels();
void search_usb_devices();
void rescan_usb_devices();
// The FTDI layer opened a device into row (from the search): the row is present with that type.
// The panels are served by the base task itself: there is no panel thread to stop.
void stop_panel_thread();
void panel_device_opened(int row, uint16_t device_type);

int start_panel_device(int row);
int send_to_panel_device(int row, const uint8_t* bytes, int length);
int send_to_front_panel(const uint8_t* bytes, int length);
int read_panel_device(int row, uint8_t* buffer, int max);
int flush_panel_device_writes(int row);
int close_panel_device(int row, uint16_t reason);
// The row served like this may be sent to (and read, with type 3 read as well).
bool panel_row_served(int row);

void identify_panel_device(int row);
int identify_by_description(int row);
// Runs the start of a front panel found on USB; with_audio adds the audio-on step.
void start_usb_front_panel(int row, uint32_t kind);

void reset_panel_devices(bool close_all);
void reset_front_panel(bool hard);
void init_panel_hardware();

void open_usb_module(int row, uint16_t mode);
int close_usb_module(int row);
void open_midi_module(int row);
void open_audio_module(int row);
bool panel_module_present();
// The console's own computer behind its panels. This build runs on a PC, where the program never
// powers off, restarts or changes the machine it runs on.
bool console_hardware_present();
// The front panel's device name when it is of kind 5, else an empty text.
void front_panel_device_name(char* out, size_t size);

void set_keepalive_holdoff(uint32_t seconds);

// Hands bytes to one of the link hooks (row in a, the bytes as its text with their count in
// out_size and a 0 after them, so a reader of the text stops inside them); the hook's result.
int hand_bytes_to_link(SubsystemHook hook, int row, const uint8_t* bytes, int length);

// Back to the state at program start (tests); frees any firmware buffer.
void clear_panel_hardware();
