#pragma once
// The engine's own copies of cues, cue stacks and groups, made on the posting thread from the
// show's records. Each copy is one malloc block (record, then its arrays), so the engine's free
// path (a free hook, or std::free without one) releases all of it.
#include <cstdint>

#include "core/engine/engine_state.h"
#include "core/engine/cue_layout.h"

namespace engine {

// What a stack copy carries beyond the programmer's CueStack record.
struct EngineStackOptions {
    uint32_t option_a = 0;   // first option word
    uint32_t option_b = 0;   // second option word
    uint32_t summary = 0;    // 0x40 remote steps, 0x80 timecode steps, 0x1000 stack clock paused
    uint16_t release_time = 0;         // ticks
    uint16_t release_attributes = 0;   // 0x100 intensity, 0x200 position, 0x400 colour, 0x800 beam
    uint16_t function_code = 0;        // fader function
    uint16_t xfade_share = 256;        // chase crossfade, 256 = 100 %
    uint8_t repeat_type = 0;           // 0 normal, 1 bounce, 2 random
    uint8_t direction = 1;             // 1 forward
    uint16_t repeats = 0;
    // Sound control: band 0-14, threshold 0-255, level mode or beat divisor, envelope step.
    uint16_t audio_channel = 0;
    uint16_t audio_level = 0;
    uint16_t audio_parameter_1 = 0;
    uint16_t audio_parameter_2 = 0;
};

// First option word.
enum : uint32_t {
    so_go_jumps_out_of_loop = 0x400,
    so_halt_at_last_step = 0x2000,
    so_release_resets = 0x8000,
    so_skip_first_times = 0x80000,
    so_move_when_dark = 0x100000,
    so_recalculate_on_jumps = 0x200000,
    so_master_bits = 0x7000000,
};
// Second option word.
enum : uint32_t {
    so_all_ltp = 0x2,
    so_manual_xfade = 0x4,
    so_block_fx = 0x100,
    so_release_steps_one = 0x400,
    so_htp_always = 0x1000,
    so_fader_jumps_to_step = 0x4000000,
};
// Step flags.
enum : uint32_t {
    st_chase = 0x100,
    st_zero_old_fx = 0x200,
    st_release_old = 0x400,
    st_zero_old_htp = 0x1000,
    st_halts = 0x2000,
    st_follows_last = 0x4000,
    st_mark = 0x8000,
    st_timecode = 0x10000,
    st_schedule = 0x20000,
    st_remote = 0x40000,
    st_cue_only = 0x80000,
};

struct EngineStack {
    CueStack stack;   // steps and channel list point into the same block
    EngineStackOptions options;
    ChaseTiming chase;
};

// The options a stack copy carries, read from the show's record: its option words A and B and the
// summary of its steps' triggers, the release time and attributes. The record keeps the chase
// share, repeat settings and the fader function in words whose places are not yet fixed; those
// keep their defaults here and the caller fills them.
EngineStackOptions engine_stack_options(const CueStack& stack);

// Null when out of memory. Step texts are not copied (the engine never reads them); the runtime
// words of each step start at 0.
EngineStack* copy_stack_for_engine(const CueStack& stack, const EngineStackOptions& options);
// The FX list is not carried: FX instance copies travel by their own command.
Cue* copy_cue_for_engine(const Cue& cue);
// The show's group record lives beside a second cue layout still being merged, so the engine
// keeps its group copy in its own small record: number and member head channels.
struct EngineGroupCopy {
    uint16_t number;
    uint32_t member_count;
    uint32_t* members;
};
EngineGroupCopy* copy_group_for_engine(uint16_t number, const uint32_t* members, uint32_t member_count);

// Commands 10, 18, 13 and 50 with a fresh copy; 0 when nothing was posted (then nothing stays
// allocated). The start step applies unless the stack has "Release resets to first step".
int engine_post_load_stack(uint16_t slot, const CueStack* stack, const EngineStackOptions& options,
                           uint16_t priority, uint16_t start_step);
int engine_post_stack_update(uint16_t slot, const CueStack* stack, const EngineStackOptions& options,
                             uint16_t update_options);
int engine_post_cue_copy(uint16_t slot, const Cue* cue, uint16_t options);
int engine_post_group_copy(uint16_t number, const uint32_t* members, uint32_t member_count);

}  // namespace engine
