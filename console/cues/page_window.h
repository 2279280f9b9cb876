#pragma once
// The PAGE window (15): the 500 playback pages, each a cue stack per playback. Touching a page
// changes to it; the window preloads the page of the next change, names, moves, copies and clears
// pages, and saves or loads set lists.
#include <cstdint>

struct WindowCell;

inline constexpr int page_window_id = 15;

void page_window_init(int id);
void page_window_item_text(int id, uint32_t item, WindowCell* cell);
int page_window_proc(int id, int message, uint16_t code, int parameter);
int page_window_record(int id, uint32_t item);
int page_window_set(int id, uint32_t item);
// Onto an empty page only: "Destination page not empty" otherwise. Set lists move through it too.
int page_window_move(int id, uint32_t destination, uint32_t source);
int page_window_copy(int id, uint32_t destination, uint32_t source);
int page_window_remove(int id, uint32_t item);
int page_window_select(int id, uint32_t item);
// A page with a stack on any playback (a name alone does not count).
bool page_has_stacks(uint16_t page);
