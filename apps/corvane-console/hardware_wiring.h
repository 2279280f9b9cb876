#pragma once
// The hardware links of the console: the USB DMX interface senders, the device scan at start,
// the serial port and its injected bytes, the remote protocol's port, and the panel rows' bytes
// through the FTDI slots and the front panel's serial link with the DMX of their modules, the
// scene setters and wand, and the Polvane interface's worker.
void connect_hardware_to_console();
// The Polvane interface's part of the base-task stage "init threads": its worker starts once the
// option asks for it, and its RDM answers are handed on.
int run_polvane_stage();
