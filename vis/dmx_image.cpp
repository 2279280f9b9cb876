/*
 * Keeps copies of the DMX frames for the rooms to decode and remembers which engine buffers to
 * copy. The choices are atomics, so another thread may set them during a tick; the image vectors
 * have no lock, so taking and reading them belong on one thread. The main and preview copies are
 * filled together, the output copy only when it is first read after vis_next_dmx_tick.
 */
#include "vis/dmx_image.h"

#include <atomic>

#include "core/show/channel_slots.h"
#include "vis/vis_hooks.h"

namespace {

std::atomic<int> vis_dmx_buffer{engine::buffer_output};
std::atomic<int> vis_preview_dmx_buffer{engine::buffer_none};
std::atomic<bool> network_input{false};
std::vector<uint8_t> main_image, preview_image, output_image;
bool preview_taken = false;
bool output_taken = false;

bool frame_of(int buffer, VisFrame& out) {
    switch (buffer) {
        case engine::buffer_output: out = VisFrame::output; return true;
        case engine::buffer_dmx_input: out = VisFrame::dmx_input; return true;
        case engine::buffer_preview_output: out = VisFrame::preview_output; return true;
        default: return false;
    }
}

// Zeroes the image at full size first, so an unknown buffer or an unset hook leaves the channels
// at 0, not at the last tick's levels.
void take(int buffer, std::vector<uint8_t>& image, uint32_t size) {
    image.assign(size, 0);
    VisFrame frame;
    if (size && frame_of(buffer, frame) && vis_hooks().read_dmx_frame)
        vis_hooks().read_dmx_frame(frame, image.data(), size);
}

}  // namespace

void vis_set_dmx_buffer(engine::EngineBufferId buffer) {
    vis_dmx_buffer.store(network_input.load(std::memory_order_acquire) ? engine::buffer_dmx_input : buffer,
                      std::memory_order_release);
}

// Switching off leaves the DMX input chosen until the engine next calls vis_set_dmx_buffer.
void vis_show_network_input(bool on) {
    network_input.store(on, std::memory_order_release);
    if (on) vis_dmx_buffer.store(engine::buffer_dmx_input, std::memory_order_release);
}
void vis_set_preview_dmx_buffer(engine::EngineBufferId buffer) {
    vis_preview_dmx_buffer.store(buffer, std::memory_order_release);
}

void vis_take_dmx_frames() {
    const uint32_t size = patch_channel_count();
    take(vis_dmx_buffer.load(std::memory_order_acquire), main_image, size);
    const int preview = vis_preview_dmx_buffer.load(std::memory_order_acquire);
    // Remembered for the tick, so vis_preview_dmx_image agrees with the copy made here even if the
    // engine changes its choice meanwhile.
    preview_taken = preview != engine::buffer_none;
    if (preview_taken) take(preview, preview_image, size);
}

VisImage vis_dmx_image() { return {main_image.data(), uint32_t(main_image.size())}; }

VisImage vis_preview_dmx_image() {
    if (!preview_taken) return vis_dmx_image();
    return {preview_image.data(), uint32_t(preview_image.size())};
}

VisImage vis_output_dmx_image() {
    if (!output_taken) take(engine::buffer_output, output_image, patch_channel_count());
    output_taken = true;
    return {output_image.data(), uint32_t(output_image.size())};
}

void vis_next_dmx_tick() { output_taken = false; }
