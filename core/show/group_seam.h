#pragma once
// What the groups use of subsystems above the show model: the options of the record and patch
// windows (plain state until those windows are built), and the visualiser, the show-data sync and
// the cue stacks and FX bound to a group, reached through the show hooks (core/show/show_hooks.h).
#include <cstdint>

// Record options of the record window: the record mode (0 normal, 1 merge, 2 remove) and the
// COPY option STATE. COPY's UNLINKED is the pending copy's own flag (command_state), which the
// COPY key takes from the setup option and the record window's button turns over.
struct RecordOptions {
    uint16_t record_mode = 0;
    bool copy_state = false;
};
extern RecordOptions record_options;

// Options of the patch window.
struct PatchWindowOptions {
    uint16_t clone_type = 0;             // while cloning: 1 "Palettes", 2 "Cues", 4 "Split FX"
    // Automatic palettes of new heads: 1 All, 2 Group, 4 Int, 8 Pos, 0x10 Col, 0x20 Gobo, 0x40 Rot,
    // 0x80 Shut, 0x100 Iris, 0x200 Zoom; 0 none.
    uint16_t auto_palettes = 0;
};
extern PatchWindowOptions patch_window_options;
// "All" or "Group" of the automatic options also builds the head-type groups of patched heads.
inline bool auto_head_type_groups_on() { return (patch_window_options.auto_palettes & 0x3) != 0; }

void vis_update_group(uint32_t n);
void vis_remove_group(uint32_t n);
int send_remove_group(uint32_t n);
// Cue stacks whose playback is bound to group n re-read it.
void refresh_group_cue_stacks(uint32_t n);
// Cues whose FX work on group n re-read it (the first also re-posts the group to the engine).
void refresh_group_fx_cues(uint32_t n);
// Every FX instance of every cue that works on groups: entries of group from become to, and the
// cue is marked changed.
void retarget_fx_group_entries(uint32_t from, uint32_t to);
