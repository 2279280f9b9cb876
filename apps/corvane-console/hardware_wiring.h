#pragma once
// The console shell's calls into the hardware links: the device scan at start, the serial port
// and its injected bytes, and the remote protocol's port.
void connect_hardware_to_console();
