#pragma once
// The one set of engine command builders. Each runs on the posting thread, copies what the
// engine needs into blocks of its own and queues one command; 1 when queued, 0 otherwise (then
// nothing stays allocated). Blocks come back through the event queue.
#include <cstdint>

#include "core/engine/engine_channel_setup.h"

namespace engine {

// What the builders read of the show's patch and camera settings; the show data model installs it.
struct EngineShowSource {
    // Fills the channel's patch record; false when the channel has no personality.
    bool (*channel_patch_record)(uint32_t channel, ChannelPatchRecord* out) = nullptr;
    uint32_t (*channel_count)() = nullptr;   // universes × 512 of the show
    bool (*camera_input_enabled)() = nullptr;
    uint8_t (*camera_flag)(uint32_t channel) = nullptr;
    void (*camera_words)(uint32_t words[4]) = nullptr;
    void (*set_camera_mask_status)(bool mask_sent) = nullptr;   // bit 0x10 of the camera status word
};
EngineShowSource& engine_show_source();

// Settings copies of commands 28 and 34, read from the setup options by the caller.
struct EngineSettingsValues {
    uint32_t debug_word, visualiser_word, return_to_defaults, timecode_jump_detect_frames;
    uint32_t own_ip, subnet_mask;   // first octet in the top byte
    uint32_t timecode_frame_type, timecode_continue_frames, timecode_backward_jumps;
    uint32_t output_mode, programmer_htp_mode, output_holdoff, stomp_mode, takeover_detect_time;
    uint32_t send_to_applications, htp_fx_mode, go_reasserts, takeover_mode;
};

struct UniverseWords {
    uint32_t flags;
    uint32_t mapping;
    uint32_t zone;
};

int engine_post_reset(uint32_t mode);
int engine_post_channel_range(uint32_t first, uint32_t count);
int engine_post_channel(uint32_t channel);
int engine_post_clear_channel_range(uint32_t first, uint32_t count);
int engine_post_input_watch(uint16_t watch, uint32_t count, uint32_t start, uint16_t threshold, uint16_t spare);
int engine_post_curve(uint16_t curve, const uint16_t* points, uint16_t point_count);
int engine_post_remove_curve(uint16_t curve);
int engine_post_dimmer_curve(uint16_t curve, const uint16_t* points, uint16_t point_count);
int engine_post_remove_dimmer_curve(uint16_t curve);
// Stack, cue, channel-list, FX-list and group copies are made by the show code and handed over.
int engine_post_load_playback(uint16_t slot, void* stack_copy, uint16_t priority, uint16_t start_step);
// function_level 0xffffffff: the slot keeps its own (slots without a stack).
int engine_post_playback_levels(uint16_t slot, uint16_t level, uint16_t solo, uint16_t level_b, uint32_t function_level);
// Option of command 13: the playback that alone runs the cue restarts its step from the new copy.
constexpr uint16_t cue_copy_restart = 0x10;
int engine_post_cue(uint16_t slot, uint16_t cue, uint16_t options, void* cue_copy);
int engine_post_playback_control(uint16_t slot, uint16_t step, uint16_t control, uint16_t go_time);
int engine_post_playback_reassert(uint16_t slot, uint16_t options);
int engine_post_reset_playback(uint16_t slot);
int engine_post_channel_list(uint16_t slot, void* list_copy);
int engine_post_cue_stack(uint16_t slot, void* stack_copy, uint16_t options);
int engine_post_reset_all_playbacks();
int engine_post_read_channel_levels(uint32_t first, uint32_t count, uint32_t request);
// count bytes of the DMX input frame (every universe) from the 0-based index first.
int engine_post_read_dmx_input(uint32_t first, uint32_t count, uint32_t request);
int engine_post_activate_playback(uint16_t slot, uint16_t level, uint16_t solo, uint16_t spare, uint16_t options,
                                  uint16_t level_b, uint16_t time_rate, uint16_t fx_rate, uint16_t priority,
                                  uint16_t go_time);
int engine_post_release_playback(uint16_t slot, uint16_t time, uint16_t options);
int engine_post_cue_to_playback(uint16_t slot, uint16_t cue, uint32_t fx_count, void* fx_list);
int engine_post_reload_step_cues(uint16_t slot, uint16_t first_step, uint16_t last_step);
int engine_post_settings(const EngineSettingsValues& values);
int engine_post_release_channels(uint32_t first, uint32_t count, uint32_t options);
int engine_post_channel_test_level(uint32_t channel, uint16_t level);
int engine_post_manual_crossfade(uint16_t slot, uint16_t in_position, uint16_t out_position);
int engine_post_remove_cue(uint16_t cue);
int engine_post_read_channel_sources(uint32_t first, uint32_t count, uint16_t mode, uint32_t request);
int engine_post_snapshot_request(uint16_t slot_filter, uint16_t options, uint16_t size);
int engine_post_playback_step(uint16_t slot, uint16_t step, uint16_t spare);
int engine_post_universe_config(uint32_t count, const UniverseWords* table);
int engine_post_input_timestamp(uint16_t universe, uint16_t value);
int engine_post_playback_rates(uint16_t slot, uint16_t time_rate, uint16_t options, uint16_t fx_rate);
int engine_post_audio_levels(uint16_t spare, uint16_t beats, const uint8_t levels[15]);
int engine_post_remote_solo(uint16_t on);
// Command 45: the input statistic or input check over indexes first .. end - 1 (DmxTestMode).
int engine_post_dmx_test_buffer(uint32_t first, uint32_t end, const uint8_t* buffer, uint32_t length, uint16_t mode,
                                uint32_t request = 0);
// Commands 46 and 49 (extra-address and virtual-dimmer links) are built by the show, which holds
// the slots they list (core/show/engine_post_seam.h).
int engine_post_read_engine_values(uint32_t first, uint32_t count, uint16_t options, uint32_t request);
int engine_post_playback_time_offset(uint16_t slot, uint32_t seconds, uint32_t hundredths);
int engine_post_group(uint16_t spare, void* group_copy);
int engine_post_programmer_capture(uint32_t first, uint32_t count, uint16_t mode);
int engine_post_move_playback(uint16_t source, uint16_t destination, uint16_t spare);
int engine_post_channel_flags(uint16_t spare);
// peer 0, or a sync address with the universes (from 0) to send it.
int engine_post_sync_universes(uint16_t spare, uint32_t peer, const bool* universe_synced, uint32_t universe_count);
int engine_post_step_range_lock(uint16_t slot, uint16_t options, uint16_t first, uint16_t last);
// (id, flags) pairs, already listed by the palette code; count 0 sends none.
int engine_post_palette_list(const uint16_t* pairs, uint32_t count);
int engine_post_vis_source(uint16_t source, uint16_t flags);
int engine_post_channel_trace(uint32_t channel, uint16_t source);
// Command 59: the Art-Net or sACN receivers' counters of every universe (ReceiverProtocol).
int engine_post_read_receiver_counters(uint16_t protocol, uint32_t request);

}  // namespace engine
