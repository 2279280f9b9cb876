#pragma once
// What quillon-vis connects of the layers below. It has no engine of its own: its rooms will
// decode the frames it receives from the network, whose receivers are not connected yet, so the
// visualiser's frame reader stays empty and the rooms show the patch and layout at rest.
void connect_quillon_program();
// One tick of the program: the rooms follow the show (no GUI-tick throttling here).
int quillon_tick();
