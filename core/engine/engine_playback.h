#pragma once
// The playback runtime on the engine thread: the engine's cue table, channel sources between
// playbacks, channel fades, cue-stack steps, the per-playback tick and the playback commands.
#include <cstdint>

#include "core/engine/engine_command.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_state.h"

namespace engine {

// ---- Engine cue table ----
constexpr uint16_t engine_cue_count = 5002;   // 0..5001, 5001 = the programmer's cue
constexpr uint16_t programmer_cue_number = 5001;
constexpr uint16_t engine_group_count = 5000;

struct EngineCueSlot {
    Cue* installed;
    Cue* replacement;
    EngineCueSlot* next;
    EngineCueSlot* previous;
    uint16_t flags;   // 0x1 idle list, 0x2 awaited, 0x4 drop when unused, 0x8 in-use list
    uint32_t wanted[7];
    uint32_t running[7];
    uint32_t held[7];
};
enum : uint16_t { cs_idle = 0x1, cs_awaited = 0x2, cs_drop_when_unused = 0x4, cs_in_use = 0x8 };

EngineCueSlot* engine_cue_slot(uint16_t cue);   // null above 5001
Cue* installed_engine_cue(uint16_t cue);
EngineGroupCopy* engine_group_copy(uint16_t group);

void reset_engine_cue_table();
void ref_engine_cue(EnginePlayback& p, uint16_t cue);
void mark_cue_running(EnginePlayback& p, uint16_t cue);
void unref_engine_cue(EnginePlayback& p, uint16_t cue);
void stop_running_cue(EnginePlayback& p, uint16_t cue);
void drop_engine_cue(EnginePlayback* p, uint16_t cue, bool also_want);
void cue_awaited(uint16_t cue);
void release_slot_cues(EnginePlayback& p);
int is_sole_cue_user(EnginePlayback& p, uint16_t cue);
void move_slot_cue_refs(EnginePlayback& from, EnginePlayback& to);
void release_cue_copy(Cue* copy);
// Engine reset: every copy goes back (events 138 and 135) and the table is emptied.
void release_all_engine_cues();

void engine_cue_copy(const EngineCommand& c);      // 13
void engine_cue_fx_update(const EngineCommand& c); // 26
void engine_reload_step_cues(const EngineCommand& c);   // 27
void engine_remove_cue(const EngineCommand& c);    // 32
void engine_group_copy_command(const EngineCommand& c);   // 50

// ---- Channel sources ----
void add_channel_source(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint8_t role);
void choose_winner(EngineChannel& c);
int source_slot_of(const EngineChannel& c, const EnginePlayback& p);   // -1 when none
uint16_t present_value(const EngineChannel& c);   // 8.8
uint32_t value_of_playback(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
uint32_t value_below(EnginePlayback& p, EngineChannel& c);
void hand_channel_to_next(EnginePlayback& p, EngineChannel& c);
void release_channel(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// The entry (cue or channel list) of P that now speaks for the channel sets its palette.
void refresh_live_palette(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// Takes a playback's record of a channel off its list, with no role left.
void clear_record(PlaybackChannel& rec);
int drop_level_role(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// Ends the record's FX role (and its mark 0x10), handing the FX on when P drove it; 1 when that
// left the record without roles and it was cleared.
int drop_fx_role(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
// The value (8.8) a level source of P starts from on an HTP channel.
uint32_t source_start_value(EnginePlayback& p, EngineChannel& c);
void fade_channel_release(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint16_t ticks);
// Every record of the playback let go now; its list ends empty.
void release_playback_channels(EnginePlayback& p);
// The record's playback stands before `other` in the active list.
bool stands_before(const EnginePlayback& p, const EnginePlayback* other);
void unlink_playback_channel(EnginePlayback& p, PlaybackChannel& rec);
// A playback's active list rebuilt in order while it is walked: the records kept go on.
struct ActiveListRebuild {
    PlaybackChannel* head = nullptr;
    PlaybackChannel** tail = &head;
    void keep(PlaybackChannel& r) {
        r.next = nullptr;
        *tail = &r;
        tail = &r.next;
    }
};

// ---- Channel fades ----
struct ChannelTimes {
    uint32_t delay, fade;
};
enum : uint8_t {
    fade_idle = 0x00,
    fade_running = 0x40,
    fade_delay_stored = 0x60,
    fade_done = 0x80,
    fade_stored_running = 0xa0,
};
inline uint8_t fade_phase(const PlaybackChannel& r) { return r.phase & 0xe0; }
inline void set_fade_phase(PlaybackChannel& r, uint8_t ph) { r.phase = uint8_t((r.phase & 0x1f) | ph); }

// The source slot a playback fades on this channel: the LTP owner's slot 0, or its HTP slot.
ChannelSource* fade_slot(EnginePlayback& p, EngineChannel& c);
uint16_t cue_entry_target(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const Cue& cue, uint32_t entry);
ChannelTimes channel_times(EnginePlayback& p, EngineChannel& c, const Cue* cue, uint32_t entry, uint16_t target,
                           uint16_t current);
// The times of the entries without times of their own in one step start. They depend on the
// playback, the cue and three things of the channel (its attribute class, whether it never fades,
// the direction of its fade), and neither playback nor cue changes during a step start, so each
// combination is worked out once, at its first entry.
struct StepClassTimes {
    uint32_t known = 0;   // bit k: times[k] is worked out
    ChannelTimes times[32];
};
// With `step_times`, inside a step start only.
void start_channel_fade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const Cue& cue, uint32_t entry,
                        StepClassTimes* step_times = nullptr);
void resume_channel_fade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, bool from_start);
// The step whose cue set a kept level, found walking the stack back from the current step; it
// becomes the channel's shown step, with that entry's palette and raw value.
void trace_channel_source_step(const EnginePlayback& p, const PlaybackChannel& rec, EngineChannel& c);
void pause_channel_fade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
void retime_channel_fade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
bool fade_channel_out(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
void zero_channel(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c);
void position_channel_in_xfade(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint16_t in_pos,
                               uint16_t out_pos);
// Moves a record to the entry's value with the class fade (no delay), or at once with `snap`.
void update_channel_target(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const Cue& cue, uint32_t entry,
                           bool snap);
void fade_channel_to(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint16_t ticks);
// Presets the LTP channels of a cue whose heads are dark; 1 when any moved or waits on its
// head's intensity.
int move_when_dark(EnginePlayback& p, const Cue& cue, uint16_t ticks);
int move_next_cue_when_dark(EnginePlayback& p, const Cue* cue, uint16_t ticks);
// A channel's value from entry `entry` of the slot's channel list: it jumps there (phase 0x80).
// The value a channel-list entry gives the channel under the playback's level (8.8).
// The entry of the channel list that gives rec's channel its value; the list's count when none.
uint32_t channel_list_index(const OverrideList* list, const PlaybackChannel& rec, const EngineChannel& c);
uint32_t list_entry_value(const EnginePlayback& p, const EngineChannel& c, const CueEntry& e);
void set_channel_from_list(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const OverrideList& list,
                           uint32_t entry);
uint8_t fine_value_lookup(const CueEntry* entries, uint32_t count, uint32_t from, uint32_t fine_channel);
// Delay and fade of the channel's attribute class from the chase block or the cue; `out` picks
// the intensity-out pair.
ChannelTimes class_times(const EnginePlayback& p, const EngineChannel& c, const Cue* cue, bool out);
// Saturating time scale by a rate (256 = unity).
uint32_t scale_by_rate(uint32_t ticks, uint16_t rate);

// ---- Steps ----
void compute_step_times(EnginePlayback& p);
void start_step(EnginePlayback& p);
// A step start over a cue of at least this many entries shares the entries' fade starts with the
// walk helpers (8192 unless set; tests lower it). Below that the hand-off, and the records it
// leaves in the helpers' caches for the rest of the step start, cost more than the helpers save:
// a hundred chases of 500 channels starting in one step took twice as long shared.
uint32_t step_start_share_threshold();
void set_step_start_share_threshold(uint32_t entries);
// "Move when dark" or a mark step: the dark channels of the next cue are preset now.
void preset_next_cue_when_dark(EnginePlayback& p);
void advance_step(EnginePlayback& p, bool keep);
void preload_linked_cues(EnginePlayback& p, uint16_t step);
void preload_step_cues(EnginePlayback& p, uint16_t step);
void release_cue_if_unused(EnginePlayback& p, uint16_t cue);
void reset_dark_start_values(EnginePlayback& p);
void set_next_step(EnginePlayback& p, uint16_t step);
void go_now(EnginePlayback& p);
// 1 when stored; 0 (nothing stored) for a countdown of 0 or an empty pool.
int schedule_step_event(EnginePlayback& p, uint16_t step, uint32_t ticks);
const CueStep* stack_step(const EnginePlayback& p, uint32_t step);   // null beyond the steps
uint16_t stack_step_count(const EnginePlayback& p);
// The first and second option words of the loaded stack (0 when none); read at every fade start.
inline uint32_t first_options(const EnginePlayback& p) { return p.stack ? p.stack->options.option_a : 0; }
inline uint32_t second_options(const EnginePlayback& p) { return p.stack ? p.stack->options.option_b : 0; }
// A channel that carries a pixel-map instance takes the FX size and speed of the playback's fader.
void apply_pixmap_fader(const EnginePlayback& p, const EngineChannel& c);

// ---- Per-playback tick ----
void tick_playback(EnginePlayback& p);
void post_step_status(EnginePlayback& p);
void post_step_fade_done(EnginePlayback& p, uint16_t step);
void post_dark_move_done(EnginePlayback& p, uint16_t step);

// ---- Slot lifecycle ----
void engine_load_playback(const EngineCommand& c);       // 10
void engine_activate_playback(const EngineCommand& c);   // 24
void engine_release_playback(const EngineCommand& c);    // 25
void engine_reset_playback(uint32_t slot);               // 16, 19
void engine_update_playback_stack(const EngineCommand& c);   // 18
void engine_move_playback(const EngineCommand& c);       // 52
void engine_reset(const EngineCommand& c);               // 1
void deactivate_playback(EnginePlayback& p);
void rewind_playback(EnginePlayback& p);
// Resets the slot, loads the copy and activates it again when it was active.
void reload_playback(EnginePlayback& p, EngineStack* stack_copy);
void release_playback_timed(EnginePlayback& p, uint16_t ticks);
void hold_playback(EnginePlayback& p, uint16_t ticks);
void renumber_active_playbacks();

// ---- Playback control ----
void engine_control_playback(const EngineCommand& c);    // 14
void engine_reassert_playback(const EngineCommand& c);   // 15
void engine_manual_crossfade(const EngineCommand& c);    // 31
void engine_set_rates(const EngineCommand& c);           // 42
void apply_playback_rates(EnginePlayback& p, uint16_t time_rate, uint16_t fx_rate);

}  // namespace engine
