#pragma once
// Everything the engine thread owns: channel records, playback slots, buffers, curve tables,
// settings copies and the universe table copy. Only the engine thread touches it once running.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct Cue;
struct FxInstance;

namespace engine {

constexpr uint32_t max_universes = 200;
constexpr uint32_t universe_size = 512;
constexpr uint32_t max_channels = max_universes * universe_size;   // 102400
constexpr int playback_slot_count = 209;
constexpr int source_slot_count = 10;
constexpr int fx_slots_per_playback = 256;
constexpr int step_event_pool_size = 200;
constexpr int shape_count = 50;
constexpr int dimmer_curve_count = 17;
constexpr int input_watch_count = 8;
constexpr int input_watch_pairs = 192;
constexpr int pixmap_instance_count = 20;
constexpr uint32_t camera_block_count = max_channels / 32;

// Slot roles.
constexpr int slot_parked_floor = 202;
constexpr int slot_programmer = 203;
constexpr int slot_parked_replace = 204;
constexpr int slot_preview_programmer = 208;

// Channel patch flags (`flags`).
enum : uint32_t {
    ch_intensity = 0x1,
    ch_ltp = 0x2,
    ch_16bit = 0x4,
    ch_level_not_stored = 0x8,
    ch_inverted = 0x100,
    ch_from_input = 0x400,
    ch_input_htp_merge = 0x800,
    ch_curve = 0x1000,
    ch_never_fades = 0x8000,
    ch_pixmap_a = 0x10000,
    ch_output_zero = 0x40000,
    ch_extra_link = 0x80000,
    ch_scaled_by_input = 0x100000,
    ch_pixmap_b = 0x200000,
    ch_follows = 0x4000000,
    ch_fixed_level = 0x8000000,
    ch_intensity_as_ltp = 0x20000000,
};

// Engine state flags (`flags2`).
enum : uint16_t {
    f2_unheld = 0x1,
    f2_active = 0x4,
    f2_xfade = 0x8,
    f2_pixmap_mix = 0x30,
    f2_pixmap_instance = 0x40,
    f2_live_offset = 0x80,
    f2_one_shot_a = 0x100,
    f2_one_shot_b = 0x200,
    f2_following = 0x400,
    f2_fx_restart = 0x800,   // the FX restarts or re-fades when the channel's delay ends
};

struct EnginePlayback;

struct FxLayer {
    uint8_t step_levels[15];
    uint8_t step_shapes[15];
    uint16_t base;
    uint16_t current_step;
    uint16_t duty_choices;
    uint16_t count;
    uint32_t speed;
    uint32_t phase;
    uint32_t steps;
    uint8_t direction;
    int32_t amplitude;
    uint16_t duty;
    uint16_t options;
    uint16_t ratio;
    uint16_t link_word;
    uint16_t next_step;
    int32_t fade_increment;
    int32_t fade_level;
};

struct ChannelSource {
    uint32_t value;       // 16.8 channel value
    int32_t increment;    // added every step
    uint16_t counter;     // steps left of the running fade phase
    EnginePlayback* playback;
};

// The fields the fading walk reads and writes, packed side by side for every channel: a fading
// channel's step touches its lane entry only, and the walk visits the entries of neighbouring
// channels in one line. The records keep the rest; a record's lane is reached through its
// accessors (EngineChannel::lane).
struct ChannelLane {
    ChannelSource first_source;
    uint32_t flags;
    uint32_t timing_mode;
    uint16_t flags2;
    uint16_t scaler;
    uint16_t source_count;
    uint16_t level, level_copy;
    uint16_t low_limit, high_limit;
    uint16_t pixmap_grid;
    uint8_t link_state;   // which of the record's link fields are set (refresh_link_state)
};

// A record starts on a 128-byte pair of lines and a fade start's fields share its first line;
// the other sources, links and FX follow.
struct alignas(128) EngineChannel {
    uint32_t active_position;   // index in the active channel list while flags2 has 0x4
    uint16_t home;   // value in the low byte, 0x100 when a default exists
    uint16_t curve;
    uint16_t winner;
    uint16_t pixmap_accumulator;

