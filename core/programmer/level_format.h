#pragma once
// Levels, percentages, spreads, rate scalers and the FX fields shown in window cells. Every out
// buffer holds format_text_capacity bytes.
#include <cstdint>

float format_level_percent(char* out, uint16_t level);
// The level whose shown percentage is the whole part of the percentage.
void percent_to_level(uint16_t* out, float percentage);
float format_spread_whole(char* out, uint16_t whole, uint16_t fraction_256ths);
float format_spread_tenths(char* out, uint16_t tenths);
// Rate scaler of a DMX value (256 = 100 %), or -1 for the top of the range.
int dmx_to_rate_scale(uint16_t value);
int format_rate_scale(char* out, uint16_t value);

int format_parts_bits(char* out, uint16_t option_word);
int format_segments(char* out, uint16_t segments);
int format_delay_type(char* out, uint16_t mode_word);
void set_fx_parts_bits(uint16_t* option_word, float parts);
void set_fx_segments(uint16_t* segments, float count);
int format_colour_mix_name(char* out, uint32_t code);
