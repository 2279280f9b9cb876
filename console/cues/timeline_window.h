#pragma once
// The TIMELINE window type (window 31): the init the program registers, its callbacks, its lock
// on a stack, and what the playbacks and the base task tell it.
#include <cstdint>

struct WindowCell;

void timeline_window_init(int id);
void timeline_set_view(int id, uint16_t view, int keep_labels);
void timeline_draw_title(int id);
int timeline_window_proc(int id, int message, uint16_t code, int parameter);
void timeline_soft_buttons(int id);
void timeline_legends(int id);
// The selected playback or the page changed: the lock goes.
void timeline_release_lock();
// A playback's step changed: the TRACKSHEET brings the stack's current step into view.
void timeline_follow_step(int id, uint16_t playback);
// Each base-task pass: marks window 31 dirty when the current step's position moved. 1 when it did.
int timeline_check_progress();
