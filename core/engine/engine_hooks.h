#pragma once
// Services of other subsystems that the engine calls on its own thread. Each subsystem installs
// its function when it starts; until then the engine runs without it.
#include <cstdint>

namespace engine {

enum EngineBufferId : int {
    buffer_none = 0,
    buffer_preview_output = 807,
    buffer_dmx_input = 810,
    buffer_output = 811,
};

struct EngineOutsideHooks {
    // Visualiser: which engine frame it shows, and the live frame beside a preview.
    void (*vis_set_dmx_buffer)(EngineBufferId buffer) = nullptr;
    void (*vis_live_dmx_buffer)(EngineBufferId buffer) = nullptr;
    bool (*wyg_link_is_live)() = nullptr;
    // Hot takeover: true only for a console we are linked with or configured for.
    bool (*takeover_peer_known)(uint32_t address) = nullptr;
    // Programmer: DMX input of universe u (from 0) taken over by hot takeover, 512 bytes.
    void (*programmer_input_copy)(uint32_t universe, const uint8_t* data) = nullptr;
    // DMX receivers: start or clear a universe's input stamp (command 41).
    void (*set_input_timestamp)(uint16_t universe, uint16_t flag) = nullptr;
    // Media frames into pixel-map grids, and the position tracker, once per step.
    void (*feed_grids)() = nullptr;
    void (*poll_position_tracker)() = nullptr;
};

EngineOutsideHooks& engine_hooks();

}  // namespace engine
