#pragma once
// The CUE STACK window type: the init the program registers for windows 14 and 26, and the
// window's callbacks.
#include <cstdint>

struct WindowCell;

// Fills the record of window 14 or 26 (window_types.h).
void cue_stack_window_init(int id);
void cue_stack_set_view(int id, uint16_t view, int quiet);
void cue_stack_draw_title(int id);
void cue_stack_item_text(int id, uint32_t item, WindowCell* cell);
// SET on the cell: the slot hands it to cue_stack_set_value.
int cue_stack_set_item(int id, uint32_t item);
int cue_stack_set_value(int id, uint32_t item);
// What a changed option of the shown stack sets off: 0 when its playback has to be activated
// again before the option takes effect.
int cue_stack_option_changed(int id, uint32_t option);
// REM of a step, after the operator confirms.
int cue_stack_remove_item(int id, uint32_t item);
// MOVE of the source row's step to the destination row (destinations in the first column act).
int cue_stack_move_item(int id, uint32_t destination, uint32_t source);
int cue_stack_window_proc(int id, int message, uint16_t code, int parameter);
// The choose that locked the window ended: the lock goes, soft button 203 offers CHOOSE again.
void cue_stack_window_end_choose(int id);
// The options view when on, else the cue list; relabels.
void cue_stack_window_show_options(int id, int on);
// A playback's step changed: windows 14 and 26 showing its stack follow it.
void cue_stack_windows_follow_step(uint16_t playback);
// One window of the two: with "Display Current Cue" on its cursor keeps up with the step.
void cue_stack_window_follow_step(int id, uint16_t playback);
// The step of window 14's stack with the cue id (1 and its index), or with exact 0 where the id
// would go (the step count for id 0); 0 when window 14 shows no cue list.
int cue_stack_window_find_step(float cue_id, uint32_t* index, int exact);
// Soft button 406 on a stack without timecode: a tap that sets the chase speed. 1 when set.
int cue_stack_tap(int id);
