/*
 * Carries operator input from its producers to the handlers, either directly or as fixed-size
 * events through a ring. Most producers build an event and let queue_or_run choose between
 * dispatching it now and storing it for drain_input_events; keys and wing faders call their
 * handlers straight away. A main fader does both, since its queued event just updates the panel.
 * dispatch_input_event is the common end of both routes, so the meaning of each event's words must
 * agree between its producer and its case there.
 */
#include "core/input/input_events.h"

#include <cstring>

#include "core/input/faders.h"
#include "core/input/key_sources.h"
#include "core/input/power_services.h"
#include "core/input/remote_trigger.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_wings.h"

namespace {

using H = SubsystemHook;

// Every producer and the drain run on the GUI thread, so the ring takes no lock.
struct InputEventQueue {
    InputEvent slots[input_ring_size];
    // Equal indices mean an empty ring, so one slot always stays unused and 999 events fit.
    uint16_t write = 0;
    uint16_t read = 0;
} input_event_queue;

uint16_t next_index(uint16_t i) { return i + 1 >= input_ring_size ? 0 : uint16_t(i + 1); }

bool immediate_input() { return (setup_value(opt_debug_mode) & 0x10) != 0; }

int queue_or_run(const InputEvent& e) {
    // Dispatching now overtakes events already waiting in the ring. The result is 1 whatever the
    // handler did.
    if (immediate_input()) {
        dispatch_input_event(e);
        return 1;
    }
    return post_input_event(e);
}

// Arguments are cut to 16 bits. The value shares its storage with the bytes, so producers that
// send bytes copy them in after this call.
InputEvent event_of(uint16_t type, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, int32_t value = 0) {
    InputEvent e{};
    e.type = type;
    e.w[0] = uint16_t(a);
    e.w[1] = uint16_t(b);
    e.w[2] = uint16_t(c);
    e.value = value;
    return e;
}

// A hook call that carries the event's bytes as its text with their count, a 0 after them.
int call_with_bytes(H hook, const InputEvent& e, int a, int b, int c, size_t length) {
    // One byte longer than the event's data, so a 0 follows even a full 24 bytes. The buffer ends
    // with this call, so the hook must not keep the pointer.
    char bytes[sizeof e.bytes + 1] = {};
    if (length > sizeof e.bytes) length = sizeof e.bytes;
    std::memcpy(bytes, e.bytes, length);
    HookArgs args;
    args.a = a;
    args.b = b;
    args.c = c;
    args.text = bytes;
    args.out_size = length;
    return call_hook(hook, args);
}

}  // namespace

int post_input_event(const InputEvent& event) {
    const uint16_t next = next_index(input_event_queue.write);
    // A full ring refuses the new event and keeps the waiting ones.
    if (next == input_event_queue.read) return 0;
    input_event_queue.slots[input_event_queue.write] = event;
    input_event_queue.write = next;
    return 1;
}

void drain_input_events() {
    uint16_t r = input_event_queue.read;
    while (r != input_event_queue.write) {
        // Copied out first: a handler that posts many events cannot overwrite the one it handles.
        const InputEvent e = input_event_queue.slots[r];
        // Moved on before the dispatch, so a handler that drains the ring itself starts at the
        // next event and does not repeat this one.
        input_event_queue.read = next_index(r);
        dispatch_input_event(e);
        // Read again because the handler may have drained or reset the ring. Handlers that keep
        // posting keep this loop running.
        r = input_event_queue.read;
    }
}

size_t input_events_waiting() {
    // Once the write index has wrapped, the two stretches are added: read 998 and write 3 give 2 +
    // 3 = 5.
    return input_event_queue.write >= input_event_queue.read ? size_t(input_event_queue.write - input_event_queue.read) : size_t(input_ring_size - input_event_queue.read + input_event_queue.write);
}

void reset_input_events() {
    // Drops the waiting events without dispatching them; the old slot contents stay until
    // overwritten.
    input_event_queue.write = 0;
    input_event_queue.read = 0;
}

