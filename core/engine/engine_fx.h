#pragma once
// FX on channels: a playback's FX slots, starting, speeding, sizing, fading and stopping the FX
// state of each member channel, handing an FX over when its owner lets go, and pausing FX at a
// step boundary. The per-step wave computation reads the state set here (engine_levels.cpp).
//
// The engine reads its own copies of the programmer's FX records (core/programmer/engine_fx_copy.h):
//   instance: options = flags A, fade_in/fade_out, period_ms = base cycle, xfade and size = the two
//   parameters, spread, segments = block size, layout_flags = flags B, width = own attribute,
//   init_offset = base phase offset; channels[] = members (channel or group, period, xfade =
//   spread, size = amplitude, offset = phase offset, options = member flags); area = per-member
//   step values (area_columns bytes a step); pairs = extra records (channel, then phase | flags << 16).
//   wave: heads = rows, attribs = columns, steps, samples = step table (value low, kind high),
//   attributes per column, flags and flags2 = the two flags words.
#include <cstdint>

#include "core/engine/engine_state.h"

struct FxInstance;
struct FxChannelEntry;
struct Cue;

namespace engine {

// PlaybackChannel::phase bits of the FX role.
enum : uint8_t {
    fx_phase_in_cue_fx = 0x04,   // set by this step
    fx_phase_fading_out = 0x08,
    fx_phase_stopping = 0x10,
};
constexpr uint8_t fx_source_role = 0x08;   // PlaybackChannel::owner
constexpr uint32_t no_fx_slot = 0xffff;
constexpr uint32_t max_fx_members = 102400;

// Stack first-option bits read by the FX code.
enum : uint32_t {
    so_fader_fx_size = 0x10000,
    so_fader_fx_speed = 0x20000,
    so_masters_leave_level = 0x8000000,
};
// "Go reasserts channels" value that starts handed-over FX without a fade.
constexpr uint32_t go_reasserts_all_no_fade = 2;

// Engine event codes of the FX code.
constexpr uint16_t fx_event_bad_marker = 20;
constexpr uint16_t fx_event_slot_missing = 25;
constexpr uint16_t fx_event_slot_released = 22;

// The channel's FX instance, null when none (owner_fx holds it).
inline FxInstance* channel_fx_instance(const EngineChannel& c) { return static_cast<FxInstance*>(c.owner_fx); }
bool fx_instance_valid(const FxInstance* fx);

FxSlot* take_fx_slot(EnginePlayback& p, uint16_t cue, FxInstance* instance);   // null when none is free
void free_fx_slot(EnginePlayback& p, FxSlot* slot);
// Makes the record an FX source of the playback (use this, not add_channel_source, so that a
// fresh record holds no slot).
void add_fx_source(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
void leave_fx_slot(EnginePlayback& p, PlaybackChannel& rec);
// 1 when an active slot of the playback runs a cue's FX (the cue copy must stay).
bool fx_slots_run_cue(const EnginePlayback& p, uint16_t cue);

// The next channel of a member row, 0 at the end; `cursor` starts at 0.
uint32_t fx_row_channel(const FxInstance& fx, uint32_t row, uint32_t& cursor);

void start_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, bool restart, bool with_fade,
                      uint16_t fade_time);
void start_channel_fx_if_idle(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, bool with_fade,
                              uint16_t fade_time);
void stop_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// 1 when there is nothing to fade (the caller stops the FX), 0 when the fade-out runs.
int fade_out_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
void restart_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
void compute_fx_speed(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// The channel's FX speed derived again by its owner (a speed master moved).
void rederive_fx_speed(EngineChannel& c);
// Every FX the playback drives takes its speed again (FX rate or pause changed).
void refresh_cue_fx_speeds(EnginePlayback& p);
int load_fx_step_values(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
struct FxStepPair {
    uint8_t value_a, value_b, kind_b;
};
FxStepPair fx_step_pair(const EngineChannel& c, uint32_t a, uint32_t b);
void advance_fx_phase(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint32_t delta, bool restart);
void hand_fx_to_next(EnginePlayback& p, EngineChannel& c, uint16_t ticks);
// A timed release of the FX owner: the FX goes over the same time to the next playback running an
// FX on an LTP channel, else fades out.
void fade_channel_fx_release(EnginePlayback& p, EngineChannel& c, uint16_t ticks);
// A reasserted playback takes the channel's FX back: its own FX slot's instance runs again,
// restarted from its first phase and faded in, or (without restart) on from where it stands.
void reassert_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, bool restart);
void fx_pause_at_boundary(EnginePlayback& p);
int fx_pause_reached(EnginePlayback& p);
// Period p (ms) stretched by a fader level f (0..256, 256 = unchanged).
uint32_t rate_curve(uint32_t period, uint32_t fader);

// The FX of a starting step's cue: slots taken, member channels made FX sources and started.
void start_step_fx(EnginePlayback& p, const Cue& cue);
// A record with an FX role let go: its slot left, and the FX handed on when p drove it.
void release_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// FX speed and size of the current cue following the fader (after a level change).
void apply_playback_fx_levels(EnginePlayback& p);
void apply_cue_fx_speed(EnginePlayback& p, FxInstance& fx);
void apply_cue_fx_size(EnginePlayback& p, FxInstance& fx);
// Command 26: the installed FX of a cue take an edited list's settings in place; the list goes back.
struct EngineCommand;
void engine_fx_list_update(const EngineCommand& c);
// A running cue replaced in place: FX that the edit left alone run on from the new copy, the
// others start; every channel so set gets phase 0x04.
void update_cue_fx(EnginePlayback& p, const Cue& new_cue);
// The FX of a replayed cue on the channels tracking still carries; 1 when any channel was taken.
int apply_tracked_fx(EnginePlayback& p, const Cue& cue);
// The record's FX slot runs an instance of this cue copy.
bool fx_slot_runs_cue(const EnginePlayback& p, const PlaybackChannel& rec, const Cue* copy);
// A channel whose FX restarts when its delay ends stays dark while the delay runs; once its fade
// has begun the mark goes.
void settle_fx_restart_mark(const PlaybackChannel& rec, EngineChannel& c);
// The FX role of a record that this step (or update) did not set: marked to be dropped, then,
// by the rules, kept with its FX stopped, faded out or dropped. False when the drop cleared the record.
struct EarlierFxRules {
    bool blocked;              // FX are blocked on this channel
    bool in_cue;               // the record is in the step's cue
    bool zero_old_fx;          // the step zeroes old FX
    bool zero_keeps_blocked;   // a blocked FX that cannot fade stays stopped rather than dropped
};
bool settle_earlier_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const EarlierFxRules& rules);
// An FX list the engine is done with goes back to the GUI side (event 139).
void release_fx_instance_list(void* list);
// A cue copy about to be freed: every channel and slot that runs one of its FX lets go of it.
void detach_cue_copy_fx(const Cue* copy);

}  // namespace engine
