#pragma once
// COPY HEAD: the programming of one head put onto another, also of another type. Values are
// translated so that the same colour slot, gobo, position or mixing colour results. Sources are
// the selected heads, used in turn; destinations typed heads (or channels) or a group's members.
// GUI thread only.
#include <cstdint>

struct CueStack;

// "Copy heads": 0 Prog + Playback (a source's output is copied when it is not in the programmer),
// 1 Prog only.
extern uint16_t copy_heads_option;

// COPY takes heads into the item it lands on (keypad "+" held, or the record options' "copy
// heads"): the window item is the destination at once.
bool copying_heads();

uint8_t translate_head_value(uint32_t source, uint32_t destination, uint8_t value);
int copy_channel_value(uint32_t source, uint32_t destination);
// On the two heads' first channels.
int copy_head_values(uint32_t source_head, uint32_t destination_head);
// The destination head's channels join the programmer FX of the source head's channels of the same
// attribute (and byte), under the attribute filter. 1. The move also takes the source channels out
// of those FX, freeing the FX left empty.
int copy_head_fx_in_programmer(uint32_t source_head, uint32_t destination_head);
int move_head_fx_in_programmer(uint32_t source_head, uint32_t destination_head);
// Every channel of the head leaves every programmer FX; FX left empty are freed. 0.
int remove_head_fx_from_programmer(uint32_t head);
// One channel's entries in every programmer FX (FX on groups left alone): given to the target as
// well, or moved to it. 1 when an FX changed.
int copy_programmer_fx_channel(uint32_t source, uint32_t target);
int move_programmer_fx_channel(uint32_t source, uint32_t target);
// Destinations read from the command line.
int copy_selected_heads_to_typed_heads();
// 0 for a group that does not exist.
int copy_selected_heads_to_group(uint32_t group);

// COPY of heads into cues: the heads typed as the copy's destination (the keypad keeps them) take,
// inside the cue, what the selected heads hold there, channel by channel of the same attribute
// and byte, the selected heads used in turn. "Copied heads in Cue" goes to the result text; 0
// when no heads were typed, the cue does not exist or nothing is selected.
int copy_heads_in_cue(uint16_t cue);
// The same in the stack's listed steps, or the typed step, or (nothing typed) every step that is
// not a Mark step; a one-step stack in that step.
int copy_heads_in_stack_steps(CueStack* stack);
// A copy of the cue for the selected heads: the cue's heads are laid in turn onto the selected
// heads (a head with nothing in common is offered to the next), each channel taking the entry of
// its attribute, its value converted for the new head type or taken from the palette it refers
// to; the FX follow their channels. Null when nothing maps or memory runs out.
struct Cue;
Cue* copy_cue_to_selected_heads(const Cue& source, uint16_t number);
