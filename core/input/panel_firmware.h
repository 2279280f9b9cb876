#pragma once
// Firmware of the USB panels, wings and modules: a check that the device's loader answers, and an
// upgrade that checks the file against the device, then drives the loader through erase, program
// and verify, one step a second, each step reported on the command line.
#include <cstdint>

int check_panel_firmware(int row);
// force: the board-code check is skipped, and an absent device is upgraded when it next comes up
// in its loader.
int start_panel_firmware_upgrade(int row, const char* file, bool force);
// One step of the row's upgrade or check; nothing before its next step is due.
void step_panel_firmware_upgrade(int row);
// Straight to the device, past the queue of bytes waiting; the count written.
int write_panel_firmware(int row, const uint8_t* bytes, int n);
// A device came up in its loader: a forced upgrade waiting for this row starts; true when it did.
bool start_forced_firmware_upgrade(int row);
// The row's transfer ends: state 0 and the buffer freed.
void release_panel_firmware(int row);
// The board test window's raw bytes: hex numbers split by anything else, sent and shown as
// "Sent <bytes>" only while board-test mode is on. The bytes sent.
int send_panel_hex_string(const char* text);
