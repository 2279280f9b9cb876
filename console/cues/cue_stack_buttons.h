#pragma once
// The CUE STACK window's soft buttons 200-211, encoder buttons and encoders 400-407, and the
// questions its buttons ask.
#include <cstdint>

void cue_stack_relabel_buttons(int id);
// A press of a soft button or an encoder's push button (commands 303 and 311). 1 when it acted.
int cue_stack_soft_button(int id, int button);
// An encoder turned (command 305). 1 when it changed something.
int cue_stack_encoder_turned(int id, int encoder);
// Enter while a question of the window is open; the answer is the command line's text. 1.
int cue_stack_dialog_answer(int id);
