#pragma once
// What the console's serial port is used for, as "Serial remote protocol" chooses, run on every
// pass of the "serial ports" stage; and the panel lamps that a patched "cvlamps" head drives.
// GUI thread only.
#include <cstdint>

constexpr uint32_t serial_protocol_halvard_test = 256, serial_protocol_uirobot = 128;

// The first matching use: the wing fader test link, the touch controllers, the motor
// controllers, or remote text.
int external_control_tick();
// The wing faders' levels to the serial test link, each changed level once.
void wing_fader_serial_tick();

// The lamp head's ten levels, kept while they stand; the panel lamps are refreshed on a change.
void update_lamp_head();
// The five lamp levels (master, white, blue, backlight, LEDs) while the lamp head's first level is
// 255; false otherwise.
bool lamp_head_levels(uint8_t out[5]);

void reset_external_control();
