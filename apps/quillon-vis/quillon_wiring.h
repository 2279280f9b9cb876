#pragma once
// What quillon-vis connects of the layers below. It has no engine of its own: its rooms decode the
// frames it receives from consoles (Art-Net, and the visualiser DMX link with its direct input and
// combined multi-console frame), read every tick; it follows one console over the console links
// and loads that console's show.
#include <cstdint>

void connect_quillon_program();
// The marker file "extendedlogging" in the data folder turns the core's extended logging on. Read
// once, after the log is open.
void quillon_read_logging_marker();
// The network identity of the program: the interface picked automatically at start-up.
void quillon_vis_network_init();
// The operator's pick in the settings' interface list (network byte order): false when it is the
// interface in use already.
bool use_quillon_interface(uint32_t address, uint32_t mask);
// One heartbeat pass of the program: the network tick, the rooms follow the show (no GUI-tick
// throttling here), then the console link to the followed console and the fetch of its show take
// their step.
int quillon_vis_base_task();
// The network part of a pass: the Art-Net input (the console hellos among it) and the other
// protocols' inputs are drained, the keep-alive sent and the DMX link read.
void quillon_vis_tick();
// The setup options at their start values, before the status file restores the stored ones.
void quillon_reset_options();
// After the status file: the icon list read anew from the show's icons folder, and the media
// server table emptied.
void quillon_start_icons_and_media_servers();
// The request every console answers with its hello: sent once at start-up.
void quillon_start_discovery();
// At start-up: the head index as it stands, then the library's pack expanded into the heads
// folder on the library worker (which indexes it again), as the console does.
void quillon_start_head_library();
// At quit: the library worker is stopped, a show fetch still running is waited for, and the
// console links are closed.
void quillon_close_links();
// Heartbeat passes since start.
uint32_t quillon_pass_count();
