#pragma once
// Test stand-ins for the hooks the show data model calls up through: each counts its calls and
// keeps the last argument; the media-server client keeps its entries and answers from a node
// list the test fills; a confirmation is answered yes and its question kept. And a reader of what
// the show model queued for the engine, decoded from the engine's command queue.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/engine_channel_setup.h"

struct ShowLinkCalls {
    uint32_t send_remove_personality = 0;
    uint32_t last_removed_personality = 0;
    uint32_t send_capture_head_removed = 0;
    std::vector<uint32_t> capture_patched;  // the first channels of the heads sent to the Capture link
    uint32_t send_capture_select = 0;
    int32_t last_capture_select = 0;
    uint32_t link_media_server_heads = 0;
    uint32_t rebuild_osc_heads = 0;
    uint32_t mark_all_windows_dirty = 0;
    uint32_t mark_data_windows_dirty = 0;
    uint32_t mark_window_dirty = 0;
    uint32_t rdm_selection_handover = 0;
    uint32_t group_changed = 0;
    uint32_t send_remove_cue = 0;
    uint32_t send_remove_cue_stack = 0;
    uint32_t page_changed = 0;
    uint32_t cue_stack_changed = 0;
    uint32_t send_remove_grid = 0;
    uint32_t send_remove_layout_item = 0;
    uint32_t last_removed_item = 0;  // the id of the last item announced as removed
};
extern ShowLinkCalls show_link_calls;
void clear_show_link_calls();

struct GroupLinkCalls {
    uint32_t vis_update_group = 0;
    uint32_t vis_remove_group = 0;
    uint32_t send_remove_group = 0;
    uint32_t refresh_group_cue_stacks = 0;
    uint32_t refresh_group_fx_cues = 0;
    uint32_t retarget_fx_groups = 0;
    uint32_t last_group = 0;
    uint32_t last_removed_group = 0;
};
extern GroupLinkCalls group_link_calls;
void clear_group_link_calls();

struct ProgrammerCalls {
    uint32_t remove_channel_from_palettes = 0;
    uint32_t activate_head_attribute_group = 0;
    uint32_t send_parked_channels = 0;
    uint32_t suspend_patch_test = 0;
    uint32_t resume_patch_test = 0;
    uint32_t mark_playbacks_dirty = 0;
    uint32_t reload_playback_stack = 0;
    uint32_t copy_channel_in_palettes = 0;
    std::string levels_time_text;   // the command line when set_levels_from_command_line was called
    uint32_t levels_time_mask = 0;
};
extern ProgrammerCalls programmer_calls;
void clear_programmer_calls();

struct MediaServerEntryRequest {
    uint16_t type;
    std::string name;
    uint32_t count;
    uint32_t first_head;
    uint32_t option;
    int32_t index;  // the entry it filled
};
struct MediaServerSeamState {
    std::vector<MediaServerEntryRequest> entries;
    int32_t chosen_entry = -1;        // the entry the next registration fills, -1 the next free one
    std::vector<std::string> nodes;   // known network node names
    std::vector<uint32_t> node_addresses;
    bool answers = false;             // entries answer a connection check
    uint32_t refreshes = 0;
    uint32_t entry_address = 0;
    bool entry_enabled = false;
};
extern MediaServerSeamState media_server_seam;
void clear_media_server_seam();

// The last question asked for confirmation.
const char* last_confirm_question();

// Fills the show hooks (and the shell's window, playback and parked-channel hooks) with the
// recorders above, installs the engine's reader of the patch and empties every record. A head
// type loader the test installed stays.
void install_show_hook_recorder();
// Empties the show hooks and the shell's hooks again and drops whatever waits for the engine.
void remove_show_hook_recorder();

// One command the show model queued for the engine.
struct EnginePost {
    uint16_t command;                                       // engine::CommandType
    std::vector<engine::ChannelPatchRecord> records;        // channel patch (2)
    std::vector<uint32_t> cleared;                          // channel clear (3)
    std::vector<std::pair<uint32_t, uint32_t>> links;       // channel links (46), pairs (49)
    uint32_t argument = 0;                                  // the cue (32), curve (6, 8), group (50), channel (30)
    std::vector<uint16_t> levels;                           // curve points (6, 8); the level (30)
    std::vector<uint32_t> members;                          // group copy (50)
};
// The commands queued since the last clear, oldest first; the engine queue is emptied into the
// list and the blocks handed over are freed.
const std::deque<EnginePost>& recorded_engine_posts();
void clear_recorded_engine_posts();
