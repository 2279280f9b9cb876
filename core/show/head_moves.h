#pragma once
// Rearranging patched heads: moving a head to an address (moving aside what stands in the way),
// copying a head with its programming, copying programming between heads of one type, and the
// reference operations that carry one channel's entries in cues, stacks, FX and groups to another.
#include <cstdint>

struct Cue;
struct FxInstance;
struct OverrideList;
struct CueTimeEntry;
struct FxChannelEntry;

// 1 moved, 0 refused, or the pending answer of the confirmation for the caller to pass back.
int move_head_to_address(uint32_t from, uint32_t to, bool skip_confirmation);
// Moves the head of ch out of first-last; the new channel of ch, 0 when there is no room.
// A non-zero search_start restarts the search for room there.
uint32_t move_head_aside(uint32_t ch, uint32_t first, uint32_t last, uint32_t search_start = 0);
int move_head_parts(uint32_t head_start, uint32_t to);
int move_head_unit(uint32_t run_start, uint32_t to);
int copy_head_to_address(uint32_t from, uint32_t to);
int copy_head_programming(uint32_t source, uint32_t target, bool replace);

void copy_channel_slot(uint32_t from, uint32_t to);
// repoint: FX entries move to the target instead of being copied.
void copy_channel_references(uint32_t from, uint32_t to, bool repoint_fx, bool convert);
int copy_channel_in_cue(uint32_t from, uint32_t to, uint32_t cue);
int add_head_to_group(uint32_t ch, uint32_t group);
int copy_group_membership(uint32_t from, uint32_t to, uint32_t group);
int set_cue_channel(uint32_t ch, uint8_t value, uint16_t reference, const CueTimeEntry* time, uint32_t cue);
int copy_cue_channel(uint32_t from, uint32_t to, uint32_t cue, bool convert);
int set_channel_list_entry(uint32_t ch, uint8_t value, uint8_t flags, OverrideList** list);
int copy_channel_list_entry(uint32_t from, uint32_t to, OverrideList** list);
int set_fx_instance_channel(uint32_t ch, const FxChannelEntry* entry, FxInstance** instance);
int copy_fx_instance_channel(uint32_t from, uint32_t to, FxInstance** instance, bool repoint);
