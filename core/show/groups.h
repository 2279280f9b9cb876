#pragma once
// The group table: groups 1 to 5000, each a list of head start channels in member order.
#include <cstdint>

#include "core/show/show_records.h"

constexpr uint32_t max_groups = 5000;
extern Group* group_table[max_groups + 1];

// Group n, or null for an empty slot or a number outside 1-5000.
Group* group_at(uint32_t n);
// Recounts every group's virtual-dimmer entries after the links changed.
void recount_all_groups_vdim_entries();
// Whether the head start is a member; the search starts where the last hit was found.
bool group_has_member(const Group* group, uint32_t head_start);
// Frees every group.
void clear_group_table();
