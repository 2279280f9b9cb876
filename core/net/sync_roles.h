#pragma once
// The console's part in show and programmer sync, derived from "Show data sync type" and the
// multi-console state by derive_sync_role (core/net/master_slave.h): Master Prog is a master,
// Slave Prog and Slave Control are slaves, Master Control hands channels to its slaves, and
// Equal Prog is whatever the election made this console.
#include <cstdint>

// The multi-console link state: bit 0x2 the sync link is up, 0x4 synchronised, 0x10 a control
// link, 0x20 remote control was stopped.
extern uint32_t show_sync_flags;

// This console works another one: started as a remote or multi-window client, or remote
// control of another console is on.
bool is_remote_client();

bool sync_master();
bool sync_slave();
bool sync_control_master();
void set_sync_roles(bool master, bool slave, bool control_master);

// The stage "check multi prog": 1 while the show-sync link is up; a slave that was synchronised
// and has had no link for 20 s shows "Lost sync with Master".
int check_sync_link();
void reset_sync_watchdog();
