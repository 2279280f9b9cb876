#pragma once
// The stand-alone visualiser follows one console over the console links: it asks the console the
// operator chose (or, with no choice, the first console it heard; a net session's master rather
// than the slaves, which never save their show for a fetch) to connect to it as a
// visualiser peer, keeps that link alive once a second, and takes only that console's link. A
// choice not heard within 6 s of trying, past the window's firewall hint, is forgotten when another
// console is heard. The console it follows is the "Show data
// sync IP" (so trusted) while the link is open, 0 otherwise.
// Called on the visualiser's own heartbeat; the console program does not run it.
#include <cstdint>

// What the visualiser window chose: the console to follow (0 = none, network byte order), and whether the operator stopped following (a show loaded from a file, "Stop network
// sync").
extern uint32_t requested_console_ip;
extern bool sync_off;

// Every console the operator chose, the followed one first (0 = unused; network byte order). In
// multi-console mode the operator chooses up to four, each may take a console slot; outside it
// the list holds the followed console alone.
constexpr int vis_chosen_console_limit = 4;
extern uint32_t vis_chosen_consoles[vis_chosen_console_limit];
bool vis_console_is_chosen(uint32_t ip);

// The operator picked a console (0 = none): unless it is the one already linked, the sync starts
// again, every console link is dropped and the next pass asks the new console.
void vis_choose_console(uint32_t ip);

// The console the follower asks for a link now: the chosen one, else the first console heard; for
// a session's slave or disabled console, the master of its session when that is heard.
uint32_t vis_follow_target();
// 0 while the links are closed, 1 otherwise.
int follow_console_tick();
// Any open link is a console (not another visualiser).
bool vis_console_link_open();
// This console is in sync with its master: the followed console's show has arrived and is loaded.
bool vis_in_sync_with_master();
// In sync over a console link that is still open.
bool vis_console_show_synced();
void reset_console_follow();
