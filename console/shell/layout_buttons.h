#pragma once
// The layout buttons of the global window 109: the CTRL faces of soft buttons 200 to 211 (and
// the extra row 500 to 511 when it is always shown) record, name, move, remove and recall window
// layouts by the command mode; a prompt waits for the keyboard or confirm dialog's answer.
#include <cstdint>


// Writes the layout names onto the buttons.
void update_layout_buttons();
// A press of a button bound to window 109; 0 when SET meets an empty layout.
int layout_button_pressed(int window, int button);
// Completes the waiting prompt when Enter reaches window 109.
void finish_global_prompt();
// The prompt ends unanswered (the playback answered by its own press, or its command ended): its
// dialogs close and the question leaves the command line.
void cancel_global_prompt();
// SET on a playback with nothing typed: Enter names playback_being_named from the typed text.
void begin_playback_name_prompt();
// A playback button's press waits for the confirm dialog's answer: with always set the button
// runs whatever the answer, otherwise only on a yes.
void begin_playback_button_confirm(int playback, int button, bool always);
// Window 109's procedure; always 1.
int global_window_proc(int message, uint16_t code, int parameter);

struct GlobalPrompt {
    // 0 none, 1 naming a playback, 2 confirming a playback button, 3 naming a layout, 4 choosing a layout's monitors,
    // 5 confirming an overwrite
    uint16_t global_prompt_state = 0;
    uint16_t prompt_layout = 0;
    uint16_t prompt_playback = 0, prompt_button = 0, prompt_always = 0;
    uint32_t prompt_choice = 0;   // the monitor rows chosen, bit i for row i
    int32_t pending_layout_move = 0;   // the button chosen as a MOVE's source
    char saved_command_line[64] = {};
};
extern GlobalPrompt global_prompt;
