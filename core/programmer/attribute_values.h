#pragma once
// Setting and reading attribute values of the selected heads: 8, 16 and 24-bit values with times
// spread over the heads, encoder steps with FAN spreading, rotation range steps, HSV colour shifts
// and the getters the windows and remotes read. Every change goes through the programmer.
#include <cstdint>

#include "core/programmer/programmer.h"
struct ProgrammerFan;

// FAN state: programmer_fan (fan_mode_on, fan_type and the spreading rules).
constexpr int fan_lamp = 63;

// The level record set_selected_heads_attribute takes, set from a typed level text's times (as
// the keypad's timing rules read them); no text leaves it without times.
void parse_level_expression(const char* text, ProgrammerTimes* record);
// form 3: 24-bit value, 2: 16-bit, else 8-bit. times may be rewritten (divide among the heads).
void set_selected_heads_attribute(uint32_t attribute, uint32_t value, ProgrammerTimes* times, int form);
// Each selected head's channel of the attribute back to its own default, after an undo state.
void reset_selected_heads_attribute(uint32_t attribute);
void adjust_selected_heads_attribute(uint32_t attribute, int32_t step, const ProgrammerTimes* times, bool invert);
// The same in fine units: SHIFT is held for the call, as the operator's would be, then given back.
void adjust_selected_heads_attribute_fine(uint32_t attribute, int32_t step, const ProgrammerTimes* times, bool invert);
void set_fan_mode(bool on);
void step_selected_heads_rotation_range(uint32_t attribute);
// Hue delta in turns (1.0 = 360 degrees), saturation and value deltas in 0..1.
void adjust_selected_heads_colour_hsv(float hue, float saturation, float value);

uint8_t get_selected_attribute_value(uint32_t attribute);
int get_selected_attribute_value16(uint32_t attribute, uint32_t* value, int* bytes);
uint32_t find_selected_attribute_channel(uint32_t attribute);
uint8_t get_channel_programmer_level(uint32_t ch);
// A remote's level (0-255) for a patched intensity channel that is not excluded; 0 for any other.
int set_remote_channel_intensity(uint32_t ch, uint8_t level);
uint8_t get_selected_heads_output_level();
