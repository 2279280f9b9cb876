#pragma once
// The group table: groups 1 to 5000, each a named list of head start channels in member order,
// recorded from the selection, copied, moved, deleted, and built automatically per head type.
#include <cstdint>

#include "core/show/show_records.h"

struct Personality;

constexpr uint32_t max_groups = 5000;
extern Group* group_table[max_groups + 1];

// Group n, or null for an empty slot or a number outside 1-5000.
Group* group_at(uint32_t n);
// Whether the head start is a member; the search starts where the last hit was found.
bool group_has_member(const Group* group, uint32_t head_start);
// Frees every group.
void clear_group_table();

// Questions about the selected groups.
int group_is_selected(uint32_t n);
int group_contains_channel(uint32_t n, uint32_t ch);
uint32_t count_selected_groups();
uint32_t nth_selected_group(uint32_t k);
uint32_t group_selection_position(uint32_t n);
int head_position_in_selected_groups(uint32_t ch, uint32_t* position, uint32_t* count);
uint32_t find_selected_group_of_head(uint32_t ch);

int recount_group_vdim_entries(uint32_t n);
// Recounts every group's virtual-dimmer entries after the links changed.
void recount_all_groups_vdim_entries();

// Recording and editing; 1 on success, 0 when refused or nothing was done.
int record_group_from_selection(uint32_t n);
int update_group_from_selection(uint32_t n);
int delete_group(uint32_t n);
int copy_group(uint32_t source, uint32_t destination);
int move_group(uint32_t source, uint32_t destination);
int record_named_group(const char* name);

// Automatic groups.
int build_head_type_group(Personality* type, const char* name, bool with_elements);
int build_type_groups(Personality* type);
int create_head_type_groups(Personality* type);
int create_all_head_type_groups();

constexpr uint32_t auto_groups_dimmers = 0x1;
constexpr uint32_t auto_groups_head_types = 0x2;
constexpr uint32_t auto_groups_element_heads = 0x4;
constexpr uint32_t auto_groups_element_numbers = 0x8;
int generate_auto_groups(uint32_t bits);
