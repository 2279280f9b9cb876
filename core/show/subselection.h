#pragma once
// Which of the selected heads are active: single-head stepping, odd/even shares, pairs from both
// ends, element sub-selection and the typed sub-selection, with the SINGLE, NEXT HEAD, PREV HEAD,
// ALL, ODD/EVEN, PAIR and HIGHLIGHT keys that drive them. Heads left out carry SEL_EXCLUDED.
#include <cstdint>

struct ChannelSlot;

// start: begin or continue stepping one head at a time; clear: end it (ALL).
void set_head_stepping(int start);
void step_active_head_forward();
void step_active_head_backward();
void make_single_head_active(ChannelSlot* head);
void press_single_key();
void select_next_head();
void select_previous_head();
void reselect_whole_selection();

void step_odd_even(bool backward);
void apply_odd_even();
void step_pair(bool backward);
void set_highlight(int on);
void toggle_highlight();

int toggle_head_exclusion(uint32_t ch);
// The same for the n-th (0-based) selected head start that opens on no fine channel; 0 past the end.
int toggle_nth_selected_head_exclusion(uint32_t n);
// Toggles the exclusion of every selected head start but those opening on a fine channel.
void invert_subselection();
int subselect_heads_with_palette_level(int apply);
// Sub-selects heads by element; flags has count entries laid out like the element flags.
int subselect_elements(uint32_t count, const uint32_t* flags);
// The command line's text addresses selected heads by position and, after a point, elements.
int apply_typed_subselection();

// Whether the programmer takes a channel under the element sub-selection.
bool channel_in_element_selection(uint32_t ch);
bool channel_in_element_selection_fx(const ChannelSlot* s, bool include_other_elements);
