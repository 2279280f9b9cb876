#pragma once
// The operator's Enter on a window: one call of the window's item callback per selected item for
// the current command mode, in the order that keeps copies and moves from overwriting their source.
#include <cstdint>

#include "core/input/command_keys.h"

// command_mode bits the operations read
inline constexpr int mode_rec = mode_record;
inline constexpr int mode_8 = mode_window;
inline constexpr int mode_rem = mode_remove;
inline constexpr int mode_inc = mode_include;
inline constexpr int mode_destination_step = 0x200;
inline constexpr int mode_cursor_only = 0x400;

// 1, or -2 when a confirmation interrupted it (the next Enter resumes), or 0.
int apply_command_to_selection(int id, uint32_t key);
int window_item_operation(int id, uint32_t item, uint32_t destination);
// The window's includeItem for one item below its item count, the window then marked dirty. 1.
int window_include_item(int id, uint32_t item);

// The window a two-step COPY, MOVE or mode 8 took its items from (0: none).
int operation_source_window();
void set_operation_source_window(int id);
// A text an item callback leaves, shown as a comment (or an error) when the operation ends.
void set_window_operation_message(const char* text, bool error = false);
// What an earlier item of the running operation left there ("" for none).
const char* window_operation_message();

// The icon SET: "Select icon" and the file chooser in the window's own icon folder.
void open_icon_chooser(int id);
