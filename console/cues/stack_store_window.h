#pragma once
// The CUE STACK STORE window (13): the 2000 cue stacks. It records the programmer as a new step,
// merges it into a stack's cues or takes it out of them, names, moves, copies, removes and tests
// stacks, appends a cue chosen in CUE STORE and removes unused stacks; the line under the title
// tells where the stack under the cursor is used.
#include <cstddef>
#include <cstdint>

struct WindowCell;

inline constexpr int stack_store_window_id = 13;

void cue_stack_store_window_init(int id);
void cue_stack_store_draw_title(int id);
void cue_stack_store_item_text(int id, uint32_t item, WindowCell* cell);
int cue_stack_store_window_proc(int id, int message, uint16_t code, int parameter);
int cue_stack_store_record(int id, uint32_t item);
int cue_stack_store_set(int id, uint32_t item);
int cue_stack_store_move(int id, uint32_t destination, uint32_t source);
int cue_stack_store_copy(int id, uint32_t destination, uint32_t source);
int cue_stack_store_remove(int id, uint32_t item);
int cue_stack_store_select(int id, uint32_t item);
int cue_stack_store_include(int id, uint32_t item);

// Where stack s is used, in at most capacity - 1 characters: 1 when s is recorded, else 0. A list
// of playbacks stops once the text reaches capacity - 9 characters and keeps its trailing comma.
int cue_stack_usage_report(uint32_t s, char* text, size_t capacity);
