#pragma once
// The console's key macros: the base task's "macros" stage, the playback operations replayed
// steps call, the timecode they follow and the stacks' track slots.
void connect_key_macros_to_console();
