#pragma once
// The DMX images the rooms decode: one byte per console channel, channel n at byte n - 1. Once per
// tick the frames the engine (or the network) chose for the visualiser are copied in, so a decode
// never reads a frame while it is being written.
#include <cstdint>
#include <vector>

#include "core/engine/engine_hooks.h"

// The engine's choice of frames (called on the engine thread): the image the rooms show, and the
// live frame beside a preview (buffer_none: none, the split-preview room shows the first).
void vis_set_dmx_buffer(engine::EngineBufferId buffer);
void vis_set_preview_dmx_buffer(engine::EngineBufferId buffer);
// While set, the rooms show the frames received from the network whatever the engine chooses.
void vis_show_network_input(bool on);

struct VisImage {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};
// Copies the chosen frames for this tick, sized for the console's channel count.
void vis_take_dmx_frames();
// The copies of this tick; the preview image is the main one when no preview frame is chosen.
VisImage vis_dmx_image();
VisImage vis_preview_dmx_image();
// The console's output frame of this tick, whatever the views show and also with none open;
// copied at the first read after a tick.
VisImage vis_output_dmx_image();
// A new tick: the next read of the output frame copies it afresh.
void vis_next_dmx_tick();
