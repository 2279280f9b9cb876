#pragma once
// The windows the base task marks for redraw every fifth pass: both CUE STACK windows, MACRO
// while a macro runs, and any window whose owner says it shows values that change by themselves
// (SETUP's status, the traffic monitor following new traffic, NETWORK following the nodes).

// Asks whether window id (1-42) has changed by itself since the last pass; it is asked only
// while the window is open. A null check removes it.
using PassRefreshCheck = bool (*)();
void set_pass_refresh_check(int window, PassRefreshCheck check);

// The marks of one such pass; macro_running is what the macro stage reported. 0.
int mark_windows_dirty_for_pass(int macro_running);
