#pragma once
// The FX encoders of the PROG INFO and CUE windows: a turn of encoders 400-407 (bar 404) changes
// one parameter of an FX the same way in both.
#include <cstdint>

struct FxInstance;

// Wave flag of an FX with a width parameter.
inline constexpr uint16_t wave_width_fx = 0x1000;
// The attack (per mille) of a width FX.
uint16_t& fx_attack(FxInstance& f);
// Bits 9-15 of the FX options hold the parts - 1, 0-127.
void set_fx_parts_field(FxInstance& f, int parts_less_one);
// Turns the encoder's parameter of the FX by d steps (SHIFT: 403 the wide size range, 406 the
// attack) and recomputes the FX's step sizes. The change mask, 0 when the encoder has no FX
// parameter.
uint32_t turn_fx_parameter(FxInstance& f, int encoder, int32_t d, bool shift);
