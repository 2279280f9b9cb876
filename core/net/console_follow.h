#pragma once
// The stand-alone visualiser follows one console over the console links: it asks the console the
// operator chose to connect to it as a visualiser peer, keeps that link alive once a second, and
// takes only that console's link. Consoles that are merely heard are listed, never followed. The
// console it follows is the "Show data sync IP" (so trusted) while the link is open, 0 otherwise.
// Called on the visualiser's own heartbeat; the console program does not run it.
#include <cstdint>

// What the visualiser window chose: the console to follow (0 = none, network byte order), and whether the operator stopped following (a show loaded from a file, "Stop network
// sync").
extern uint32_t vis_chosen_console_ip;
extern bool vis_sync_stopped;

// The operator picked a console (0 = none): unless it is the one already linked, the sync starts
// again, every console link is dropped and the next pass asks the new console.
void vis_choose_console(uint32_t ip);

// 0 while the links are closed, 1 otherwise.
int follow_console_tick();
// The followed console's show has arrived and is loaded.
bool vis_console_show_synced();
void reset_console_follow();
