/*
 * Carries a dialog's outcome to the asking window as posted commands, with the answer text going
 * separately through the command line.
 */
#include "console/windows/dialog_answers.h"

#include "console/windows/window_messages.h"
#include "core/input/command_keys.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

void answer_dialog(int target_window, const char* answer) {
    // Set before Enter is posted; a null answer becomes empty text.
    set_command_line_text(answer ? answer : "");
    accept_dialog(target_window);
}

void accept_dialog(int target_window) {
    post_window_message(target_window, message_command, command_key, dialog_enter_pressed);
}

void cancel_dialog(int target_window) {
    post_window_message(target_window, message_command, command_cancel, 0);
    clear_command_mode(0);
}
