#pragma once
// Service words typed on the command line and entered: lamp, colour, timecode and MIDI tests,
// input fed to the remote, serial, MIDI and show-control handlers, a ping and a broadcast.
#include <cstdint>

// 1 when the command line held a service command and it was carried out.
int run_service_command();
// n 1-4 selects a timecode test mode; any other value clears the test.
void run_timecode_test(int n);

struct ServiceCommandState {
    uint16_t service_lamp = 0, service_lamp_r = 0, service_lamp_g = 0;   // lit by "traviel", "wostrend", "gammerly"
    uint32_t service_lamp_counter = 0;   // the lamp "sulpick" lights next (0-70)
    char last_ping_address[160] = "";
    bool led_follow_keys = false;
};
extern ServiceCommandState service_commands;
