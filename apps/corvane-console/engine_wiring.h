#pragma once
// Connects the engine and the network senders to the console shell's start-up, shut-down and
// base task.
void connect_engine_to_console();
