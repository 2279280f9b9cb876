/*
 * Defines the fixed-size record in which commands reach the engine and events leave it, with the
 * helpers that pack values into its words. Small values share a word through pack16, low16 and
 * high16, and larger data travels as a pointer across two words. The type field tells the receiver
 * how to read args, so sender and handler must agree on the word positions.
 */
#pragma once
// The record that carries every engine command (GUI to engine) and every engine event (engine to GUI).
#include <cstdint>

namespace engine {

struct EngineCommand {
    uint16_t type = 0;   // command 1-59, event 128-148, 0 = no record
    uint16_t spare = 0;
    uint32_t tick = 0;   // engine_tick when taken (commands) or posted (events)
    uint32_t args[9] = {};
};
// Two 16-bit fields, the tick and nine argument words make 4 + 4 + 36 = 44 bytes; a new field has
// to be reflected here.
static_assert(sizeof(EngineCommand) == 44, "eleven 32-bit words");

// Two u16 arguments share one word, the first in the low half.
inline uint32_t pack16(uint32_t low, uint32_t high) { return (low & 0xffff) | (high << 16); }
inline uint16_t low16(uint32_t word) { return uint16_t(word & 0xffff); }
inline uint16_t high16(uint32_t word) { return uint16_t(word >> 16); }

// A pointer travels in two argument words (low half first): pointers are 64 bits wide here.
inline void put_pointer(EngineCommand& c, int word, const void* p) {
    // A pointer 0x0000000123456780 goes out as 0x23456780 and then 0x00000001. It uses word and
    // word + 1, so 7 is the last usable index.
    uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(p));
    c.args[word] = uint32_t(v);
    c.args[word + 1] = uint32_t(v >> 32);
}
// The type T is taken on trust from the caller, so it must match what was sent; two zero words
// give null.
template <typename T>
inline T* get_pointer(const EngineCommand& c, int word) {
    uint64_t v = uint64_t(c.args[word]) | (uint64_t(c.args[word + 1]) << 32);
    return reinterpret_cast<T*>(uintptr_t(v));
}

// Numbers are fixed by the messages themselves, so a new command takes a free value and existing
// ones keep theirs. Events start at 128, which keeps the two ranges apart.
enum CommandType : uint16_t {
    cmd_reset = 1,
    cmd_channel_patch = 2,
    cmd_channel_clear = 3,
    cmd_none4 = 4,
    cmd_input_watch = 5,
    cmd_curve = 6,
    cmd_remove_curve = 7,
    cmd_dimmer_curve = 8,
    cmd_remove_dimmer_curve = 9,
    cmd_load_playback = 10,
    cmd_playback_levels = 11,
    cmd_cue_copy = 13,
    cmd_playback_control = 14,
    cmd_playback_reassert = 15,
    cmd_reset_playback = 16,
    cmd_playback_channel_list = 17,
    cmd_stack_update = 18,
    cmd_reset_all_playbacks = 19,
    cmd_read_output = 21,
    cmd_read_input = 22,
    cmd_activate_playback = 24,
    cmd_release_playback = 25,
    cmd_cue_fx_update = 26,
    cmd_reload_step_cues = 27,
    cmd_settings_a = 28,
    cmd_release_channels = 29,
    cmd_channel_test_level = 30,
    cmd_manual_crossfade = 31,
    cmd_remove_cue = 32,
    cmd_read_channel_sources = 33,
    cmd_settings_b = 34,
    cmd_snapshot = 35,
    cmd_tracked_jump = 36,
    cmd_universe_config = 38,
    cmd_input_timestamp = 41,
    cmd_playback_rates = 42,
    cmd_audio_levels = 43,
    cmd_remote_solo = 44,
    cmd_dmx_test = 45,
    cmd_channel_links = 46,
    cmd_read_engine_values = 47,
    cmd_playback_time_offset = 48,
    cmd_channel_pairs = 49,
    cmd_group_copy = 50,
    cmd_programmer_capture = 51,
    cmd_move_playback = 52,
    cmd_channel_flags = 53,
    cmd_sync_universes = 54,
    cmd_step_range_lock = 55,
    cmd_palette_list = 56,
    cmd_vis_source = 57,
    cmd_channel_trace = 58,
    cmd_read_receiver_counters = 59,
};

enum EventType : uint16_t {
    ev_playback_status = 128,
    ev_levels_read = 129,
    ev_dmx_read = 130,
    ev_cue_needed = 132,
    ev_step_done = 133,
    ev_input_watch = 134,
    ev_free_block = 135,
    ev_step_changed = 136,
    ev_free_stack = 137,
    ev_free_cue = 138,
    ev_free_fx_list = 139,
    ev_channel_data = 140,
    ev_dmx_input_report = 141,
    ev_snapshot_done = 142,
    ev_picture_request = 144,
    ev_dmx_test_done = 145,
    ev_engine_values_read = 146,
    ev_playback_audio = 147,
    ev_receiver_counters_read = 148,
};

}  // namespace engine
