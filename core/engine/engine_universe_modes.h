#pragma once
// Whole-buffer stages of a step: universe test modes and copies, preview output, camera mask and
// the DMX input watches.
#include <cstdint>

namespace engine {

void apply_universe_modes();
void update_preview_output();
void apply_camera_mask();
void watch_input_ranges();
// GUI thread: copies watch's report (count pairs at most, no more than the watch holds) into out
// under the watch's lock, since a re-armed watch may write its next report meanwhile.
uint32_t copy_input_watch_report(uint32_t watch, uint8_t* out, uint32_t count);
// Art-Net receiving thread: camera data for universe u (from 0) from camera source 1..4.
void camera_copy_universe(const uint8_t* data, uint32_t u, uint32_t camera);

}  // namespace engine
