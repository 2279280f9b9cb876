#pragma once
// The GROUP window (5): the 5000 groups of heads and, in a second view, the heads themselves.
// Touching a group or a head selects it; the window records the selection as a group, names,
// moves, copies and removes groups, and drives selection tools from its soft buttons.
#include <cstdint>

struct WindowCell;

inline constexpr int group_window_id = 5;

void group_window_init(int id);
void group_window_draw_title(int id);
void group_window_item_text(int id, uint32_t item, WindowCell* cell);
int group_window_proc(int id, int message, uint16_t code, int parameter);
int group_window_record(int id, uint32_t item);
int group_window_set(int id, uint32_t item);
int group_window_move(int id, uint32_t destination, uint32_t source);
int group_window_copy(int id, uint32_t destination, uint32_t source);
int group_window_remove(int id, uint32_t item);
int group_window_select(int id, uint32_t item);
int group_window_include(int id, uint32_t item);
void group_window_set_view(int id, uint16_t view, int keep_labels);

// 1 while the GROUP window shows its groups (copies that take groups chosen there ask).
int group_window_shows_groups();
// ADD FX (group_or_zero_size 0) and ADD GROUP FX / ADD FX 0 SIZE (SHIFT) of the GROUP and FX
// windows: the programmer window's FX add, for the selected heads or groups. 0 after the error.
int add_fx_in_prog_info(bool group_or_zero_size);
// The typed numbers select heads (heads non-zero) or groups.
int select_typed_heads_or_groups(int heads);
