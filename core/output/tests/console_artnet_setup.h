#pragma once
// The console's side of the two-host rig: the output state cleared, the console's address and
// universe count set, and its Art-Net socket open. 1 when the socket opened.
int open_console_artnet_on_rig();
