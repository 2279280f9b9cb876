#pragma once
// The desk controls on the CTRL faces of encoders 400 to 407, bound to the global window 109:
// pressing an encoder button locks the desk, darkens the screens and LEDs, mutes the sound or
// steps the desk lamp; turning one sets the brightness, contrast or volume it names.
#include <cstdint>

inline constexpr int first_desk_control = 400, last_desk_control = 407;

// The CTRL legend of encoder 400 to 407; other ids do nothing.
void update_desk_control_legend(int control);
// The CTRL faces of the encoder buttons and all eight legends.
void update_desk_controls();
// A press of encoder button 400 to 407 on window 109, then the panel lamps and every layout
// button refreshed.
void desk_control_pressed(int control);
// A turn of an encoder bound to window 109. 1.
int desk_encoder_turned(int window, int encoder);