    uint32_t stored_fade, stored_target;
    uint16_t curve_ticks;
    uint16_t palette_ref;
    uint32_t raw_value;
    uint16_t last_step;
    ChannelSource more_sources[source_slot_count - 1];   // source slots 1 and up

    uint32_t channel;
    uint32_t link_channel;
    uint32_t fine_channel;
    uint32_t follow_channel;
    uint32_t dark_channel;
    uint32_t partner_channel;   // scales this channel's level (the channel pairs)
    // The patch's axis link: a 16-bit fine channel names itself, a swapped pan or tilt its
    // counterpart. It only puts the channel on the linked list; it scales nothing.
    uint32_t axis_channel;
    EnginePlayback* fx_owner;
    uint16_t head_offset, attribute;
    uint16_t master_size, fx_rate_scaler, master_size_target;
    int32_t master_size_increment;
    int32_t fx_value;
    uint16_t fx_size, fx_size_target;
    int32_t fx_size_step;
    void* owner_fx;
    int32_t xfade_increment;
    int32_t xfade_pos;
    FxLayer fx_layer[2];   // the running FX and the one fading out
    uint16_t output_words[3];
    uint32_t fx_table_offset;   // first step-table word of the channel's member row
    uint32_t fx_member_index;   // the channel's position among a group FX's channels

    // This record's entry of its array's lane; a record outside both arrays (a copy) has the
    // one detached entry (EngineState::detached_lane).
    inline ChannelLane& lane();
    inline const ChannelLane& lane() const;

    uint32_t& flags() { return lane().flags; }
    uint32_t flags() const { return lane().flags; }
    uint32_t& timing_mode() { return lane().timing_mode; }
    uint32_t timing_mode() const { return lane().timing_mode; }
    uint16_t& flags2() { return lane().flags2; }
    uint16_t flags2() const { return lane().flags2; }
    uint16_t& scaler() { return lane().scaler; }
    uint16_t scaler() const { return lane().scaler; }
    uint16_t& source_count() { return lane().source_count; }
    uint16_t source_count() const { return lane().source_count; }
    uint16_t& level() { return lane().level; }
    uint16_t level() const { return lane().level; }
    uint16_t& level_copy() { return lane().level_copy; }
    uint16_t level_copy() const { return lane().level_copy; }
    uint16_t& low_limit() { return lane().low_limit; }
    uint16_t low_limit() const { return lane().low_limit; }
    uint16_t& high_limit() { return lane().high_limit; }
    uint16_t high_limit() const { return lane().high_limit; }
    uint16_t& pixmap_grid() { return lane().pixmap_grid; }
    uint16_t pixmap_grid() const { return lane().pixmap_grid; }
    uint8_t& link_state() { return lane().link_state; }
    uint8_t link_state() const { return lane().link_state; }

