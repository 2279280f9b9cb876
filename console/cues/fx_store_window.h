#pragma once
// The FX window (24): the 1000 stored FX. It records the programmer's FX as an FX, applies an FX
// to the selected heads when touched, names, moves, copies and removes FX, and saves and loads
// FX libraries (.fxl) in the show folder.
#include <cstddef>
#include <cstdint>

struct WindowCell;

inline constexpr int fx_window_id = 24;

void fx_window_init(int id);
void fx_window_draw_title(int id);
void fx_window_item_text(int id, uint32_t item, WindowCell* cell);
int fx_window_proc(int id, int message, uint16_t code, int parameter);
// Records the programmer into the first free cue and FX n naming it ("Recorded FX %i"); 0 when
// n is taken, no cue is free or the recording failed.
int record_fx(uint16_t n);
int fx_window_record(int id, uint32_t item);
int fx_window_set(int id, uint32_t item);
int fx_window_move(int id, uint32_t destination, uint32_t source);
// 1 only when the whole FX was copied; a copy that cannot be finished is taken back.
int fx_window_copy(int id, uint32_t destination, uint32_t source);
int fx_window_remove(int id, uint32_t item);
int fx_window_select(int id, uint32_t item);
int fx_window_include(int id, uint32_t item);

// What FX f holds, in at most capacity - 1 characters: 1 when f is recorded, else 0.
int fx_contents_report(uint32_t f, char* text, size_t capacity);
