#pragma once
// The console's part in show and programmer sync as "Show data sync type" sets it: Master Prog
// and Master Control are masters, Slave Prog and Slave Control are slaves; Master Control also
// hands channels to its slaves.
#include <cstdint>

// The slave's show-sync state: bit 0x2 the sync link is up, 0x4 synchronised.
extern uint32_t show_sync_flags;

bool sync_master();
bool sync_slave();
bool sync_control_master();

// The stage "check multi prog": 1 while the show-sync link is up; a slave that was synchronised
// and has had no link for 20 s shows "Lost sync with Master".
int check_sync_link();
void reset_sync_watchdog();
