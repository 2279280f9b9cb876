#pragma once
// The CUE STACK window's encoders 400-407: their push-button legends, the three-line legends
// redrawn with the window, their push buttons and their turns. A stack with timecode gives them
// its clock; a stack that can chase its direction, repeat type, fades, crossfade and speed.
#include <cstdint>

struct CueStack;

// Push-button legends of 400-419 and the legends of 400-407, for the window's view.
void cue_stack_label_encoders(int id);
// The three-line legend of one encoder 400-407; 0 when the encoder is not the window's.
int cue_stack_encoder_legend(int id, int encoder);
void cue_stack_refresh_encoder_legends(int id);
// A press of push button 400-407: 1 acted, 0 refused, -1 when the button is not an encoder's.
int cue_stack_encoder_button(int id, int button, bool shift);
// A turn (command 305); the steps come from the window framework. 1 when something changed.
int cue_stack_encoder_turned(int id, int encoder);
// Turns collected until they add up to a change: the chase direction toggles on any nonzero sum;
// the repeat type steps forward on a positive sum, backward on a negative one.
void cue_stack_turn_direction(int id, int32_t steps);
void cue_stack_turn_chase_type(int id, int32_t steps);
bool stack_can_chase(const CueStack* s);
// The timecode of a cell: a timecode step's Wait cell ("TC"), or an event's Time cell of the
// timecode view. 0 for any other cell.
int cue_stack_cell_timecode(int id, uint32_t item, char* label, char* text, uint32_t* value);
