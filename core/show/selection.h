#pragma once
// The selected heads, in selection order, threaded through the slots (selected_head_list.first/last
// in channel_slots.h), with the state of stepping, odd/even, pairs, highlight, element
// sub-selection and group selection.
#include <cstddef>
#include <cstdint>

struct ChannelSlot;
struct Cue;

constexpr uint32_t element_flag_count = 512;

struct SelectionState {
    uint16_t stepping_active;
    ChannelSlot* stepped_head;
    ChannelSlot* last_stepped_head;
    uint16_t odd_even_index;
    uint16_t odd_even_modulus;
    uint16_t odd_even_resume;
    uint16_t odd_even_block;
    uint16_t odd_even_by_group;
    uint16_t pair_index;
    uint16_t highlight_state;
    uint32_t element_subselection[element_flag_count];
    uint32_t element_subselection_active;
    uint16_t selection_order_state;
    uint16_t group_selection_active;
    uint16_t selected_group;
    uint16_t group_order_counter;
    ChannelSlot* last_selected_head;
    uint16_t last_selected_type;
    uint16_t selection_changed;
    uint16_t selection_programmed;
};
extern SelectionState selection_state;

// Group selection remembered by the programmer when it was last cleared.
struct LastClearGroupSelection {
    bool group_selection_active;
    uint16_t selected_group;
};
extern LastClearGroupSelection last_clear_group_selection;

int select_head(uint32_t ch);
void deselect_head(uint32_t ch);
int deselect_all_heads();
int toggle_head_selection(uint32_t ch);
int select_head_by_number(uint32_t n);
int deselect_head_by_number(uint32_t n);
int reselect_head_by_number(uint32_t n);
int select_head_or_number(uint32_t ch);
int select_group(uint32_t n);
uint32_t add_group_to_selection(uint32_t n, bool add, bool mark);
void select_next_group();
void select_previous_group();
int select_cue_heads(const Cue* cue, int flag);
void select_programmer_heads();
int select_heads_of_same_type();
void select_single_head(uint32_t ch);
int select_next_head_of_type();
int select_previous_head_of_type();
void reselect_last_selection();
int select_heads_using_palette(int16_t id);
void select_heads_at_level(uint8_t level, bool exact);
int select_heads_at_level_command();
// Re-selects the selected heads in head-number order.
int sort_selection_by_head_number();
// Re-selects the selected heads in channel order. Returns 1.
int sort_selection_by_channel();

uint32_t first_selected_channel();
ChannelSlot* first_selected_slot();
uint32_t count_selected_heads();
ChannelSlot* nth_selected_head(uint32_t n);
// The excluded mark on every channel of the n-th selected head (from 0) goes on or off with the
// head's own. 0 when there is no such head.
int toggle_selected_head_excluded(uint32_t n);
size_t format_selection_title(char* buffer, size_t size);

int save_selection_state();
int restore_selection_state();
// Between a save and its restore: windows then wait for the real selection before they redraw.
bool head_selection_saved();

bool multiple_selection_continues();
bool head_select_is_additive();
int select_head_and_update(uint32_t ch, bool additive);
int select_heads_and_update(const uint32_t* channels, uint32_t count, bool additive);
int deselect_head_and_update(uint32_t ch);
int deselect_heads_and_update(const uint32_t* channels, uint32_t count);
int deselect_all_and_update();
int select_only_head(uint32_t ch);
int move_heads_to_selection_end(const uint32_t* channels, uint32_t count);

// Stepping and sub-selection (set_head_stepping, channel_in_element_selection, ...).
#include "core/show/subselection.h"
