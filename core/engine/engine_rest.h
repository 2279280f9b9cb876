#pragma once
// Channels at rest: a plain channel whose one source stands still gives the same output byte
// every step, so the walk keeps that byte in a small table and skips the channel's record until
// something wakes it. Whatever changes what a channel's level is computed from, between two
// walks, wakes it: the channel itself, every channel of a playback, or all channels at once.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/engine/engine_state.h"

namespace engine {

// Blocks of the live list that the walk passes by while all their channels rest.
constexpr uint32_t rest_block_shift = 6;
constexpr uint32_t rest_block_size = 1u << rest_block_shift;
constexpr size_t rest_block_count(uint32_t positions) { return (size_t(positions) >> rest_block_shift) + 1; }
// Flags are set by wakes on the walk helpers' fade starts too, so they are written as atomics.
inline uint8_t rest_block_flag(uint32_t block) {
    return std::atomic_ref<uint8_t>(es.rest_blocks[block]).load(std::memory_order_relaxed);
}
inline void set_rest_block_flag(uint32_t block, uint8_t awake) {
    std::atomic_ref<uint8_t>(es.rest_blocks[block]).store(awake, std::memory_order_relaxed);
}
// The block of a list position gets walked again (a channel there woke or moved in). A flag
// line holds many blocks and is read by every walk thread, so a flag already set is not written.
inline void wake_list_position(uint32_t position) {
    if (es.rest_blocks && rest_block_flag(position >> rest_block_shift) == 0)
        set_rest_block_flag(position >> rest_block_shift, 1);
}

// The channel's next walk computes it again (a record of the preview array has no rest mark).
inline void wake_channel(const EngineChannel& c) {
    const EngineChannel* base = es.live_channels;
    if (es.rest_marks && &c >= base && &c <= base + es.channel_count) {
        // A channel without a mark is awake and its block is walked, so a fading channel, woken
        // at each fade start, writes nothing and leaves the lines shared with the walk threads.
        uint32_t& mark = es.rest_marks[&c - base];
        if (mark == 0) return;
        mark = 0;
        if (c.flags2() & f2_active) wake_list_position(c.active_position);
    }
}
inline void wake_channel_number(uint32_t number) {
    if (es.rest_marks && number <= es.channel_count) wake_channel(es.live_channels[number]);
}
// Every channel the playback holds.
void wake_playback_channels(const EnginePlayback& p);
// Wakes a playback's channels before and after an action on it: the channels it lets go and
// the ones it takes.
struct PlaybackWake {
    const EnginePlayback& p;
    explicit PlaybackWake(const EnginePlayback& playback) : p(playback) { wake_playback_channels(p); }
    ~PlaybackWake() { wake_playback_channels(p); }
    PlaybackWake(const PlaybackWake&) = delete;
    PlaybackWake& operator=(const PlaybackWake&) = delete;
};
// Every channel: after a command, a master or solo change, or anything reaching many channels.
void wake_all_channels();

// The walk's side: a resting channel's output byte, or -1 when the channel is awake.
inline int resting_byte(const uint32_t* marks, uint32_t tag, uint32_t number) {
    const uint32_t m = marks[number];
    return (m & ~0xffu) == tag ? int(m & 0xff) : -1;
}
// The mark tag of the current rest epoch.
inline uint32_t rest_tag() { return es.rest_epoch << 8; }
// True when a channel just computed may rest: plain, one source that stands still (or an LTP
// channel whose first source does), no fine channel to write.
bool can_rest(const EngineChannel& c);
inline void put_to_rest(uint32_t* marks, uint32_t tag, uint32_t number, uint8_t byte) { marks[number] = tag | byte; }

// A check for tests: every resting channel is computed on a copy of its record, and a resting
// channel that would now give another byte, or should not rest, stops the program
// with the channel's number. On when CORVANE_CHECK_RESTING is set in the environment.
bool resting_check_enabled();
void set_resting_check(bool on);
void check_resting_channels(const ActiveList& list, const uint8_t* out);
// Before a walk that passes blocks at rest by: a channel awake in such a block stops the program.
void check_blocks_at_rest(const ActiveList& list);

}  // namespace engine
