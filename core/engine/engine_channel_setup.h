#pragma once
// The engine's copy of the patch: channel patch and clear, links, pairs, curves, camera mask,
// input watches and sync universes.
#include <cstdint>

#include "core/engine/engine_command.h"

namespace engine {

struct ChannelPatchRecord {
    uint32_t channel;
    uint32_t flags;
    uint16_t low_limit;
    uint16_t high_limit;
    uint16_t home;   // 0x100 set when a home value exists, the value in the low byte
    uint16_t curve;
    uint32_t link_channel;
    uint32_t axis_channel;
    uint32_t fine_channel;
    uint32_t intensity_channel;
    uint16_t attribute;
    uint16_t head_offset;
};

// A curve copy as it travels with commands 6 and 8.
struct CurveCopy {
    uint16_t point_count;
    uint16_t points[256];
};

void apply_channel_patch(const EngineCommand& cmd);
void apply_channel_clear(const EngineCommand& cmd);
void apply_input_watch(const EngineCommand& cmd);
void apply_curve(const EngineCommand& cmd, bool dimmer);
void remove_curve(const EngineCommand& cmd, bool dimmer);
void apply_release_channels(const EngineCommand& cmd);
void apply_channel_test_level(const EngineCommand& cmd);
void apply_channel_links(const EngineCommand& cmd);
void store_channel_pairs(const EngineCommand& cmd);
void apply_camera_mask_command(const EngineCommand& cmd);
void apply_sync_universes(const EngineCommand& cmd);

void rebuild_channel_index();
void refresh_channel_output(uint32_t channel);
void apply_channel_pairs();

}  // namespace engine
