#pragma once
// The console's input: the input ring drained in the base task, the key handlers' timers, and the
// key handlers' calls into the playbacks, the fader surface and the windows.
void connect_input_to_console();
