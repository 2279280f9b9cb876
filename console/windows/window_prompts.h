#pragma once
// What a window asks the operator: the input its cursor item takes, the help on its topic, and
// the yes / no confirmation of an item operation.

// Opens the keyboard, select or file chooser dialog the window's item asks for; the generic
// keyboard entry when the window names none. 1.
int window_edit_prompt(int id);
// Opens help on the front window's topic; 0 when no window is open.
int window_help_topic();
// For item callbacks about to change something. 1 go on (confirmed, or never asked); -2 the
// question is open: the operation stops and repeats this item when the answer comes back as the
// window's Enter; 0 any answer but "Y". An id that is no console window stands for the front one.
int confirm_window_action(int id, const char* question);
