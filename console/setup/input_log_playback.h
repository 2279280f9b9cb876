#pragma once
// Replays the operator input of a console log's input trace lines ("tick,type,a,b,c" in hex) at
// the recorded pace, each pause at most max_gap engine ticks, so a reported problem can be
// reproduced on the bench. GUI thread; the base task's "log play" stage runs it.
#include <cstdint>

// 1 when started; 0 while another replay runs or when the file cannot be opened.
int replay_log_file(const char* path, int unused, int max_gap);
// The base-task stage: runs every event that has fallen due.
int run_log_playback();
bool log_playback_running();
