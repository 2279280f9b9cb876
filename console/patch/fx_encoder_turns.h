#pragma once
// The FX encoders of the PROG INFO and CUE windows: a turn of encoders 400-407 (bar 404) changes
// one parameter of an FX the same way in both.
#include <cstdint>

struct FxInstance;

// FX option bit: the FX runs at zero size.
inline constexpr uint16_t fx_flag_zero_size = 0x4;
// Wave flag of an FX with a width parameter.
inline constexpr uint16_t wave_width_fx = 0x1000;
// The attack (per mille) of a width FX.
uint16_t& fx_attack(FxInstance& f);
// Bits 9-15 of the FX options hold the parts - 1, 0-127.
void set_fx_parts_field(FxInstance& f, int parts_less_one);
// Turns the encoder's parameter of the FX by d steps (SHIFT: 403 the wide size range, 406 the
// attack) and recomputes the FX's step sizes. The change mask, 0 when the encoder has no FX
// parameter.
uint32_t turn_fx_parameter(FxInstance& f, int encoder, int32_t d, bool shift, uint32_t spread_max);

// A press of encoder button 400-407 (bar 404) on the FX: without typed text a step (SHIFT the
// other way), 403 toggles zero size, 406 takes the tapped period (0: none yet), 407 doubles or
// halves the speed; typed (the SET command's number v, or for 406 the per cent, for 407 the
// speed text) it sets the parameter. Recomputes the step sizes; the change mask, 0 for none.
struct FxPress {
    bool shift = false, typed = false;
    int value = 0;
    float per_cent = 0;
    const char* text = "";
    uint32_t tapped_ms = 0;
    // The largest spread, and the change masks of a tapped speed and of a typed size, of the
    // window pressing.
    uint32_t spread_max = UINT32_MAX, tap_mask = 0xF001, typed_size_mask = 0xF044;
};
uint32_t press_fx_parameter(FxInstance& f, int encoder, const FxPress& press);

// What encoder 400-403 or 405-407 shows for the FX (null: no FX): the parameter's name, its value
// text, and for 406 the attack of its SHIFT face. Empty texts for another encoder.
struct FxLegendText {
    const char* name = "";
    char value[64] = "";
    char attack[24] = "";
};
// What one cycle of the FX takes in milliseconds: the engine moves one wave step per speed (half
// of it at double speed), so a cycle is the wave's step count times that.
uint32_t fx_cycle_ms(const FxInstance& f);
FxLegendText fx_encoder_legend_text(const FxInstance* f, int encoder);
