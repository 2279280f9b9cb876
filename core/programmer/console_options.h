#pragma once
// The programmer's and the playbacks' copies of the setup options they read (programmer_options,
// playback_options), taken again from the setup table once a base-task pass, so that a change made
// in SETUP, by a loaded show or by a remote counts from the next pass on. GUI thread.

void take_console_options();
