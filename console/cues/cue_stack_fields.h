#pragma once
// SET on the cue list's cells other than the cue id: the End row's release time, Status, Cue
// text, Wait, Halt, Delay, Fade, Cue, Timing, Block FX, Macro, Comment, Audio and Media.
#include <cstdint>

struct CueStack;
struct SelectChoice;

// 0 when this user or this console may not edit the cue list now ("Modification not allowed" for
// the user; a slave out of step says so itself).
int cue_stack_list_edit_allowed();
// The typed command line text on row's cell of that column kind. An item operation result.
int cue_stack_set_field(int id, CueStack* s, uint32_t row, int kind);
// The edit prompt of a cue list cell (kind 0 text, 1 value, 2 choices, 4 fixed, 6 audio, 7 media
// file); 0 for the framework's own prompt (no stack, the End row and below).
int cue_stack_field_prompt(CueStack* s, uint32_t row, int column_kind, int* kind, char* prompt,
                           const SelectChoice** list, int* count, int* choice, char* text);
