#pragma once
// COPY HEAD: the programming of one head put onto another, also of another type. Values are
// translated so that the same colour slot, gobo, position or mixing colour results. Sources are
// the selected heads, used in turn; destinations typed heads (or channels) or a group's members.
// GUI thread only.
#include <cstdint>

// "Copy heads": 0 Prog + Playback (a source's output is copied when it is not in the programmer),
// 1 Prog only.
extern uint16_t copy_heads_option;

uint8_t translate_head_value(uint32_t source, uint32_t destination, uint8_t value);
int copy_channel_value(uint32_t source, uint32_t destination);
// On the two heads' first channels.
int copy_head_values(uint32_t source_head, uint32_t destination_head);
// The destination head's channels join the programmer FX of the source head's channels of the same
// attribute (and byte), under the attribute filter. 1.
int copy_head_fx_in_programmer(uint32_t source_head, uint32_t destination_head);
// The head's channels in the programmer take their default values as hard values.
int default_head_programmer_values(uint32_t channel);
// Destinations read from the command line.
int copy_selected_heads_to_typed_heads();
// 0 for a group that does not exist.
int copy_selected_heads_to_group(uint32_t group);
