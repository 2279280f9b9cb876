#pragma once
// The cells of an EXECUTE page: label, name, style letters or picture, state or colour, and the
// border and size flags that join neighbouring cells into faders, clocks and link blocks. The
// same state is read without a window by the remote pages.
#include <cstddef>
#include <cstdint>
#include <string>

struct ExecGrid;
struct ExecGridItem;
struct WindowCell;

// WindowCell.paint_flags (border) bits.
inline constexpr uint16_t exec_border_top = 0x1, exec_border_bottom = 0x2, exec_border_left = 0x4,
                          exec_border_right = 0x8, exec_border_double = 0x80, exec_border_triple = 0x100,
                          exec_border_fader_below = 0x200, exec_border_encoder = 0x1000;
// WindowCell.cell_flags bits of an exec cell.
inline constexpr uint16_t exec_cell_execute = 0x4000, exec_cell_colour = 0x8000;

// itemText of windows 27, 39 and 40.
void execute_item_text(int id, uint32_t item, WindowCell* cell);
// The EXECUTE-view cell without label, letters, clocks or pictures (remote pages); 0 without grid.
int exec_item_cell(int id, uint32_t page, uint32_t cell, WindowCell* out);
// A playback key's legend of an occupied cell: its state without colour and the item's name.
int exec_item_cell_with_name(int id, uint32_t page, uint32_t cell, WindowCell* out, char* name, size_t size);
// The per-type state, level, texts and link borders of an occupied cell.
int exec_item_cell_state(int id, uint32_t page, uint32_t cell, WindowCell* out, bool coloured);
// The colour word of an item: its colour index's, else its type's.
uint32_t exec_item_colour(const ExecGridItem& item);

// A picture name kept in a show (wallpaper, button bitmap) as a path in the data folder: only a
// relative path whose every part is a plain name (no "..", no root, no backslash). Empty when not.
std::string exec_data_file_path(const char* stored);
// True when the stored name resolves as above and the file (or built-in resource) exists.
bool exec_data_file_exists(const char* stored);
