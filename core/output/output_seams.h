#pragma once
// What the network DMX protocols need of the engine, the console shell, the window framework and
// the multi-console code, which live elsewhere. The engine fills output_engine from its own
// copies of the settings; the hooks default to recording stand-ins that tests read.
#include <cstdint>
#include <string>
#include <vector>

constexpr int max_universes = 200;
constexpr int dmx_slots = 512;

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
    uint32_t network_timecode_input = 0;    // hours x 360000 + ... + frames, from Art-Net
    uint32_t network_timecode_flags = 0;    // bit 0: new network timecode
    uint32_t secondary_feed_destination = 0;
    bool secondary_feed_enabled[max_universes] = {};
    const uint8_t* camera_mask = nullptr;   // per channel, camera number 1-4 or 0
    uint32_t camera_sources[4] = {};
};
extern OutputEngineState output_engine;

// Calls into the engine and neighbouring subsystems.
struct OutputHooks {
    // 1 when the universe's output differs from the copy last sent (the copy is then updated);
    // it stays 1 for the rest of that tick, so every protocol that asks sees the change.
    int (*universe_output_changed)(int universe, const uint8_t* frame);
    int (*report_dmx_input_universe)(int universe, uint32_t source);
    int (*check_takeover_return)(int universe, const uint8_t* input_frame);
    void (*write_camera_dmx_universe)(const uint8_t* slots, int universe, int camera);
    // Multi-console: whether an address is a linked console; until that list exists none is.
    int (*is_linked_console)(uint32_t address);
    void (*handle_console_request)(uint32_t source, const uint32_t (&request)[5]);
    void (*record_console_reply)(const uint8_t* reply, int length);
    int (*open_message_dialog)(const char* text, int first_seconds, int second_seconds, uint32_t value);
    void (*begin_select_choices)();
    void (*add_select_choice)(const char* text, uint32_t value, bool selected);
};
extern OutputHooks output_hooks;

// What the default hooks saw, for tests.
struct OutputHookRecord {
    std::vector<std::pair<int, uint32_t>> reported_inputs;   // report_dmx_input_universe
    std::vector<int> takeover_checks;
    std::vector<std::pair<int, int>> camera_writes;          // universe, camera
    std::vector<std::string> dialog_texts;
    std::vector<uint32_t> console_requests;                  // sources
    int console_replies = 0;
    std::vector<std::pair<std::string, uint32_t>> choices;
};
extern OutputHookRecord output_hook_record;

// Back to the defaults: a fresh engine state, recording hooks, an empty record and the
// default change detector (which keeps its own last-sent copy per universe).
void reset_output_seams();
