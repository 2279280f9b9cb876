#pragma once
// The console's part in show and programmer sync as "Show data sync type" sets it: Master Prog
// and Master Control are masters, Slave Prog and Slave Control are slaves; Master Control also
// hands channels to its slaves.
bool sync_master();
bool sync_slave();
bool sync_control_master();