    // Source slot i (0 .. source_slot_count - 1).
    ChannelSource& source(int i) { return i == 0 ? lane().first_source : more_sources[i - 1]; }
    const ChannelSource& source(int i) const { return i == 0 ? lane().first_source : more_sources[i - 1]; }
};
static_assert(offsetof(EngineChannel, last_step) < 64, "fade start fields beyond the first line");

enum : uint8_t {
    link_state_linked = 0x1,     // a link, follow or partner channel is set
    link_state_fx_owner = 0x2,   // fx_owner is set
};
// Every change of link_channel, follow_channel, partner_channel or fx_owner is followed by this.
void refresh_link_state(EngineChannel& c);
void set_channel_fx_owner(EngineChannel& c, EnginePlayback* owner);

struct TimedStepEvent {
    TimedStepEvent* next;
    uint16_t step;
    uint32_t countdown;
};

struct FxSlot {
    FxSlot* next;
    uint16_t cue;              // the engine cue whose FX it runs
    ::FxInstance* instance;    // that cue's FX instance (the engine's copy)
    uint32_t number;           // its index
    uint32_t users;            // channel records using it
};

// 24 bytes: a playback's array holds one for every channel of the console.
struct PlaybackChannel {
    PlaybackChannel* next;
    uint16_t start_value, target_value;
    uint32_t entry_index;
    uint32_t fx_row;
    uint16_t fx_slot;   // the playback's FX slot (0 .. 255), no_fx_slot when none
    uint8_t phase;
    uint8_t owner;   // 0x02 level source, 0x04 channel-list value, 0x08 FX source, ...
};
static_assert(sizeof(PlaybackChannel) == 24, "playback channel records grew");

struct EngineStack;

// The chase timing block a stack copy carries; the playback keeps its own copy while loaded.
struct ChaseTiming {
    uint32_t speed_ms;
    uint16_t delays[5];   // HTP in, HTP out, colour, beam, position (ticks)
    uint16_t fades[5];
    uint16_t xfade_ticks;   // derived: crossfade time of one chase step
    uint16_t xfade_share;   // 256 = 100 %
    uint8_t repeat_type;    // 0 normal, 1 bounce, 2 random
    uint8_t running;
    uint8_t direction;      // 1 forward, otherwise backward
    uint16_t repeats;
};

struct EnginePlayback {
    EnginePlayback* next;   // active playback list
    uint32_t start_tick;
    uint16_t priority;
    uint16_t level;   // 0..256
    uint32_t flags;
    EngineStack* stack;   // the engine's copy of the cue stack, null when nothing is loaded
    uint32_t stack_first_options;   // its first options word (0x8000000 exempt from solo)
    int16_t solo;
    uint16_t slot_index;
    uint32_t status_word;
    uint16_t list_position;
    uint16_t level_b;
    uint16_t requested_level, requested_level_b;
    uint16_t audio_envelope;
    uint16_t function_level;
    uint16_t pending_level, pending_solo, pending_level_b;
    uint32_t pending_function_level;
    uint16_t cue_number;
    ::Cue* cue_data;   // the installed copy the current step runs; null when missing
    uint16_t step;
    uint32_t step_flags;
    uint32_t clock_start_s, clock_start_cs;
    uint32_t clock_offset_s, clock_offset_cs;
    uint16_t range_first, range_last;
    uint16_t step_fade_ticks;
    uint16_t step_ticks;   // 255 holds a manual crossfade step
    uint32_t go_tick;
    uint32_t dark_move_deadline;
    uint16_t step_remaining;
    uint16_t release_countdown;
    uint16_t next_step, next_cue;
    uint16_t time_rate, fx_rate;
    uint16_t go_time;
    uint16_t chase_fraction;
    uint32_t fx_pause_window[4];
    TimedStepEvent* timed_events;
    ChaseTiming chase;
    int32_t repeats_left;
    uint32_t tc_last, tc_next;
    uint32_t tc_range_low, tc_range_high;
    uint16_t tc_jump_count;
    FxSlot* fx_free;
    FxSlot* fx_active;
    FxSlot fx_slots[fx_slots_per_playback];
    int16_t track_pending;
    uint16_t track_target, track_cursor;
    int16_t track_fx, track_htp, track_snap;
    int16_t pending_go_state;
    uint16_t pending_go_step;
    int16_t track_all;
    PlaybackChannel* channels;   // channel count + 1 records, indexed by channel
    PlaybackChannel* active_channels;
};

// Run state bits of EnginePlayback::flags.
enum : uint32_t {
    pb_active = 0x4,
    pb_running = 0x8,
    pb_loaded = 0x20,
    pb_waiting_cue = 0x40,
    pb_halted = 0x80,
    pb_go_received = 0x100,
    pb_first_chase_untimed = 0x200,
    pb_keep_running = 0x400,
    pb_range_lock = 0x800,
    pb_block_fx = 0x2000,
    pb_stop_after_step = 0x4000,
    pb_held = 0x8000,
    pb_snap_intensity = 0x20000,
    pb_report_ownership = 0x80000,
    pb_jumped = 0x100000,
    pb_take_htp = 0x200000,
    pb_fx_paused = 0x400000,
    pb_fx_pause_pending = 0x1000000,
    pb_timed_go = 0x2000000,
};

// Playback flag bits read by the level computation.
enum : uint32_t {
    pb_all_ltp = 0x1000,
    pb_htp_always = 0x10000,
    pb_levels_changed = 0x800000,
    pb_reset_mark = 0x80000000,
};

struct PixelMapWork;

// Pixel-map instance slots keyed by channel; the per-pixel buffers belong to the renderer. An FX
// copy's instance is its grid control block (new_grid_control): the record, then width x height
// words each of image A, image B and the volume state.
struct PixelMapInstance {
    uint32_t key;
    uint16_t number;
    uint16_t slot;   // an FX copy's: the playback playing it
    uint16_t scalers[4];
    int32_t position, step, grid;
    PixelMapInstance* render_next;
    uint32_t control;   // an FX copy's control channel, 0 when none
    uint16_t image_columns, image_rows;
    uint32_t* image_a;
    uint32_t* image_b;
    uint32_t* volume_state;
    ::FxInstance* fx;     // the FX copy the block belongs to
    PixelMapWork* work;   // the renderer's working record while the FX plays (engine thread)
};

struct EngineChannelBuffers {
    uint32_t camera_mask_length;       // 800
    uint32_t camera_addresses[4];      // 801-804
    uint8_t* camera_mask;              // 805, null when none
    uint8_t* preview_sent;             // 806
    uint8_t* preview_output;           // 807
    uint8_t* last_sent;                // 808
    uint8_t* camera_values;            // 809
    uint8_t* dmx_input;                // 810
    uint8_t* output;                   // 811
    TimedStepEvent* step_event_free;   // 812
};

struct EngineSettings {
    uint32_t debug_word;
    uint32_t visualiser_word;   // 0x8: curves 15 and 16 are not applied
    uint32_t return_to_defaults;
    uint32_t timecode_jump_detect_ticks;
    uint32_t own_ip;            // first octet in the top byte
    uint32_t subnet_mask;
    uint32_t output_mode;
    uint32_t programmer_htp_mode;
    uint32_t output_holdoff;
    uint32_t stomp_mode;
    uint32_t takeover_detect_ticks;
    uint32_t send_to_applications;
    uint32_t htp_fx_mode;
    uint32_t go_reasserts;
    uint32_t takeover_mode;
};

struct InputWatch {
    uint16_t armed;
    uint16_t threshold;
    uint16_t first_channel;
    uint16_t count;
    uint16_t spare;
};

struct ChannelPair {
    uint32_t channel;
    uint32_t value;
};

struct ActiveList {
    uint32_t* channels;
    uint32_t count;
};

struct EngineState {
    uint32_t universe_capacity;   // fixed by the first engine_init
    uint32_t universe_count;
    uint32_t channel_count;

