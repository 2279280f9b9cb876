#pragma once
// The GUI side of the event queue: what the console does with each engine event. The console
// subsystems install their handlers; a missing handler leaves the event unhandled.
#include <cstdint>

#include "core/engine/engine_command.h"
#include "core/engine/engine_hooks.h"

namespace engine {

struct EngineEventHandlers {
    void (*apply_playback_status)(uint16_t slot, uint16_t running, uint16_t step, uint16_t remaining,
                                  uint32_t channel_count) = nullptr;
    void (*mark_level_windows_dirty)() = nullptr;
    bool (*cue_exists)(uint16_t cue) = nullptr;
    // Builds and posts the copy of a cue the engine asked for (command 13).
    void (*post_cue_copy)(uint16_t slot, uint16_t cue) = nullptr;
    void (*apply_step_event)(uint16_t slot, uint16_t step, uint16_t dark_move) = nullptr;
    // A watched input range changed: the pairs (last value, changed) of its channels.
    void (*apply_dmx_input_faders)(uint16_t watch, const uint8_t* pairs, uint32_t count) = nullptr;
    void (*rearm_input_watch)(uint16_t watch) = nullptr;
    void (*apply_step_change)(uint16_t slot, uint16_t step, uint32_t word1) = nullptr;
    void (*set_programmer_refresh_pending)() = nullptr;
    void (*handle_takeover_input)(uint16_t universe, uint16_t kind, uint16_t a, uint16_t b, uint16_t c) = nullptr;
    void (*snapshot_programmer)(const void* block, uint16_t flags) = nullptr;
    void (*picture_request)(const EngineCommand& ev) = nullptr;
    void (*grab_input_to_programmer)() = nullptr;
    void (*finish_cue_update)() = nullptr;
    void (*start_playback_audio)(uint16_t slot) = nullptr;
    // Answers of the read commands: the engine's copy of the bytes asked for; first is the 0-based
    // index of the first byte (index 0 is channel 1).
    void (*levels_read)(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) = nullptr;
    void (*dmx_input_read)(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) = nullptr;
    // Command 33's answer: one source word per channel from first (mode as posted).
    void (*channel_sources_read)(uint32_t request, uint32_t mode, uint32_t first, const uint32_t* words,
                                 uint32_t count) = nullptr;
    // The same answers for the console links (a peer's channel-word request); each receiver takes
    // only the requests it posted.
    void (*link_channel_sources_read)(uint32_t request, uint32_t mode, uint32_t first, const uint32_t* words,
                                      uint32_t count) = nullptr;
    // Command 47's answer: one u16 per channel from first (the driving playback's step).
    void (*engine_values_read)(uint32_t request, uint32_t first, const uint16_t* words, uint32_t count) = nullptr;
    // The programmer capture's answer for channels first .. first + count - 1: the readback words
    // and the driving playbacks' steps.
    void (*programmer_capture)(uint32_t first, const uint32_t* readback, const uint16_t* steps, uint32_t count) = nullptr;
    // Command 45's answer: the test bytes from index first (mode as posted, or the input check's end).
    void (*dmx_test_read)(uint32_t request, uint16_t mode, uint32_t first, const uint8_t* bytes, uint32_t count) = nullptr;
    // Command 59's answer: the receivers' counters of universes 0 .. count - 1.
    void (*receiver_counters_read)(uint32_t request, uint16_t protocol, const ReceiverCounter* counters,
                                   uint32_t count) = nullptr;
};

EngineEventHandlers& engine_event_handlers();

// GUI thread, once per base-task pass: handles every waiting event under the event mutex.
// Returns the number handled.
int process_engine_events();

}  // namespace engine
