#pragma once
// COPY and REC on the steps of the CUE STACK window's cue list: steps copied within the stack,
// and the programmer recorded into a new step or merged into (or removed from) a step's cue.
#include <cstdint>

struct CueStack;

// The rows of one (destination, source) pair of a MOVE or COPY run on the cue list, corrected
// by what the run's earlier pairs shifted; null when the pair does not act (no stack shown, a
// destination outside the first column, a row outside the stack).
CueStack* cue_stack_pair_rows(int id, uint32_t destination, uint32_t source, uint32_t& from, uint32_t& to);
// COPY of the source row's step to a new step at the destination row (destinations in the first
// column act); later pairs of the same run follow the rows the earlier copies pushed down.
int cue_stack_copy_item(int id, uint32_t destination, uint32_t source);
// REC on an item: the programmer into the stack at the item's row.
int cue_stack_record_item(int id, uint32_t item);
// INC of the row's cue into the programmer, as it plays at that step.
int cue_stack_include_item(int id, uint32_t item);
// Record mode: the programmer becomes a new cue inserted at row with the cue id (0: one that
// fits); merge and remove modes change the cue of the step at row. 1 done, 0 refused.
int record_into_stack_step(CueStack* s, uint32_t row, float cue_id);
// REC with a step id typed on window id's command line: a new cue at that step, or the programmer
// merged into (removed from) the step's cue. Ends the command mode; 1 done, 0 refused.
int cue_stack_record_typed_step(int id);

// The step buttons, each on the row (or the step whose cue id is typed). GOTO and PRELOAD act on
// a stack loaded on the window's playback; MARK inserts a mark cue. 1 done, 0 refused.
int cue_stack_goto_cue(int id, uint32_t row);
int cue_stack_preload_cue(int id, uint32_t row);
int cue_stack_mark_cue(int id, uint32_t row);
// VIEW CUE: the CUE window shows the step's cue (its times view when asked) and opens.
int cue_stack_open_cue(int id, uint32_t row, int times_view);
// BLOCK, UNBLOCK and UNLINK over the chosen rows (or the cursor row).
int cue_stack_block_range(int id);
int cue_stack_unblock_range(int id);
int cue_stack_unlink_range(int id);
// COPY from this window onto a playback: the chosen steps (or the cursor's) go onto the stack of
// the playback on that page, linked, or as copies of their cues with an unlinked copy or a copy
// of selected heads; each new step keeps its text. 1 done (also with nothing to copy), 0 refused.
int copy_selected_cues_to_playback(uint16_t page, uint16_t p);
