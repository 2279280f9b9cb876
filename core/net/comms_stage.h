#pragma once
// The base-task stage "comms check": once a second the link requests on UDP 4910, the request
// to the console this one follows, and the time-outs; on every pass the keep-alive to that
// console and the receive pass of every link.
#include <cstdint>

int comms_link_tick();
// The console whose show this one follows as a slave ("Show data sync type" Slave Control or
// Slave Prog with a "Show data sync IP"), or 0.
uint32_t followed_console_ip();
void reset_comms_stage();
