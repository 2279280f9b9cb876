#pragma once
// Mouse pan/tilt: while a window or button holds the mouse, its movement turns the pan and tilt of
// the selected heads and the cursor is put back at the point where it is held.
#include <cstdint>

struct MousePanTilt {
    uint16_t owner = 0;   // the window or button that holds the mouse; 0 off
    int32_t reference_x = 0, reference_y = 0;
};
extern MousePanTilt mouse_pan_tilt;

// owner 0 ends the control. 1 when it runs, 0 when the setting has it disabled.
int start_mouse_pan_tilt(uint16_t owner);
// Every mouse move or tick while an owner holds the mouse; 1 when it ran.
int poll_mouse_pan_tilt();
inline bool mouse_pan_tilt_on() { return mouse_pan_tilt.owner != 0; }
