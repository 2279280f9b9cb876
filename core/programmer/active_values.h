#pragma once
// Which programmer channels are active and what they hold: attributes taken out of the
// programmer, heads made active, palette references turned into hard values, and DMX input
// grabbed into the programmer. Attribute sets are 64-bit masks (bit n = attribute n). GUI thread.
#include <cstdint>

// Takes the channel out of the programmer FX that drives it; 1 when it was in one.
int remove_channel_from_programmer_fx(uint32_t channel);
// The programmer FX leave every channel of the selected heads.
void remove_selected_heads_fx();

// 0 for an empty mask.
int remove_attributes_from_programmer(uint64_t mask);
int remove_attribute_from_programmer(uint32_t attribute);
// 0 with "No heads selected".
int make_selected_heads_active(uint64_t mask);
int activate_attribute(uint32_t attribute);
// The head's channels of an attribute type (1 intensity, 2 position, 3 colour, 4 beam) enter the
// programmer as they stand; for intensity also the virtual dimmer of its colour mix.
void activate_head_channels_of_type(uint32_t channel, uint32_t type);
int make_selected_heads_hard_values(uint64_t mask);
int make_attribute_hard_values(uint32_t attribute);
// The same over every attribute of the attribute's group (intensity, position, colour or beam).
int remove_attribute_group_from_programmer(uint32_t attribute);
int activate_attribute_group(uint32_t attribute);
int make_attribute_group_hard_values(uint32_t attribute);

// The input capture: the request side reads the DMX input and its per-channel input state
// (129 = no input) from the engine, stores them here and raises input_capture_pending; the
// engine's "capture done" event then grabs them.
constexpr uint8_t input_state_none = 129;
extern bool input_capture_pending;
void store_captured_input(uint32_t first_channel, const uint8_t* values, const uint8_t* states, uint32_t count);
void grab_input_to_programmer();
// CAPTURE INPUT: the engine is asked for the DMX input of every channel and for its input check,
// both under this request tag; 1 when asked. The two answers arrive through the receivers below,
// and the check's end grabs the captured input of the selected heads.
constexpr uint32_t input_capture_request = 0x43415054;
int request_input_capture();
// The input values of channels first .. first + count - 1, kept until the check's states come.
void receive_captured_input_values(uint32_t first_channel, const uint8_t* values, uint32_t count);
// The input check's bytes from channel index 0 (129: the channel flickered, so no input drives it).
void receive_captured_input_states(const uint8_t* states, uint32_t count);
