#pragma once
// The central key dispatcher: every key word, whatever its source, is routed here by its code's
// class to the handler of that class.
#include <cstdint>

// arg bit 0: cursor keys act as on a tablet keyboard (keys forwarded by a linked console).
int dispatch_key(uint32_t key, uint32_t arg);
int press_and_release_key(uint32_t code);
// The window that receives keys: the colour picker while it is active, an open pop-up dialog,
// else the current window.
int key_target_window();
// 1 while the colour picker window is shown or has the focus (the picker sets it).
extern int colour_picker_active;
