#pragma once
// Free numbers for new show objects, and the guards that refuse to remove a cue or a cue stack
// that something still uses.
#include <cstdint>

// The number each cue-stack and cue finder last returned (1 in a new show).
extern uint16_t last_stack_number;
extern uint16_t last_cue_number;

uint32_t find_free_grid_number(uint32_t start);
uint32_t find_free_page(uint32_t start);
uint32_t find_free_channel_run(uint32_t start, uint32_t n);
uint32_t find_free_cue_stack_number(uint32_t start);
uint32_t find_free_cue_number(uint32_t start);
uint32_t find_free_fx_number(uint32_t start);
uint32_t find_free_group_number(uint32_t start);

// The first exec grid cell whose first item of that kind names the object number (1-based): its
// grid and 0-based cell. False when none.
bool exec_grid_use(uint16_t kind, uint32_t number, uint32_t* grid, uint32_t* cell);

int remove_cue(uint32_t cue);
int remove_all_unused_cues();
// 1 when the stack exists and neither a page nor an execute grid holds it; says nothing.
int cue_stack_removable(uint32_t stack);
int remove_cue_stack(uint32_t stack, bool keep_cues);
int remove_all_unused_stacks();
int remove_playback_stack(uint32_t page, uint32_t playback);
int unassign_playback_stack(uint32_t page, uint32_t playback);
