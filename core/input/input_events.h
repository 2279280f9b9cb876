#pragma once
// Operator input from panels, MIDI and remotes: fixed-size events queued in one ring on the GUI
// thread and dispatched by type to the handler that owns them.
#include <cstddef>
#include <cstdint>

enum InputEventType : uint16_t {
    input_board_key = 1, input_wing_key = 2, input_main_fader = 3, input_wing_fader = 4, input_encoder = 5,
    input_wing_encoder = 6, input_audio_frame = 7, input_touch = 8, input_wing_id_change = 9, input_remote_key = 10,
    input_power_fail = 11, input_power_restored = 12, input_midi = 13, input_msc = 14, input_module_identity = 15,
};

// 32 bytes whatever the type; the words mean what the producer of the type says.
struct InputEvent {
    uint16_t type;
    uint16_t w[3];            // the type's 16-bit arguments in order
    union {
        int32_t value;        // source, delta or touch state, by type
        uint8_t bytes[24];    // audio bands, MIDI or MSC bytes
    };
};
static_assert(sizeof(InputEvent) == 32, "an input event is 32 bytes");

constexpr uint16_t input_ring_size = 1000;
constexpr size_t midi_byte_capacity = 22;

// 1 when queued, 0 when the ring is full (the event is dropped).
int post_input_event(const InputEvent& event);
// Dispatches every waiting event, including those the handlers post meanwhile.
void drain_input_events();
void dispatch_input_event(const InputEvent& event);
size_t input_events_waiting();
void reset_input_events();

// Producers, on the GUI thread. The keys and faders reach their handlers at once; the others
// queue unless the immediate-input debug bit is set.
int post_board_key(uint32_t key, uint32_t state, int32_t source);
int post_wing_key(uint32_t wing, uint32_t key, uint32_t state);
int post_main_fader(uint32_t fader, uint32_t value);
int post_wing_fader(uint32_t wing, uint32_t fader, uint32_t value);
int post_encoder(uint32_t encoder, int32_t delta);
int post_wing_encoder(uint32_t wing, uint32_t encoder, int32_t delta);
int post_audio_frame(const uint8_t bands[14]);
int post_wing_id_change(uint32_t row);
int post_remote_key(uint32_t key, uint32_t value);
int post_power_fail();
int post_power_restored();
int post_midi_event(uint32_t channel, uint32_t second, uint32_t length, const uint8_t* bytes);
int post_msc_event(uint32_t length, const uint8_t* bytes);
int post_module_event(uint32_t row);