void dispatch_input_event(const InputEvent& e) {
    switch (e.type) {
    case input_board_key: handle_board_key(e.w[0], e.w[1], e.value); break;
    case input_wing_key: handle_wing_key(e.w[0], e.w[1], e.w[2]); break;
    // The move itself was made in post_main_fader; calling handle_main_fader here would make it
    // twice.
    case input_main_fader: call_hook(H::set_panel_button_state, e.w[0], e.w[1]); break;
    case input_wing_fader: handle_wing_fader(e.w[0], e.w[1], e.w[2]); break;
    case input_encoder: handle_encoder(e.w[0], e.value); break;
    case input_wing_encoder: handle_wing_encoder(e.w[0], e.w[1], e.value); break;
    case input_audio_frame: call_with_bytes(H::process_audio_band_frame, e, 0, 0, 0, 14); break;
    case input_touch: handle_touch(e.w[0], e.w[1], e.w[2], e.value); break;
    case input_wing_id_change: apply_wing_id_change(e.w[0]); break;
    case input_remote_key: handle_remote_key(e.w[0], e.w[1]); break;
    case input_power_fail: handle_power_fail(); break;
    case input_power_restored: handle_power_restored(); break;
    // The third word is both an argument and the number of bytes to pass on.
    case input_midi: call_with_bytes(H::handle_midi_message, e, e.w[0], e.w[1], e.w[2], e.w[2]); break;
    case input_msc: call_with_bytes(H::handle_msc_message, e, e.w[0], 0, 0, e.w[0]); break;
    case input_module_identity: identify_panel_device(e.w[0]); break;
    default: break;
    }
}

int post_board_key(uint32_t key, uint32_t state, int32_t source) {
    return handle_board_key(uint16_t(key), uint16_t(state), source);
}

int post_wing_key(uint32_t wing, uint32_t key, uint32_t state) { return handle_wing_key(wing, key, state); }

int post_main_fader(uint32_t fader, uint32_t value) {
    // The handler runs first, so a result of 0 means the display event was dropped, not the move.
    handle_main_fader(fader, value);
    // Queued as well, so the on-screen panel shows the new position.
    return post_input_event(event_of(input_main_fader, fader, value));
}

int post_wing_fader(uint32_t wing, uint32_t fader, uint32_t value) {
    handle_wing_fader(wing, fader, value);
    return 1;
}

int post_encoder(uint32_t encoder, int32_t delta) { return queue_or_run(event_of(input_encoder, encoder, 0, 0, delta)); }

int post_wing_encoder(uint32_t wing, uint32_t encoder, int32_t delta) {
    return queue_or_run(event_of(input_wing_encoder, wing, encoder, 0, delta));
}

int post_audio_frame(const uint8_t bands[14]) {
    InputEvent e = event_of(input_audio_frame);
    std::memcpy(e.bytes, bands, 14);
    return queue_or_run(e);
}

int post_wing_id_change(uint32_t row) { return queue_or_run(event_of(input_wing_id_change, row)); }
// The key keeps its low 8 bits, the value its low 16.
int post_remote_key(uint32_t key, uint32_t value) { return queue_or_run(event_of(input_remote_key, key & 0xff, value)); }
int post_power_fail() { return queue_or_run(event_of(input_power_fail)); }
int post_power_restored() { return queue_or_run(event_of(input_power_restored)); }
int post_module_event(uint32_t row) { return queue_or_run(event_of(input_module_identity, row)); }

int post_midi_event(uint32_t channel, uint32_t second, uint32_t length, const uint8_t* bytes) {
    // Long messages are shortened to 22 bytes, before the length is stored in the event, so count
    // and bytes agree.
    if (length > midi_byte_capacity) length = midi_byte_capacity;
    InputEvent e = event_of(input_midi, channel, second, length);
    if (bytes && length) std::memcpy(e.bytes, bytes, length);
    return queue_or_run(e);
}

int post_msc_event(uint32_t length, const uint8_t* bytes) {
    // Unlike MIDI, a message of the wrong length is refused whole: 21 bytes return 0 and nothing
    // is queued.
    if (length < 2 || length > 20 || !bytes) return 0;
    InputEvent e = event_of(input_msc, length);
    std::memcpy(e.bytes, bytes, length);
    return queue_or_run(e);
}
