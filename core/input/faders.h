#pragma once
// Faders and encoders of the front panel and the wings: each move or turn goes to the fader
// surface or to the encoder's screen button, unless the desk is locked or the fader is faulty.
#include <cstdint>

// Front-panel faders 0-9 play PB1-PB10; 10 grand master, 11 sub master, 12 crossfade master.
void handle_main_fader(uint32_t fader, uint32_t value);
// The move itself, without the desk lock and fault checks (key macros replay it).
void apply_fader_move(uint32_t fader, uint32_t value);
void handle_wing_fader(uint32_t wing, uint32_t fader, uint32_t value);
// Front-panel encoders 0-12 ("XYFEDCBA1234I").
void handle_encoder(uint32_t id, int32_t delta);
void handle_wing_encoder(uint32_t wing, uint32_t encoder, int32_t delta);
void dispatch_encoder_turn(uint32_t id, int32_t delta);
// The Halvard panel's intensity wheel (encoder 12), by "Intensity wheel": the selected heads'
// intensity, nothing, or the same only while ALT is held.
void intensity_wheel_turned(int32_t delta);

extern uint16_t last_encoder;
// A front-panel fader has been moved by hand since start-up (a restored playback state then keeps
// the fader's level).
extern bool main_fader_moved;
