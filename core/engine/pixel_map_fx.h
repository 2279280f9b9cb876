#pragma once
// FX-driven pixel-map instances: an FX whose wave is a pixel-map FX plays on the automatic grid of
// its first group. A playback's step starts it; it takes its speed, fade level and size scale from
// timing words of its own, which fade in, fade out and follow the playback's fader and rates.
// Engine thread only.
#include <cstdint>

struct Cue;
struct FxInstance;

namespace engine {

struct EnginePlayback;
struct EngineChannel;
struct PixelMapInstance;
struct PixelMapParams;
struct PixelMapWork;

// Render-list keys of FX-driven instances start here, after every head-driven one.
constexpr uint32_t fx_instance_key = 0xff0000;
// How many FX-driven instances play at once; a further one is not started (engine event 61).
constexpr int pixel_map_fx_capacity = 32;
constexpr uint16_t fx_event_no_pixel_map_slot = 61;

// The timing words of an FX-driven instance.
struct PixelMapFxTiming {
    uint32_t base_cycle_ms = 0;
    uint16_t own_fade_out = 0;        // ticks; used when the playback has no cue
    uint32_t fade_level = 0x10000;    // 16.16, 0x10000 = full
    int32_t fade_step = 0;            // per tick
    uint16_t size_scale = 256, size_target = 256;
    int32_t size_step = 0;            // per tick
    uint32_t cycle_ms = 0;            // what the renderer and the effects use
};

// `control` is the instance's control channel (null when it has none). Each returns 1, except
// start_fx_instance_fade_out: 0 when a fade-out started, 1 when the instance must stop at once.
int update_fx_instance_cycle(const EnginePlayback& p, PixelMapFxTiming& t, const EngineChannel* control = nullptr);
int start_fx_instance_fade_in(const EnginePlayback& p, PixelMapFxTiming& t, bool fade,
                              const EngineChannel* control = nullptr);
int start_fx_instance_size_fade(const EnginePlayback& p, PixelMapFxTiming& t);
int start_fx_instance_fade_out(const EnginePlayback& p, PixelMapFxTiming& t);
// One tick of the fade level and the size scale; false when a fade-out has reached 0.
bool step_fx_instance_timing(PixelMapFxTiming& t);

// A step of P starts with `cue`: each of its pixel-map FX starts an instance.
void start_pixel_map_step_fx(EnginePlayback& p, const Cue& cue);
// P's running cue was replaced by `cue`: instances of the same wave on the same grid run on from
// the new copy, the others start.
void update_pixel_map_cue_fx(EnginePlayback& p, const Cue& cue);
// The installed copy `fx` took an edit in place (command 26): the instances playing it take its
// words again and their cycle time follows.
void refresh_pixel_map_fx(const FxInstance& fx);
// After a step of P started (or its running cue `edited` was replaced): on a step that zeroes
// old FX, the instances this step did not set fade out; an edit's dropped instances too. An
// earlier step's instance runs on otherwise.
void settle_pixel_map_step_fx(EnginePlayback& p, const Cue* edited = nullptr);
// A timed release of P: its instances fade out over the release time.
void release_pixel_map_fx(EnginePlayback& p, uint16_t ticks);
// A cue copy is going away: its instances keep the words they took and let go of the copy.
void detach_pixel_map_cue_fx(const Cue* copy);
// Once per engine step before the live pass: instances of a playback that is no longer active
// fade out, the timing words move on, and finished instances leave the render list.
void advance_pixel_map_fx();

// For the renderer: the working record of an FX-driven instance (null for any other record), and
// its parameters for this step (false when it renders nothing).
PixelMapWork* pixel_map_fx_work(const PixelMapInstance& record);
bool pixel_map_fx_parameters(const PixelMapInstance& record, PixelMapParams& params, PixelMapWork& work);
// The timing of the instance playing `fx` for P, null when none (tests, windows).
const PixelMapFxTiming* pixel_map_fx_timing(const EnginePlayback& p, const FxInstance* fx);
int live_pixel_map_fx_count();
// Drops every FX-driven instance (engine reset, show load, tests).
void reset_pixel_map_fx();

}  // namespace engine
