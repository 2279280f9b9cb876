#pragma once
// What the network DMX protocols keep of the engine's settings, and the calls they make up into the
// window framework and the multi-console code. The engine's senders fill output_engine from the
// engine's own copies of the settings.
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/engine_hooks.h"

constexpr int max_universes = 200;
constexpr int dmx_slots = 512;
// Datagrams one receive poll takes from a protocol's socket; the rest wait for the next pass, so
// a flood costs the output pass a bounded time.
constexpr int max_datagrams_per_poll = 1024;

// The engine's values the senders and receivers read (engine thread).
struct OutputEngineState {
    uint32_t engine_tick = 0;
    int engine_universe_count = 64;
    uint16_t console_role = 0;              // only role 0 sends DMX and poll replies
    uint32_t ip_address = 0;                // "IP address", network byte order
    uint32_t subnet_mask = 0;               // "Subnet mask"
    bool send_to_applications = false;      // "Send to Applications on this PC"
    uint32_t hot_takeover_mode = 0;         // 4 = "Inhibit Outputs"
    uint16_t sacn_transmit_priority = 100;  // "sACN transmit priority"
    uint32_t timecode_decode = 0;           // "Timecode decode", 3 = Art-Net
    uint32_t message_window = 0;            // "Message Window", bit 2: ignore network texts
    uint32_t debug_mode = 0;                // "Debug mode (Must be 0)", bit 0x100: sACN merge
    uint32_t timecode_value = 0;            // engine timecode, seconds x 100 + frames
};
extern OutputEngineState output_engine;

// The console's role and the settings the protocols read straight from the console settings
// (role fixed at start-up; the rest follow the setup options). Called with every settings post.
void take_console_settings(uint16_t console_role, uint32_t sacn_priority, uint32_t timecode_decode,
                           uint32_t message_window);

// The calls the protocols make up into subsystems above them: the multi-console code and the
// windows. A program's wiring installs them; until then each does nothing and gives the neutral
// answer (no console is linked). The engine below is called directly.
struct OutputHooks {
    int (*is_linked_console)(uint32_t address) = &engine::hook_nothing<int, uint32_t>;
    // A known console carrying this console's "Net session ID" (any known console without one).
    int (*is_session_console)(uint32_t address) = &engine::hook_nothing<int, uint32_t>;
    // This console follows a master in a net session.
    int (*is_session_slave)() = &engine::hook_nothing<int>;
    void (*handle_console_request)(uint32_t source, const uint32_t (&request)[5]) =
        &engine::hook_nothing<void, uint32_t, const uint32_t (&)[5]>;
    // The 248-byte hello record and the address it came from.
    void (*record_console_reply)(uint32_t source, const uint8_t* reply, int length) =
        &engine::hook_nothing<void, uint32_t, const uint8_t*, int>;
    int (*open_message_dialog)(const char* text, int first_seconds, int second_seconds, uint32_t value) =
        &engine::hook_nothing<int, const char*, int, int, uint32_t>;
    void (*begin_select_choices)() = &engine::hook_nothing<void>;
    void (*add_select_choice)(const char* text, uint32_t value, bool selected) =
        &engine::hook_nothing<void, const char*, uint32_t, bool>;
};
extern OutputHooks output_hooks;

#define CORVANE_OUTPUT_HOOK_NAMES(X)                                                                  \
    X(is_linked_console) X(is_session_console) X(is_session_slave) X(handle_console_request) X(record_console_reply) X(open_message_dialog)     \
    X(begin_select_choices) X(add_select_choice)

// Appends the name of every hook still at its default (the console's wiring test reads it).
void list_unconnected_output_hooks(std::vector<std::string>& out);

// Back to the defaults: a fresh engine state and every hook at its default.
void reset_output_seams();
