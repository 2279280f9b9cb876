#pragma once
// The console's key macros: the base task's "macros" stage, the playback operations replayed
// steps call, the playbacks' and windows' events offered to recording, and the stacks' track slots.
void connect_key_macros_to_console();
