#pragma once
// The programmer's, the playbacks' and the show model's copies of the setup options they read
// (programmer_options, playback_options, console_settings, palette_options) and of the crossfade master's position,
// taken again from the setup table once a base-task pass, so that a change made
// in SETUP, by a loaded show or by a remote counts from the next pass on. GUI thread.

void take_console_options();
