/*
 * Forwards each group call to the matching function in the show hooks and does nothing while that
 * hook is unset, when the call that returns a result gives 0. The two option records start with
 * their default values.
 */
#include "core/show/group_seam.h"

#include <cstdio>

#include "core/show/show_hooks.h"

RecordOptions record_options{};
PatchWindowOptions patch_window_options{};

void vis_update_group(uint32_t n) {
    if (auto f = show_hooks().vis_update_group) f(n);
}
void vis_remove_group(uint32_t n) {
    if (auto f = show_hooks().vis_remove_group) f(n);
}
int send_remove_group(uint32_t n) {
    auto f = show_hooks().send_remove_group;
    return f ? f(n) : 0;
}
void refresh_group_cue_stacks(uint32_t n) {
    if (auto f = show_hooks().refresh_group_cue_stacks) f(n);
}
void refresh_group_fx_cues(uint32_t n) {
    if (auto f = show_hooks().refresh_group_fx_cues) f(n);
}
void retarget_fx_group_entries(uint32_t from, uint32_t to) {
    if (auto f = show_hooks().retarget_fx_group_entries) f(from, to);
}
