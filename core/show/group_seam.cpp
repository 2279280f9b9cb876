#include "core/show/group_seam.h"

#include <cstdio>

RecordOptions record_options{};
PatchWindowOptions patch_window_options{};
GroupLinkCalls group_link_calls{};

void clear_group_link_calls() { group_link_calls = GroupLinkCalls{}; }

void vis_update_group(uint32_t n) {
    ++group_link_calls.vis_update_group;
    group_link_calls.last_group = n;
}

void vis_remove_group(uint32_t n) {
    ++group_link_calls.vis_remove_group;
    group_link_calls.last_removed_group = n;
}

void send_remove_group(uint32_t n) {
    ++group_link_calls.send_remove_group;
    group_link_calls.last_removed_group = n;
}

void refresh_group_cue_stacks(uint32_t) { ++group_link_calls.refresh_group_cue_stacks; }
void refresh_group_fx_cues(uint32_t) { ++group_link_calls.refresh_group_fx_cues; }
void retarget_fx_group_entries(uint32_t, uint32_t) { ++group_link_calls.retarget_fx_groups; }



const char* gel_display_name(uint16_t gel) {
    static char text[8];
    std::snprintf(text, sizeof text, "%u", gel);
    return text;
}
