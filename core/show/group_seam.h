#pragma once
// Calls the groups make into subsystems built elsewhere: the record options of the patch and
// record windows, the visualiser, the multi-console sync, the cue stacks and FX bound to a group,
// and the head icons. Each counts its calls and keeps the last group so tests can see them; the
// owning subsystem replaces the body when it lands.
#include <cstdint>

// Record options of the record window: the record mode (0 normal, 1 merge, 2 remove) and the
// COPY options UNLINKED and STATE.
struct RecordOptions {
    uint16_t record_mode = 0;
    bool copy_unlinked = false;
    bool copy_state = false;
};
extern RecordOptions record_options;

// Options of the patch window.
struct PatchWindowOptions {
    bool auto_head_type_groups = false;  // build the head-type groups when heads are patched
    uint16_t clone_type = 0;             // while cloning: 1 "Palettes", 2 "Cues", 4 "Split FX"
};
extern PatchWindowOptions patch_window_options;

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

void vis_update_group(uint32_t n);
void vis_remove_group(uint32_t n);
void send_remove_group(uint32_t n);
// Cue stacks whose playback is bound to group n re-read it.
void refresh_group_cue_stacks(uint32_t n);
// Cues whose FX work on group n re-read it (the first also re-posts the group to the engine).
void refresh_group_fx_cues(uint32_t n);
// Every FX instance of every cue that works on groups: entries of group from become to, and the
// cue is marked changed.
void retarget_fx_group_entries(uint32_t from, uint32_t to);



// The display name of a gel number; the gel table takes this over.
const char* gel_display_name(uint16_t gel);