    EngineChannel* live_channels;
    EngineChannel* preview_channels;
    ChannelLane* live_lane;      // indexed like live_channels
    ChannelLane* preview_lane;   // indexed like preview_channels
    ChannelLane detached_lane;   // the lane of a record outside both arrays
    EngineChannel* current;          // the array engine code works on
    // The active channel lists: the channel numbers to compute each step, in no fixed order
    // (a channel leaving takes the last one's place), so the walk never chases pointers.
    ActiveList live_active;
    ActiveList preview_active;
    bool active_list_changed;
    // Rest marks of the live channels, indexed by channel: the rest epoch in the top 24 bits
    // and the output byte below (engine_rest.h). Bumping the epoch wakes every channel.
    uint32_t* rest_marks;
    uint32_t rest_epoch;
    // One flag for each block of rest_block_size positions of the live list: 0 when every
    // channel there rests with its byte standing in the output frame, so the walk passes the
    // block by. A wake sets its channel's block.
    uint8_t* rest_blocks;
    uint32_t walked_epoch;    // the rest epoch of the last live walk
    bool frame_overwritten;   // something besides the walk wrote the output frame since then

    EnginePlayback* engine_playback_slots;   // playback_slot_count
    EnginePlayback* active_playbacks;
    uint16_t solo_count;
    uint16_t remote_solo;

