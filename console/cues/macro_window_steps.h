#pragma once
// The steps of one key macro as rows of seven cells (Step, Time, Type, Item, Action, P1, P2):
// their texts, edit prompts and typed values. The MACRO window's DATA view shows them; a cue
// stack's timecode tracks are key macros too and can use the same functions.
#include <cstdint>

struct SelectChoice;
struct WindowCell;

inline constexpr uint32_t key_macro_step_columns = 7;
// Step kind of a cue stack function (the playback functions are macro_step_playback).
inline constexpr uint16_t macro_step_cue_stack = 258;

// Fills the cell of item (step × columns + column) of macro number; blank past the steps.
void key_macro_step_cell(WindowCell* cell, uint32_t item, uint32_t macro, uint32_t columns);
// The prompt of the item's cell: kind 1 typed entry, 2 choice list, 4 not changeable.
int key_macro_step_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, uint32_t item,
                          uint32_t macro, uint32_t columns);
// The same for a caller whose view may have no columns yet: 0 (no prompt of its own) then.
int key_macro_step_prompt_checked(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                                  uint32_t item, uint32_t macro, uint32_t columns);
// Applies the command line's text to the item's cell. relative: the text is a count of encoder
// steps; first: this is the first item of the items being set. 1 when the step exists.
int set_key_macro_step_value(uint32_t item, uint32_t macro, uint32_t columns, bool relative, bool first);
// The step time of a Time cell, with the label and text of encoder 404's legend; 0 elsewhere.
int key_macro_step_time_value(uint32_t item, uint32_t macro, uint32_t columns, char (&label)[40], char (&text)[40],
                              uint32_t* value);
// Level steps keep their level 0-255 in the high byte of the item, where the recorder puts it and
// the player reads it; the P1 cell shows it in per cent, and the per cent typed becomes the least
// level that shows as that per cent again.
uint8_t macro_level_from_percent(double percent);
