#pragma once
// Patch changes the engine must learn of. The show data model builds each command's payload
// from the slot table; handing it to the engine's command queue is the engine's business, so the
// hand-over goes through one hook. Until the engine installs its own, the posts are kept in a list
// that tests read.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

// One 40-byte channel record of engine command 2.
struct EngineChannelRecord {
    uint32_t channel;
    uint32_t patch_flags;
    uint16_t low_level;
    uint16_t high_level;
    uint16_t default_value;
    uint32_t extra_source;
    uint32_t curve;
    uint32_t pair_link;
    uint32_t fine_link;
    uint32_t intensity_channel;
    uint16_t attribute;
    uint16_t offset;
};

enum EngineCommandType : uint32_t {
    engine_command_channel_info = 2,
    engine_command_clear_channels = 3,
    engine_command_remove_cue = 32,
    engine_command_dimmer_curve = 33,
    engine_command_channel_links = 46,
    engine_command_vdim_links = 49,
    engine_command_group = 50,        // a copy of a group's members and name
    engine_command_patch = 60,        // the whole patch with the per-user block marks
};

struct EnginePost {
    uint32_t command;
    std::vector<EngineChannelRecord> channels;             // command 2 and the whole patch
    std::vector<uint32_t> cleared;                          // command 3
    std::vector<std::pair<uint32_t, uint32_t>> links;       // commands 46 and 49
    uint32_t argument = 0;                                  // command 32: the cue; 33: the curve number
    std::vector<uint16_t> levels{};                         // command 33: 256 output levels
    std::vector<uint32_t> members{};                        // command 50: the group's members
    char name[16] = {};                                     // command 50: the group's name
};

using EnginePostHook = void (*)(EnginePost&& post);
void set_engine_post_hook(EnginePostHook hook);

// Recording default.
const std::deque<EnginePost>& recorded_engine_posts();
void clear_recorded_engine_posts();

int engine_post_channel_range(uint32_t first, uint32_t count);
int engine_post_clear_channel_range(uint32_t first, uint32_t count);
int engine_post_channel_links(uint32_t first, uint32_t count);
int engine_post_vdim_links(uint32_t unused);
int send_patch_to_engine();
// Drops the engine's copy of a cue.
int engine_post_remove_cue(uint32_t cue);
// Hands the engine its own copy of a group (after an automatic grid was built); 0 for no group.
int engine_post_group(uint32_t group, uint32_t unused);
// Hands the engine its own copy of a dimmer curve.
int engine_post_dimmer_curve(uint32_t number, const uint16_t* levels);