    EngineChannelBuffers engine_channel_buffers;
    uint8_t* preview_work_frame;
    uint8_t camera_block_flags[camera_block_count];
    uint16_t universe_used[max_universes];
    uint32_t* linked_channels;
    uint32_t linked_count;
    ChannelPair* channel_pairs;
    uint32_t channel_pair_count;
    bool pairs_pending;

    TimedStepEvent step_event_pool[step_event_pool_size];
    uint16_t shapes[shape_count][256];
    uint16_t shape_present[shape_count];
    uint16_t dimmer_curves[dimmer_curve_count][256];
    uint16_t dimmer_curve_present[dimmer_curve_count];
    uint16_t log_table[256];

    EngineSettings settings;
    uint32_t timecode_frame_type;
    uint32_t timecode_continue_ticks;
    uint32_t timecode_backward_mode;
    uint32_t vis_mode;
    uint32_t vis_flags;
    uint16_t* palette_list;
    uint32_t palette_count;

    uint32_t universe_flags[max_universes];   // bit 31 output, 0x20000000 input, protocol bits
    uint32_t universe_mapping[max_universes];
    uint32_t universe_zone[max_universes];
    uint32_t output_change_tick[max_universes];
    uint32_t takeover_stamp[max_universes];
    uint32_t input_seen_stamp[max_universes];
    uint32_t input_loss_reported[max_universes];   // tick of the last input-loss event; 0 = none since input

    uint32_t sync_peer;
    uint16_t sync_universe[max_universes];

    // Output dispatch pass state.
    uint16_t pass_state[max_universes];
    uint16_t repeat[max_universes];

    // Universe modes.
    uint16_t test_counter;
    uint8_t test_pattern[universe_size];
    uint8_t loopback_errors[4][universe_size];
    bool loopback_errors_held;

    InputWatch watches[input_watch_count];
    uint8_t watch_pairs[input_watch_pairs][2];    // last value, changed
    uint8_t watch_report[input_watch_pairs][2];   // the copy the console reads after event 134

    PixelMapInstance pixmap_live[pixmap_instance_count];
    PixelMapInstance pixmap_preview[pixmap_instance_count];
    PixelMapInstance* render_list;

    // Tick state.
    bool tick_running;
    uint32_t tick_call_count;
    int32_t steps_per_tick;
    int64_t catchup_last_seconds;
    uint16_t remote_trigger_this_tick;
    int32_t current_timecode;
    uint32_t last_frame_tick;
    int32_t sim_start_second, sim_start_hundredth, sim_base;
    bool ownership_changed;
    uint32_t step_random;

