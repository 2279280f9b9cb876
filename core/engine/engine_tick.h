#pragma once
// One tick of the engine thread: clock, timecode, catch-up, commands, then one or two steps.
#include <cstdint>

namespace engine {

// The body of the 30 ms timer; returns at once before engine_init or when already running.
void engine_tick_once();
// One engine step (levels, merges, playbacks, output), as the tick runs it.
void run_engine_step();
// The per-playback pass of a step; also clears the remote trigger of this tick.
void tick_all_playbacks();

// The output level frame (channel n at byte n - 1) and how many channels it holds: the media
// feed writes grid heads into it during the step. Engine thread only.
uint8_t* engine_output_frame();
uint32_t engine_output_channel_count();

int engine_steps_per_tick();
uint32_t engine_tick_call_count();
int32_t engine_current_timecode();

// Copies of the output, DMX input and preview frames, published once per step under a lock, so
// other threads (visualiser, DMX views) never read a frame the engine is writing.
enum class PublishedFrame { output, dmx_input, preview_output };
uint32_t read_published_frame(PublishedFrame which, uint32_t first_channel, uint8_t* dst, uint32_t count);
// The channel trace samples, as the trace window draws them.
void read_channel_trace(uint8_t samples[1000], uint16_t* position);

// Puts the tick counters, timecode words and channel trace back to their start (test fixtures).
void reset_tick_state();

}  // namespace engine
