#pragma once
// The hardware links of the console: the USB DMX interface senders, the device scan at start,
// the serial port and its injected bytes, and the remote protocol's port.
void connect_hardware_to_console();
