#pragma once
// FX-driven pixel-map instances: an FX whose wave is a pixel-map FX plays on the automatic grid of
// its first group, from the grid control block its engine copy carries, on an FX slot of the
// playback. It takes its speed, fade level and size scale from the copy's timing words, which fade
// in, fade out and follow the playback's fader and rates. Engine thread only.
#include <cstdint>

#include "core/engine/fx_layout.h"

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

// `control` is the instance's control channel (null when it has none). Each returns 1, except
// start_fx_instance_fade_out: 0 when a fade-out started, 1 when the instance must stop at once.
int update_fx_instance_cycle(const EnginePlayback& p, PixelMapFxTiming& t, const EngineChannel* control = nullptr);
int start_fx_instance_fade_in(const EnginePlayback& p, PixelMapFxTiming& t, bool fade,
                              const EngineChannel* control = nullptr);
int start_fx_instance_size_fade(const EnginePlayback& p, PixelMapFxTiming& t);
int start_fx_instance_fade_out(const EnginePlayback& p, PixelMapFxTiming& t);
// One tick of the size scale.
bool step_fx_instance_timing(PixelMapFxTiming& t);
// First in P's tick: the fade level of each pixel-map FX on P's slots moves on; a releasing one
// that reaches 0 leaves the render list and frees its slot.
void step_pixel_map_fx_fades(EnginePlayback& p);
// P stops: each pixel-map FX on its slots leaves the render list and its slot is freed.
void free_pixel_fx_slots(EnginePlayback& p);

// A step of P starts with `cue`: each of its pixel-map FX starts an instance.
void start_pixel_map_step_fx(EnginePlayback& p, const Cue& cue);
// P's running cue was replaced by `cue`: instances of the same wave on the same grid run on from
// the new copy, the others start.
void update_pixel_map_cue_fx(EnginePlayback& p, const Cue& cue);
// The installed copy `fx` of `cue` took an edit in place (command 26 for P): a copy with a grid
// control block takes its base cycle and its cue's FX out time again (the cue may be an earlier
// step's, not P's current one), and its cycle time follows.
void refresh_pixel_map_fx(const EnginePlayback& p, FxInstance& fx, const Cue& cue);
// After a step of P started (or its running cue `edited` was replaced): on a step that zeroes
// old FX, the instances this step did not set fade out; an edit's dropped instances too. An
// earlier step's instance runs on otherwise.
void settle_pixel_map_step_fx(EnginePlayback& p, const Cue* edited = nullptr);
// A timed release of P: its instances fade out over the release time.
void release_pixel_map_fx(EnginePlayback& p, uint16_t ticks);
// A cue copy is going away: the FX slots of its instances that still play let go of its cue
// number, and the copy is held (true) until the last of them stops; then it goes back to the
// console as any released copy does.
bool hold_pixel_map_cue_copy(const Cue* copy);
bool pixel_map_fx_plays(const FxInstance* fx);
// P took the FX slots of another playback: the instances on them now play for P.
void move_pixel_map_fx(EnginePlayback& p);
// Once per engine step before the live pass: the cycle follows the faders and the size scale
// moves on (the fade level moves in the playbacks' tick).
void advance_pixel_map_fx();

// For the renderer: the working record of an FX-driven instance (null for any other record), and
// its parameters for this step (false when it renders nothing). The renderer draws images A and
// B at the pass's size, so they stay in the working record rather than the block's pixel space.
PixelMapWork* pixel_map_fx_work(const PixelMapInstance& record);
bool pixel_map_fx_parameters(const PixelMapInstance& record, PixelMapParams& params, PixelMapWork& work);
// The timing of the instance playing `fx` for P, null when none (tests, windows).
const PixelMapFxTiming* pixel_map_fx_timing(const EnginePlayback& p, const FxInstance* fx);
int live_pixel_map_fx_count();
// Drops every FX-driven instance and gives back the copies held for them (engine reset, show
// load, tests).
void reset_pixel_map_fx();

}  // namespace engine
