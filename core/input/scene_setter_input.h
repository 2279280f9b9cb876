#pragma once
// Keys and faders of scene-setter units and the hand-held remote. Unit u sits on wing slot u / 6
// and plays the four playbacks 10 + 4u to 13 + 4u; its sixteen keys are their select, go, pause
// and flash buttons. GUI thread only.
#include <cstdint>

constexpr uint32_t scene_setter_unit_count = 48;

// 1 when the key went to its playback; 0 when no scene-setter wing or serial remote is set up,
// or in board test mode.
int handle_scene_setter_key(uint32_t unit, uint32_t button, bool pressed);
// 1 when the move was taken (also when a faulty fader swallowed it); 0 as for keys.
int handle_scene_setter_fader(uint32_t unit, uint32_t fader, uint32_t value);
