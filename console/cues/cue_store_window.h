#pragma once
// The CUE STORE window (16): the 5000 cues. It records the programmer into cues, names, moves,
// copies, removes and tests them, marks the console's special cues and removes unused cues; the
// line under the title tells where the cue under the cursor is used.
#include <cstddef>
#include <cstdint>

struct WindowCell;

inline constexpr int cue_store_window_id = 16;

void cue_store_window_init(int id);
void cue_store_draw_title(int id);
void cue_store_item_text(int id, uint32_t item, WindowCell* cell);
int cue_store_window_proc(int id, int message, uint16_t code, int parameter);
int cue_store_record(int id, uint32_t item);
int cue_store_set(int id, uint32_t item);
int cue_store_move(int id, uint32_t destination, uint32_t source);
int cue_store_copy(int id, uint32_t destination, uint32_t source);
int cue_store_remove(int id, uint32_t item);
int cue_store_select(int id, uint32_t item);
int cue_store_include(int id, uint32_t item);

// Where cue q is used, in at most capacity - 1 characters: 1 when q is recorded, else 0. A list of
// stacks stops once the text reaches capacity - 2 characters and then keeps its trailing comma.
int cue_usage_report(uint32_t q, char* text, size_t capacity);
