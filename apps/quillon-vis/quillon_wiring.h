#pragma once
// What quillon-vis connects of the layers below. It has no engine of its own: its rooms decode the
// frames it receives from consoles over the visualiser DMX link (direct input and the combined
// multi-console frame), read every tick.
#include <cstdint>

void connect_quillon_program();
// The network identity of the program: the interface picked automatically at start-up.
void choose_quillon_interface();
// One tick of the program: the link is drained, then the rooms follow the show (no GUI-tick
// throttling here).
int quillon_tick();
// Heartbeat passes since start.
uint32_t quillon_pass_count();
