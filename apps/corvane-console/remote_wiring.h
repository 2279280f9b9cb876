#pragma once
// The console's remote links: OSC output for the step commands.
void connect_remote_to_console();