    struct {
        uint8_t samples[1000];
        uint16_t position;
        uint32_t channel;
        uint16_t source_output;
    } channel_trace;
};

extern EngineState& es;

// The lane entry of a record of the live or preview array sits at the record's index; the
// record's place gives the index, so no record field is read for it.
inline ChannelLane& EngineChannel::lane() {
    const uintptr_t at = reinterpret_cast<uintptr_t>(this);
    const uintptr_t span = (uintptr_t(es.universe_capacity) * universe_size + 1) * sizeof(EngineChannel);
    const uintptr_t live = reinterpret_cast<uintptr_t>(es.live_channels);
    if (at - live < span) return es.live_lane[(at - live) / sizeof(EngineChannel)];
    const uintptr_t preview = reinterpret_cast<uintptr_t>(es.preview_channels);
    if (preview && at - preview < span) return es.preview_lane[(at - preview) / sizeof(EngineChannel)];
    return es.detached_lane;
}
inline const ChannelLane& EngineChannel::lane() const { return const_cast<EngineChannel*>(this)->lane(); }

// Set before the first engine_init: how many universes the frame buffers hold (1..200).
void set_engine_universe_capacity(uint32_t universes);
bool engine_is_ready();

void engine_init();
void alloc_preview_channels();
void alloc_playback_channel_nodes(int slot);
void reset_engine_playback(int slot);
void build_engine_tables();
void init_engine_channel(EngineChannel& c, uint32_t number);

// Settings and universe table commands (28, 34, 38), visualiser source (57), palette list (56).
struct EngineCommand;
void apply_engine_settings(const EngineCommand& cmd);
void apply_output_settings(const EngineCommand& cmd);
void apply_universe_config(const EngineCommand& cmd);
void set_vis_source(const EngineCommand& cmd);
void set_palette_list(const EngineCommand& cmd);

// Receiving threads: DMX input seen on a universe (u from 0), and its data.
void report_dmx_input_universe(uint32_t u, uint32_t sender);
int report_dmx_input_data(uint32_t u, const uint8_t* data);
void note_dmx_input_seen(uint32_t u);
void reset_universe_input_stamps();

// Pixel-map instance slots.
int claim_pixmap_instance(uint32_t channel);
void release_pixmap_instance(uint32_t channel);
void reset_pixmap_instances();
void insert_pixmap_instance(PixelMapInstance* record);
void remove_pixmap_instance(PixelMapInstance* record);
// A pixel-map head's playback fader: the FX speed (a) and size (b) it gives the instance whose key
// is channel - 33 (256 = normal); the speed scales its effects and movies.
enum : int { pixmap_scaler_speed = 0, pixmap_scaler_size = 1 };
void set_pixmap_instance_size_a(uint32_t channel, uint16_t value);
void set_pixmap_instance_size_b(uint32_t channel, uint16_t value);

// Hands a block back to the GUI side (event 135).
void post_engine_free(void* block);
void post_engine_block_event(uint16_t type, void* block);

// Allocation that ends the program with a logged reason when it fails.
void* engine_alloc_zeroed(size_t bytes, const char* what);

// The channel record n of the current array, null when n is 0 or beyond the channel count.
inline EngineChannel* channel_at(uint32_t n) {
    return (n >= 1 && n <= es.channel_count) ? &es.current[n] : nullptr;
}
// The number of channel record c, taken from its place in the live or preview array so hot loops
// never load the record's cold `channel` field; a record outside both arrays answers its field.
inline uint32_t channel_number(const EngineChannel& c) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(&c);
    const uintptr_t records = uintptr_t(es.universe_capacity) * universe_size + 1;
    for (const EngineChannel* base : {es.live_channels, es.preview_channels}) {
        const uintptr_t b = reinterpret_cast<uintptr_t>(base);
        if (base && at >= b && at < b + records * sizeof(EngineChannel))
            return uint32_t((at - b) / sizeof(EngineChannel));
    }
    return c.channel;
}
inline ActiveList& current_active_list() {
    return es.current == es.preview_channels && es.preview_channels ? es.preview_active : es.live_active;
}
// The output bytes the current array writes to: the output frame, or the preview output.
uint8_t* current_output();

// Bytes of engine state allocated (for the benchmark's report), and of those the bytes backed by
// memory now: the playback channel arrays are mapped whole but get pages only where used.
size_t engine_state_bytes();
size_t engine_state_resident_bytes();

}  // namespace engine
