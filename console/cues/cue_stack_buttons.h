#pragma once
// The CUE STACK window's soft buttons 200-211, encoder buttons and encoders 400-407, and the
// questions its buttons ask.
#include <cstdint>

struct CueStack;

void cue_stack_relabel_buttons(int id);
// A press of a soft button or an encoder's push button (commands 303 and 311). 1 when it acted.
int cue_stack_soft_button(int id, int button);
// Enter while a question of the window is open; the answer is the command line's text. 1.
int cue_stack_dialog_answer(int id);
// Asks a yes/no question whose answer arrives with the pending code; with "Never confirm" it is
// answered "Y" at once.
void cue_stack_ask(int id, uint16_t pending, const char* question);
// The stack changed: playbacks holding it take it again, linked consoles hear of it, windows 14
// and 26 redraw.
void push_cue_stack(CueStack* s);
// The window's shown stack reported changed and sent to the playbacks that hold it.
void cue_stack_window_push_stack(int id);
