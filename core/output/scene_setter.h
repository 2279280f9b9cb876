#pragma once
// Scene setters (network wall panels with keys, faders and a four-line display) and the hand-held
// wand: one small framed protocol on UDP, the same frames or a three-byte form on the serial port.
// The console keeps 48 device slots, turns their keys and faders into scene-setter input and sends
// them lamps and text; in the wand start mode the program plays the device side. GUI thread only.
//
// Only devices on the console's own network (or the wand mode's console address) that the peer
// trust registry names are obeyed.
#include <cstddef>
#include <cstdint>

constexpr uint16_t scene_setter_udp_port = 6554;
constexpr size_t scene_setter_slot_count = 48;
constexpr size_t scene_setter_frame_overhead = 15;
constexpr size_t scene_setter_text_length = 12;
constexpr uint8_t scene_setter_all_devices = 255;
constexpr uint8_t wand_device_address = 64;

// Wing flags that make a wing entry a scene-setter wing, or the network wand on slot 0.
constexpr uint16_t wing_scene_setters = 0x10, wing_network_wand = 0x100;
// "Serial remote protocol": the wand on the serial port, and its compact three-byte form.
constexpr uint16_t serial_wand = 0x20, serial_wand_compact = 0x40;

enum SceneSetterType : uint8_t {
    ss_suspend = 0x00, ss_acknowledge = 0x08, ss_lamp = 0x40, ss_text = 0x48, ss_hello = 0x58,
    ss_fader = 0x80, ss_key = 0x84, ss_faders = 0x90, ss_keys = 0x94, ss_device_hello = 0x98, ss_announce = 0x9c,
};

struct SceneSetterSlot {
    uint16_t address = 0;   // 0: free
    uint32_t ip = 0;
    uint8_t faders[4] = {};
    uint8_t lamps[16] = {};
    char lines[4][17] = {};
    uint8_t highlight[4] = {};
    uint8_t line_sent[4] = {};   // 0: the line goes out with the next update
    uint8_t online = 0;
    uint32_t last_seen = 0;
};

// What the stage reads of the console's settings; the program fills it before each pass.
struct SceneSetterSettings {
    uint32_t own_address = 0, subnet_mask = 0;   // network byte order
    uint16_t wing_flags[8] = {};
    uint32_t wing_base[8] = {};                  // first of the six device addresses of the wing
    uint16_t fixed_addresses = 0;                // a device's address is its slot number
    uint16_t serial_remote_protocol = 0;
    bool wand_mode = false;
    uint32_t wand_console_address = 0;           // wand mode: the one console to talk to, 0 none
};

struct SceneSetters {
    int socket = 0;
    uint16_t port = scene_setter_udp_port;
    uint16_t suspended = 0;
    uint8_t display_line = 0;
    uint32_t hello_tick = 0, refresh_tick = 0;
    uint8_t serial_buffer[50] = {};
    size_t serial_fill = 0;
};
extern SceneSetters scene_setters;
// The device slots; slot s belongs to wing entry s / 6.
extern SceneSetterSlot scene_setter_table[scene_setter_slot_count];
extern SceneSetterSettings scene_setter_settings;

// The frame for address, type and data into out (length + 15 bytes); returns its size.
size_t build_scene_setter_frame(uint8_t* out, uint8_t address, uint8_t type, const uint8_t* data, size_t length);
// The type-72 data of a display line: line, 12 cells, highlight (14 bytes into out).
void layout_scene_setter_line(uint8_t* out, uint8_t line, const char* text, uint8_t highlight);
// A 16-key scene-setter key number from the wand's 0-15 wire form; the same mapping both ways.
constexpr uint32_t wand_key_swap(uint32_t k) { return (k & 3) | ((3 - k / 4) << 2); }

// Clears the table and opens the socket: 1, or 0 when it cannot be opened or bound.
int open_scene_setter_socket();
void close_scene_setter_socket();
int send_scene_setter_message(uint8_t address, uint8_t type, const uint8_t* data, size_t length);
int set_scene_setter_lamp(uint32_t slot, uint32_t key, uint8_t state);
int set_scene_setter_text(uint32_t slot, uint32_t line, const char* text, uint8_t highlight);
void suspend_scene_setters(bool on);
// One base-task pass at the engine tick given.
int scene_setter_stage(uint32_t tick);
// Handles one received host-side datagram from source (network byte order).
void handle_scene_setter_packet(const uint8_t* data, size_t length, uint32_t source, uint32_t tick);
// Reads and handles what the serial wand sent.
void poll_serial_wand();
// Device side, the wand start mode.
int send_wand_fader(uint8_t number, uint8_t value);
int send_wand_key(uint32_t panel_key, bool pressed);
void handle_wand_packet(const uint8_t* data, size_t length);

