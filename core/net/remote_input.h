#pragma once
// Remote input (message type 16): a client's keys, buttons, mouse actions, faders and encoders,
// sent to the console it works and acted on there as if they were the console's own. The input
// fields are scrambled with a fixed table so a stream of them is not plain text; whom the console
// obeys is decided by the peer-trust registry, not by the scramble.
#include <cstddef>
#include <cstdint>

enum RemoteInputKind : uint16_t {
    remote_pc_key = 0, remote_mouse = 1, remote_button = 2, remote_button_value = 3, remote_panel_key = 4,
    remote_main_fader = 5, remote_go_pause = 6, remote_wing_fader = 7, remote_wing_key = 8,
};

struct RemoteInput {
    uint16_t target;   // window, button or fader id
    uint16_t kind;
    uint16_t code;
    uint16_t second;
    uint16_t third;
};

constexpr size_t remote_input_size = 32;
// Builds the whole message after the header's first eight bytes; the random filler comes from seed.
size_t build_remote_input(uint8_t* out, const RemoteInput& input, uint32_t seed);
bool read_remote_input(const uint8_t* message, uint32_t length, RemoteInput& out);

// Console side: type 16 from a client (only while "Enable remote control" is on).
void handle_remote_input(int link, const uint8_t* message, uint32_t length);
// Type 11 from clients of other kinds (this program sends type 16): a key, a click, a button
// press or release in a console window (ignored while the desk is locked).
void handle_window_action(int link, const uint8_t* message, uint32_t length);
// Input ids of clients up to protocol version 7, in today's numbering.
uint16_t input_id_from_old_peer(uint16_t id);
// An encoder button and a front-panel key as the built-in wing layout numbers them.
uint16_t builtin_wing_button(uint16_t id);
uint16_t builtin_wing_key(uint16_t key);

// Client side: sends the input to the console this one works; 1 when sent (the local handler
// then stops).
int send_remote_input(const RemoteInput& input);
// A remote client's own input goes to the console it works: 1 when sent (the local handler then
// stops); 0 when this console works no console over an open link.
int forward_input_to_linked_console(uint16_t kind, uint16_t id, uint16_t code, uint16_t value, uint16_t flags);
// This console works another one and its link is up.
bool remote_target_linked();
